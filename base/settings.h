// The settings file: what the editor remembers between runs (the folders its file dialogs
// last used, the recording folder, the HRTF set). One "key=value" line per setting, UTF-8;
// a write changes its own key over the file as it is then, so keys this set does not know, or
// that another writer changed since it was read, are kept.
//
// The file is $XDG_CONFIG_HOME/vesk/settings, or ~/.config/vesk/settings without it. A missing
// or unreadable file is an empty set; a write that fails leaves the old file whole and is not
// an error the user must answer (the editor works on with what it holds).
//
// Threads: GUI thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vesk::base {

class Settings {
 public:
  // A set read from (and written back to) path; empty path: kept in memory only.
  explicit Settings(std::string path = {});

  // The user's settings file (the folder is made when the file is first written).
  static std::string DefaultPath();

  const std::string& path() const { return path_; }
  // Reads the file again; keys it lacks are dropped. False when it could not be read.
  bool Load();
  // The value of key, or fallback when it is not set.
  std::string Get(std::string_view key, std::string_view fallback = {}) const;
  // Sets key and writes the file when the value changed. False only when a write failed.
  bool Set(std::string_view key, std::string_view value);

  // The text of a set and back (exposed for tests): lines without '=' and keys or values
  // holding a line break are skipped.
  static std::map<std::string, std::string, std::less<>> Parse(std::string_view text);
  static std::string Format(const std::map<std::string, std::string, std::less<>>& values);

 private:
  // Writes key over the file's current content.
  bool Write(std::string_view key, std::string_view value);

  std::string path_;
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace vesk::base
