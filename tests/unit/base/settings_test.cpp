#include "base/settings.h"

#include <cstdlib>
#include <fstream>

#include "base_fixture.h"

namespace vesk::base::testing {
namespace {

using SettingsFile = ScratchFolder;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SettingsFile, ValuesSurviveARestartAndKeysOfOthersAreKept) {
  const std::string path = Path("config/vesk/settings");  // the folder is made on first write
  {
    Settings s(path);
    EXPECT_EQ(s.Get("folder.audio", "none"), "none");
    ASSERT_TRUE(s.Set("folder.audio", "/home/me/Music/ライブ"));
  }
  // A key another program version wrote meanwhile, and one line that is no setting.
  std::ofstream(path, std::ios::app) << "language=ja\nno equals sign\n";
  Settings again(path);
  EXPECT_EQ(again.Get("folder.audio"), "/home/me/Music/ライブ");
  ASSERT_TRUE(again.Set("folder.export", "/tmp/out=1"));
  EXPECT_EQ(ReadText(path), "folder.audio=/home/me/Music/ライブ\nfolder.export=/tmp/out=1\nlanguage=ja\n");
  EXPECT_EQ(Settings(path).Get("folder.export"), "/tmp/out=1");

  // Another writer changes a key after this set read the file: a later write here keeps it.
  Settings other(path);
  ASSERT_TRUE(other.Set("language", "en"));
  ASSERT_TRUE(again.Set("folder.audio", "/music"));
  EXPECT_EQ(Settings(path).Get("language"), "en");
  EXPECT_EQ(again.Get("language"), "en");
}

TEST_F(SettingsFile, WhatCannotBeStoredOrReadChangesNothing) {
  const std::string path = Path("settings");
  Settings s(path);
  ASSERT_TRUE(s.Set("a", "1"));
  EXPECT_FALSE(s.Set("b", "two\nlines"));
  EXPECT_FALSE(s.Set("c=d", "x"));
  EXPECT_FALSE(s.Set("", "x"));
  EXPECT_EQ(ReadText(path), "a=1\n");
  // A folder where the file should be: the value is held for this run, the write fails.
  Settings blocked(Path("settings"));
  std::filesystem::remove(path);
  std::filesystem::create_directories(path);
  EXPECT_FALSE(blocked.Set("a", "2"));
  EXPECT_EQ(blocked.Get("a"), "2");
  EXPECT_TRUE(Settings(Path("missing/settings")).Get("a").empty());
  // Memory only: nothing is written anywhere.
  Settings memory;
  EXPECT_TRUE(memory.Set("a", "3"));
  EXPECT_EQ(memory.Get("a"), "3");
}

TEST(SettingsPath, FollowsXdgConfigHomeThenHome) {
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string keep = oldConfig ? oldConfig : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(Settings::DefaultPath(), "/xdg/vesk/settings");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  setenv("HOME", "/home/me", 1);
  EXPECT_EQ(Settings::DefaultPath(), "/home/me/.config/vesk/settings");
  setenv("HOME", home.c_str(), 1);
  if (oldConfig) setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vesk::base::testing
