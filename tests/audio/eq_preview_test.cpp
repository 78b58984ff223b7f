// The equalizer's preview in the real main window, heard at a private PulseAudio null sink:
// five silent buffers, then exactly the equalizer's blocks of the selected range with the
// gains set on the sliders, ending at the range's end; and the preview and playback, each on
// its own device, leave each other running.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/slider.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/editor_components.h"
#include "app/main_window.h"
#include "app/platform/resources.h"
#include "app/window_commands.h"
#include "eq/equalizer.h"
#include "location/message.h"
#include "shell/commands.h"
#include "tests/support/pulse_capture.h"
#include "tests/support/event_pump.h"

namespace fs = std::filesystem;
namespace cmd = vesk::shell::cmd;

namespace {

void Pump(int ms = 30) { vesk::testing::PumpEvents(std::chrono::milliseconds(ms)); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
  return vesk::testing::PumpEventsUntil(done, std::chrono::milliseconds(timeoutMs));
}

class EqualizerPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs a display";
    if (!vesk::test_support::PulseAudioRunning())
      GTEST_SKIP() << "no PulseAudio server (run under scripts/test-env.sh)";
    // Every stream this process opens goes to the test's own sink, from the window on.
    sink_ = std::make_unique<vesk::test_support::PrivateSink>("vesk_eqpreview_");
    dir_ = fs::temp_directory_path() / ("vesk-eqpreview-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    vesk::InitAppState(app_);
    previous_ = vesk::SetMessageFunction(
        [](const std::string&, const std::string&, vesk::MessageButtons, vesk::MessageIcon) {
          return vesk::AnswerOk;
        });
    window_ = new vesk::app::MainWindow(editor_, dir_.string());
    window_->Commands().SetPathChooser([this](vesk::shell::FileDialog, std::string& path) {
      path = audio_;
      return !audio_.empty();
    });
    window_->Show();
    ASSERT_TRUE(WaitFor([this] { return window_->IsShownOnScreen(); }, 3000));
    Pump(100);
  }
  void TearDown() override {
    if (window_) window_->Destroy();
    Pump(50);
    if (previous_) vesk::SetMessageFunction(previous_);
    sink_.reset();
    fs::remove_all(dir_);
  }

  void OpenNoise(double seconds) {
    audio_ = (dir_ / "noise.wav").string();
    const std::string c = "sox -q -n -r 44100 -c 2 -b 16 '" + audio_ + "' synth " +
                          std::to_string(seconds) + " pinknoise synth " + std::to_string(seconds) +
                          " sine mix 100-9000 gain -n -10 2>/dev/null";
    ASSERT_EQ(std::system(c.c_str()), 0);
    window_->RunCommand(cmd::OpenAudio);
    Pump();
    ASSERT_EQ(app_.openCount, 1);
  }

  vesk::app::EditorComponents& Components() { return *window_->Components(); }
  vesk::app::EqualizerWindow& Eq() { return Components().Equalizer(); }
  wxWindow* Control(int number) {
    return Eq().Dialog() ? Eq().Dialog()->FindWindow(vesk::platform::WxIdOf(number)) : nullptr;
  }
  void Click(wxWindow* w) {
    ASSERT_NE(w, nullptr);
    wxUIActionSimulator sim;
    sim.MouseMove(w->GetScreenRect().GetPosition() + w->GetSize() / 2);
    Pump(50);
    sim.MouseClick();
    Pump(50);
  }
  // A click on a slider's thumb (it stays where it is) gives it the focus; then keys.
  void KeysOnSlider(int band, int key, int times) {
    wxWindow* s = Control(1 + band);
    Click(s);
    wxUIActionSimulator sim;
    for (int i = 0; i < times; ++i) {
      sim.Char(key);
      Pump(80);
    }
  }
  void OpenDialog() {
    window_->RunCommand(cmd::Equalizer);
    ASSERT_TRUE(WaitFor([&] { return Eq().Shown(); }, 3000));
    Pump(200);
  }

  std::unique_ptr<vesk::test_support::PrivateSink> sink_;
  fs::path dir_;
  std::string audio_;
  vesk::shell::Editor editor_;
  vesk::AppState& app_ = editor_.app;
  wxWeakRef<vesk::app::MainWindow> window_;
  vesk::MessageFunction previous_;
};

