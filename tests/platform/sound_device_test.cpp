// The sound devices against the PulseAudio null sink and against the null device: buffers come
// back in order with their notices, what is played reaches the sink sample for sample, the
// input records it back, reset and pause keep their promises, and the null device keeps time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "app/platform/sound_device.h"
#include "tests/support/pulse_capture.h"

namespace vesk::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test_support::MonitorCapture;
using test_support::PulseAudioRunning;

// The test's own sink, the default output and input of the streams this process opens.
struct PrivateSink : test_support::PrivateSink {
  PrivateSink() : test_support::PrivateSink("vesk_platform_", true) {}
};

// Collects notices from the notifier thread; the test thread plays the GUI thread.
class NoticeLog {
 public:
  BufferNotice Notice() {
    return [this](BufferHeader* h) {
      std::lock_guard lock(mutex_);
      headers_.push_back(h);
      states_.push_back(h->state.load());
      cv_.notify_all();
    };
  }
  // Waits until at least n notices have arrived; returns how many there are.
  size_t WaitFor(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, timeout, [&] { return headers_.size() >= n; });
    return headers_.size();
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return headers_.size();
  }
  std::vector<BufferHeader*> Headers() {
    std::lock_guard lock(mutex_);
    return headers_;
  }
  std::vector<uint32_t> States() {
    std::lock_guard lock(mutex_);
    return states_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<BufferHeader*> headers_;
  std::vector<uint32_t> states_;
};

// count buffers of bytes each, over one block of memory. Each test declares them (and the
// notice log) before the device, so they outlive the device's Close in its destructor.
struct Buffers {
  std::vector<uint8_t> memory;
  std::vector<std::unique_ptr<BufferHeader>> headers;
  Buffers(size_t count, uint32_t bytes) : memory(count * bytes) {
    for (size_t i = 0; i < count; ++i) {
      auto h = std::make_unique<BufferHeader>();
      h->data = memory.data() + i * bytes;
      h->bytes = bytes;
      h->user = i;
      headers.push_back(std::move(h));
    }
  }
  BufferHeader& operator[](size_t i) { return *headers[i]; }
  size_t size() const { return headers.size(); }
};

// Prepares and queues every buffer in order; false at the first one the device refuses.
bool WriteAll(OutputDevice& dev, Buffers& bufs) {
  for (size_t i = 0; i < bufs.size(); ++i) {
    dev.Prepare(bufs[i]);
    if (dev.Write(bufs[i]) != DeviceOk) return false;
  }
  return true;
}

// A signal that matches itself only when aligned: noise from a fixed LCG, about -12 dBFS.
std::vector<int16_t> Noise(size_t samples, uint32_t seed) {
  std::vector<int16_t> s(samples);
  uint32_t x = seed;
  for (auto& v : s) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<int16_t>(static_cast<int32_t>(x >> 16) / 4 - 8192);
  }
  return s;
}

// Index (in samples, frame aligned) where needle starts in hay, or -1.
long FindAligned(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle) {
  if (needle.size() < 16 || hay.size() < needle.size()) return -1;
  for (size_t i = 0; i + needle.size() <= hay.size(); i += 2) {
    if (std::equal(needle.begin(), needle.begin() + 16, hay.begin() + static_cast<long>(i)))
      return static_cast<long>(i);
  }
  return -1;
}

std::filesystem::path TempFile(const char* name) {
  return std::filesystem::temp_directory_path() /
         (std::string("vesk_") + std::to_string(getpid()) + "_" + name);
}

struct BackendCase {
  const char* name;
  DeviceBackend backend;
};

class OutputOrderTest : public ::testing::TestWithParam<BackendCase> {
 protected:
  void SetUp() override {
    if (GetParam().backend == DeviceBackend::Default && !PulseAudioRunning())
      GTEST_SKIP() << "no PulseAudio server (run under scripts/test-env.sh)";
  }
};

