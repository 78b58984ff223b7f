/*
 * Starts a program in a child process with its outputs sent to files in a temporary folder, waits
 * for it to end, then reads those files back as strings. With files instead of pipes, a long
 * output cannot block the child while the parent waits.
 */
#include "tests/tools/tool_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vesk::tooltest {

namespace fs = std::filesystem;

RunResult RunTool(const std::string& program, const std::vector<std::string>& args,
              const fs::path& dir) {
  TempDir capture;
  const fs::path outFile = capture / "out", errFile = capture / "err";
  std::vector<std::string> argvStore;
  argvStore.push_back(program);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once argvStore is complete, since a further push_back could move the
  // strings.
  for (std::string& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);

  RunResult result;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0 || chdir(dir.c_str()) != 0)
      _exit(126);
    execv(program.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers the child copied from the test process.
    _exit(127);
  }
  if (pid < 0) return result;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadText(outFile);
  result.err = ReadText(errFile);
  return result;
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "vesk-tools-XXXXXX").string();
  // mkdtemp fills in the name in place; on failure path_ stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace vesk::tooltest
