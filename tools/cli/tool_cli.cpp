/*
 * Gives the command-line tools their shared plumbing: message printing, interrupt handling,
 * argument and output checks, and a progress bar. Parsing helpers hand their reason back in error,
 * while the two output checks print theirs to stderr themselves, so a caller of those only has to
 * choose an exit code. Two file-level variables hold the state behind the free functions: the tool
 * name that prefixes messages, and the flag that the signal handler sets and the render loop
 * polls.
 */
#include "tools/cli/tool_cli.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <system_error>

#include "base/same_file.h"
#include "base/text.h"
#include "location/message.h"

namespace vesk::tools {
namespace {

namespace fs = std::filesystem;

// Set inside a signal handler, so it is atomic and the handler does nothing else. Nothing here
// clears it: once set, every later poll sees it.
std::atomic<bool> interrupted{false};
const char* messageTool = "vesk";

void OnInterrupt(int) { interrupted = true; }

int PrintMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                 MessageIcon) {
  std::fprintf(stderr, "%s: %s: %s\n", messageTool, caption.c_str(), text.c_str());
  // Nobody is there to choose, so anything other than a plain Ok box gets No at once instead of
  // waiting.
  return buttons == MessageButtons::Ok ? AnswerOk : AnswerNo;
}

}  // namespace

void PrintMessagesAs(const char* tool) {
  // Only the pointer is kept, so the string must outlive every later message.
  messageTool = tool;
  SetMessageFunction(PrintMessage);
}

void CatchInterrupts() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

bool Interrupted() { return interrupted.load(); }

bool OutputReplacesInput(const char* tool, std::initializer_list<ToolInput> inputs,
                         const std::string& output) {
  for (const ToolInput& input : inputs) {
    if (input.path.empty() || !base::IsSameFile(input.path, output)) continue;
    std::fprintf(stderr, base::Tr("%s: the output %s would replace the %s %s; nothing written\n"), tool,
                 output.c_str(), base::Tr(input.what), input.path.c_str());
    return true;
  }
  return false;
}

bool OutputWritable(const char* tool, const std::string& output) {
  std::error_code ec;
  if (fs::is_directory(output, ec)) {
    std::fprintf(stderr, base::Tr("%s: cannot write %s: it is a folder\n"), tool, output.c_str());
    return false;
  }
  // A bare name such as "out.wav" has an empty parent path, which stands for the current folder.
  fs::path dir = fs::path(output).parent_path();
  if (dir.empty()) dir = ".";
  // Creating a file in a folder takes both write and search permission on it.
  if (!fs::is_directory(dir, ec) || access(dir.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(stderr, base::Tr("%s: cannot write %s: folder %s is missing or not writable\n"), tool,
                 output.c_str(), dir.c_str());
    return false;
  }
  return true;
}

bool ParseOutputRate(const std::string& value, int& rate, std::string& error) {
  if (value != "44100" && value != "48000") {
    error = base::Tr("--rate must be 44100 or 48000");
    return false;
  }
  rate = value == "48000" ? 48000 : 44100;
  return true;
}

bool TakeInputArgument(const std::string& arg, std::string& input, std::string& error) {
  // A lone "-" is not treated as an option; it passes as a file name.
  if (arg.size() > 1 && arg[0] == '-') {
    error = base::Fill(base::Tr("unknown option {1}"), {arg});
    return false;
  }
  if (!input.empty()) {
    error = base::Fill(base::Tr("more than one input file ({1}, {2})"), {input, arg});
    return false;
  }
  input = arg;
  return true;
}

bool InputAndOutputGiven(const std::string& input, const std::string& output, std::string& error) {
  if (input.empty()) {
    error = base::Tr("no input file");
    return false;
  }
  if (output.empty()) {
    error = base::Tr("no output file (-o OUTPUT.wav)");
    return false;
  }
  return true;
}

ProgressBar::ProgressBar(bool wanted) : shown_(wanted && isatty(STDERR_FILENO)) {}

void ProgressBar::Update(int64_t done, int64_t total, const std::string& doneText,
                         const std::string& totalText) {
  if (!shown_ || total <= 0) return;
  const int percent = static_cast<int>(done * 100 / total);
  // Redraws only when the whole percentage changes, however often it is called. last_ starts at
  // -1, so 0% is drawn too.
  if (percent == last_) return;
  last_ = percent;
  constexpr int Width = 40;
  // Rounds down: 65536 of 200000 is 32%, giving 12 marks and 28 dots.
  const int filled = percent * Width / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(Width - filled), '.');
  std::fprintf(stderr, "\r%3d%% [%s] %s / %s", percent, bar.c_str(), doneText.c_str(),
               totalText.c_str());
  std::fflush(stderr);
}

void ProgressBar::Finish() {
  // The bar is redrawn over itself with a carriage return, so later text needs a fresh line; no
  // newline if no bar was drawn.
  if (shown_ && last_ >= 0) std::fputc('\n', stderr);
}

}  // namespace vesk::tools