TEST_P(OutputOrderTest, TenQueuedBuffersComeBackInOrderWithTheirNotices) {
  Buffers bufs(10, 4096);
  NoticeLog log;
  OutputDevice dev;
  ASSERT_EQ(dev.Open(log.Notice(), GetParam().backend), DeviceOk);
  if (GetParam().backend == DeviceBackend::Default) {
    ASSERT_FALSE(dev.IsNull());
  }
  for (size_t i = 0; i < bufs.size(); ++i) {
    EXPECT_EQ(dev.Write(bufs[i]), DeviceRefused) << "an unprepared header is refused";
    ASSERT_EQ(dev.Prepare(bufs[i]), DeviceOk);
    ASSERT_EQ(dev.Write(bufs[i]), DeviceOk);
  }
  EXPECT_EQ(dev.Write(bufs[0]), DeviceRefused) << "a queued header cannot be written twice";
  ASSERT_EQ(log.WaitFor(10, 5s), 10u);
  const auto headers = log.Headers();
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(headers[i], &bufs[i]) << "notice " << i;
    EXPECT_EQ(log.States()[i], HeaderPrepared | HeaderDone);
  }
  EXPECT_EQ(dev.BytesPlayed(), 40960u);
  // Refilled headers play again, as playback rewrites each returned buffer.
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(dev.Prepare(bufs[i]), DeviceOk);
    ASSERT_EQ(dev.Write(bufs[i]), DeviceOk);
  }
  EXPECT_EQ(log.WaitFor(13, 5s), 13u);
  EXPECT_EQ(dev.Close(), DeviceOk);
  EXPECT_EQ(log.Count(), 13u);
}

TEST_P(OutputOrderTest, ResetReturnsEveryQueuedBufferInOrderAndKeepsTheDeviceUsable) {
  Buffers bufs(10, 65536);  // about 3.7 s queued: a reset at once comes long before the end
  Buffers small(2, 4096);
  NoticeLog log;
  OutputDevice dev;
  ASSERT_EQ(dev.Open(log.Notice(), GetParam().backend), DeviceOk);
  ASSERT_TRUE(WriteAll(dev, bufs));
  std::this_thread::sleep_for(50ms);
  ASSERT_EQ(dev.Reset(), DeviceOk);
  const uint64_t playedAtReset = dev.BytesPlayed();
  EXPECT_LT(playedAtReset, 65536u * 10);
  ASSERT_EQ(log.WaitFor(10, 2s), 10u);
  const auto headers = log.Headers();
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(headers[i], &bufs[i]) << "notice " << i;
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(bufs[i].state.load(), HeaderPrepared | HeaderDone);
  // Nothing more plays after the reset, and a write afterwards plays from the start.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(dev.BytesPlayed(), playedAtReset);
  for (size_t i = 0; i < 2; ++i) {
    dev.Prepare(small[i]);
    ASSERT_EQ(dev.Write(small[i]), DeviceOk);
  }
  ASSERT_EQ(log.WaitFor(12, 3s), 12u);
  EXPECT_EQ(log.Headers()[10], &small[0]);
  EXPECT_EQ(log.Headers()[11], &small[1]);
  EXPECT_EQ(dev.BytesPlayed(), playedAtReset + 8192);
}

