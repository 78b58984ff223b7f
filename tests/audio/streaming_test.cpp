// Streaming through real devices: the editor's main window in-process, the dialog opened from
// the menu and driven by clicks and keys, its input the monitor of a private null sink that
// paplay feeds with noise, its output a second private sink, both monitors recorded by parec
// and read continuously with the time each piece arrived. With "Apply 3D" off the output is the
// input sample for sample (no block dropped or repeated); with it on, the output is the
// offline render of the blocks the dialog received; the delay from input to output is
// measured.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/editor_components.h"
#include "app/main_window.h"
#include "app/platform/resources.h"
#include "app/startup.h"
#include "app/stream_dialog.h"
#include "engine/stream.h"
#include "location/message.h"
#include "shell/commands.h"
#include "shell/streaming.h"
#include "tests/support/pulse_capture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vesk::app::MainWindow;
using vesk::app::StreamDialogWindow;
namespace dlg = vesk::app::stream_dlg;

// Turns a hang into a failure that says where: the test names each step as it takes it, and
// a step still running after its allowance has the threads' stacks printed (by gdb, where
// there is one) and ends the process, which the test run reports as this test failing.
class Watchdog {
 public:
  Watchdog() : thread_([this] { Run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  void Step(std::string what, std::chrono::seconds allowance = 60s) {
    std::lock_guard<std::mutex> lock(mutex_);
    what_ = std::move(what);
    allowance_ = allowance;
    deadline_ = Clock::now() + allowance;
  }
  // Between tests: nothing to watch.
  void Idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    deadline_ = Clock::time_point::max();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (Clock::now() > deadline_) {
        std::fprintf(stderr,
                     "\n*** %s: still at \"%s\" after %lld s; the stacks of its threads:\n",
                     ::testing::UnitTest::GetInstance()->current_test_info()
                         ? ::testing::UnitTest::GetInstance()->current_test_info()->name()
                         : "streaming test",
                     what_.c_str(), static_cast<long long>(allowance_.count()));
        std::fflush(stderr);
        const std::string gdb = "command -v gdb >/dev/null && gdb -p " + std::to_string(getpid()) +
                                " -batch -ex 'thread apply all bt' </dev/null 1>&2 2>/dev/null";
        if (std::system(gdb.c_str()) != 0) std::fprintf(stderr, "(no gdb to show them)\n");
        std::fflush(stderr);
        std::_Exit(3);
      }
      wake_.wait_for(lock, 1s);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::string what_;
  std::chrono::seconds allowance_{0};
  Clock::time_point deadline_ = Clock::time_point::max();
  std::thread thread_;
};

Watchdog& Dog() {
  static Watchdog dog;
  return dog;
}

void Pump(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  do {
    wxYield();
    wxTheApp->ProcessIdle();
    wxMilliSleep(1);
  } while (Clock::now() < end);
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
  const auto end = Clock::now() + timeout;
  while (!done() && Clock::now() < end) Pump(10ms);
  return done();
}

// Capture pipes are made close-on-exec, so no helper but the one writing into a pipe holds its
// write end: another holder would keep the reader from ever seeing the end.
pid_t Spawn(std::vector<std::string> args, int out = -1) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Asks a helper to end, and makes it after a few seconds.
void End(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  const auto deadline = Clock::now() + 3s;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  pid = -1;
}

// parec on a monitor, read as it comes: the frames and, for each read, how many frames had
// arrived and when.
class TimedCapture {
 public:
  explicit TimedCapture(const std::string& source) {
    Dog().Step("starting parec on " + source);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = Spawn({"parec", "-d", source, "--raw", "--format=s16le", "--rate=44100",
                  "--channels=2", "--latency-msec=10"},
                 fds[1]);
    close(fds[1]);
    fd_ = fds[0];
    reader_ = std::thread([this] { Read(); });
  }
  ~TimedCapture() { Stop(); }
  void Stop() {
    Dog().Step("ending the capture helpers");
    End(pid_);
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  bool Started() const { return frames_.load() > 0; }
  // After Stop.
  const std::vector<int16_t>& Samples() const { return samples_; }
  // The time frame 0 entered the source, up to the delay parec adds at best: of all reads, the
  // one that came soonest after its frames.
  double FrameZeroSeconds() const {
    double best = 1e300;
    for (const auto& [frames, at] : reads_)
      best = std::min(best, std::chrono::duration<double>(at.time_since_epoch()).count() -
                                frames / 44100.0);
    return best;
  }

 private:
  void Read() {
    std::vector<char> chunk(4096);
    std::vector<char> bytes;
    for (;;) {
      const ssize_t n = read(fd_, chunk.data(), chunk.size());
      if (n <= 0) break;
      const auto at = Clock::now();
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
      const size_t frames = bytes.size() / 4;
      reads_.emplace_back(frames, at);
      frames_.store(frames);
    }
    samples_.resize(bytes.size() / 2);
    if (!samples_.empty()) std::memcpy(samples_.data(), bytes.data(), samples_.size() * 2);
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::atomic<size_t> frames_{0};
  std::vector<std::pair<size_t, Clock::time_point>> reads_;
  std::vector<int16_t> samples_;
};

// Where a piece of 64 frames of `of` starting at `at` lies in `in` (first place), or nullopt.
std::optional<size_t> Find(const std::vector<int16_t>& in, const std::vector<int16_t>& of,
                           size_t at) {
  constexpr size_t Len = 128;
  if (at + Len > of.size()) return std::nullopt;
  auto it = std::search(in.begin(), in.end(), of.begin() + static_cast<long>(at),
                        of.begin() + static_cast<long>(at + Len));
  if (it == in.end()) return std::nullopt;
  return static_cast<size_t>(it - in.begin());
}

// First and one past the last non-zero sample.
std::pair<size_t, size_t> Sounding(const std::vector<int16_t>& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == 0) ++a;
  while (b > a && s[b - 1] == 0) --b;
  return {a & ~size_t(1), (b + 1) & ~size_t(1)};
}

struct Block {
  std::vector<int16_t> samples;
  bool processed;
};

class Streaming : public ::testing::Test {
 protected:
  void SetUp() override {
    Dog().Step("setting up: the main window");
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test-env.sh)";
    if (!vesk::test_support::PulseAudioRunning()) GTEST_SKIP() << "needs the PulseAudio server";
    // As on a desktop: a window manager places, decorates and focuses the windows.
    // One for the whole run, ended when the process ends.
    static pid_t openbox = -1;
    // The root's property outlives a window manager that has gone: its window must exist.
    if (openbox < 0 &&
        std::system("id=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*');"
                    " [ -n \"$id\" ] && xprop -id \"$id\" _NET_WM_NAME >/dev/null 2>&1") != 0) {
      openbox = Spawn({"openbox"});
      std::atexit([] { End(openbox); });
      std::this_thread::sleep_for(500ms);
    }
    if (editor_.hrtf->rowCount == 0) {
      ASSERT_EQ(vesk::engine::ReadHrtfSet(fs::path(VESK_RUN_DIR) / "hrtf" / "head01.bir", *editor_.hrtf), 0);
    }
    previous_ = vesk::SetMessageFunction(
        [this](const std::string& text, const std::string&, vesk::MessageButtons, vesk::MessageIcon) {
          messages_.push_back(text);
          return vesk::AnswerOk;
        });
    vesk::InitAppState(app_);
    window_ = new MainWindow(editor_, fs::temp_directory_path().string());
    window_->Show();
    ASSERT_TRUE(WaitFor([this] { return window_->IsShownOnScreen(); }));

    Pump(300ms);
  }
  void TearDown() override {
    Dog().Step("tearing down: the main window closes with the dialog and its devices");
    if (window_) window_->Destroy();
    Pump(100ms);
    vesk::SetMessageFunction(previous_);
    Dog().Idle();
  }

  StreamDialogWindow& Component() { return window_->Components()->Streaming(); }
  wxDialog* Dialog() { return Component().Dialog(); }
  wxWindow* Control(int id) { return Dialog() ? Dialog()->FindWindow(id) : nullptr; }
  wxSlider* Slider(int id) { return dynamic_cast<wxSlider*>(Control(id)); }
  std::string Text(int id) {
    wxWindow* w = Control(id);
    return w ? w->GetLabel().utf8_string() : "";
  }

  void ClickAt(wxPoint screen) {
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    Pump(60ms);
    sim.MouseClick();
    Pump(120ms);
  }
  void Click(int id) {
    wxWindow* w = Control(id);
    ASSERT_NE(w, nullptr) << id;
    // Start and Stop open, reset and close the devices inside the click.
    Dog().Step("a click on \"" + w->GetLabel().utf8_string() + "\" (control " + std::to_string(id) + ")");
    ClickAt(w->GetScreenRect().GetPosition() + w->GetSize() / 2);
  }
  void Keys(std::initializer_list<int> keys, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    for (int k : keys) {
      sim.Char(k, modifiers);
      Pump(40ms);
    }
  }

  // Playback > Streaming... from the keyboard, the way a user without a mouse opens it: F10
  // opens the first menu, two to the right is Playback, and Streaming... is reached from its
  // bottom with Up (once, and once for each item below it).
  void OpenFromMenu() {
    Dog().Step("opening the dialog from the menu");
    const wxRect r = window_->GetScreenRect();
    wxMenu* playback = nullptr;
    ASSERT_NE(window_->GetMenuBar()->FindItem(vesk::platform::WxIdOf(vesk::shell::cmd::Streaming),
                                              &playback),
              nullptr);
    int ups = 0;
    bool below = false;
    for (const wxMenuItem* item : playback->GetMenuItems()) {
      if (below && !item->IsSeparator()) ++ups;
      if (item->GetId() == vesk::platform::WxIdOf(vesk::shell::cmd::Streaming)) below = true;
    }
    ++ups;
    // A click on the status bar gives the main window the focus; once more if the first did
    // not reach it (a window just mapped may still be moving into place).
    for (int attempt = 0; attempt < 3 && !Component().Shown(); ++attempt) {
      ClickAt(wxPoint(r.x + r.width / 2, r.y + r.height - 6));
      WaitFor([this] { return window_->IsActive(); }, 1s);
      Keys({WXK_F10});
      Keys({WXK_RIGHT, WXK_RIGHT});
      for (int i = 0; i < ups; ++i) Keys({WXK_UP});
      Keys({WXK_RETURN});
      WaitFor([this] { return Component().Shown(); }, 2s);
      if (!Component().Shown()) Keys({WXK_ESCAPE, WXK_ESCAPE});
    }
    ASSERT_TRUE(Component().Shown()) << "the dialog did not open";
    Pump(300ms);
    // Moved clear of the main window's status bar, as a user would, so the next click there
    // reaches the main window.
    const wxRect d = Dialog()->GetScreenRect();
    if (d.Intersects(wxRect(r.x, r.y + r.height - 40, r.width, 40))) {
      const wxRect screen(wxPoint(0, 0), wxGetDisplaySize());
      const wxPoint places[] = {{r.x, r.y - d.height - 50}, {r.x, r.y + r.height + 40},
                                {r.x + r.width + 20, r.y}, {r.x - d.width - 20, r.y}};
      wxPoint to(r.x + r.width - d.width, r.y + 40);
      for (const wxPoint& p : places)
        if (screen.Contains(wxRect(p, d.GetSize()))) {
          to = p;
          break;
        }
      Dialog()->Move(to);
      Pump(300ms);
    }
  }

  // Gives a slider the focus by a click on its thumb (at the position it has), then keys.
  void SliderKeys(int id, std::initializer_list<int> keys) {
    wxSlider* s = Slider(id);
    ASSERT_NE(s, nullptr);
    const wxRect r = s->GetScreenRect();
    const double at = double(s->GetValue() - s->GetMin()) / (s->GetMax() - s->GetMin());
    // GTK's trough runs inside the widget with the thumb's half width at either end.
    ClickAt(wxPoint(r.x + 10 + static_cast<int>(at * (r.width - 20)), r.y + r.height / 2));
    Keys(keys);
  }

  vesk::shell::Editor editor_;
  vesk::AppState& app_ = editor_.app;
  wxWeakRef<MainWindow> window_;
  vesk::MessageFunction previous_;
  std::vector<std::string> messages_;
};

// Two private sinks: the input's (fed by paplay, its monitor the default source of this
// process) and the output's.
struct Sinks {
  vesk::test_support::PrivateSink in{"vin", true};
  vesk::test_support::PrivateSink out{"vout"};
  bool Ok() const { return in.Monitor() != "vsink.monitor" && out.Monitor() != "vsink.monitor"; }
};

fs::path NoiseFile(double seconds) {
  const fs::path path = fs::temp_directory_path() /
                        ("vesk-stream-noise-" + std::to_string(getpid()) + "-" +
                         std::to_string(static_cast<int>(seconds)) + ".wav");
  if (!fs::exists(path)) {
    const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + path.string() + "' synth " +
                            std::to_string(seconds) + " whitenoise vol 0.25 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
  }
  return path;
}

std::vector<int16_t> WavSamples(const fs::path& path) {
  std::vector<int16_t> s = vesk::test_support::ReadSamples(path);
  s.erase(s.begin(), s.begin() + 22);  // sox's 44-byte header
  return s;
}

// The played stream against the blocks that should make it, in order: each block (2048
// samples) must follow the one before, whole, though silence may stand before it or inside it
// (the output ran dry for a moment: late, but nothing lost). Walks up to `end` in out; `at` is
// where the first block lies.
struct Walk {
  size_t blocks = 0;      // blocks found whole and in order
  size_t gaps = 0;        // silences where the output ran dry
  size_t gapFrames = 0;
  long failedBlock = -1;  // first block not found whole next
  std::string instead;    // what the output holds in its place
  // Where the output fell silent inside the stream and went on further in it, by no more than
  // the silence lasted: the sound server ran dry beneath us (its client, PortAudio's thread,
  // late on a loaded machine) and dropped what came late, keeping time. How often, the frames.
  size_t breaks = 0;
  size_t lostFrames = 0;
};
// Where a block of B samples that starts at p ends in out, allowing the output to have run dry
// before it or at any frame inside it: the devices below ours play out of buffers of their own
// size, so a silence they insert need not fall between two of our blocks. The samples on
// either side of each silence must continue the block; the silences are counted. nullopt when
// the block is not there.
std::optional<size_t> MatchBlock(const std::vector<int16_t>& out, size_t p, size_t end,
                                 std::vector<int16_t>::const_iterator block, size_t B, Walk& w) {
  size_t i = 0, q = p;
  for (;;) {
    while (i < B && q < end && out[q] == block[static_cast<long>(i)]) ++i, ++q;
    if (i == B) return q;
    if (q >= end || out[q] != 0) return std::nullopt;
    size_t s = q;
    while (s < end && out[s] == 0) ++s;
    // The block's own zero samples, if any, blur the silence's edges by a few samples.
    bool resumed = false;
    const size_t frameI = i & ~size_t(1), frameQ = q - (i - frameI);
    for (size_t back = 0; back <= std::min<size_t>(8, frameI) && !resumed; back += 2) {
      const size_t i0 = frameI - back, q0 = frameQ - back;
      const size_t sFrame = q0 + ((s - q0) & ~size_t(1));
      for (size_t r = std::max(q0 + 2, sFrame < 8 ? 0 : sFrame - 8); r <= sFrame; r += 2) {
        const size_t n = std::min<size_t>(32, B - i0);
        if (r + n > end) break;
        if (std::equal(block + static_cast<long>(i0), block + static_cast<long>(i0 + n),
                       out.begin() + static_cast<long>(r))) {
          ++w.gaps;
          w.gapFrames += (r - q0) / 2;
          i = i0;
          q = r;
          resumed = true;
          break;
        }
      }
    }
    if (!resumed) return std::nullopt;
  }
}

// With acrossBreaks, a block that breaks off into silence may be followed by a later part of
// the stream, as long as it lies no further on than the silence lasted (the stream kept its
// time): the walk goes on from the next whole block there.
Walk WalkBlocks(const std::vector<int16_t>& out, size_t at, size_t end,
                const std::vector<int16_t>& want, size_t firstBlock, bool acrossBreaks = false) {
  constexpr size_t B = 2048;
  Walk w;
  size_t p = at;
  for (size_t b = firstBlock; (b + 1) * B <= want.size() && p + B <= end; ++b) {
    const auto block = want.begin() + static_cast<long>(b * B);
    if (const std::optional<size_t> next = MatchBlock(out, p, end, block, B, w)) {
      p = *next;
      ++w.blocks;
      continue;
    }
    if (acrossBreaks) {
      size_t m = 0;
      while (p + m < end && m < B && out[p + m] == block[static_cast<long>(m)]) ++m;
      size_t s = p + m;
      while (s < end && out[s] == 0) ++s;
      const auto from = block + static_cast<long>(m);
      const auto until = want.begin() + static_cast<long>(std::min(want.size(), b * B + 2 * 88200));
      if (s > p + m && s + 128 <= end) {
        const auto again = std::search(from, until, out.begin() + static_cast<long>(s),
                                       out.begin() + static_cast<long>(s + 128));
        const size_t wpos = static_cast<size_t>(again - want.begin());
        const size_t boundary = (wpos + B - 1) / B * B;
        const size_t silent = (s - p - m) / 2;
        const size_t lost = (wpos - b * B - m) / 2;
        if (again != until && (wpos - b * B - m) % 2 == 0 && lost <= silent + 256 &&
            s + (boundary - wpos) <= end &&
            std::equal(again, want.begin() + static_cast<long>(boundary),
                       out.begin() + static_cast<long>(s))) {
          ++w.breaks;
          w.lostFrames += lost;
          p = s + (boundary - wpos);
          b = boundary / B - 1;
          continue;
        }
      }
    }
    w.failedBlock = static_cast<long>(b);
    // What is there instead: an earlier or later block (repeated, dropped), or this one later
    // with something other than silence before it.
    for (long k = -12; k <= 12 && w.instead.empty(); ++k) {
      const long other = static_cast<long>(b) + k;
      if (k == 0 || other < 0 || static_cast<size_t>(other + 1) * B > want.size()) continue;
      const auto o = want.begin() + other * static_cast<long>(B);
      if (std::equal(o, o + 256, out.begin() + static_cast<long>(p)))
        w.instead = "block " + std::to_string(other);
    }
    // The block begins here but breaks off.
    size_t m = 0;
    while (p + m < end && m < B && out[p + m] == block[static_cast<long>(m)]) ++m;
    if (m >= 64) {
      size_t z = p + m;
      while (z < end && out[z] == 0) ++z;
      w.instead = "its first " + std::to_string(m / 2) + " frames, then " +
                  (z > p + m ? "silence for " + std::to_string((z - p - m) / 2) + " frames and " : "") +
                  "something else";
    }
    // Silence, then another block: the ones between were lost.
    size_t sound = p;
    while (sound < std::min(end, p + 4 * 44100) && out[sound] == 0) ++sound;
    for (long k = -12; k <= 40 && w.instead.empty() && sound > p; ++k) {
      const long other = static_cast<long>(b) + k;
      if (other < 0 || static_cast<size_t>(other + 1) * B > want.size()) continue;
      const auto o = want.begin() + other * static_cast<long>(B);
      for (size_t r = sound < p + 8 ? p : sound - 8; r <= sound && r + 256 <= end; ++r)
        if (std::equal(o, o + 256, out.begin() + static_cast<long>(r))) {
          w.instead = "silence for " + std::to_string((r - p) / 2) + " frames, then block " +
                      std::to_string(other);
          break;
        }
    }
    const auto later = std::search(out.begin() + static_cast<long>(p),
                                   out.begin() + static_cast<long>(std::min(end, p + 4 * 44100)),
                                   block, block + 256);
    if (w.instead.empty() && later != out.begin() + static_cast<long>(std::min(end, p + 4 * 44100)))
      w.instead = "the block itself " + std::to_string((later - out.begin() - static_cast<long>(p)) / 2) +
                  " frames later";
    size_t zeros = 0;
    for (size_t k = p; k < std::min(end, p + B); ++k) zeros += out[k] == 0;
    w.instead += " (" + std::to_string(zeros) + " zero samples in its place)";
    break;
  }
  return w;
}

// The output frame that left the sink at a time (by the capture's clock).
size_t FrameAt(const TimedCapture& c, Clock::time_point t) {
  const double s = std::chrono::duration<double>(t.time_since_epoch()).count() - c.FrameZeroSeconds();
  return s <= 0 ? 0 : static_cast<size_t>(s * 44100);
}

// The whole way through with "Apply 3D" off, at both ends of the buffer slider: the output is
// the input, sample for sample, for as long as it runs; and its delay.
TEST_F(Streaming, WithApply3DOffTheOutputIsTheInputBlocksLater) {
  struct Case {
    int buffers;
    int seconds;
  };
  // The test run streams for a short while; VESK_STREAM_SECONDS=60 gives the long run that
  // shows no block dropped or repeated over a minute.
  const char* longer = std::getenv("VESK_STREAM_SECONDS");
  const int seconds = longer ? std::max(4, std::atoi(longer)) : 12;
  for (const Case c : {Case{3, seconds}, Case{10, 8}}) {
    SCOPED_TRACE("buffers " + std::to_string(c.buffers));
    Sinks sinks;
    ASSERT_TRUE(sinks.Ok()) << "could not load the private null sinks";
    const fs::path noise = NoiseFile(c.seconds + 12);
    ASSERT_FALSE(noise.empty());
    const std::vector<int16_t> file = WavSamples(noise);

    OpenFromMenu();
    if (c.buffers == 10) SliderKeys(dlg::BufferSize, {WXK_END});
    ASSERT_EQ(Component().Session()->BufferCount(), c.buffers);
    Click(dlg::Apply3D);
    ASSERT_FALSE(Component().Session()->Apply3D());
    std::vector<int16_t> received;
    received.reserve(static_cast<size_t>(c.seconds + 2) * 44100 * 2);
    Component().Session()->SetBlockHook(
        [&](const int16_t* b, bool) { received.insert(received.end(), b, b + 2048); });

    const std::string vin = sinks.in.Monitor().substr(0, sinks.in.Monitor().size() - 8);
    pid_t player = Spawn({"paplay", "-d", vin, noise.string()});
    TimedCapture input(sinks.in.Monitor()), output(sinks.out.Monitor());
    ASSERT_TRUE(WaitFor([&] { return input.Started() && output.Started(); }, 8s));
    Pump(500ms);
    Click(dlg::StartStop);
    ASSERT_TRUE(Component().Session()->Running()) << (messages_.empty() ? "" : messages_.back());
    Dog().Step("streaming", std::chrono::seconds(c.seconds + 60));
    Pump(std::chrono::seconds(c.seconds));
    const auto stopped = Clock::now();
    const size_t blocksAtStop = received.size() / 2048;
    const uint64_t droppedAtStop = Component().InputFramesDropped();
    Click(dlg::StartStop);
    EXPECT_FALSE(Component().Session()->Running());
    Pump(500ms);
    input.Stop();
    output.Stop();
    End(player);
    ASSERT_TRUE(messages_.empty()) << messages_.back();

    Dog().Step("comparing the input and the output with the file", 120s);
    // The input: every block the dialog received is the file, one after the other.
    const size_t blocks = received.size() / 2048;
    ASSERT_GT(blocks, size_t(c.seconds - 1) * 43);
    const std::optional<size_t> fileAt = Find(file, received, 0);
    ASSERT_TRUE(fileAt.has_value()) << "the input is not the file";
    ASSERT_LE(*fileAt + received.size(), file.size());
    // Up to the Stop click: the click itself may hold the GUI thread up longer than three
    // buffers last, and what the input then loses is never played. Before it too, a GUI thread
    // held up that long (a loaded machine, the sanitizers' slowdown) leaves the input device
    // without a queued buffer, and it drops what comes meanwhile: the blocks then go on later in
    // the file, by no more than the frames it counts as dropped. Anything else is a fault.
    size_t f = *fileAt, jumpedFrames = 0;
    for (size_t k = 0; k < blocksAtStop; ++k) {
      const auto block = received.begin() + static_cast<long>(k * 2048);
      if (f + 2048 <= file.size() && std::equal(block, block + 2048, file.begin() + static_cast<long>(f))) {
        f += 2048;
        continue;
      }
      const auto from = file.begin() + static_cast<long>(f);
      const auto until = file.begin() + static_cast<long>(std::min(file.size(), f + 5 * 88200));
      const auto later = std::search(from, until, block, block + 128);
      if (later != until && later + 2048 <= file.end() && std::equal(block, block + 2048, later) &&
          (later - from) % 2 == 0) {
        jumpedFrames += static_cast<size_t>(later - from) / 2;
        f = static_cast<size_t>(later - file.begin()) + 2048;
        continue;
      }
      // Tell a glitch of the feeding player (the input sink itself lost it) from one of ours.
      const std::vector<int16_t>& heard = input.Samples();
      const std::optional<size_t> inAt = Find(heard, received, 0);
      bool sinkWhole = false;
      if (inAt && *inAt + received.size() <= heard.size())
        sinkWhole = std::equal(heard.begin() + static_cast<long>(*inAt),
                               heard.begin() + static_cast<long>(*inAt + received.size()),
                               file.begin() + static_cast<long>(*fileAt));
      ADD_FAILURE() << "received block " << k << " of " << blocks
                    << " is not the file's next nor a later piece of it; the input sink itself "
                    << (sinkWhole ? "held the whole file" : "did not hold it whole either");
      break;
    }
    EXPECT_LE(jumpedFrames, droppedAtStop)
        << "the received blocks skip " << jumpedFrames << " frames of the file, but the input device "
        << "dropped only " << droppedAtStop << " for want of a queued buffer";
    if (jumpedFrames)
      std::printf("[ streaming ] buffers %d: the input device dropped %llu frames for want of a "
                  "queued buffer (the GUI thread held up); the blocks it delivered are in order\n",
                  c.buffers, static_cast<unsigned long long>(droppedAtStop));

    // The output: those blocks, unchanged and in order, up to the Stop click (what the devices
    // do with the queue after their reset is not streaming).
    const std::vector<int16_t>& out = output.Samples();
    const std::optional<size_t> at = Find(out, received, 0);
    ASSERT_TRUE(at.has_value()) << "the first block is not in the output";
    const size_t end = std::min(out.size(), 2 * FrameAt(output, stopped));
    const Walk walk = WalkBlocks(out, *at, end, received, 0, true);
    EXPECT_EQ(walk.failedBlock, -1) << "block " << walk.failedBlock << " of " << blocks
                                    << " is not where it belongs: " << walk.instead;
    if (walk.breaks)
      std::printf("[ streaming ] buffers %d: the sound server ran dry beneath us %zu times and "
                  "dropped %zu late frames, keeping time\n",
                  c.buffers, walk.breaks, walk.lostFrames);
    const double streamedSeconds = (walk.blocks * 1024 + walk.lostFrames) / 44100.0;
    EXPECT_GT(streamedSeconds, c.seconds - 1.0);
    const long fileShift = static_cast<long>(*fileAt) - static_cast<long>(*at);
    // The delay: where the same file frame entered the input and reached the output (before
    // any gap, so the first blocks).
    const std::optional<size_t> inAt = Find(file, input.Samples(), Sounding(input.Samples()).first + 44100);
    ASSERT_TRUE(inAt.has_value());
    const double inShift = (static_cast<double>(*inAt) -
                            static_cast<double>(Sounding(input.Samples()).first + 44100)) / 2;
    const double latencyMs =
        1000.0 * (output.FrameZeroSeconds() - input.FrameZeroSeconds() +
                  (inShift - static_cast<double>(fileShift) / 2) / 44100.0);
    std::printf("[ streaming ] buffers %d: %.1f s streamed sample for sample, %zu blocks in order, "
                "%zu silences (%.1f ms) where the output ran dry; input to output %.1f ms "
                "(buffers alone %.1f ms)\n",
                c.buffers, streamedSeconds, walk.blocks, walk.gaps, walk.gapFrames / 44.1, latencyMs,
                c.buffers * 1024 * 1000.0 / 44100);
    RecordProperty("latency_ms_buffers_" + std::to_string(c.buffers), std::to_string(latencyMs));
    EXPECT_GT(latencyMs, c.buffers * 23.2 - 5);
    EXPECT_LT(latencyMs, c.buffers * 23.2 + 400);

    Dog().Step("closing the dialog: its devices are reset and closed");
    Component().Close();
    Pump(200ms);
  }
}

// "Apply 3D" on, the source at azimuth 90 set with the keyboard: the output is what the
// streaming renderer makes of the blocks the dialog received, and the left ear hears it louder
// and sooner.
TEST_F(Streaming, WithApply3DOnTheOutputIsTheRenderOfTheReceivedBlocks) {
  Sinks sinks;
  ASSERT_TRUE(sinks.Ok()) << "could not load the private null sinks";
  const fs::path noise = NoiseFile(16);
  ASSERT_FALSE(noise.empty());
  OpenFromMenu();
  // Home, then ninety single steps: keys that carry no position of their own.
  std::vector<int> steps(90, WXK_RIGHT);
  SliderKeys(dlg::Azimuth, {WXK_HOME});
  for (int k : steps) Keys({k});
  ASSERT_EQ(Component().Session()->Location().azimuth, 90);
  EXPECT_EQ(Text(dlg::AzimuthValue), "90°");

  std::vector<Block> received;
  received.reserve(1000);
  Component().Session()->SetBlockHook([&](const int16_t* b, bool processed) {
    received.push_back({std::vector<int16_t>(b, b + 2048), processed});
  });
  const std::string vin = sinks.in.Monitor().substr(0, sinks.in.Monitor().size() - 8);
  pid_t player = Spawn({"paplay", "-d", vin, noise.string()});
  TimedCapture output(sinks.out.Monitor());
  ASSERT_TRUE(WaitFor([&] { return output.Started(); }, 8s));
  Pump(500ms);
  Click(dlg::StartStop);
  ASSERT_TRUE(Component().Session()->Running()) << (messages_.empty() ? "" : messages_.back());
  Dog().Step("streaming", 66s);
  Pump(6s);
  const auto stopped = Clock::now();
  Click(dlg::StartStop);
  Pump(500ms);
  output.Stop();
  End(player);

  ASSERT_GT(received.size(), 100u);
  EXPECT_FALSE(received[0].processed) << "the first block passes through";
  for (size_t k = 1; k < received.size(); ++k) ASSERT_TRUE(received[k].processed) << k;
  // The same blocks rendered offline, in order, from a cleared state.
  std::vector<int16_t> want;
  vesk::engine::StreamState state;
  std::vector<int16_t> slot(2048);
  for (const Block& b : received) {
    vesk::engine::ProcessStreamInput(*editor_.hrtf, state, b.samples.data(),
                                     slot.data(), {90, 0, 0.3}, b.processed);
    want.insert(want.end(), slot.begin(), slot.end());
  }
  // From the first processed block on, up to the Stop click.
  Dog().Step("comparing the output with the offline render", 120s);
  const std::vector<int16_t>& out = output.Samples();
  // Found by its second half: its first window starts from the silence before Start, so its
  // first samples are silent too.
  const std::optional<size_t> half = Find(out, want, 2048 + 1024);
  ASSERT_TRUE(half.has_value() && *half >= 1024) << "the first processed block is not in the output";
  const size_t end = std::min(out.size(), 2 * FrameAt(output, stopped));
  const Walk walk = WalkBlocks(out, *half - 1024, end, want, 1, true);
  EXPECT_EQ(walk.failedBlock, -1) << "rendered block " << walk.failedBlock << " of "
                                  << received.size() << " is not where it belongs: " << walk.instead;
  EXPECT_GT(walk.blocks + walk.lostFrames / 1024, 4u * 43);
  std::printf("[ streaming ] 3-D: %zu rendered blocks played as rendered offline, %zu silences\n",
              walk.blocks, walk.gaps);

  // What was heard: the left ear louder, and the right ear hearing it later.
  const size_t a = *half - 1024 + 44100 * 2, n = 44100;
  ASSERT_LE(a + 2 * n, end);
  double left = 0, right = 0;
  for (size_t k = 0; k < n; ++k) {
    left += std::pow(double(out[a + 2 * k]), 2);
    right += std::pow(double(out[a + 2 * k + 1]), 2);
  }
  EXPECT_GT(10 * std::log10(left / right), 6.0);
  int bestLag = 0;
  double best = -1;
  for (int lag = -60; lag <= 60; ++lag) {
    double sum = 0;
    for (size_t k = 100; k < n - 100; ++k)
      sum += double(out[a + 2 * k]) * out[a + 2 * static_cast<size_t>(static_cast<long>(k) + lag) + 1];
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  std::printf("[ streaming ] azimuth 90: left %.1f dB louder, right %d samples later\n",
              10 * std::log10(left / right), bestLag);
  EXPECT_GT(bestLag, 10);
  EXPECT_LT(bestLag, 50);
}

// The dialog under the user's hands: opened from the menu, started, a slider moved, stopped,
// reset and closed with the window manager's close key; settings live for one opening only.
TEST_F(Streaming, TheDialogOpensStartsMovesStopsResetsAndCloses) {
  Sinks sinks;
  ASSERT_TRUE(sinks.Ok());
  OpenFromMenu();
  EXPECT_EQ(Dialog()->GetTitle().utf8_string(), "ストリーミング");
  EXPECT_EQ(Text(dlg::StartStop), vesk::shell::StreamStartText);
  EXPECT_EQ(Text(dlg::AzimuthValue), "0°");
  EXPECT_EQ(Text(dlg::ElevationValue), "0°");
  EXPECT_EQ(Text(dlg::DistanceValue), "0.3m");
  EXPECT_EQ(Slider(dlg::Elevation)->GetValue(), 45);
  EXPECT_TRUE(dynamic_cast<wxCheckBox*>(Control(dlg::Apply3D))->GetValue());

  // The menu again brings the same dialog forward.
  wxDialog* first = Dialog();
  OpenFromMenu();
  EXPECT_EQ(Dialog(), first);

  Click(dlg::StartStop);
  ASSERT_TRUE(Component().Session()->Running()) << (messages_.empty() ? "" : messages_.back());
  EXPECT_EQ(Text(dlg::StartStop), vesk::shell::StreamStopText);
  EXPECT_FALSE(Slider(dlg::BufferSize)->IsEnabled());
  // A click on the buffer slider does nothing while streaming runs.
  SliderKeys(dlg::BufferSize, {WXK_END});
  EXPECT_EQ(Component().Session()->BufferCount(), 3);

  // A click at three quarters of the distance slider jumps the thumb there.
  wxSlider* distance = Slider(dlg::Distance);
  const wxRect r = distance->GetScreenRect();
  ClickAt(wxPoint(r.x + 10 + (r.width - 20) * 3 / 4, r.y + r.height / 2));
  const int position = distance->GetValue();
  EXPECT_GT(position, 60);
  EXPECT_LT(position, 90);
  EXPECT_DOUBLE_EQ(Component().Session()->Location().distance, position / 10.0);
  char shown[32];
  std::snprintf(shown, sizeof shown, "%1.2fm", position / 10.0);
  EXPECT_EQ(Text(dlg::DistanceValue), shown);
  // Page Up is a page to the left: 1.9 m.
  Keys({WXK_PAGEUP});
  EXPECT_NEAR(Component().Session()->Location().distance, position / 10.0 - 1.9, 1e-9);
  EXPECT_EQ(distance->GetValue(), position - 19);
  Pump(1s);
  EXPECT_TRUE(Component().Session()->Running());

  Click(dlg::StartStop);
  EXPECT_FALSE(Component().Session()->Running());
  EXPECT_EQ(Text(dlg::StartStop), vesk::shell::StreamStartText);
  EXPECT_TRUE(Slider(dlg::BufferSize)->IsEnabled());
  // Settings outlive a stop.
  EXPECT_NEAR(Component().Session()->Location().distance, position / 10.0 - 1.9, 1e-9);
  SliderKeys(dlg::BufferSize, {WXK_RIGHT, WXK_RIGHT});
  EXPECT_EQ(Component().Session()->BufferCount(), 5);

  Click(dlg::Reset);
  EXPECT_EQ(Text(dlg::DistanceValue), "0.3m");
  EXPECT_EQ(Text(dlg::AzimuthValue), "0°");
  EXPECT_EQ(distance->GetValue(), 3);
  EXPECT_EQ(Slider(dlg::Elevation)->GetValue(), 45);
  EXPECT_EQ(Component().Session()->BufferCount(), 5);

  // Started again, then closed while running: the devices go with the dialog.
  Click(dlg::StartStop);
  ASSERT_TRUE(Component().Session()->Running());
  Pump(300ms);
  Dialog()->Raise();
  Click(dlg::Reset);
  Keys({WXK_F4}, wxMOD_ALT);
  ASSERT_TRUE(WaitFor([this] { return !Component().Shown(); })) << "the dialog did not close";
  EXPECT_EQ(Component().Session(), nullptr);
  EXPECT_TRUE(messages_.empty());

  // A new opening starts from the initial values.
  OpenFromMenu();
  EXPECT_EQ(Component().Session()->BufferCount(), 3);
  EXPECT_FALSE(Component().Session()->Running());
  EXPECT_TRUE(Slider(dlg::BufferSize)->IsEnabled());

  // Closing the main window while streaming runs takes the dialog and both devices with it:
  // the input still sounds, the output falls silent.
  const fs::path noise = NoiseFile(16);
  ASSERT_FALSE(noise.empty());
  const std::string vin = sinks.in.Monitor().substr(0, sinks.in.Monitor().size() - 8);
  pid_t player = Spawn({"paplay", "-d", vin, noise.string()});
  Pump(800ms);
  Click(dlg::StartStop);
  ASSERT_TRUE(Component().Session()->Running());
  Pump(300ms);
  Dog().Step("closing the main window while streaming runs");
  window_->Close();
  ASSERT_TRUE(WaitFor([this] { return !window_; })) << "the main window did not close";
  vesk::test_support::MonitorCapture after(fs::temp_directory_path() / "vesk-stream-after.raw",
                                           sinks.out.Monitor());
  Pump(400ms);
  const std::vector<int16_t> tail = after.Stop();
  End(player);
  ASSERT_TRUE(after.Ok());
  EXPECT_TRUE(std::all_of(tail.begin(), tail.end(), [](int16_t v) { return v == 0; }));
}

// The sound server going away while streaming runs (the user's session restarting it, say):
// streaming stops with a message instead of hanging, and a later Start on a server that is
// there streams again.
TEST_F(Streaming, TheSoundServerGoingAwayStopsStreamingWithAMessage) {
  // A server of this test's own, for the streams this process opens from now on.
  const fs::path dir = fs::temp_directory_path() / ("vesk-gone-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string socket = (dir / "native").string();
  pid_t server = Spawn({"sh", "-c",
                        "XDG_RUNTIME_DIR='" + dir.string() + "' exec pulseaudio -n --daemonize=no "
                        "--exit-idle-time=-1 --load='module-native-protocol-unix socket=" + socket +
                        "' --load='module-null-sink sink_name=gone rate=44100'"
                        " --load='module-null-sink sink_name=gonein rate=44100'"});
  ASSERT_GT(server, 0);
  const std::string address = "unix:" + socket;
  const bool up = WaitFor([&] {
    return std::system(("pactl -s " + address + " info >/dev/null 2>&1").c_str()) == 0;
  }, 10s);
  const char* previous = std::getenv("PULSE_SERVER");
  const std::string keep = previous ? previous : "";
  const auto restore = [&] {
    if (previous) {
      setenv("PULSE_SERVER", keep.c_str(), 1);
    } else {
      unsetenv("PULSE_SERVER");
    }
  };
  if (!up) End(server);
  ASSERT_TRUE(up) << "the test's own sound server did not start";
  setenv("PULSE_SERVER", address.c_str(), 1);
  // Its input is not the monitor of its output (that would ask about feedback first).
  setenv("PULSE_SINK", "gone", 1);
  setenv("PULSE_SOURCE", "gonein.monitor", 1);
  OpenFromMenu();
  Click(dlg::StartStop);
  restore();
  unsetenv("PULSE_SINK");
  unsetenv("PULSE_SOURCE");
  ASSERT_TRUE(Component().Session()->Running()) << (messages_.empty() ? "" : messages_.back());
  Pump(1s);

  Dog().Step("the sound server goes away while streaming runs");
  kill(server, SIGKILL);
  End(server);
  EXPECT_TRUE(WaitFor([this] { return !Component().Session()->Running(); }, 10s))
      << "streaming still runs with its sound server gone";
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], vesk::shell::StreamStalledText);
  EXPECT_EQ(Text(dlg::StartStop), vesk::shell::StreamStartText);
  fs::remove_all(dir);

  // The test environment's own server is still there: Start streams from it.
  Sinks sinks;
  ASSERT_TRUE(sinks.Ok());
  Click(dlg::StartStop);
  EXPECT_TRUE(Component().Session()->Running()) << (messages_.empty() ? "" : messages_.back());
  Pump(500ms);
  Click(dlg::StartStop);
  EXPECT_FALSE(Component().Session()->Running());
  Dog().Step("closing the dialog");
  Component().Close();
}

// No sound server: Start says so, and the dialog stays stopped.
TEST_F(Streaming, WithoutADeviceStartSaysSoAndStaysStopped) {
  // A server address that nothing answers, for the streams this process opens from now on.
  const char* previous = std::getenv("PULSE_SERVER");
  const std::string keep = previous ? previous : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/vesk-no-server", 1);
  OpenFromMenu();
  Click(dlg::StartStop);
  if (previous) {
    setenv("PULSE_SERVER", keep.c_str(), 1);
  } else {
    unsetenv("PULSE_SERVER");
  }
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], vesk::shell::StreamNoInputText);
  EXPECT_FALSE(Component().Session()->Running());
  EXPECT_EQ(Text(dlg::StartStop), vesk::shell::StreamStartText);
  Dog().Step("closing the dialog");
  Component().Close();
}

}  // namespace
