// The transport checked over random sequences of every command and notice, on a device that
// behaves as the sound adapter does (buffers come back in order while it runs; a reset hands
// back the whole queue, its notices still to come; a pause holds the queue). After every step
// the invariants a user relies on are checked: Play lit means sound is on its way or a drain
// that ends; the cells and menus follow the state; Stop, the natural end and a loop restart go
// back to the play start; no buffer is handed to the device while it still holds it; and at the
// end of every sequence, Stop then Play is heard.
//
// VESK_TRANSPORT_SEED=N repeats a run; the seed used is printed either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "location/model.h"
#include "shell/playback.h"
#include "tests/support/test_file.h"

namespace vesk::shell {
namespace {

constexpr int FileBlocks = 40;

struct ModelDevice : PlaybackOutput {
  std::deque<int> queue;     // queued, in playing order
  std::deque<int> returned;  // handed back by a reset, notices still to come
  std::deque<bool> loud;     // per queued buffer: it holds sound
  bool paused = false;
  int doubleQueued = 0;      // writes of a buffer the device still held
  int loudPlayed = 0;
  void Write(int index, const int16_t* samples) override {
    if (std::count(queue.begin(), queue.end(), index) ||
        std::count(returned.begin(), returned.end(), index))
      ++doubleQueued;
    queue.push_back(index);
    loud.push_back(std::any_of(samples, samples + OutputBufferSamples,
                               [](int16_t s) { return s != 0; }));
  }
  void Reset() override {
    for (int i : queue) returned.push_back(i);
    queue.clear();
    loud.clear();
  }
  void Pause() override { paused = true; }
  void Restart() override { paused = false; }
  // The next notice the window would handle: a reset's first, else the device plays its oldest
  // buffer. -1 when nothing comes (paused or empty).
  int Next() {
    if (!returned.empty()) {
      const int i = returned.front();
      returned.pop_front();
      return i;
    }
    if (paused || queue.empty()) return -1;
    const int i = queue.front();
    queue.pop_front();
    if (loud.front()) ++loudPlayed;
    loud.pop_front();
    return i;
  }
};

struct ModelHost : Ports {
  int menu = 0;  // 1 playing menu state applied last, 2 stopped
  int playingStates = 0;
  bool recording = false;
  Playback* pb = nullptr;
  void EnterPlayingState() override {
    menu = 1;
    ++playingStates;
  }
  void EnterStoppedState() override { menu = 2; }
  void Invalidate(bool) override {}
  void SetWaveScroll(int, int) override {}
  bool Recording() override { return recording; }
  // REC while recording, as Stop issues it: the recording ends, and Stop with it unless
  // playback still runs.
  void IssueCommand(int command) override {
    if (command != CmdRec) return;
    recording = false;
    pb->timeDisplayMode = 0;
    if (!PlaybackActive(*pb)) pb->transport[Stop] = 0;
  }
};

enum Action {
  APlay, APause, AStop, ARep, ARew, AFwd, ABgn, AEnd, ARulerPress, AJump, ASelect, ARec,
  ANotice, ATime, ActionCount
};
const char* const ActionNames[] = {"Play", "Pause", "Stop", "Rep", "Rew", "Fwd", "Bgn",
                                   "End", "RulerPress", "Jump", "Select", "Rec", "Notice",
                                   "Time"};

class TransportModel : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }

  // A file of FileBlocks blocks open, the transport ready.
  void Fresh() {
    InitAppState(app);
    test_support::PutTestFile(app, 0, FileBlocks * BlockFrames,
                              [](int n, int) { return (n / 50) % 2 ? 12000 : -12000; });
    app.spatial[SingleModeSettings] = 0;  // dry: every rendered block is loud
    app.openCount = 1;
    *pbStorage = Playback();
    device = ModelDevice{};
    host = ModelHost{};
    host.pb = &pb;
    playStart = 0;
    EnableTransport(pb);
  }

  ViewState& View() { return app.views[0]; }

  void SetCursorFrame(int frame) {
    View().cursor = frame;
    View().cursorBytes = frame * BytesPerFrame;
  }

  // A notice handled the way the window handles it; checks what a drain's end or a loop's
  // restart did to the cursor.
  bool Notice() {
    const int i = device.Next();
    if (i < 0) return false;
    const Phase before = pb.phase;
    const int restarts = host.playingStates;
    RefillBuffer(pb, ctx, i);
    if (before == Phase::Draining && (pb.phase == Phase::Ready || host.playingStates != restarts)) {
      EXPECT_EQ(View().cursorBytes, playStart) << "the end and a loop restart go back to the start";
    }
    return true;
  }