TEST_P(OutputOrderTest, PauseHoldsTheQueueAndRestartPlaysItOut) {
  Buffers bufs(10, 4096);
  Buffers more(1, 4096);
  NoticeLog log;
  OutputDevice dev;
  ASSERT_EQ(dev.Open(log.Notice(), GetParam().backend), DeviceOk);
  ASSERT_EQ(dev.Pause(), DeviceOk);
  for (size_t i = 0; i < bufs.size(); ++i) {
    dev.Prepare(bufs[i]);
    ASSERT_EQ(dev.Write(bufs[i]), DeviceOk);
  }
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(log.Count(), 0u) << "a paused device plays nothing";
  EXPECT_EQ(dev.BytesPlayed(), 0u);
  ASSERT_EQ(dev.Restart(), DeviceOk);
  ASSERT_EQ(log.WaitFor(3, 2s), 3u);
  // Pause in the middle: the rest stays queued until the restart.
  ASSERT_EQ(dev.Pause(), DeviceOk);
  std::this_thread::sleep_for(150ms);  // what the device had already taken drains
  const size_t during = log.Count();
  const uint64_t bytes = dev.BytesPlayed();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(log.Count(), during);
  EXPECT_EQ(dev.BytesPlayed(), bytes);
  EXPECT_LT(during, 10u);
  // A reset while paused still returns everything, and the device stays paused.
  ASSERT_EQ(dev.Reset(), DeviceOk);
  ASSERT_EQ(log.WaitFor(10, 2s), 10u);
  const auto headers = log.Headers();
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(headers[i], &bufs[i]);
  dev.Prepare(more[0]);
  dev.Write(more[0]);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(log.Count(), 10u) << "reset does not resume a paused device";
  dev.Restart();
  EXPECT_EQ(log.WaitFor(11, 2s), 11u);
}

// The starvation count is what tells a late refill from one in time: it grows only while the
// device runs with nothing queued, never while buffers play or while it is paused.
TEST_P(OutputOrderTest, OnlyAnEmptyRunningQueueCountsAsStarved) {
  Buffers bufs(4, 65536);  // about 1.5 s
  NoticeLog log;
  OutputDevice dev;
  ASSERT_EQ(dev.Open(log.Notice(), GetParam().backend), DeviceOk);
  ASSERT_TRUE(WriteAll(dev, bufs));
  const uint64_t atWrite = dev.BytesStarved();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(dev.BytesStarved(), atWrite) << "nothing starves while buffers are queued";
  ASSERT_EQ(dev.Pause(), DeviceOk);
  ASSERT_EQ(dev.Reset(), DeviceOk);
  ASSERT_EQ(log.WaitFor(4, 2s), 4u);
  const uint64_t paused = dev.BytesStarved();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(dev.BytesStarved(), paused) << "a paused device is not starved";
  ASSERT_EQ(dev.Restart(), DeviceOk);
  std::this_thread::sleep_for(1000ms);
  // Running and empty: silence for want of a buffer, at most what a second holds (a fresh
  // sound server may ask for little of it at first).
  const uint64_t starved = dev.BytesStarved() - paused;
  EXPECT_GT(starved, 0u);
  EXPECT_LE(starved, static_cast<uint64_t>(DeviceBytesPerSecond * 3 / 2));
}

TEST_P(OutputOrderTest, CloseReturnsWhatIsStillQueued) {
  Buffers bufs(5, 65536);
  NoticeLog log;
  OutputDevice dev;
  ASSERT_EQ(dev.Open(log.Notice(), GetParam().backend), DeviceOk);
  for (size_t i = 0; i < bufs.size(); ++i) {
    dev.Prepare(bufs[i]);
    dev.Write(bufs[i]);
  }
  ASSERT_EQ(dev.Close(), DeviceOk);
  // Close delivers every notice before it returns.
  EXPECT_EQ(log.Count(), 5u);
  EXPECT_FALSE(dev.IsOpen());
  EXPECT_EQ(dev.Write(bufs[0]), DeviceRefused);
}

