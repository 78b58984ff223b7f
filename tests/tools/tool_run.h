// Running the command-line tools as a user would, and the fixtures their tests share.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vesk::tooltest {

struct RunResult {
  int exitCode = -1;  // the tool's exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs program with args in dir (no shell), stdin from /dev/null, capturing both outputs.
RunResult RunTool(const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& dir);

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Runs a shell command line for fixtures (sox, ffmpeg); true when it exits 0.
bool Shell(const std::string& command);

std::string ReadText(const std::filesystem::path& file);
void WriteText(const std::filesystem::path& file, const std::string& text);

}  // namespace vesk::tooltest
