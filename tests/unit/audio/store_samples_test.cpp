/*
 * Checks how a loaded buffer of interleaved samples becomes the two channel arrays and the lengths
 * of an audio slot. MakeBuffer and Pcm build input whose sample values follow from their position,
 * StoreSamples takes it apart, and the tests compare the slot and its view with worked-out
 * numbers. Lengths are counted in stereo bytes and rounded up to blocks of 4,096, a rule the last
 * test checks on SlotBytesFor alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "audio/wav_reader.h"

namespace vesk::audio {
namespace {

// Interleaved test frames: left = 2i + 1, right = -(2i + 1) for stereo; i + 1 for mono.
LoadBuffer MakeBuffer(int32_t bytes, int channels) {
  LoadBuffer b;
  b.data.resize(static_cast<size_t>(bytes));
  const int32_t samples = bytes / 2;
  for (int32_t s = 0; s < samples; ++s) {
    // Stereo samples 0 to 3 become 1, -1, 3, -3. Large values wrap in the cast, and the checks in
    // the length test cast the same way.
    const int16_t v = static_cast<int16_t>(channels == 2 ? (s % 2 ? -(s | 1) : s + 1) : s + 1);
    std::memcpy(b.data.data() + 2 * s, &v, 2);
  }
  return b;
}

WaveFormat Pcm(int channels) {
  return WaveFormat{1, static_cast<uint16_t>(channels), 44100,
                    static_cast<uint32_t>(44100 * 2 * channels),
                    static_cast<uint16_t>(2 * channels), 16, 0};
}

// 10,000 stereo bytes need three blocks, 12,288 bytes or 3,072 frames of 4 bytes, of which 10,000
// / 4 = 2,500 are loaded. Two mono bytes round up to 4,096 and double to 8,192, because the single
// channel fills both arrays.
struct LengthCase {
  int32_t dataBytes;
  int channels;
  int32_t bytes;   // stereo-equivalent, rounded to blocks
  int32_t frames;
  size_t arraySamples;
  int32_t loadedFrames;
};

TEST(StoreSamples, LengthsAndArrays) {
  const LengthCase cases[] = {
      {10000, 2, 12288, 3072, 3072, 2500},     // rounded up to three blocks
      {176400, 2, 180224, 45056, 45056, 44100},  // one second: 44 blocks
      {4096, 1, 8192, 2048, 2048, 2048},       // mono: twice the rounded size
      {4096, 2, 4096, 1024, 1024, 1024},       // already whole blocks
      {2, 1, 8192, 2048, 2048, 1},
      {1001, 2, 4096, 1024, 1024, 250},        // a partial frame is not copied
  };
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.dataBytes << " bytes, " << c.channels << " ch");
    AudioFile file;
    ViewState view;
    view.cursor = 500;
    view.selecting = 1;
    LoadBuffer buffer = MakeBuffer(c.dataBytes, c.channels);
    ASSERT_EQ(StoreSamples(file, view, buffer, Pcm(c.channels), c.dataBytes), 1);
    EXPECT_EQ(file.bytes, c.bytes);
    EXPECT_EQ(file.frames, c.frames);
    EXPECT_EQ(view.totalBytes, c.bytes);
    EXPECT_EQ(view.totalFrames, c.frames);
    EXPECT_EQ(view.visibleFrames, c.frames);
    EXPECT_EQ(view.visibleBytes, c.bytes);
    EXPECT_EQ(view.cursor, 0);
    EXPECT_EQ(view.selecting, 0);
    EXPECT_EQ(view.dirty, 1);
    EXPECT_EQ(file.occupied, 1);
    EXPECT_EQ(file.channels, c.channels);
    EXPECT_EQ(file.format.channels, c.channels);
    ASSERT_EQ(file.left.size(), c.arraySamples);
    ASSERT_EQ(file.right.size(), c.arraySamples);
    EXPECT_TRUE(buffer.data.empty()) << "the load buffer is released";
    for (int32_t i = 0; i < c.loadedFrames; ++i) {
      const int16_t l = c.channels == 2 ? static_cast<int16_t>(2 * i + 1) : static_cast<int16_t>(i + 1);
      const int16_t r = c.channels == 2 ? static_cast<int16_t>(-(2 * i + 1)) : l;
      ASSERT_EQ(file.left[static_cast<size_t>(i)], l) << i;
      ASSERT_EQ(file.right[static_cast<size_t>(i)], r) << i;
    }
    // Rounding up leaves room after the audio, and that room must be silence.
    for (size_t i = static_cast<size_t>(c.loadedFrames); i < c.arraySamples; ++i) {
      ASSERT_EQ(file.left[i], 0) << i;
      ASSERT_EQ(file.right[i], 0) << i;
    }
  }
}

TEST(StoreSamples, ModesKeepOrReplaceTheSourceFormat) {
  // Open takes the load format; Replace stores stereo and 176400 B/s; Reopen keeps what the
  // project gave and takes the length from the stored channels.
  AudioFile file;
  ViewState view;
  LoadBuffer buffer = MakeBuffer(4096, 1);
  ASSERT_EQ(StoreSamples(file, view, buffer, Pcm(1), 4096, StoreMode::Replace), 1);
  EXPECT_EQ(file.channels, 1);
  EXPECT_EQ(file.format.channels, 2);
  EXPECT_EQ(file.format.avgBytesPerSec, 176400u);
  EXPECT_EQ(file.format.blockAlign, 2);

  AudioFile project;
  project.channels = 1;
  project.sampleRate = 22050;
  project.format = Pcm(1);
  // The length follows the project's mono: 8,192 doubles to 16,384 bytes, 4,096 frames, though the
  // stereo audio holds only 2,048. The arrays must still be that long, or code that relies on
  // frames would read past their end.
  buffer = MakeBuffer(8192, 2);  // the audio is stereo now, the project says mono
  ASSERT_EQ(StoreSamples(project, view, buffer, Pcm(2), 8192, StoreMode::Reopen), 1);
  EXPECT_EQ(project.bytes, 16384);
  EXPECT_EQ(project.sampleRate, 22050);
  EXPECT_EQ(project.format.channels, 1);
  EXPECT_GE(project.left.size(), static_cast<size_t>(project.frames))
      << "the arrays always cover the frames the slot claims";
}

// An empty load returns 0 and drops the samples, but the slot's length and the view keep their old
// values, so a caller must heed the result.
TEST(StoreSamples, ZeroBytesReleasesTheArraysOnly) {
  AudioFile file;
  file.left.assign(10, 1);
  file.right.assign(10, 1);
  file.bytes = 4096;
  ViewState view;
  view.totalFrames = 77;
  LoadBuffer buffer;
  EXPECT_EQ(StoreSamples(file, view, buffer, Pcm(2), 0), 0);
  EXPECT_TRUE(file.left.empty());
  EXPECT_TRUE(file.right.empty());
  EXPECT_EQ(file.bytes, 4096);
  EXPECT_EQ(view.totalFrames, 77);
}

TEST(StoreSamples, SlotBytesLimits) {
  EXPECT_EQ(SlotBytesFor(1, 2), 4096);
  // 4,097 takes two blocks, 8,192 bytes, which then double for mono.
  EXPECT_EQ(SlotBytesFor(4097, 1), 16384);
  EXPECT_EQ(SlotBytesFor(0, 2), 0);
  // Doubling passes the limit and the result is not clamped, so the caller has to compare it with
  // MaxSlotBytes.
  EXPECT_GT(SlotBytesFor(MaxSlotBytes / 2 + 1, 1), MaxSlotBytes);
}

}  // namespace
}  // namespace vesk::audio