TEST_F(EqualizerPreview, TheSinkHearsFiveSilentBuffersThenTheRangeEqualizedToItsEnd) {
  OpenNoise(4.0);
  const int slot = app_.currentSlot;
  vesk::ViewState& view = app_.views[slot];
  view.selecting = 1;  // a selection as a drag on the ruler leaves it
  view.anchor = 20000;
  view.selectionEnd = 20000 + 3 * vesk::eq::PreviewFrames + 777;
  OpenDialog();
  KeysOnSlider(3, WXK_PAGEUP, 2);    // 500 Hz +32 dB
  KeysOnSlider(12, WXK_PAGEDOWN, 1);  // 11.3 kHz -16 dB
  ASSERT_EQ(Eq().State().values[3], 320);
  ASSERT_EQ(Eq().State().values[12], -160);
  const vesk::eq::Kernel kernel = Eq().State().kernel;
  ASSERT_EQ(kernel, vesk::eq::BuildKernel(Eq().State().values));

  // What the preview must play: four blocks from the anchor, silent from the range's end on.
  const vesk::AudioFile& file = app_.files[slot];
  const int blocks = 4;
  std::vector<int16_t> expected(2 * blocks * vesk::eq::PreviewFrames);
  for (int b = 0; b < blocks; ++b)
    vesk::eq::FilterBlock(file.left.data(), file.right.data(), file.frames,
                          view.anchor + b * vesk::eq::PreviewFrames, vesk::eq::PreviewFrames,
                          kernel, expected.data() + 2 * b * vesk::eq::PreviewFrames);
  const size_t heard = 2 * size_t(view.selectionEnd - view.anchor);
  std::fill(expected.begin() + static_cast<long>(heard), expected.end(), int16_t{0});

  vesk::test_support::MonitorCapture capture(dir_ / "preview.raw", sink_->Monitor());
  ASSERT_TRUE(capture.Ok());
  Click(Control(16));
  ASSERT_TRUE(Eq().Previewing());
  ASSERT_FALSE(Eq().UsingNullDevice()) << "the preview opened a real device";
  ASSERT_TRUE(WaitFor([&] { return !Eq().Previewing(); }, 15000)) << "the preview ends";
  Pump(400);
  const std::vector<int16_t> got = capture.Stop();
  EXPECT_EQ(Control(16)->GetLabel(), wxString::FromUTF8("プレビュー"));
  // Five silent buffers and four blocks, every one played to its end.
  EXPECT_EQ(Eq().LastPreviewBytes(), uint64_t(5 + blocks) * vesk::eq::PreviewFrames * 4);

  size_t first = 0;
  while (first < expected.size() && expected[first] == 0) ++first;
  first &= ~size_t{1};
  ASSERT_LT(first + 64, expected.size());
  long at = -1;
  for (size_t i = 0; i + 64 <= got.size() && at < 0; i += 2)
    if (std::equal(expected.begin() + static_cast<long>(first),
                   expected.begin() + static_cast<long>(first) + 64,
                   got.begin() + static_cast<long>(i)))
      at = static_cast<long>(i) - static_cast<long>(first);
  ASSERT_GE(at, 0) << "the equalized range reached the sink";
  ASSERT_LE(static_cast<size_t>(at) + heard, got.size());
  size_t mismatches = 0, firstMismatch = 0;
  for (size_t j = 0; j < heard; ++j)
    if (got[static_cast<size_t>(at) + j] != expected[j] && mismatches++ == 0) firstMismatch = j;
  EXPECT_EQ(mismatches, 0u) << "first at sample " << firstMismatch << " of " << heard;
  // Nothing after the range's end; before it, at least the five silent buffers' worth.
  for (size_t j = static_cast<size_t>(at) + heard; j < got.size(); ++j)
    ASSERT_EQ(got[j], 0) << "after the end, sample " << j - static_cast<size_t>(at) - heard;
  EXPECT_GE(at, 0);
  size_t silentBefore = 0;
  for (long j = at + static_cast<long>(first) - 1; j >= 0 && got[static_cast<size_t>(j)] == 0; --j)
    ++silentBefore;
  EXPECT_GE(silentBefore, size_t(2) * 5 * vesk::eq::PreviewFrames);
}

TEST_F(EqualizerPreview, PreviewAndPlaybackEachKeepTheOtherRunning) {
  OpenNoise(30.0);
  OpenDialog();
  auto& playback = Components().Playback();
  window_->RunCommand(cmd::Play);
  ASSERT_TRUE(WaitFor([&] { return playback.BytesPlayed() > 0; }, 5000)) << "playback runs";

  Click(Control(16));  // preview on
  ASSERT_TRUE(WaitFor([&] { return Eq().PreviewBytes() > 0; }, 5000)) << "the preview runs";
  Click(Control(16));  // and off again
  EXPECT_FALSE(Eq().Previewing());
  const uint64_t played = playback.BytesPlayed();
  ASSERT_TRUE(WaitFor([&] { return playback.BytesPlayed() > played + 65536; }, 3000))
      << "playback plays on after the preview stopped";
  EXPECT_TRUE(playback.Playing());

  Click(Control(16));  // preview again, then playback stops under it
  ASSERT_TRUE(WaitFor([&] { return Eq().PreviewBytes() > 0; }, 5000));
  window_->RunCommand(cmd::Stop);
  Pump(100);
  EXPECT_FALSE(playback.Playing());
  const uint64_t previewed = Eq().PreviewBytes();
  ASSERT_TRUE(WaitFor([&] { return Eq().PreviewBytes() > previewed + 65536; }, 3000))
      << "the preview plays on after playback stopped";
  EXPECT_EQ(Control(16)->GetLabel(), wxString::FromUTF8("停止"));
  Click(Control(17));  // Cancel stops it
  EXPECT_FALSE(Eq().Previewing());
}

}  // namespace
