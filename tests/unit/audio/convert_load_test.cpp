// Files of other rates, depths and formats, made at test time by sox and ffmpeg, open through
// the conversion: the length is kept, a tone keeps its pitch, left and right stay apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "audio/audio_load.h"
#include "audio/convert_load.h"
#include "audio/mp3_import.h"
#include "audio/wav_reader.h"
#include "audio_fixtures.h"

namespace vesk::audio {
namespace {

using testing::Capture;
using testing::HaveTool;
using testing::MessageRecorder;
using testing::RunQuiet;
using testing::ScratchDir;

// The frequency of a tone in `s` from its rising zero crossings over [from, to), interpolated.
double ToneHz(const std::vector<int16_t>& s, size_t from, size_t to) {
  // Averages over whole periods between the first and last crossing, so the window need not start
  // or end on a period. -1 marks that no crossing has been seen yet.
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i) {
    // Strictly negative, then zero or above: a sample of exactly 0 is counted once, and the
    // difference used as divisor below can't be zero.
    if (s[i - 1] < 0 && s[i] >= 0) {
      // Places the crossing between two samples on a straight line. With s[10] = -100 and s[11] =
      // 300 it lies at 10 + 100 / 400 = 10.25. Whole-sample positions would make the result
      // coarser.
      const double at = static_cast<double>(i - 1) +
                        static_cast<double>(-s[i - 1]) / static_cast<double>(s[i] - s[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  // One crossing spans no period, and last - first would be 0. Silence therefore gives 0 Hz, which
  // fails the pitch checks.
  if (crossings < 2) return 0;
  // N crossings enclose N - 1 periods: 441 crossings spread over 44,100 samples are 440 periods in
  // one second, so 440 Hz. The rate is fixed at 44,100, so the samples must come from a converted
  // slot.
  return (crossings - 1) * 44100.0 / (last - first);
}

// Every file: 2 s, left 440 Hz, right 660 Hz (mono: 440 Hz), at -6 dB.
struct Case {
  const char* name;
  const char* command;  // {tone}: a 2-channel 44.1 kHz 24-bit source; {out}: the file to write
  int channels;         // of the loaded slot
  const char* sourceFormat;  // the file info's left side ("" when nothing was converted)
};

// Loads each listed format through the same open call. The source tone is made once for the whole
// suite and shared by its cases; each case derives its own file from it by running its command.
class ConvertedFiles : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    // Held by pointer so that the folder is made when the suite starts and removed when it ends,
    // not at static construction and destruction.
    dir_ = new ScratchDir;
    // The chain stops at the first failure. A missing tool, or a sox run that can't make the tone,
    // leaves ready_ false and the cases are skipped instead of failing.
    ready_ = HaveTool("sox") && HaveTool("ffmpeg") &&
             RunQuiet("sox -n -r 96000 -b 24 -c 2 " + *dir_ / "tone.wav" +
                      " synth 2 sine 440 sine 660 gain -6");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string Command(const Case& c, const std::string& out) {
    std::string cmd = c.command;
    // Each key is replaced wherever it occurs, with the search starting again from the front after
    // each replacement. A value that contained its own key would therefore never let the loop end.
    for (auto [key, value] : {std::pair<std::string, std::string>{"{tone}", *dir_ / "tone.wav"},
                              {"{out}", out}})
      for (size_t at; (at = cmd.find(key)) != std::string::npos;) cmd.replace(at, key.size(), value);
    return cmd;
  }

  static ScratchDir* dir_;
  static bool ready_;
  MessageRecorder messages_;
};
ScratchDir* ConvertedFiles::dir_ = nullptr;
bool ConvertedFiles::ready_ = false;

TEST_P(ConvertedFiles, OpenWithLengthPitchAndChannelsKept) {
  if (!ready_) GTEST_SKIP() << "sox and ffmpeg are needed";
  const Case& c = GetParam();
  const std::string path = *dir_ / c.name;
  // The command is repeated in the failure text because its own output is discarded; it can then
  // be run by hand.
  ASSERT_TRUE(RunQuiet(Command(c, path))) << Command(c, path);
  AppState app;
  InitAppState(app);
  LoadState state;
  ASSERT_EQ(LoadAudioFile(app, 0, path, state), LoadOk)
      << (messages_.shown.empty() ? "" : messages_.shown[0].text);
  EXPECT_TRUE(messages_.shown.empty());
  const AudioFile& f = app.files[0];
  EXPECT_EQ(f.channels, c.channels);
  EXPECT_EQ(f.sampleRate, 44100);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(f.format.samplesPerSec, 44100u);
  EXPECT_EQ(f.format.bitsPerSample, 16);
  // Empty only for the 44.1 kHz 16-bit FLAC, which already has the slot's rate and depth.
  EXPECT_EQ(f.sourceFormat, c.sourceFormat);

  // The length the slot gives 2 s of audio: whole blocks (1,024 stereo frames; a mono file's
  // length is counted as stereo bytes, so two blocks of its frames).
  const int block = c.channels == 1 ? 2048 : 1024;
  // Rounds 2 s = 88,200 frames up to whole blocks: 87 * 1,024 = 89,088 for stereo, 44 * 2,048 =
  // 90,112 for mono.
  EXPECT_EQ(f.frames, (88200 + block - 1) / block * block);
  // The tone ends where the file does: audio until near 2 s, silence after it.
  auto loud = [&](size_t from, size_t to) {
    int peak = 0;
    // Widened to int before abs, so that -32768 has a positive counterpart.
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(int{f.left[i]}));
    return peak;
  };
  // A sine at -6 dB peaks at about 16,400, so 8,000 leaves a wide margin for codec loss, yet fails
  // if the end of the audio was cut off or shifted.
  EXPECT_GT(loud(87000, 88000), 8000);
  // Starts 200 frames after the nominal end at 88,200, which leaves room for the tail of a
  // resampler or codec. What remains is the padding of the last block.
  EXPECT_LT(loud(88400, static_cast<size_t>(f.frames)), 600) << "lossy codecs ring a little";

  // Measures the middle second, 0.5 s to 1.5 s, away from any edge effects at the start and end.
  EXPECT_NEAR(ToneHz(f.left, 22050, 66150), 440.0, 0.5);
  // Swapped or mixed channels would show here as the wrong pitch. For mono files the right side
  // must carry the same 440 Hz as the left. The extra channels of the six-channel source are
  // silent and those of the four-channel one repeat the first two, so they bring in no other tone.
  EXPECT_NEAR(ToneHz(f.right, 22050, 66150), c.channels == 1 ? 440.0 : 660.0, 0.5);
}

// Stereo sources are made from the 96 kHz 24-bit tone; mono ones keep its left channel.
INSTANTIATE_TEST_SUITE_P(
    Formats, ConvertedFiles,
    ::testing::Values(
        Case{"w48_16.wav", "sox {tone} -r 48000 -b 16 {out}", 2, "48000Hz,16bit"},
        Case{"w96_24.wav", "sox {tone} {out}", 2, "96000Hz,24bit"},
        Case{"w22_mono.wav", "sox {tone} -r 22050 -b 16 -c 1 {out} remix 1", 1, "22050Hz,16bit"},
        Case{"w8k_mono.wav", "sox {tone} -r 8000 -b 16 {out} remix 1", 1, "8000Hz,16bit"},
        Case{"w384.wav", "sox {tone} -r 384000 -b 24 {out}", 2, "384000Hz,24bit"},
        Case{"w44_24.wav", "sox {tone} -r 44100 -b 24 {out}", 2, "44100Hz,24bit"},
        Case{"w44_32.wav", "sox {tone} -r 44100 -b 32 -e signed {out}", 2, "44100Hz,32bit"},
        Case{"w44_8.wav", "sox {tone} -r 44100 -b 8 {out}", 2, "44100Hz,8bit"},
        Case{"wf32.wav", "sox {tone} -r 48000 -e floating-point -b 32 {out}", 2,
             "48000Hz,32bit float"},
        Case{"wf64.wav", "sox {tone} -e floating-point -b 64 {out}", 2, "96000Hz,64bit float"},
        Case{"ext24.wav", "ffmpeg -v error -i {tone} -ar 48000 -c:a pcm_s24le -rf64 never {out}", 2,
             "48000Hz,24bit"},
        Case{"rf64.wav", "ffmpeg -v error -i {tone} -ar 48000 -c:a pcm_s16le -rf64 always {out}",
             2, "48000Hz,16bit"},
        Case{"six51.wav", "sox {tone} -r 48000 -b 24 {out} remix 1 2 0 0 0 0", 2,
             "48000Hz,24bit"},
        Case{"four.wav", "sox {tone} -r 44100 -b 16 {out} remix 1 2 1 2", 2, "44100Hz,16bit"},
        Case{"a.aiff", "sox {tone} -r 48000 -b 16 {out}", 2, "48000Hz,16bit"},
        Case{"a.aifc", "sox {tone} -r 44100 -b 24 {out}", 2, "44100Hz,24bit"},
        Case{"f48.flac", "sox {tone} -r 48000 -b 24 {out}", 2, "48000Hz,24bit"},
        Case{"f44.flac", "sox {tone} -r 44100 -b 16 {out}", 2, ""},
        Case{"v.ogg", "ffmpeg -v error -i {tone} -ar 48000 -c:a libvorbis -q:a 6 {out}", 2,
             "48000Hz,Vorbis"},
        Case{"o.opus", "ffmpeg -v error -i {tone} -ar 48000 -c:a libopus -b:a 160k {out}", 2,
             "48000Hz,Opus"},
        Case{"c.caf", "ffmpeg -v error -i {tone} -ar 48000 -c:a pcm_s24be {out}", 2,
             "48000Hz,24bit"},
        Case{"m48.mp3", "ffmpeg -v error -i {tone} -ar 48000 -c:a libmp3lame -b:a 192k {out}", 2,
             "48000Hz,16bit"},
        Case{"m22.mp3",
             "ffmpeg -v error -i {tone} -ar 22050 -af 'pan=mono|c0=c0' -c:a libmp3lame {out}", 1,
             "22050Hz,16bit"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "a.aiff"
      // becomes "a_aiff". Names in the list must still differ after that change, or registration
      // fails.
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("sox") || !HaveTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg are needed";
    InitAppState(app_);
  }
  ScratchDir dir_;
  AppState app_;
  MessageRecorder messages_;
};

TEST_F(Conversion, TheSameFileAlwaysGivesTheSameSamples) {
  const std::string path = dir_ / "n.wav";
  // Noise instead of a tone: its channels differ from each other, which the last check relies on
  // to show that left and right were not merged.
  ASSERT_TRUE(RunQuiet("sox -R -n -r 48000 -b 24 -c 2 " + path + " synth 1 pinknoise gain -3"));
  ASSERT_EQ(LoadAudioFile(app_, 0, path), LoadOk);
  // The second load follows the first in the same process, so random state carried over from one
  // load to the next would make the samples differ.
  ASSERT_EQ(LoadAudioFile(app_, 1, path), LoadOk);
  EXPECT_EQ(app_.files[0].left, app_.files[1].left);
  EXPECT_EQ(app_.files[0].right, app_.files[1].right);
  EXPECT_NE(app_.files[0].left, app_.files[0].right);
}

TEST_F(Conversion, TheStatusNoteSaysWhatTheFileWas) {
  // The rows vary one thing at a time: rate, mono, float depth, a known six-channel layout and a
  // four-channel one. The last row needs no conversion and must leave the note empty.
  const struct {
    const char* make;
    const char* note;
  } cases[] = {
      {"sox -n -r 48000 -b 24 -c 2 {out} synth 0.1 sine 440", "converted from 48 kHz 24-bit"},
      {"sox -n -r 22050 -b 16 -c 1 {out} synth 0.1 sine 440", "converted from 22.05 kHz 16-bit"},
      {"sox -n -r 44100 -e floating-point -b 32 -c 2 {out} synth 0.1 sine 440",
       "converted from 44.1 kHz 32-bit float"},
      {"sox -n -r 48000 -b 16 -c 6 {out} synth 0.1 sine 440",
       "converted from 48 kHz 16-bit; 5.1 mixed down to stereo"},
      {"sox -n -r 44100 -b 16 -c 4 {out} synth 0.1 sine 440", "the first two of 4 channels"},
      {"sox -n -r 44100 -b 16 -c 2 {out}.flac synth 0.1 sine 440", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.make);
    std::string cmd = c.make;
    const std::string out = dir_ / "f.wav";
    // Only the first placeholder is replaced, so each command may name its output once.
    cmd.replace(cmd.find("{out}"), 5, out);
    std::string path = out;
    // The FLAC row appends its suffix to the placeholder, so sox writes "f.wav.flac" and the path
    // to load must follow. The other rows overwrite the same "f.wav" and reload slot 0.
    if (cmd.find(".flac") != std::string::npos) path += ".flac";
    ASSERT_TRUE(RunQuiet(cmd));
    // A fresh state per row, so no note can be left over from the row before.
    LoadState state;
    ASSERT_EQ(LoadAudioFile(app_, 0, path, state), LoadOk);
    EXPECT_EQ(state.note, c.note);
  }
}

TEST_F(Conversion, TheProgramsOwnWavStaysWithTheWavReader) {
  // The WAV reader keeps its loads and messages: these go nowhere else.
  const std::string wav16 = dir_ / "a.wav";
  ASSERT_TRUE(RunQuiet("sox -n -r 44100 -b 16 -c 2 " + wav16 + " synth 0.1 sine 440"));
  EXPECT_EQ(ChooseReaderForFile(wav16), Reader::Wav);
  std::vector<uint8_t> bytes = testing::ReadBytes(wav16);
  // Forty bytes end inside the usual 44-byte WAV header but keep the leading bytes. The choice
  // must rest on those and not on the file being complete.
  bytes.resize(40);  // damaged: the WAV reader's message
  EXPECT_EQ(ChooseReader(bytes), Reader::Wav);
  // Bytes that match no known format fall to the WAV reader too, as does a file that can't be read
  // at all.
  EXPECT_EQ(ChooseReader(std::vector<uint8_t>{'j', 'u', 'n', 'k'}), Reader::Wav);
  EXPECT_EQ(ChooseReaderForFile(dir_ / "gone.wav"), Reader::Wav);

  const std::string m4a = dir_ / "a.m4a";
  ASSERT_TRUE(RunQuiet("ffmpeg -v error -i " + wav16 + " -c:a aac " + m4a));
  // This file is well-formed, so the load is refused for its format and not for damage; the
  // message must be the one meant for M4A.
  EXPECT_EQ(LoadAudioFile(app_, 0, m4a), LoadFailed);
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0].text, M4aRefusedText);
}

TEST_F(Conversion, WhatLibsndfileCannotReadIsToldWithTheFileAndTheReason) {
  // Shows that a missing file fails as well. Its message belongs to another reader, so it is
  // cleared before the cases below.
  ASSERT_EQ(LoadAudioFile(app_, 0, dir_ / "a.wav"), LoadFailed);  // missing: the WAV reader's
  messages_.shown.clear();
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"junk.flac", {'f', 'L', 'a', 'C', 1, 2, 3, 4, 5, 6}},
      {"junk.ogg", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.shown.clear();
    testing::WriteBytes(dir_ / c.name, c.bytes);
    EXPECT_EQ(LoadAudioFile(app_, 0, dir_ / c.name), LoadFailed);
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_NE(messages_.shown[0].text.find(SoundFileRefusedText), std::string::npos);
    EXPECT_NE(messages_.shown[0].text.find(dir_ / c.name), std::string::npos);
    // The wording of the reason depends on the library, so only the length is tested: longer than
    // the fixed text plus the path, with 4 characters spare for separators.
    EXPECT_GT(messages_.shown[0].text.size(),
              std::string(SoundFileRefusedText).size() + (dir_ / c.name).size() + 4)
        << "libsndfile's reason follows";
    // Slot 0 was never filled in this test, so a failed load must leave it unoccupied.
    EXPECT_EQ(app_.files[0].occupied, 0);
  }
}

TEST_F(Conversion, NotANumberAndInfinityInAFloatFileAreSilence) {
  const std::string path = dir_ / "odd.wav";
  ASSERT_TRUE(RunQuiet("sox -n -r 48000 -e floating-point -b 32 -c 2 " + path +
                       " synth 0.2 sine 440 gain -6"));
  std::vector<uint8_t> bytes = testing::ReadBytes(path);
  // Frames 1000 to 1099 not a number, 3000 to 3099 infinite, in the last chunk ("data").
  const size_t data = bytes.size() - 2 * 4 * 9600;
  // A frame is 8 bytes with the left sample first, so a 4-byte write at data + 8 * f changes the
  // left channel alone. The right one stays intact as a control.
  for (size_t f = 1000; f < 1100; ++f) testing::Put32(bytes, data + 8 * f, 0x7FC00000u);
  for (size_t f = 3000; f < 3100; ++f) testing::Put32(bytes, data + 8 * f, 0x7F800000u);
  testing::WriteBytes(path, bytes);
  ASSERT_EQ(LoadAudioFile(app_, 0, path), LoadOk);
  const AudioFile& f = app_.files[0];
  // 48 kHz frames 1000 to 1099 and 3000 to 3099 are 919 to 1010 and 2756 to 2847 here.
  for (size_t from : {940u, 2777u}) {
    // The 50 samples checked, 940 to 989 and 2,777 to 2,826, keep about 20 samples clear of each
    // edge, where the resampling filter blends in the neighbouring tone.
    int peak = 0;
    for (size_t i = from; i < from + 50; ++i) peak = std::max(peak, std::abs(int{f.left[i]}));
    // Not exactly 0, since filter ringing and dither may remain, but far below the tone's peak of
    // about 16,400.
    EXPECT_LT(peak, 2000) << "from " << from;
  }
  EXPECT_NEAR(ToneHz(f.right, 0, 8000), 440.0, 1.0) << "the other channel is untouched";
}

TEST(Downmix, FiveOneAndOtherLayouts) {
  SourceInfo five;
  five.channels = 6;
  five.center = 2;
  // Positions within a frame, counted from 0: the centre is the third value and the surrounds are
  // the fifth and sixth. Position 3, the LFE, is not given.
  five.surroundLeft = 4;
  five.surroundRight = 5;
  // L R C LFE Ls Rs
  const float in[6] = {0.1f, 0.2f, 0.3f, 0.9f, 0.4f, 0.5f};
  float out[2] = {};
  DownmixFrames(five, in, 1, out);
  // The centre goes to both sides and each surround to its own, all scaled by 1/√2: left is 0.1 +
  // 0.2121 + 0.2828 = 0.5950, right is 0.2 + 0.2121 + 0.3536 = 0.7657. The loud 0.9 of the LFE
  // would be obvious if it leaked in.
  EXPECT_NEAR(out[0], 0.1 + 0.70710678 * 0.3 + 0.70710678 * 0.4, 1e-6);
  EXPECT_NEAR(out[1], 0.2 + 0.70710678 * 0.3 + 0.70710678 * 0.5, 1e-6) << "LFE dropped";

  // No centre or surround position is set, so the first two channels pass through unscaled. That
  // is why exact equality is checked here.
  SourceInfo four;
  four.channels = 4;
  DownmixFrames(four, in, 1, out);
  EXPECT_EQ(out[0], 0.1f);
  EXPECT_EQ(out[1], 0.2f);
}

TEST(Dither, TriangularAroundTheValueAndRepeatable) {
  // Two separate objects fed the same input must stay in step, value by value.
  TpdfDither a, b;
  int64_t sum = 0;
  int low = 0, high = 0;
  for (int i = 0; i < 100000; ++i) {
    // A quarter step above 100. Triangular dither moves it by less than one step either way, to
    // between 99.25 and 101.25, which rounds to 99, 100 or 101.
    const int16_t v = a.Quantize(100.25f / 32768.0f);
    ASSERT_EQ(v, b.Quantize(100.25f / 32768.0f)) << "the fixed seed repeats";
    ASSERT_GE(v, 99);
    ASSERT_LE(v, 101);
    sum += v;
    low += v == 99;
    high += v == 101;
  }
  // Plain rounding would average 100 and lose the quarter step; the dithered mean keeps it. With
  // the seed fixed, the result is the same on each run.
  EXPECT_NEAR(static_cast<double>(sum) / 100000, 100.25, 0.01) << "no bias";
  // Both outer values must turn up; dither only half a step wide would never reach 99.
  EXPECT_GT(low, 0);
  EXPECT_GT(high, 0);
  // Values beyond full scale stop at the 16-bit limits instead of wrapping round to the other
  // sign.
  EXPECT_EQ(TpdfDither().Quantize(2.0f), 32767);
  EXPECT_EQ(TpdfDither().Quantize(-2.0f), -32768);
  EXPECT_EQ(RoundTo16(-12345.0f / 32768.0f), -12345) << "16-bit sources stay exact";
  // Not a number has no integer value and converting it is undefined in C++, so both paths have to
  // turn it into 0 first.
  EXPECT_EQ(TpdfDither().Quantize(std::nanf("")), 0);
  EXPECT_EQ(RoundTo16(std::nanf("")), 0);
}

}  // namespace
}  // namespace vesk::audio