INSTANTIATE_TEST_SUITE_P(Backends, OutputOrderTest,
                         ::testing::Values(BackendCase{"Default", DeviceBackend::Default},
                                           BackendCase{"Null", DeviceBackend::Null}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SoundSink, WhatIsWrittenReachesTheSinkSampleForSample) {
  if (!PulseAudioRunning()) GTEST_SKIP() << "no PulseAudio server (run under scripts/test-env.sh)";
  PrivateSink sink;
  const auto file = TempFile("capture.raw");
  MonitorCapture capture(file, sink.Monitor());
  ASSERT_TRUE(capture.Ok()) << "parec recorded nothing from " << sink.Monitor();
  Buffers bufs(10, 4096);
  NoticeLog log;
  OutputDevice dev;
  ASSERT_EQ(dev.Open(log.Notice()), DeviceOk);
  ASSERT_FALSE(dev.IsNull());
  const std::vector<int16_t> signal = Noise(10 * 2048, 12345);
  std::memcpy(bufs.memory.data(), signal.data(), bufs.memory.size());
  for (size_t i = 0; i < bufs.size(); ++i) {
    dev.Prepare(bufs[i]);
    ASSERT_EQ(dev.Write(bufs[i]), DeviceOk);
  }
  ASSERT_EQ(log.WaitFor(10, 5s), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(log.Headers()[i], &bufs[i]);
  std::this_thread::sleep_for(600ms);  // the device's own latency, then the capture's
  dev.Close();
  const std::vector<int16_t> captured = capture.Stop();
  const long at = FindAligned(captured, signal);
  std::filesystem::remove(file);
  ASSERT_GE(at, 0) << "the written signal was not found in " << captured.size() / 2
                   << " captured frames";
  ASSERT_LE(static_cast<size_t>(at) + signal.size(), captured.size());
  size_t mismatches = 0;
  for (size_t i = 0; i < signal.size(); ++i)
    if (captured[static_cast<size_t>(at) + i] != signal[i]) ++mismatches;
  EXPECT_EQ(mismatches, 0u) << "of " << signal.size() << " samples";
}

TEST(SoundSink, WhatIsWrittenAfterAResetIsHeardWhole) {
  if (!PulseAudioRunning()) GTEST_SKIP() << "no PulseAudio server (run under scripts/test-env.sh)";
  PrivateSink sink;
  const auto file = TempFile("capture_reset.raw");
  MonitorCapture capture(file, sink.Monitor());
  ASSERT_TRUE(capture.Ok()) << "parec recorded nothing from " << sink.Monitor();
  Buffers before(4, 65536);
  Buffers after(10, 4096);
  NoticeLog log;
  OutputDevice dev;
  ASSERT_EQ(dev.Open(log.Notice()), DeviceOk);
  // Skip to zero while playing: a long queue is reset and the refilled buffers follow at once.
  const std::vector<int16_t> noise = Noise(before.memory.size() / 2, 99);
  std::memcpy(before.memory.data(), noise.data(), before.memory.size());
  for (size_t i = 0; i < before.size(); ++i) {
    dev.Prepare(before[i]);
    dev.Write(before[i]);
  }
  std::this_thread::sleep_for(150ms);
  ASSERT_EQ(dev.Reset(), DeviceOk);
  const std::vector<int16_t> signal = Noise(10 * 2048, 4242);
  std::memcpy(after.memory.data(), signal.data(), after.memory.size());
  for (size_t i = 0; i < after.size(); ++i) {
    dev.Prepare(after[i]);
    ASSERT_EQ(dev.Write(after[i]), DeviceOk);
  }
  ASSERT_EQ(log.WaitFor(14, 5s), 14u);
  std::this_thread::sleep_for(600ms);
  dev.Close();
  const std::vector<int16_t> captured = capture.Stop();
  std::filesystem::remove(file);
  const long at = FindAligned(captured, signal);
  ASSERT_GE(at, 0) << "the start of what was written after the reset is missing";
  ASSERT_LE(static_cast<size_t>(at) + signal.size(), captured.size());
  EXPECT_TRUE(std::equal(signal.begin(), signal.end(), captured.begin() + at));
}

TEST(SoundSink, InputRecordsWhatTheOutputPlays) {
  if (!PulseAudioRunning()) GTEST_SKIP() << "no PulseAudio server (run under scripts/test-env.sh)";
  PrivateSink sink;
  Buffers inBufs(10, 4096);
  Buffers outBufs(7, 4096);
  NoticeLog inLog, outLog;
  InputDevice in;
  OutputDevice out;
  ASSERT_EQ(in.Open(inLog.Notice()), DeviceOk);
  ASSERT_FALSE(in.IsNull());
  for (size_t i = 0; i < inBufs.size(); ++i) {
    in.Prepare(inBufs[i]);
    ASSERT_EQ(in.AddBuffer(inBufs[i]), DeviceOk);
  }
  ASSERT_EQ(in.Start(), DeviceOk);
  ASSERT_EQ(out.Open(outLog.Notice()), DeviceOk);
  // Two silent buffers lead, as playback's do; the signal follows.
  const std::vector<int16_t> signal = Noise(5 * 2048, 777);
  std::memcpy(outBufs.memory.data() + 2 * 4096, signal.data(), signal.size() * 2);
  for (size_t i = 0; i < outBufs.size(); ++i) {
    out.Prepare(outBufs[i]);
    out.Write(outBufs[i]);
  }
  // Record as streaming does: take each filled buffer in order and give it back, until the
  // whole signal has come round through the sink (its latency varies with the machine's load).
  std::vector<int16_t> recorded;
  size_t taken = 0;
  long at = -1;
  const auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline) {
    if (inLog.WaitFor(taken + 1, 1s) <= taken) continue;
    BufferHeader* h = inLog.Headers()[taken];
    ASSERT_EQ(h, &inBufs[taken % inBufs.size()]) << "notice " << taken;
    ASSERT_EQ(h->bytesRecorded, 4096u);
    const auto* samples = reinterpret_cast<const int16_t*>(h->data);
    recorded.insert(recorded.end(), samples, samples + 2048);
    ++taken;
    in.AddBuffer(*h);
    if (outLog.Count() == outBufs.size()) {
      at = FindAligned(recorded, signal);
      if (at >= 0 && static_cast<size_t>(at) + signal.size() <= recorded.size()) break;
    }
  }
  out.Close();
  in.Close();
  ASSERT_GE(at, 0) << "the played signal was not among " << recorded.size() / 2 << " recorded frames";
  ASSERT_LE(static_cast<size_t>(at) + signal.size(), recorded.size());
  EXPECT_TRUE(std::equal(signal.begin(), signal.end(), recorded.begin() + at));
}

// The device choice under two private sinks: the list holds both and the first's monitor (as
// the recording of that sink), a chosen output plays there and not to the default, the
// monitor-of-output case is told apart, and a chosen device that has gone falls back to the
// default with its notice.
TEST(ChosenDevice, PlaysWhereChosenAndFallsBackWhenGone) {
  if (!PulseAudioRunning()) GTEST_SKIP() << "no PulseAudio server (run under scripts/test-env.sh)";
  test_support::PrivateSink other("vesk_choice_b_");
  test_support::PrivateSink def("vesk_choice_a_", true);  // the default output and input now
  const std::string a = def.Monitor().substr(0, def.Monitor().size() - 8);
  const std::string b = other.Monitor().substr(0, other.Monitor().size() - 8);
  ASSERT_NE(a, "vsink");
  ASSERT_NE(b, "vsink");
  struct Restore {
    ~Restore() {
      ChooseSoundDevice(DeviceDirection::Input, "");
      ChooseSoundDevice(DeviceDirection::Output, "");
      SetDeviceFallbackNotice(nullptr);
    }
  } restore;

  const auto find = [](const std::vector<SoundDeviceEntry>& list, const std::string& id) {
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.id == id; });
    return it == list.end() ? nullptr : &*it;
  };
  const std::vector<SoundDeviceEntry> outputs = ListSoundDevices(DeviceDirection::Output);
  const std::vector<SoundDeviceEntry> inputs = ListSoundDevices(DeviceDirection::Input);
  const SoundDeviceEntry* sinkA = find(outputs, "PulseAudio:" + a);
  const SoundDeviceEntry* sinkB = find(outputs, "PulseAudio:" + b);
  const SoundDeviceEntry* monitorB = find(inputs, "PulseAudio:" + other.Monitor());
  ASSERT_TRUE(sinkA && sinkB && monitorB);
  EXPECT_TRUE(sinkA->isDefault);
  EXPECT_FALSE(sinkB->isDefault);
  EXPECT_EQ(monitorB->monitorOf, sinkB->id);
  EXPECT_TRUE(find(outputs, "ALSA:default") && find(outputs, "ALSA:default")->isDefault);

  // Which input records which output.
  struct FeedbackCase {
    std::string input, output;
    bool feedback;
  };
  const FeedbackCase cases[] = {
      {"", "", true},  // the default input is the default output's monitor here
      {monitorB->id, sinkB->id, true},
      {monitorB->id, "", false},
      {"", sinkB->id, false},
      {"PulseAudio:" + def.Monitor(), "ALSA:pulse", true},
  };
  for (const FeedbackCase& c : cases) {
    ChooseSoundDevice(DeviceDirection::Input, c.input);
    ChooseSoundDevice(DeviceDirection::Output, c.output);
    EXPECT_EQ(InputRecordsOutput(), c.feedback) << "'" << c.input << "' -> '" << c.output << "'";
  }

  // The chosen sink hears what is played; the default one hears nothing.
  ChooseSoundDevice(DeviceDirection::Input, "");
  ChooseSoundDevice(DeviceDirection::Output, sinkB->id);
  EXPECT_EQ(SoundDeviceInUse(DeviceDirection::Output).id, sinkB->id);
  std::vector<std::string> gone;
  SetDeviceFallbackNotice([&](DeviceDirection, const std::string& id) { gone.push_back(id); });
  {
    const auto fileA = TempFile("choice_a.raw"), fileB = TempFile("choice_b.raw");
    MonitorCapture atA(fileA, def.Monitor()), atB(fileB, other.Monitor());
    ASSERT_TRUE(atA.Ok() && atB.Ok());
    Buffers bufs(10, 4096);
    NoticeLog log;
    OutputDevice dev;
    ASSERT_EQ(dev.Open(log.Notice()), DeviceOk);
    ASSERT_FALSE(dev.IsNull()) << "the chosen sink did not open";
    const std::vector<int16_t> signal = Noise(10 * 2048, 4242);
    std::memcpy(bufs.memory.data(), signal.data(), bufs.memory.size());
    ASSERT_TRUE(WriteAll(dev, bufs));
    ASSERT_EQ(log.WaitFor(10, 5s), 10u);
    std::this_thread::sleep_for(600ms);
    dev.Close();
    const std::vector<int16_t> heardA = atA.Stop(), heardB = atB.Stop();
    std::filesystem::remove(fileA);
    std::filesystem::remove(fileB);
    EXPECT_GE(FindAligned(heardB, signal), 0) << "not heard at the chosen sink";
    EXPECT_TRUE(std::all_of(heardA.begin(), heardA.end(), [](int16_t v) { return v == 0; }))
        << "heard at the default sink";
  }
  EXPECT_TRUE(gone.empty());

  // An input chosen that is not there: the default opens instead, and the notice names it.
  ChooseSoundDevice(DeviceDirection::Input, "PulseAudio:vesk_no_such_source.monitor");
  EXPECT_TRUE(SoundDeviceInUse(DeviceDirection::Input).id.empty());
  {
    Buffers bufs(2, 4096);
    NoticeLog log;
    InputDevice in;
    ASSERT_EQ(in.Open(log.Notice()), DeviceOk);
    EXPECT_FALSE(in.IsNull()) << in.OpenError();
    in.Close();
  }
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0], "PulseAudio:vesk_no_such_source.monitor");
}

