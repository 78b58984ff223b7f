// The KEMAR set as the build makes it, rendered through the export loop: guards the direction
// conventions end to end (SOFA's azimuth, which receiver is the left ear, the renderer's
// azimuth and the set's rows).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/hrtf_set.h"
#include "engine/render_loop.h"
#include "location/model.h"

namespace vesk {
namespace {

constexpr int Frames = 44 * BlockFrames;  // about a second

struct EarDifference {
  double leftOverRightDb = 0;
  double leftLeadMs = 0;  // how much earlier the left ear hears the sound
};

class KemarRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new engine::HrtfSet;
    ASSERT_EQ(engine::ReadHrtfSet(VESK_RUN_DIR "/hrtf/head01.bir", *set_), 0)
        << "the build makes " VESK_RUN_DIR "/hrtf/head01.bir (target vesk_hrtf_data)";
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }

  // Broadband noise, the same in both channels, rendered at one azimuth with separation 0.
  static EarDifference Render(int azimuthDeg) {
    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    AudioFile& file = app->files[0];
    ViewState& view = app->views[0];
    file.occupied = 1;
    file.frames = Frames;
    file.bytes = Frames * BytesPerFrame;
    file.left.resize(Frames);
    uint32_t seed = 12345;
    for (int16_t& s : file.left) {
      seed = seed * 1664525u + 1013904223u;
      s = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 12001 - 6000);
    }
    file.right = file.left;
    view.totalFrames = view.visibleFrames = Frames;
    view.totalBytes = view.visibleBytes = file.bytes;
    CreateDefaultLocation(view, file.location.points, file.location.blocks, 0);
    CurveSet& blocks = file.location.blocks;
    for (int k = 0; k < blocks.count[ParamIndex(Azimuth)]; ++k)
      blocks.values[ParamIndex(Azimuth)][k] = azimuthDeg;

    engine::EngineSettings settings;
    settings.separationIndex = 0;
    settings.diffusionIndex = 0;
    engine::OverlapTail tail;
    std::vector<int16_t> out(static_cast<size_t>(Frames) * 2);
    const engine::LoopResult result =
        engine::RenderExport(*set_, settings, *app, 0, tail, out, {});
    EXPECT_EQ(result.status, engine::LoopStatus::Done);

    // The middle of the render: away from the unweighted first block and the dry last ones.
    const int from = 4 * BlockFrames, to = Frames - 4 * BlockFrames;
    double energyL = 0, energyR = 0;
    for (int n = from; n < to; ++n) {
      energyL += double(out[2 * n]) * out[2 * n];
      energyR += double(out[2 * n + 1]) * out[2 * n + 1];
    }
    EarDifference d;
    d.leftOverRightDb = 10 * std::log10(energyL / energyR);
    // Cross-correlation over +-2 ms: the lag at which the right ear best matches the left.
    int bestLag = 0;
    double best = -1e300;
    for (int lag = -88; lag <= 88; ++lag) {
      double c = 0;
      for (int n = from; n < to; ++n) c += double(out[2 * n]) * out[2 * (n + lag) + 1];
      if (c > best) {
        best = c;
        bestLag = lag;
      }
    }
    d.leftLeadMs = bestLag * 1000.0 / SampleRate;
    return d;
  }

  static engine::HrtfSet* set_;
};

engine::HrtfSet* KemarRender::set_ = nullptr;

TEST_F(KemarRender, LeftIsLouderAndEarlierAt90) {
  const EarDifference d = Render(90);
  EXPECT_GE(d.leftOverRightDb, 5.0);
  EXPECT_GE(d.leftLeadMs, 0.4);
  EXPECT_LE(d.leftLeadMs, 0.9);
}

TEST_F(KemarRender, RightIsLouderAndEarlierAt270) {
  const EarDifference d = Render(270);
  EXPECT_LE(d.leftOverRightDb, -5.0);
  EXPECT_LE(d.leftLeadMs, -0.4);
  EXPECT_GE(d.leftLeadMs, -0.9);
}

TEST_F(KemarRender, FrontIsBalanced) {
  const EarDifference d = Render(0);
  EXPECT_LT(std::fabs(d.leftOverRightDb), 1.0);
  EXPECT_LT(std::fabs(d.leftLeadMs), 0.1);
}

}  // namespace
}  // namespace vesk