  void Do(Action a) {
    const bool activeBefore = PlaybackActive(pb);
    const bool readyBefore = pb.phase == Phase::Ready && !pb.paused;
    const int32_t cursorBefore = View().cursorBytes;
    switch (a) {
      case APlay: TransportCommand(pb, ctx, CmdPlay); break;
      case APause: TransportCommand(pb, ctx, CmdPause); break;
      case AStop: TransportCommand(pb, ctx, CmdStop); break;
      case ARep: TransportCommand(pb, ctx, CmdLoop); break;
      case ARew: TransportCommand(pb, ctx, CmdRewind); break;
      case AFwd: TransportCommand(pb, ctx, CmdFastForward); break;
      case ABgn: TransportCommand(pb, ctx, CmdSkipToZero); playStart = 0; break;
      case AEnd: TransportCommand(pb, ctx, CmdSkipToEnd); break;
      case ARulerPress: {
        const int frame = Pick(FileBlocks * BlockFrames);
        SetCursorFrame(frame);
        View().anchor = frame;
        View().selecting = 0;
        RestartDrain(pb, ctx);
        break;
      }
      case AJump:  // the point-jump arrows and the location dialog move the cursor alone
        SetCursorFrame(Pick(FileBlocks * BlockFrames + 1));
        break;
      case ASelect: {
        const int end = Pick(FileBlocks * BlockFrames);
        View().selecting = 1;
        View().selectionEnd = end;
        View().selectionEndBytes = end * BytesPerFrame;
        break;
      }
      case ARec:
        if (!host.recording) {
          host.recording = true;
          pb.timeDisplayMode = PlaybackActive(pb) ? 2 : 1;
          pb.transport[Stop] = 1;
        } else {
          host.recording = false;
          pb.timeDisplayMode = 0;
          if (!PlaybackActive(pb)) pb.transport[Stop] = 0;
        }
        break;
      case ANotice: Notice(); break;
      case ATime:
        for (int n = Pick(12); n > 0 && Notice(); --n) {
        }
        break;
      default: break;
    }
    if ((a == APlay || a == ARep) && readyBefore && pb.phase != Phase::Ready)
      playStart = cursorBefore;
    if ((a == AStop || a == AEnd) && activeBefore) {
      EXPECT_EQ(View().cursorBytes, a == AStop ? playStart : View().totalBytes)
          << "Stop goes back to the play start";
    }
    if (pb.phase != Phase::Ready) {
      EXPECT_EQ(pb.playStartBytes[0], playStart);
    }
  }

  void CheckInvariants() {
    EXPECT_EQ(device.doubleQueued, 0) << "a buffer was queued while the device held it";
    // What playback counts as out is exactly what the device holds or is handing back.
    for (int i = 0; i < OutputBufferCount; ++i) {
      const bool held = std::count(device.queue.begin(), device.queue.end(), i) ||
                        std::count(device.returned.begin(), device.returned.end(), i);
      EXPECT_EQ(pb.out[i] != 0, held) << "buffer " << i;
    }
    const bool active = PlaybackActive(pb);
    if (pb.transport[Play] == 2 && !pb.paused) {
      // Sound is queued, or a drain whose buffers are still coming back.
      EXPECT_NE(pb.phase, Phase::Ready);
      EXPECT_FALSE(device.paused);
      EXPECT_GT(BuffersOut(pb), 0) << "Play lit with nothing on its way";
    }
    if (pb.paused) {
      EXPECT_EQ(pb.transport[Play], 0);
      EXPECT_EQ(pb.transport[Pause], 2);
      EXPECT_TRUE(device.paused);
    } else if (pb.phase == Phase::Ready) {
      EXPECT_EQ(pb.transport[Play], 1);
      EXPECT_EQ(pb.transport[Pause], 0);
      EXPECT_FALSE(device.paused);
      EXPECT_EQ(pb.loop, 0);
    } else {
      EXPECT_EQ(pb.transport[Play], 2);
      EXPECT_EQ(pb.transport[Pause], 1);
    }
    EXPECT_EQ(pb.transport[Rep], pb.loop ? 2 : 1);
    // Stop is offered while anything runs, and only then.
    EXPECT_EQ(pb.transport[Stop], active || host.recording ? 1 : 0);
    if (host.menu != 0) {
      EXPECT_EQ(host.menu, active ? 1 : 2) << "menus follow the state";
    }
    EXPECT_EQ(pb.stopped, pb.phase == Phase::Playing ? 0 : 1);
  }

