// Helpers of the audio tests: a scratch folder, running sox/ffmpeg/mpg123, whole-file bytes
// and a recorder of shown messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "location/message.h"

namespace vesk::audio::testing {

// Asks the shell's own "command -v" and looks only at its exit status. The name is pasted in
// unquoted, so pass a plain command name.
inline bool HaveTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command quietly; true when it exited 0.
inline bool RunQuiet(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command and returns what it printed on stdout, trailing newline cut.
inline std::string Capture(const std::string& command) {
  // The exit status from pclose is dropped, so a command that fails, one that prints nothing and a
  // pipe that can't be opened all return an empty string.
  std::string out;
  if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[256];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// A file that can't be opened reads as an empty vector, with no error raised.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian: 0x1234 is stored as 34 12. The buffer must already reach off + 1, as nothing here
// grows it or checks bounds.
inline void Put16(std::vector<uint8_t>& b, size_t off, uint16_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline uint32_t Get32(const std::vector<uint8_t>& b, size_t off) {
  // The top byte is widened to unsigned first, because a byte promotes to int and 0x80 or more
  // shifted by 24 would reach the sign bit.
  return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

// Joins little-endian byte pairs, so FF FF becomes -1. An odd last byte is dropped: 5 bytes give 2
// samples.
inline std::vector<int16_t> AsSamples(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> s(bytes.size() / 2);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  return s;
}

struct ShownMessage {
  std::string text, caption;
  MessageIcon icon;
};

// Records every message shown while it lives.
class MessageRecorder {
 public:
  MessageRecorder() {
    // The lambda captures this, so the recorder must stay at one address; that is why copying is
    // deleted. Nested recorders must end in reverse order for the right function to be put back.
    previous_ = SetMessageFunction([this](const std::string& text, const std::string& caption,
                                          MessageButtons, MessageIcon icon) {
      shown.push_back({text, caption, icon});
      // Answering at once keeps the tested code from waiting on a user.
      return AnswerOk;
    });
  }
  ~MessageRecorder() { SetMessageFunction(previous_); }
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  std::vector<ShownMessage> shown;

 private:
  MessageFunction previous_;
};

// A fresh scratch folder per test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "vesk-audio-XXXXXX").string();
    // mkdtemp overwrites the X's inside the string's own buffer. On failure path_ stays empty and
    // the destructor removes nothing.
    if (::mkdtemp(templ.data())) path_ = templ;
  }
  ~ScratchDir() {
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vesk::audio::testing
