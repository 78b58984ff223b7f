#include "shell/eq_dialog_logic.h"

#include <vector>

#include "shell_fixture.h"

namespace vesk::shell {
namespace {

using testing_support::ShellTest;

TEST(EqualizerSliders, NotificationsSetTheBandValueAndOnlyTheEndRebuildsTheKernel) {
  struct Case {
    const char* name;
    double before;
    SliderCode code;
    int position;  // carried, or the slider's own for the codes that carry none
    double after;
  };
  const Case cases[] = {
      {"page up clamps at +40 dB", 300, SliderCode::PageUp, 0, 400},
      {"page up steps 16 dB", 0, SliderCode::PageUp, 240, 160},
      {"page down clamps at -40 dB", -300, SliderCode::PageDown, 800, -400},
      {"page down steps 16 dB", 100, SliderCode::PageDown, 460, -60},
      {"thumb track", 0, SliderCode::ThumbTrack, 100, 300},
      {"thumb position", 0, SliderCode::ThumbPosition, 800, -400},
      {"line up reads the slider", 0, SliderCode::LineUp, 399, 1},
      {"line down reads the slider", 0, SliderCode::LineDown, 401, -1},
      {"top reads the slider", -120, SliderCode::Top, 0, 400},
      {"bottom reads the slider", 250, SliderCode::Bottom, 800, -400},
  };
  for (const Case& c : cases) {
    EqualizerState state;
    state.values[7] = c.before;
    state.kernel = eq::BuildKernel(state.values);
    const eq::Kernel before = state.kernel;
    EXPECT_FALSE(SliderNotice(state, 7, c.code, c.position)) << c.name;
    EXPECT_EQ(state.values[7], c.after) << c.name;
    EXPECT_EQ(state.kernel, before) << c.name;  // unchanged while the thumb moves
    EXPECT_TRUE(SliderNotice(state, 7, SliderCode::EndTrack, 0)) << c.name;
    EXPECT_EQ(state.kernel, eq::BuildKernel(state.values)) << c.name;
  }
  EqualizerState state;
  EXPECT_FALSE(SliderNotice(state, 15, SliderCode::PageUp, 0));  // no such band
  EXPECT_EQ(state.values, eq::BandValues{});
}

class Equalizer : public ShellTest {
 protected:
  // Opens a file of noise-like content and starts the dialog's state on it.
  void OpenNoise(const std::string& name, double seconds) {
    const std::string path = (dir / name).string();
    const std::string command = "sox -q -n -r 44100 -b 16 -c 2 '" + path + "' synth " +
                                std::to_string(seconds) + " whitenoise gain -8";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_EQ(Open(path), 1);
  }
  void Boost(int band, double value) {
    eq.values[static_cast<size_t>(band)] = value;
    SliderNotice(eq, band, SliderCode::EndTrack, 0);
  }
  EqualizerState eq;
};

TEST(EqualizerSliders, GainTextInDecibels) {
  const struct {
    double tenths;
    const char* text;
  } cases[] = {{0, "0.0dB"},       {400, "+40.0dB"}, {-400, "-40.0dB"}, {35, "+3.5dB"},
               {-35, "-3.5dB"},    {5, "+0.5dB"},    {-5, "-0.5dB"},    {-0.4, "0.0dB"},
               {159.6, "+16.0dB"}, {-160, "-16.0dB"}};
  for (const auto& c : cases) EXPECT_EQ(GainText(c.tenths), c.text) << c.tenths;
}

TEST_F(Equalizer, OkWithoutASelectionFiltersTheWholeFileAndUndoRestoresIt) {
  OpenNoise("a.wav", 1.0);
  const AudioFile before = Current();
  InitEqualizer(eq, *app);
  EXPECT_EQ(app->views[0].selecting, 0);  // the views still show no selection
  EXPECT_EQ(app->views[0].anchor, 0);
  EXPECT_EQ(app->views[0].selectionEnd, app->views[0].totalFrames);
  Boost(3, 250);
  app->views[0].dirty = 0;
  ASSERT_EQ(EqualizerOk(*app, eq, state.waveformUndo, state.menu), 1);
  EXPECT_TRUE(state.menu.Enabled(cmd::UndoWaveform));
  EXPECT_EQ(app->views[0].dirty, 1);

  std::vector<int16_t> expectedL(before.frames), expectedR(before.frames);
  eq::FilterRange(before.left.data(), before.right.data(), 0, before.frames, eq.kernel,
                  expectedL.data(), expectedR.data());
  EXPECT_EQ(Current().left, expectedL);
  EXPECT_EQ(Current().right, expectedR);

  ASSERT_EQ(UndoWaveformChange(*app, state.waveformUndo), 1);
  EXPECT_EQ(Current().left, before.left);
  EXPECT_EQ(Current().right, before.right);
  EXPECT_FALSE(state.waveformUndo.available);
  EXPECT_EQ(UndoWaveformChange(*app, state.waveformUndo), 0);  // only once

  // A selection made and removed again while the dialog is open leaves anchor and end
  // anywhere; with nothing selected OK still takes the whole file.
  app->views[0].anchor = app->views[0].selectionEnd = 700;
  ASSERT_EQ(EqualizerOk(*app, eq, state.waveformUndo, state.menu), 1);
  EXPECT_EQ(Current().left, expectedL);
}

TEST_F(Equalizer, OkWithASelectionChangesOnlyAnchorToSelectionEnd) {
  OpenNoise("a.wav", 1.0);
  const AudioFile before = Current();
  ViewState& view = app->views[0];
  view.selecting = 1;
  view.anchor = 30000;
  view.selectionEnd = 10000;  // a range dragged right to left
  InitEqualizer(eq, *app);
  EXPECT_EQ(view.anchor, 30000);  // a selection is left as it is
  Boost(9, -400);
  ASSERT_EQ(EqualizerOk(*app, eq, state.waveformUndo, state.menu), 1);
  const AudioFile& after = Current();
  for (int i = 0; i < before.frames; ++i) {
    if (i < 10000 || i >= 30000) {
      ASSERT_EQ(after.left[i], before.left[i]) << i;
      ASSERT_EQ(after.right[i], before.right[i]) << i;
    }
  }
  std::vector<int16_t> l(20000), r(20000);
  eq::FilterRange(before.left.data(), before.right.data(), 10000, 30000, eq.kernel, l.data(),
                  r.data());
  EXPECT_TRUE(std::equal(l.begin(), l.end(), after.left.begin() + 10000));
  EXPECT_TRUE(std::equal(r.begin(), r.end(), after.right.begin() + 10000));
  EXPECT_EQ(state.waveformUndo.first, 10000);
  EXPECT_EQ(state.waveformUndo.end, 30000);
}

TEST_F(Equalizer, TheUndoBelongsToTheEqualizedSlotAndLoadingAudioDiscardsIt) {
  OpenNoise("a.wav", 0.5);
  const AudioFile first = Current();
  InitEqualizer(eq, *app);
  Boost(0, 400);
  ASSERT_EQ(EqualizerOk(*app, eq, state.waveformUndo, state.menu), 1);
  // Undo from another current slot puts the samples back where they came from.
  app->currentSlot = 1;
  ASSERT_EQ(UndoWaveformChange(*app, state.waveformUndo), 1);
  EXPECT_EQ(app->files[0].left, first.left);

  app->currentSlot = 0;
  ASSERT_EQ(EqualizerOk(*app, eq, state.waveformUndo, state.menu), 1);
  SetUndoMenuState(host.menu, 1);
  OpenNoise("b.wav", 0.2);
  EXPECT_FALSE(state.waveformUndo.available);
  EXPECT_TRUE(state.waveformUndo.left.empty());
  EXPECT_FALSE(host.menu.Enabled(cmd::UndoWaveform));
  EXPECT_NE(app->files[0].left, first.left);  // the change became permanent
}

TEST_F(Equalizer, ClosingTheEqualizedFileOrAMixdownEndsTheUndo) {
  OpenNoise("a.wav", 0.3);
  OpenNoise("b.wav", 0.3);
  ASSERT_EQ(app->currentSlot, 1);
  InitEqualizer(eq, *app);
  ASSERT_EQ(EqualizerOk(*app, eq, state.waveformUndo, state.menu), 1);
  SetUndoMenuState(host.menu, 1);
  // Closing another file keeps it.
  Show("a");
  ASSERT_EQ(CloseCommand(*ctx), 1);
  EXPECT_TRUE(state.waveformUndo.available);
  // Closing the equalized one ends it, and the item is greyed.
  ASSERT_EQ(app->currentSlot, 1);
  ASSERT_EQ(CloseCommand(*ctx), 1);
  EXPECT_FALSE(state.waveformUndo.available);
  EXPECT_FALSE(host.menu.Enabled(cmd::UndoWaveform));

  // A mixdown loads audio too.
  OpenNoise("c.wav", 0.3);
  InitEqualizer(eq, *app);
  ASSERT_EQ(EqualizerOk(*app, eq, state.waveformUndo, state.menu), 1);
  SetUndoMenuState(host.menu, 1);
  ListMixdown(*ctx, 1, false);
  EXPECT_FALSE(state.waveformUndo.available);
  EXPECT_FALSE(host.menu.Enabled(cmd::UndoWaveform));
}

TEST_F(Equalizer, OfferedOnlyWithAFileOpenInSingleModeAndPlaybackStopped) {
  EXPECT_FALSE(EqualizerAvailable(*app, state.interfaceState));
  OpenNoise("a.wav", 0.2);
  EXPECT_TRUE(EqualizerAvailable(*app, state.interfaceState));
  EXPECT_TRUE(host.menu.Enabled(cmd::Equalizer));
  EXPECT_FALSE(EqualizerAvailable(*app, InterfacePlaying));
  app->multiMode = 1;
  EXPECT_FALSE(EqualizerAvailable(*app, InterfaceStopped));
}

TEST_F(Equalizer, PreviewPlaysBlocksFromTheAnchorToTheRangesEndThenStops) {
  OpenNoise("a.wav", 3.0);
  ViewState& view = app->views[0];
  view.selecting = 1;
  view.anchor = 5000;
  view.selectionEnd = 5000 + 6 * eq::PreviewFrames + 10;
  InitEqualizer(eq, *app);
  Boost(12, 150);
  ASSERT_TRUE(StartPreview(eq, *app));
  EXPECT_EQ(eq.nextFrame, 5000);
  const AudioFile& file = Current();
  std::vector<int16_t> block(2 * eq::PreviewFrames), expected(block.size());
  // The five silent buffers come back in turn and take the blocks; the seventh holds the
  // range's last ten frames and silence after them.
  for (int b = 0; b < 7; ++b) {
    const int index = b % eq::PreviewBuffers;
    ASSERT_EQ(RefillPreview(eq, *app, index, block.data()), PreviewStep::Queue) << b;
    eq::FilterBlock(file.left.data(), file.right.data(), file.frames,
                    5000 + b * eq::PreviewFrames, eq::PreviewFrames, eq.kernel,
                    expected.data());
    if (b == 6) std::fill(expected.begin() + 2 * 10, expected.end(), int16_t{0});
    EXPECT_EQ(block, expected) << b;
    EXPECT_EQ(eq.lastBuffer, index);
  }
  EXPECT_FALSE(eq.previewing);  // the seventh block reached the range's end
  // The four buffers queued before it come back untouched; then the last one, and it stops.
  for (int index : {2, 3, 4, 0})
    EXPECT_EQ(RefillPreview(eq, *app, index, block.data()), PreviewStep::Wait) << index;
  EXPECT_EQ(RefillPreview(eq, *app, 1, block.data()), PreviewStep::Stop);
  EXPECT_EQ(eq.lastBuffer, 1);
  EXPECT_EQ(RefillPreview(eq, *app, -1, block.data()), PreviewStep::Stop);
  EXPECT_EQ(eq.lastBuffer, 1);  // a header that is none of the five keeps the index

  // Reset stops a running preview at its next buffer.
  ASSERT_TRUE(StartPreview(eq, *app));
  ASSERT_EQ(RefillPreview(eq, *app, 0, block.data()), PreviewStep::Queue);
  InitEqualizer(eq, *app);
  EXPECT_EQ(RefillPreview(eq, *app, 1, block.data()), PreviewStep::Stop);
}

}  // namespace
}  // namespace vesk::shell
