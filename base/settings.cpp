/*
 * Keeps key=value settings in a map backed by one file. Load fills the map through Parse, Get
 * answers from it, and Set changes it before calling Write. Write reads the file again, merges the
 * one key into it, replaces the file through AtomicFile and then adopts the merged result as the
 * map. With an empty path no file is touched and the values live in memory only.
 */
#include "base/settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/atomic_file.h"

namespace vesk::base {

Settings::Settings(std::string path) : path_(std::move(path)) { Load(); }

std::string Settings::DefaultPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path dir;
  // A relative path is passed over, since it would depend on the working directory.
  if (config && *config == '/') {
    dir = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    dir = std::filesystem::path(home) / ".config";
  }
  return (dir / "vesk" / "settings").string();
}

bool Settings::Load() {
  values_.clear();
  if (path_.empty()) return false;
  std::ifstream in(std::filesystem::path(path_), std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  values_ = Parse(text.str());
  return true;
}

std::string Settings::Get(std::string_view key, std::string_view fallback) const {
  const auto it = values_.find(key);
  return it == values_.end() ? std::string(fallback) : it->second;
}

bool Settings::Set(std::string_view key, std::string_view value) {
  // A '=' in the key would move the split Parse makes, and a line break would start a new line. A
  // value may hold '=': "a=b=c" reads back as key "a", value "b=c".
  if (key.empty() || key.find_first_of("=\r\n") != std::string_view::npos ||
      value.find_first_of("\r\n") != std::string_view::npos)
    return false;
  const auto it = values_.find(key);
  if (it != values_.end() && it->second == value) return true;
  values_[std::string(key)] = std::string(value);
  return Write(key, value);
}

std::map<std::string, std::string, std::less<>> Settings::Parse(std::string_view text) {
  std::map<std::string, std::string, std::less<>> values;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t eq = line.find('=');
    // An empty line has no '=', so front() is never reached for it.
    if (eq == 0 || eq == std::string_view::npos || line.front() == '#') continue;
    values[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
  }
  return values;
}

std::string Settings::Format(const std::map<std::string, std::string, std::less<>>& values) {
  std::string text;
  for (const auto& [key, value] : values) text += key + "=" + value + "\n";
  return text;
}

bool Settings::Write(std::string_view key, std::string_view value) {
  if (path_.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  // The file as it is now, with this one key changed: what another writer (or another run)
  // stored since this set was read is kept, never overwritten with what was read back then.
  std::map<std::string, std::string, std::less<>> current;
  {
    std::ifstream in(std::filesystem::path(path_), std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      current = Parse(text.str());
    }
  }
  current[std::string(key)] = std::string(value);
  const std::string text = Format(current);
  AtomicFile file(path_);
  if (!file.Open() || !file.Write(text.data(), text.size())) return false;
  if (!file.Commit().ok()) return false;
  // Adopted only after the commit; Get then also sees what other writers stored.
  values_ = std::move(current);
  return true;
}

}  // namespace vesk::base
