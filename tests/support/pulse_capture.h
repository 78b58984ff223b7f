// Capturing what reaches PulseAudio, for the tests that play through a real device: a null sink
// of the test's own and parec recording its monitor into a file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace vesk::test_support {

// True when the test's sound server answers. A server the test environment started and that
// has died since is started again (VESK_PULSE_START) instead of every later test skipping.
inline bool PulseAudioRunning() {
  if (std::system("pactl info >/dev/null 2>&1") == 0) return true;
  const char* start = std::getenv("VESK_PULSE_START");
  if (start == nullptr || *start == '\0') return false;
  std::fprintf(stderr, "the test sound server is gone: starting it again\n");
  [[maybe_unused]] const int started = std::system(start);
  for (int i = 0; i < 40; ++i) {
    if (std::system("pactl info >/dev/null 2>&1") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A file of interleaved 16-bit samples.
inline std::vector<int16_t> ReadSamples(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s(bytes.size() / 2);
  if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// A null sink of this test's own (named prefix and the process id), made the default output of
// the streams this process opens (PULSE_SINK), and with asInput its monitor the default input
// (PULSE_SOURCE), so that other tests playing into the shared sink at the same time cannot mix
// into what is captured. Falls back to the shared "vsink".
class PrivateSink {
 public:
  explicit PrivateSink(const std::string& prefix, bool asInput = false)
      : name_(prefix + std::to_string(getpid())), asInput_(asInput) {
    const std::string cmd = "pactl load-module module-null-sink sink_name=" + name_ +
                            " rate=44100 channels=2 format=s16le 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, p)) module_ = std::atoi(line);
      if (pclose(p) != 0) module_ = -1;
    }
    if (module_ <= 0) {
      module_ = -1;
      name_ = "vsink";
    }
    setenv("PULSE_SINK", name_.c_str(), 1);
    if (asInput_) setenv("PULSE_SOURCE", Monitor().c_str(), 1);
  }
  ~PrivateSink() {
    unsetenv("PULSE_SINK");
    if (asInput_) unsetenv("PULSE_SOURCE");
    if (module_ > 0)
      std::system(("pactl unload-module " + std::to_string(module_) + " >/dev/null 2>&1").c_str());
  }
  PrivateSink(const PrivateSink&) = delete;
  PrivateSink& operator=(const PrivateSink&) = delete;
  std::string Monitor() const { return name_ + ".monitor"; }

 private:
  std::string name_;
  bool asInput_;
  int module_ = -1;
};

// parec recording a monitor source (2 channels, 16 bits, 44.1 kHz) into a file while it lives.
class MonitorCapture {
 public:
  MonitorCapture(std::filesystem::path file, std::string source)
      : file_(std::move(file)), source_(std::move(source)) {
    using namespace std::chrono_literals;
    // A PulseAudio client can take a second or more to connect; recording has begun once the
    // file grows. One more try if the first client never does.
    for (int attempt = 0; attempt < 2 && !ok_; ++attempt) {
      if (attempt) Stop();
      Spawn();
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      std::error_code ec;
      while (pid_ > 0 && std::chrono::steady_clock::now() < deadline &&
             std::filesystem::file_size(file_, ec) == 0)
        std::this_thread::sleep_for(20ms);
      ok_ = pid_ > 0 && std::filesystem::file_size(file_, ec) > 0;
    }
    std::this_thread::sleep_for(100ms);
  }
  ~MonitorCapture() { Stop(); }
  MonitorCapture(const MonitorCapture&) = delete;
  MonitorCapture& operator=(const MonitorCapture&) = delete;
  bool Ok() const { return ok_; }
  // Ends the recording; what it holds.
  std::vector<int16_t> Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    return ReadSamples(file_);
  }

 private:
  void Spawn() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const char* argv[] = {"parec", "-d", source_.c_str(), "--raw", "--format=s16le",
                          "--rate=44100", "--channels=2", "--latency-msec=20", nullptr};
    if (posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }

  std::filesystem::path file_;
  std::string source_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace vesk::test_support
