/*
 * Checks that two paths count as the same when they reach one existing file, however they are
 * spelled and whatever the files contain. The first test builds links of several kinds in a
 * scratch folder and compares each with one file; the second does the same with relative paths.
 */
#include "base/same_file.h"

#include <unistd.h>

#include "base_fixture.h"

namespace vesk::base {
namespace {

using testing::Bytes;
using testing::WriteAll;

class SameFile : public testing::ScratchFolder {};

TEST_F(SameFile, PathsThatNameOneFile) {
  WriteAll(Path("in.wav"), Bytes("RIFF"));
  WriteAll(Path("other.wav"), Bytes("RIFF"));  // same content, another file
  std::filesystem::create_directory(dir_ / "sub");
  ASSERT_EQ(::symlink(Path("in.wav").c_str(), Path("link.wav").c_str()), 0);
  // The target is resolved from the folder that holds the link, so this works whatever the working
  // folder is.
  ASSERT_EQ(::symlink("link.wav", Path("link2.wav").c_str()), 0);  // a chain, relative
  // A hard link has no target to follow, so comparing resolved paths would miss this case.
  ASSERT_EQ(::link(Path("in.wav").c_str(), Path("hard.wav").c_str()), 0);
  ASSERT_EQ(::symlink(Path("gone.wav").c_str(), Path("dangling.wav").c_str()), 0);
  const std::string in = Path("in.wav");
  const struct {
    std::string other;
    bool same;
  } cases[] = {
      {in, true},
      {(dir_ / "." / "in.wav").string(), true},
      {(dir_ / "sub" / ".." / "in.wav").string(), true},
      {Path("link.wav"), true},
      {Path("link2.wav"), true},
      {Path("hard.wav"), true},
      {Path("other.wav"), false},
      {Path("gone.wav"), false},      // an output not written yet
      {Path("dangling.wav"), false},  // a link to nothing
      {Path("sub"), false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSameFile(in, c.other), c.same) << c.other;
    // Asked in the other order too, so that the missing file, the folder and the empty path also
    // come first.
    EXPECT_EQ(IsSameFile(c.other, in), c.same) << c.other;
  }
}

TEST_F(SameFile, RelativeDotPathFromTheWorkingFolder) {
  WriteAll(Path("x.sofa"), Bytes("HDF"));
  // The working folder is shared by the whole process and is put back at the end.
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  EXPECT_TRUE(IsSameFile("x.sofa", "./x.sofa"));
  EXPECT_TRUE(IsSameFile("x.sofa", Path("x.sofa")));
  EXPECT_FALSE(IsSameFile("x.sofa", "./y.sofa"));
  std::filesystem::current_path(before);
}

}  // namespace
}  // namespace vesk::base
