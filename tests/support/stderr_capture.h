// What the toolkit complains about while a test drives the window. GTK's criticals and
// warnings and pixman's "*** BUG ***" reports (a region made from a rectangle of negative size)
// are written straight to the process's stderr, not through a handler a test could install, so
// fd 2 itself goes through tee while a StderrCapture lives: the real stderr still gets every
// line at once (a sanitizer's report of a crash included), and a file gets a copy.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace vesk::test_support {

class StderrCapture {
 public:
  explicit StderrCapture(std::filesystem::path copy) : copy_(std::move(copy)) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    if (saved_ < 0) return;
    tee_ = ::popen(("tee '" + copy_.string() + "' >&2").c_str(), "w");
    if (tee_ == nullptr || ::dup2(::fileno(tee_), 2) < 0) Stop();
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture() { Stop(); }

  // Ends the capture (once); everything written meanwhile.
  const std::string& Stop() {
    if (saved_ < 0) return text_;
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
    saved_ = -1;
    if (tee_ != nullptr) {
      ::pclose(tee_);  // tee ends once it has passed everything on
      tee_ = nullptr;
    }
    std::ifstream in(copy_, std::ios::binary);
    text_.assign(std::istreambuf_iterator<char>(in), {});
    return text_;
  }

 private:
  std::filesystem::path copy_;
  std::FILE* tee_ = nullptr;
  int saved_ = -1;
  std::string text_;
};

// The lines of text in which GTK, GLib or pixman report a fault (empty when there is none).
inline std::string ToolkitComplaints(const std::string& text) {
  std::istringstream lines(text);
  std::string line, found;
  while (std::getline(lines, line))
    if (line.find("*** BUG ***") != std::string::npos || line.find("In pixman_") == 0 ||
        line.find("-CRITICAL **") != std::string::npos ||
        line.find("-WARNING **") != std::string::npos)
      found += line + "\n";
  return found;
}

}  // namespace vesk::test_support