  // Left alone, playback either ends or is heard; then Stop and Play is heard.
  void Finish() {
    const int loudBefore = device.loudPlayed;
    for (int n = 0; n < 40 && pb.transport[Play] == 2 && Notice(); ++n) {
    }
    if (pb.transport[Play] == 2) {
      EXPECT_GT(device.loudPlayed, loudBefore) << "Play lit, silent";
    }
    Do(AStop);
    CheckInvariants();
    if (View().cursor >= View().totalFrames - 12 * BlockFrames) Do(ABgn);
    View().selecting = 0;
    Do(APlay);
    CheckInvariants();
    EXPECT_EQ(pb.transport[Play], 2);
    const int loud = device.loudPlayed;
    for (int n = 0; n < 30 && Notice(); ++n) {
    }
    EXPECT_GE(device.loudPlayed - loud, 5) << "the final Play is heard";
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  std::mt19937 rng;
  AppState app;
  std::unique_ptr<engine::HrtfSet> set = std::make_unique<engine::HrtfSet>();
  ModelDevice device;
  ModelHost host;
  std::unique_ptr<Playback> pbStorage = std::make_unique<Playback>();
  Playback& pb = *pbStorage;
  RenderSettings settings{.separationIndex = 0};
  PlaybackContext ctx{app, *set, host, device, settings};
  int32_t playStart = 0;
};

TEST_F(TransportModel, EverySequenceKeepsTheInvariants) {
  unsigned seed = std::random_device{}();
  if (const char* s = std::getenv("VESK_TRANSPORT_SEED")) seed = std::strtoul(s, nullptr, 10);
  std::printf("transport model seed %u (VESK_TRANSPORT_SEED=%u repeats it)\n", seed, seed);
  RecordProperty("seed", std::to_string(seed));
  rng.seed(seed);
  constexpr int Sequences = 2000, Steps = 24;
  // Notices and time are drawn more often than commands, as they come in use.
  std::discrete_distribution<int> draw{3, 2, 2, 2, 2, 2, 1, 1, 2, 1, 1, 1, 6, 6};
  for (int s = 0; s < Sequences && !HasFailure(); ++s) {
    Fresh();
    std::ostringstream trail;
    for (int step = 0; step < Steps && !HasFailure(); ++step) {
      const auto a = static_cast<Action>(draw(rng));
      trail << ActionNames[a] << ' ';
      Do(a);
      CheckInvariants();
    }
    if (!HasFailure()) Finish();
    if (HasFailure()) ADD_FAILURE() << "sequence " << s << ": " << trail.str();
  }
}

// The sequences that left Play lit and silent, one by one.
struct Stuck {
  const char* name;
  std::vector<Action> actions;
};

TEST_F(TransportModel, TheFaultsOnceFoundEndOrPlayOn) {
  const Stuck cases[] = {
      // Cursor past the selection end, then Play: plays on to the file's end.
      {"PlayPastTheSelectionEnd", {ASelect, AJump, APlay}},
      {"RewindWhileDraining", {APlay, AFwd, ARew}},
      {"SkipToStartWhileDraining", {APlay, ABgn}},
      {"RulerPressWhileDraining", {APlay, ARulerPress}},
      {"RepWhileDraining", {APlay, ARep}},
      {"PauseThenPlayWhileDraining", {APlay, APause, APlay}},
  };
  for (const Stuck& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const bool drainFirst = std::string(c.name).find("Draining") != std::string::npos;
    for (size_t k = 0; k < c.actions.size(); ++k) {
      const Action a = c.actions[k];
      if (a == ASelect) {
        View().selecting = 1;
        View().selectionEnd = 4 * BlockFrames;
        View().selectionEndBytes = 4 * BlockBytes;
        continue;
      }
      if (a == AJump) {
        SetCursorFrame(8 * BlockFrames);
        continue;
      }
      if (a == ARulerPress) {
        SetCursorFrame(2 * BlockFrames);
        View().selecting = 0;
        RestartDrain(pb, ctx);
        CheckInvariants();
        continue;
      }
      Do(a);
      CheckInvariants();
      // Run playback into its drain (the last buffers out) before the next command.
      if (drainFirst && k == 0)
        while (pb.phase != Phase::Draining && Notice()) {
        }
      if (drainFirst && k == 0) {
        ASSERT_EQ(pb.phase, Phase::Draining);
        Notice();
      }
    }
    const int loud = device.loudPlayed;
    for (int n = 0; n < 200 && pb.transport[Play] != 1; ++n) {
      if (pb.transport[Play] == 0) Do(APause);
      if (!Notice()) break;
    }
    CheckInvariants();
    if (c.actions.back() != ARep) {
      EXPECT_EQ(pb.transport[Play], 1) << "playback ended";
    }
    if (std::string(c.name) != "RepWhileDraining") {
      EXPECT_GT(device.loudPlayed, loud) << "and was heard on the way";
    }
    Finish();
  }
}

}  // namespace
}  // namespace vesk::shell
