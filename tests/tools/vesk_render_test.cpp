/*
 * Runs vesk-render as a child process on single files and checks its exit status, messages and
 * output. The inputs are made once for the whole suite, and each test writes into a fresh folder
 * of its own, which is also the tool's working folder. Expected sound comes from three places: an
 * export rendered in this process with the engine, another run of the tool, or a level worked out
 * from the options. Outputs are compared exactly where two routes must give the same result, and
 * by level or channel balance where an option changes the sound. The rejection and interrupt tests
 * also count the files left in the folder, so a stray temporary file fails them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_load.h"
#include "audio/wav_reader.h"
#include "engine/hrtf_set.h"
#include "engine/render_loop.h"
#include "location/binary_info.h"
#include "location/location_text.h"
#include "location/model.h"
#include "tests/tools/sofa_fixture.h"
#include "tests/tools/tool_run.h"
#include "tools/vesk-render/location_input.h"

namespace vesk::tooltest {
namespace {

namespace fs = std::filesystem;

const std::string Render = VESK_RENDER_TOOL;
const std::string HrtfTool = VESK_HRTF_TOOL;
const std::string Kemar = VESK_KEMAR_SOFA;
const std::string BuiltSet = VESK_RUN_DIR "/hrtf/head01.bir";

// The header fields are filled in before the length check, so they may be set while valid is still
// false; samples has content only when valid is true.
struct Wav {
  bool valid = false;
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;  // interleaved
};

// Accepts only the plain layout with a 44-byte header and the data chunk at byte 36. With any
// other chunk before the data, or a file cut short, it returns a Wav with valid false instead of
// failing the test itself, so callers that need a real file check valid.
Wav ReadOutput(const fs::path& file) {
  const std::string bytes = ReadText(file);
  Wav w;
  // The size test comes first because the comparisons and field reads below use fixed offsets up
  // to byte 43.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0 ||
      bytes.compare(36, 4, "data") != 0)
    return w;
  // WAV fields are little-endian, so they are put together byte by byte: 44 AC 00 00 gives 0xAC44,
  // which is 44100.
  auto u16 = [&](size_t o) { return uint16_t(uint8_t(bytes[o]) | uint8_t(bytes[o + 1]) << 8); };
  auto u32 = [&](size_t o) { return uint32_t(u16(o)) | uint32_t(u16(o + 2)) << 16; };
  w.channels = u16(22);
  w.rate = static_cast<int>(u32(24));
  w.bits = u16(34);
  const uint32_t size = u32(40);
  // The data chunk must fill the rest of the file exactly. This also keeps the copy below inside
  // bytes, and catches a header whose size does not match what was written.
  if (size != bytes.size() - 44) return w;
  w.samples.resize(size / 2);
  std::memcpy(w.samples.data(), bytes.data() + 44, size);
  w.valid = true;
  return w;
}

// Level of the left ear over the right, in dB, over the middle of a render.
double LeftOverRightDb(const Wav& w) {
  // Samples are interleaved, so a frame is two of them: left at 2n, right at 2n + 1.
  const size_t frames = w.samples.size() / 2;
  double l = 0, r = 0;
  // The first and last eighths are left out: of 800 frames, 100 to 699 are summed.
  for (size_t n = frames / 8; n < frames * 7 / 8; ++n) {
    l += double(w.samples[2 * n]) * w.samples[2 * n];
    r += double(w.samples[2 * n + 1]) * w.samples[2 * n + 1];
  }
  // The sums are energies, hence 10 and not 20 times the logarithm. The added 1 keeps a silent ear
  // from giving a division by zero or a logarithm of zero; two silent ears give 0 dB.
  return 10 * std::log10((l + 1) / (r + 1));
}

// Level over the middle of a render, away from the last blocks (mixed dry, at their own level).
double Rms(const Wav& w) {
  // Counts samples, not frames, so the result is one level over both ears together.
  const size_t from = w.samples.size() / 8, to = w.samples.size() * 7 / 8;
  double e = 0;
  for (size_t n = from; n < to; ++n) e += double(w.samples[n]) * w.samples[n];
  // The lower bound of 1 makes an empty Wav give 0 instead of dividing by zero.
  return std::sqrt(e / static_cast<double>(std::max<size_t>(1, to - from)));
}

// files_ is static and shared by all tests, so tests must leave the inputs as they are. work_
// belongs to the fixture object, which gtest makes anew for every test, so output names can be
// used again from test to test.
class VeskRender : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new TempDir;
    const fs::path& d = files_->path();
    // Opens a single quote that each command closes after the file name, so a folder name with
    // spaces stays one word for the shell.
    const std::string q = "'" + d.string() + "/";
    // With -R sox seeds its noise the same way every time, so the inputs repeat from run to run.
    ASSERT_TRUE(Shell("sox -R -n -r 44100 -b 16 -c 2 " + q + "stereo.wav' synth 3 pinknoise gain -n -6"));
    ASSERT_TRUE(Shell("sox -R -n -r 44100 -b 16 -c 1 " + q + "mono.wav' synth 2 pinknoise gain -n -6"));
    // Long enough to be read straight into the slot and to give every thread several runs.
    ASSERT_TRUE(Shell("sox -R -n -r 44100 -b 16 -c 2 " + q + "long.wav' synth 20 pinknoise "
                      "synth 20 sine mix 200-3000 gain -n -3"));
    // The one input that is not at 44.1 kHz, for the conversion on loading.
    ASSERT_TRUE(Shell("sox -R -n -r 48000 -b 16 -c 2 " + q + "rate48.wav' synth 1 pinknoise"));
    ASSERT_TRUE(Shell("ffmpeg -nostdin -y -i " + q + "stereo.wav' -c:a libmp3lame -b:a 128k " +
                      q + "song.mp3'"));
    // Starts with the right four letters, so a check of the first tag alone would not turn it
    // away.
    WriteText(d / "text.wav", "RIFF, but not really a WAV file at all; just some words.\n");
    WriteText(d / "broken.flac", "fLaC and then nothing a decoder could use\n");
    // Azimuth 90 (left) over the whole file, as a location text and as a template.
    WriteText(d / "left.txt", "1 0:0:0:0 90\n1 -1:0:0:0 90\n");
    // The same kind of location on the other side: azimuth 270 from 0 to 100 of the file.
    WriteText(d / "right.btp", "% right side\n1 0 270\n1 100 270\n");
    // The time has three parts where the valid files have four, which makes the text unreadable as
    // a location.
    WriteText(d / "broken.txt", "1 0:0:2 90\n");
    // Azimuth 90 as in left.txt, with the source held at 2 m from start to end for the minimum
    // distance tests.
    WriteText(d / "left2m.txt", "1 0:0:0:0 90\n1 -1:0:0:0 90\n3 0:0:0:0 2\n3 -1:0:0:0 2\n");
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }
  // Usable only between SetUpTestSuite and TearDownTestSuite, while files_ is set.
  static fs::path File(const std::string& name) { return files_->path() / name; }

  // The editor's export of the same input, rendered in this process on one thread.
  static std::vector<int16_t> ExportInProcess(const std::string& input, int separationIndex) {
    auto set = std::make_unique<engine::HrtfSet>();
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns one.
    EXPECT_EQ(engine::ReadHrtfSet(BuiltSet, *set), 0);
    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    EXPECT_EQ(audio::LoadAudioFile(*app, 0, input), audio::LoadOk);
    engine::EngineSettings settings;
    // An index into the separation choices, not degrees: the tests pass 0 to match --separation 0
    // and 2 to match a run without the option.
    settings.separationIndex = separationIndex;
    engine::OverlapTail tail;
    // The loaded size is in bytes and samples are 16-bit, so half as many samples hold the whole
    // export.
    std::vector<int16_t> out(static_cast<size_t>(app->files[0].bytes) / 2);
    engine::RenderExport(*set, settings, *app, 0, tail, out, {}, {1, 0});
    return out;
  }

  TempDir work_;

 private:
  static TempDir* files_;
};

TempDir* VeskRender::files_ = nullptr;

TEST_F(VeskRender, WavAndMp3RenderAsTheEditorExports) {
  // Covers stereo, mono, a decoded format and a file long enough to be split among threads.
  for (const char* name : {"stereo.wav", "mono.wav", "song.mp3", "long.wav"}) {
    const RunResult r = RunTool(Render, {File(name).string(), "-o", "out.wav"}, work_.path());
    ASSERT_EQ(r.exitCode, 0) << name << "\n" << r.err;
    EXPECT_EQ(r.err, "") << name;  // no progress bar when stderr is no terminal
    const Wav w = ReadOutput(work_ / "out.wav");
    ASSERT_TRUE(w.valid) << name;
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.bits, 16);
    // Output comes in whole blocks of stereo frames, so its length is rounded up from the input's.
    EXPECT_EQ(w.samples.size() % (2 * BlockFrames), 0u) << name;
    // Rules out two silent renders, which would also compare equal below.
    EXPECT_GT(Rms(w), 100) << name;
    // Sample for sample, though the tool picks its own thread count here and the export in this
    // process uses one thread.
    EXPECT_EQ(w.samples, ExportInProcess(File(name).string(), 2)) << name;
  }
}

// A 48 kHz input is converted on the way in; the output's type and rate follow the options,
// and sox reads each back with its rate, length and channels.
TEST_F(VeskRender, WritesWavAndFlacAt44And48kHz) {
  // The 48 kHz lengths follow from the padded 44.1 kHz ones: 45,056 x 48000 / 44100 is 49,040.5,
  // rounded up to 49,041.
  const struct {
    const char* name;
    const char* rate;
    const char* type;
    int64_t frames;  // 1 s at 48 kHz is 44,100 frames, 45,056 in whole blocks
  } cases[] = {
      {"out.wav", "44100", "wav", 45056},
      {"out48.wav", "48000", "wav", 49041},
      {"out.flac", "44100", "flac", 45056},
      {"out48.flac", "48000", "flac", 49041},
  };
  for (const auto& c : cases) {
    // Adds the case's name to any failure below, since the checks themselves do not print it.
    SCOPED_TRACE(c.name);
    const RunResult r = RunTool(
        Render, {File("rate48.wav").string(), "-o", c.name, "--rate", c.rate}, work_.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string file = (work_ / c.name).string();
    // Returns what soxi prints, with its line end, which is why the expected values end in a
    // newline.
    auto soxi = [&](const char* flag) {
      return RunTool("/usr/bin/soxi", {flag, file}, work_.path()).out;
    };
    EXPECT_EQ(soxi("-r"), std::string(c.rate) + "\n");
    EXPECT_EQ(soxi("-c"), "2\n");
    EXPECT_EQ(soxi("-b"), "16\n");
    EXPECT_EQ(soxi("-t"), std::string(c.type) + "\n");
    EXPECT_EQ(soxi("-s"), std::to_string(c.frames) + "\n");
  }
  // 48 kHz is the 44.1 kHz result converted: the same sound, a little later or earlier at
  // most by the converter's rounding.
  ASSERT_TRUE(Shell("sox '" + (work_ / "out48.flac").string() + "' -r 44100 '" +
                    (work_ / "back.wav").string() + "'"));
  // out.wav is left from the first case above. Taking the FLAC file for the other side checks its
  // sound as well as its header.
  const Wav a = ReadOutput(work_ / "out.wav"), b = ReadOutput(work_ / "back.wav");
  ASSERT_TRUE(a.valid && b.valid);
  double diff = 0, power = 0;
  // Converting there and back may change the length by a few samples, so only the common part is
  // compared.
  for (size_t i = 0; i < std::min(a.samples.size(), b.samples.size()); ++i) {
    const double d = static_cast<double>(a.samples[i]) - b.samples[i];
    diff += d * d;
    power += static_cast<double>(a.samples[i]) * a.samples[i];
  }
  // The bound is relative to the signal's energy. The strict comparison also fails two silent
  // files, as 0 is not less than 0.
  EXPECT_LT(diff, power * 1e-3) << "more than -30 dB of difference";
}

TEST_F(VeskRender, SettingsReachTheRender) {
  const std::string in = File("stereo.wav").string();
  // The baseline for the runs below. Separation is given explicitly because the default is a
  // different value.
  RunResult r = RunTool(Render, {in, "-o", "plain.wav", "--separation", "0"}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Wav plain = ReadOutput(work_ / "plain.wav");
  EXPECT_EQ(plain.samples, ExportInProcess(in, 0));

  // --times reports the steps on stderr and changes nothing in the file.
  r = RunTool(Render, {in, "-o", "timed.wav", "--separation", "0", "--times"}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* step : {"HRTF set loaded in", "audio loaded in", "rendered in", "completed in"})
    EXPECT_NE(r.err.find(step), std::string::npos) << r.err;
  EXPECT_EQ(ReadOutput(work_ / "timed.wav").samples, plain.samples);

  r = RunTool(Render, {in, "-o", "quiet.wav", "--separation", "0", "--volume", "-20"},
              work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // -20 dB is a factor of 10^(-20/20) = 0.1 in amplitude; the tolerance leaves room for rounding
  // to 16 bits.
  EXPECT_NEAR(Rms(ReadOutput(work_ / "quiet.wav")) / Rms(plain), 0.1, 0.005);

  r = RunTool(Render, {in, "-o", "panned.wav", "--pan", "-100"}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Wav panned = ReadOutput(work_ / "panned.wav");
  double right = 0;
  // Starts at 1 and steps by 2 to visit the right ear alone. Magnitudes are summed so that
  // positive and negative samples cannot cancel; the total is 0 only if every one is 0.
  for (size_t n = 1; n < panned.samples.size(); n += 2) right += std::fabs(panned.samples[n]);
  EXPECT_EQ(right, 0);

  r = RunTool(Render, {in, "-o", "wide.wav", "--diffusion", "120", "--separation", "180"},
              work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Both options differ from the baseline's, so this asks only that together they change the
  // sound.
  EXPECT_NE(ReadOutput(work_ / "wide.wav").samples, plain.samples);
}

TEST_F(VeskRender, EachKindOfLocationFile) {
  const std::string in = File("stereo.wav").string();
  // A binaural info file written by the editor's own writer: azimuth 90, the source at 2 m and
  // a minimum distance of 2 m, so no attenuation unless --min-distance overrides it.
  {
    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    ASSERT_EQ(audio::LoadAudioFile(*app, 0, in), audio::LoadOk);
    std::string error;
    ASSERT_TRUE(tools::ApplyLocationFile(*app, 0, File("left2m.txt").string(), error)) << error;
    // Set after the location is applied and before the file is written, so that the written file
    // carries 2 m as its minimum distance.
    app->files[0].minDistance = 2.0;
    ASSERT_EQ(WriteBinaryInfo((work_ / "left.bbi").string(), *app, 0), 1);
  }
  struct Case {
    const char* input;
    const char* location;
    bool left;
  } cases[] = {{"stereo.wav", "left.txt", true},
               {"stereo.wav", "right.btp", false},
               {"stereo.wav", "left.bbi", true},
               {"song.mp3", "right.btp", false},
               {"song.mp3", "left.txt", true}};
  for (const Case& c : cases) {
    // left.bbi was written into this test's folder, while the other locations are among the shared
    // inputs.
    const fs::path location = fs::exists(work_ / c.location) ? work_ / c.location : File(c.location);
    const RunResult r = RunTool(Render,
                                {File(c.input).string(), "-o", "out.wav", "--separation", "0",
                                 "--location", location.string()},
                                work_.path());
    ASSERT_EQ(r.exitCode, 0) << c.input << " " << c.location << "\n" << r.err;
    const double db = LeftOverRightDb(ReadOutput(work_ / "out.wav"));
    // The 5 dB margin on either side means a centred render, near 0 dB, fails whichever side is
    // expected.
    if (c.left)
      EXPECT_GT(db, 5) << c.input << " " << c.location;
    else
      EXPECT_LT(db, -5) << c.input << " " << c.location;
  }
  const std::string bbi = (work_ / "left.bbi").string();
  // Takes the minimum distance of 2 m from the file, equal to the source's distance, so the level
  // is not reduced.
  RunResult r = RunTool(Render, {in, "-o", "near.wav", "--location", bbi}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The option must win over the value in the file: a source at 2 m with a minimum of 1 m is at
  // twice the minimum.
  r = RunTool(Render, {in, "-o", "far.wav", "--location", bbi, "--min-distance", "1"},
              work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Twice the minimum distance: a quarter of the level.
  EXPECT_NEAR(Rms(ReadOutput(work_ / "far.wav")) / Rms(ReadOutput(work_ / "near.wav")), 0.25,
              0.01);
}

// The single-thread run comes first and becomes the reference for the others, so its place in the
// list matters.
TEST_F(VeskRender, EveryThreadCountWritesTheSameFile) {
  struct Case {
    const char* input;
    std::vector<std::string> options;
  } cases[] = {
      {"long.wav", {"--location", File("right.btp").string(), "--diffusion", "60"}},
      {"long.wav", {"--separation", "0", "--volume", "12", "--pan", "-30"}},
      {"song.mp3", {"--location", File("left2m.txt").string(), "--min-distance", "0.5"}},
      {"mono.wav", {"--separation", "180", "--diffusion", "120"}},
  };
  for (const Case& c : cases) {
    std::string reference;
    // The empty string stands for leaving --threads out, so the tool chooses the count.
    for (const char* threads : {"1", "2", "5", ""}) {
      std::vector<std::string> args = {File(c.input).string(), "-o", "out.wav"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      if (*threads) args.insert(args.end(), {"--threads", threads});
      const RunResult r = RunTool(Render, args, work_.path());
      ASSERT_EQ(r.exitCode, 0) << c.input << " threads " << threads << "\n" << r.err;
      const std::string bytes = ReadText(work_ / "out.wav");
      if (reference.empty()) reference = bytes;
      // EXPECT_TRUE on the comparison keeps a failure from printing whole audio files, as
      // EXPECT_EQ would.
      EXPECT_TRUE(bytes == reference) << c.input << " " << c.options[0] << " threads " << threads;
    }
  }
}

TEST_F(VeskRender, InterruptedRenderLeavesNoFile) {
  // An earlier output under the same name: the interrupted run must leave it as it was, not cut it
  // short or remove it.
  WriteText(work_ / "keep.wav", "old");
  // Five minutes on one thread, so that the render is still running when the signal comes.
  const std::string dir = "'" + work_.path().string() + "/";
  // repeat 14 plays the 20 s file 15 times in all, which makes 300 s.
  ASSERT_TRUE(Shell("sox '" + File("long.wav").string() + "' " + dir + "five.wav' repeat 14"));
  // --preserve-status hands on the tool's own exit status instead of timeout's. 130 is 128 + 2,
  // the usual status for SIGINT, so a render that finished before the signal and returned 0 fails
  // the test.
  const std::string command = "cd " + dir + "' && timeout --preserve-status -s INT 0.3 '" + Render +
                              "' five.wav -o keep.wav --threads 1; test $? -eq 130";
  ASSERT_TRUE(Shell(command));
  EXPECT_EQ(ReadText(work_ / "keep.wav"), "old");
  int entries = 0;
  for (const auto& e : fs::directory_iterator(work_.path())) {
    (void)e;
    ++entries;
  }
  // The two are keep.wav and five.wav.
  EXPECT_EQ(entries, 2) << "no temporary file left";
}

TEST_F(VeskRender, PrefersTheHrtfSetOfTheWorkingFolder) {
  const std::string in = File("stereo.wav").string();
  // Has to run before the hrtf folder is made below, so that the tool falls back to the set it
  // finds elsewhere.
  RunResult r = RunTool(Render, {in, "-o", "beside.wav"}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  fs::create_directories(work_ / "hrtf");
  // The same measurements converted 20 dB lower, so the level of a render shows which set was
  // used: a tenth means the one in the working folder.
  r = RunTool(HrtfTool, {"convert", Kemar, "-o", "hrtf/head01.bir", "--gain", "-20"},
              work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunTool(Render, {in, "-o", "here.wav"}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NEAR(Rms(ReadOutput(work_ / "here.wav")) / Rms(ReadOutput(work_ / "beside.wav")), 0.1,
              0.005);
  // The quieter set is still in the working folder, so matching beside.wav shows that --hrtf goes
  // before it, and that the fallback gave the same result as BuiltSet.
  r = RunTool(Render, {in, "-o", "given.wav", "--hrtf", BuiltSet}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(work_ / "given.wav"), ReadText(work_ / "beside.wav"));
}

TEST_F(VeskRender, TakesASofaFileConvertedAsTheConverterWouldWriteIt) {
  const std::string in = File("stereo.wav").string();
  RunResult r = RunTool(Render, {in, "-o", "set.wav", "--hrtf", BuiltSet}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The KEMAR file itself is what the run folder's set was converted from.
  r = RunTool(Render, {in, "-o", "sofa.wav", "--hrtf", Kemar}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Whole files are compared, so converting in memory must give exactly the result of the stored
  // set.
  EXPECT_EQ(ReadText(work_ / "sofa.wav"), ReadText(work_ / "set.wav"));

  // Measurements off whole degrees take the KEMAR-grid fallback, in memory as on disk.
  SofaFixture f = MakeFixture({{0, 0.5, 1}, {90, 0.5, 1}, {180, 0.5, 1}, {270, 0.5, 1},
                               {0, 90, 1}},
                              16);
  // Gives every response a single impulse at a place of its own within its pair: measurement 2 has
  // 0.9 at index 2 and 0.4 at index 5. The directions and the two ears therefore differ in delay
  // and level.
  for (size_t m = 0; m < 5; ++m) {
    f.ir[2 * m][m] = 0.9;
    f.ir[2 * m + 1][m + 3] = 0.4;
  }
  // The capital extension checks that a SOFA file is recognised whatever the case of its name.
  ASSERT_TRUE(WriteSofa(f, work_ / "own.SOFA"));
  r = RunTool(HrtfTool, {"convert", "own.SOFA", "-o", "own.bir"}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunTool(Render, {in, "-o", "own_bir.wav", "--hrtf", "own.bir"}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = RunTool(Render, {in, "-o", "own_sofa.wav", "--hrtf", "own.SOFA"}, work_.path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadText(work_ / "own_sofa.wav"), ReadText(work_ / "own_bir.wav"));
  // Without this, two runs that both ignored own.SOFA and own.bir and used the usual set would
  // pass.
  EXPECT_NE(ReadText(work_ / "own_sofa.wav"), ReadText(work_ / "set.wav"));
}

TEST_F(VeskRender, RejectsBadInputAndLeavesNoFile) {
  // Begins like a real set but ends after 1000 bytes, so it has to be turned away for its length
  // or content, not its name.
  WriteText(work_ / "cut.bir", ReadText(BuiltSet).substr(0, 1000));
  WriteText(work_ / "text.sofa", "not HDF5\n");
  fs::create_directories(work_ / "folder.wav");
  const std::string in = File("stereo.wav").string();
  // Exit status 2 stands for a command line that cannot be carried out, 3 for an input, location
  // or HRTF set that cannot be used, and 4 for an output that cannot be written.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> messages;
  } cases[] = {
      {"no arguments", {}, 2, {"no input file"}},
      {"unknown option", {in, "-o", "out.wav", "--loud"}, 2, {"unknown option --loud"}},
      {"bad separation", {in, "-o", "out.wav", "--separation", "45"}, 2, {"--separation"}},
      {"no threads", {in, "-o", "out.wav", "--threads", "0"}, 2, {"--threads needs"}},
      {"part of a thread", {in, "-o", "out.wav", "--threads", "1.5"}, 2, {"--threads needs"}},
      {"missing input", {"none.wav", "-o", "out.wav"}, 3, {"cannot open none.wav"}},
      {"not a WAV",
       {File("text.wav").string(), "-o", "out.wav"},
       3,
       {audio::WavNotWaveText, "text.wav not loaded"}},
      {"broken FLAC",
       {File("broken.flac").string(), "-o", "out.wav"},
       3,
       {"This file cannot be opened.", "broken.flac", "broken.flac not loaded"}},
      {"bad rate", {in, "-o", "out.wav", "--rate", "96000"}, 2, {"--rate must be 44100 or 48000"}},
      {"broken location text",
       {in, "-o", "out.wav", "--location", File("broken.txt").string()},
       3,
       {vesk::LocationTextErrorText, "broken.txt"}},
      {"missing location", {in, "-o", "out.wav", "--location", "none.txt"}, 3, {"none.txt"}},
      {"truncated HRTF set",
       {in, "-o", "out.wav", "--hrtf", "cut.bir"},
       3,
       {engine::HrtfOpenErrorCaption, "not a valid HRTF set"}},
      {"missing HRTF set", {in, "-o", "out.wav", "--hrtf", "none.bir"}, 3, {"no usable HRTF set"}},
      {"SOFA file that is not one",
       {in, "-o", "out.wav", "--hrtf", "text.sofa"},
       3,
       {"text.sofa: it is not a SOFA file", "no usable HRTF set"}},
      {"no such folder", {in, "-o", "no/such/out.wav"}, 4, {"cannot write no/such/out.wav"}},
      {"output is a folder", {in, "-o", "folder.wav"}, 4, {"cannot write folder.wav"}},
      {"output is the input", {in, "-o", in}, 2, {"would replace the input"}},
  };
  for (const Case& c : cases) {
    // Relative names in the cases, such as cut.bir and none.wav, are looked up in work_, the
    // tool's working folder.
    const RunResult r = RunTool(Render, c.args, work_.path());
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
    for (const std::string& m : c.messages)
      EXPECT_NE(r.err.find(m), std::string::npos) << c.name << ": no \"" << m << "\" in\n" << r.err;
    // Checked after every case, so a leftover is reported under the case that made it.
    EXPECT_FALSE(fs::exists(work_ / "out.wav")) << c.name;
  }
  // Nothing but what the test made (cut.bir, text.sofa, folder.wav): no temporary or partial
  // file anywhere.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(work_.path())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 3);

  // An existing output is kept when the input is rejected.
  WriteText(work_ / "keep.wav", "old");
  // keep.wav is written after the count above, which expects only the three entries made at the
  // start.
  EXPECT_EQ(RunTool(Render, {File("text.wav").string(), "-o", "keep.wav"}, work_.path()).exitCode, 3);
  EXPECT_EQ(ReadText(work_ / "keep.wav"), "old");
}

TEST_F(VeskRender, Help) {
  const RunResult r = RunTool(Render, {"--help"}, work_.path());
  // Asked-for help is a success and goes to stdout, unlike the run without arguments, which ends
  // with 2 and a message on stderr.
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Usage: vesk-render INPUT -o OUTPUT.wav"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vesk::tooltest