// Run by its own CTest entry with PULSE_SERVER pointing nowhere: no device can be opened.
TEST(NoSoundServer, OutputFallsBackToTheNullDeviceQuietly) {
  if (!std::getenv("VESK_EXPECT_NO_SOUND_SERVER"))
    GTEST_SKIP() << "runs only without a sound server (its own CTest entry)";
  // Catch what the sound libraries print while they probe for devices.
  const auto errFile = TempFile("stderr.txt");
  std::fflush(stderr);
  const int savedErr = dup(2);
  const int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(errFd, 0);
  dup2(errFd, 2);
  Buffers bufs(10, 4096);
  NoticeLog log;
  OutputDevice dev;
  const int opened = dev.Open(log.Notice());
  InputDevice in;
  const int openedIn = in.Open(log.Notice());
  std::fflush(stderr);
  dup2(savedErr, 2);
  close(errFd);
  close(savedErr);
  ASSERT_EQ(opened, DeviceOk);
  ASSERT_EQ(openedIn, DeviceOk);
  EXPECT_TRUE(dev.IsNull());
  EXPECT_TRUE(in.IsNull());
  std::ifstream err(errFile);
  const std::string printed((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  std::filesystem::remove(errFile);
  EXPECT_EQ(printed, "") << "probe noise on stderr";
  for (size_t i = 0; i < bufs.size(); ++i) {
    dev.Prepare(bufs[i]);
    ASSERT_EQ(dev.Write(bufs[i]), DeviceOk);
  }
  ASSERT_EQ(log.WaitFor(10, 3s), 10u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(log.Headers()[i], &bufs[i]);
}

TEST(NullDevice, InputFillsSilenceInOrderAndResetReturnsThePartialBuffer) {
  constexpr uint32_t B = 32768;  // 186 ms: the reset lands well inside the third buffer
  Buffers bufs(4, B);
  NoticeLog log;
  InputDevice in;
  ASSERT_EQ(in.Open(log.Notice(), DeviceBackend::Null), DeviceOk);
  EXPECT_TRUE(in.IsNull());
  std::fill(bufs.memory.begin(), bufs.memory.end(), 0x55);
  for (size_t i = 0; i < bufs.size(); ++i) {
    in.Prepare(bufs[i]);
    in.AddBuffer(bufs[i]);
  }
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(log.Count(), 0u) << "input waits for Start";
  ASSERT_EQ(in.Start(), DeviceOk);
  ASSERT_EQ(log.WaitFor(2, 2s), 2u);
  ASSERT_EQ(in.Reset(), DeviceOk);
  ASSERT_EQ(log.WaitFor(4, 1s), 4u);
  const auto headers = log.Headers();
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(headers[i], &bufs[i]);
  EXPECT_EQ(bufs[0].bytesRecorded, B);
  EXPECT_EQ(bufs[1].bytesRecorded, B);
  EXPECT_LT(bufs[2].bytesRecorded, B);
  EXPECT_EQ(bufs[3].bytesRecorded, 0u);
  EXPECT_TRUE(std::all_of(bufs.memory.begin(), bufs.memory.begin() + 2 * B,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(bufs.memory[3 * B - 1], 0x55) << "the partial buffer is filled only as far as recorded";
  // Reset stopped the input: nothing more comes until Start.
  in.AddBuffer(bufs[0]);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(log.Count(), 4u);
}

TEST(NullDevice, KeepsRealTime) {
  Buffers bufs(10, 4410 * 4);
  NoticeLog log;
  OutputDevice dev;
  ASSERT_EQ(dev.Open(log.Notice(), DeviceBackend::Null), DeviceOk);
  // 5 s of audio in 50 buffers of 100 ms, ten in flight, each refilled when it comes back.
  const auto start = Clock::now();
  for (size_t i = 0; i < bufs.size(); ++i) {
    dev.Prepare(bufs[i]);
    dev.Write(bufs[i]);
  }
  for (size_t written = 10; written < 50; ++written) {
    ASSERT_GE(log.WaitFor(written - 9, 3s), written - 9);
    BufferHeader* back = log.Headers()[written - 10];
    dev.Prepare(*back);
    ASSERT_EQ(dev.Write(*back), DeviceOk);
  }
  ASSERT_EQ(log.WaitFor(50, 10s), 50u);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_GE(seconds, 4.5);
  EXPECT_LE(seconds, 7.0);
  // Played back to back, in the order written.
  const auto headers = log.Headers();
  for (size_t i = 0; i < 50; ++i) EXPECT_EQ(headers[i], &bufs[i % 10]) << "notice " << i;
}

}  // namespace
}  // namespace vesk::platform
