// "Vesk Binaural" as a host runs it: lilv's validator and tools on the built bundle, and a
// host of the tests' own; every render compared with what vesk-render exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_load.h"
#include "audio/lean_load.h"
#include "location/model.h"
#include "tests/plugin/plugin_host.h"
#include "tests/tools/tool_run.h"
#include "tools/vesk-render/location_input.h"

#if !defined(__SANITIZE_ADDRESS__)
// Every allocation made on the thread that runs the plugin while it is in run() or
// work_response() is counted (the sanitizers keep their own allocator: not counted there).
namespace {
std::atomic<int> audioAllocations{0};
}
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* malloc(size_t n) {
  if (vesk::plugintest::InAudioCall) ++audioAllocations;
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  if (vesk::plugintest::InAudioCall) ++audioAllocations;
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  if (vesk::plugintest::InAudioCall) ++audioAllocations;
  return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  if (vesk::plugintest::InAudioCall) ++audioAllocations;
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** p, size_t alignment, size_t n) {
  if (vesk::plugintest::InAudioCall) ++audioAllocations;
  *p = __libc_memalign(alignment, n);
  return *p ? 0 : 12;
}
}
#define VESK_COUNTS_ALLOCATIONS 1
#endif

namespace vesk::plugintest {
namespace {

namespace fs = std::filesystem;
using tooltest::RunResult;
using tooltest::RunTool;
using tooltest::Shell;
using tooltest::TempDir;

const std::string Lv2Dir = VESK_LV2_DIR;
const std::string Bundle = Lv2Dir + "/vesk.lv2";
const std::string Render = VESK_RENDER_TOOL;
const std::string HrtfTool = VESK_HRTF_TOOL;
const std::string Kemar = VESK_KEMAR_SOFA;
constexpr int Latency = 2047;
constexpr int Frames = 64 * 1024;  // the test signal: 64 blocks

// lilv's tools, with the plugin found through LV2_PATH (and, in a sanitizer build, the
// sanitizer's runtime loaded first so that they can load the instrumented plugin).
std::string ToolEnv() {
  std::string env = "LV2_PATH='" + Lv2Dir + "' ";
#ifdef VESK_TOOL_PRELOAD
  env += "LD_PRELOAD='" VESK_TOOL_PRELOAD "' ASAN_OPTIONS=detect_leaks=0 ";
#endif
  return env;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Interleaved 16-bit samples of a WAV file as vesk-render writes it (44-byte header).
std::vector<int16_t> ReadPcm16(const fs::path& file) {
  const std::string bytes = tooltest::ReadText(file);
  if (bytes.size() < 44 || bytes.compare(36, 4, "data") != 0) return {};
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

// Interleaved samples of any WAV, through sox as 32-bit floats.
std::vector<float> ReadFloats(const fs::path& file) {
  const fs::path raw = file.string() + ".f32";
  if (!Shell("sox " + Quote(file) + " -t f32 " + Quote(raw))) return {};
  const std::string bytes = tooltest::ReadText(raw);
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

struct Planar {
  std::vector<float> left, right;
};

// Where the plugin's output (after the latency) differs from the export, and how often.
struct Difference {
  size_t count = 0;
  size_t first = 0;
  double got = 0, want = 0;
};

// Compares frames 0 .. frames-1 of the export with the plugin's output from the latency on.
Difference Compare(const Planar& out, const std::vector<int16_t>& reference, size_t frames) {
  Difference d;
  for (size_t n = 0; n < frames; ++n)
    for (int c = 0; c < 2; ++c) {
      const size_t at = n + Latency;
      const double got = at < out.left.size() ? (c ? out.right[at] : out.left[at]) * 32768.0 : 1e9;
      const double want = reference.size() > 2 * n + c ? reference[2 * n + c] : -1e9;
      if (got != want && d.count++ == 0) {
        d.first = n;
        d.got = got;
        d.want = want;
      }
    }
  return d;
}

// The export's last block is mixed dry (no 2048 frames left after it); the plugin goes on
// rendering, so frames are compared up to that block.
constexpr size_t ComparedFrames = Frames - 1024;

::testing::AssertionResult SameAsExport(const Planar& out, const std::vector<int16_t>& reference) {
  if (reference.size() != 2 * static_cast<size_t>(Frames))
    return ::testing::AssertionFailure() << "the export has " << reference.size() / 2 << " frames";
  const Difference d = Compare(out, reference, ComparedFrames);
  if (d.count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << d.count << " samples differ; the first at frame "
                                       << d.first << ": plugin " << d.got << ", export "
                                       << d.want;
}

// A template that holds every curve flat over the whole file.
std::string FlatTemplate(double azimuth, double elevation, double distance, double mix) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%% flat\n1 0 %g\n1 100 %g\n2 0 %g\n2 100 %g\n3 0 %g\n3 100 %g\n4 0 %g\n4 100 %g\n",
                azimuth, azimuth, elevation, elevation, distance, distance, mix, mix);
  return text;
}

// A location as the plugin's controls and as vesk-render's template and options.
struct Setting {
  const char* name;
  float azimuth = 0, elevation = 0, distance = 1, mix = 100, minDistance = 1;
  int diffusion = 0, separation = 30;
};

class PluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    // Pink noise, different in the two channels; and the same as floats (samples / 32768
    // exactly), with room after it for the latency.
    ASSERT_TRUE(Shell("sox -r 44100 -n -b 16 -c 2 " + Quote(Path("pink.wav")) + " synth " +
                      std::to_string(Frames) + "s pinknoise vol 0.6"));
    ASSERT_TRUE(Shell("sox " + Quote(Path("pink.wav")) + " -e floating-point -b 32 " +
                      Quote(Path("pink-float.wav")) + " pad 0 " + std::to_string(Latency + 1) +
                      "s"));
    const std::vector<float> f = ReadFloats(Path("pink-float.wav"));
    input_ = new Planar;
    for (size_t n = 0; n + 1 < f.size(); n += 2) {
      input_->left.push_back(f[n]);
      input_->right.push_back(f[n + 1]);
    }
    ASSERT_EQ(input_->left.size(), static_cast<size_t>(Frames + Latency + 1));
  }
  static void TearDownTestSuite() {
    delete input_;
    delete dir_;
  }

  static fs::path Path(const std::string& name) { return dir_->path() / name; }

  // vesk-render of the pink noise with a location file and options.
  static std::vector<int16_t> Export(const std::string& locationName,
                                     const std::string& locationText,
                                     std::vector<std::string> options) {
    tooltest::WriteText(Path(locationName), locationText);
    const fs::path out = Path("export-" + locationName + ".wav");
    std::vector<std::string> args = {Path("pink.wav").string(), "-o", out.string(),
                                     "--location", Path(locationName).string(), "--quiet"};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = RunTool(Render, args, dir_->path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadPcm16(out);
  }

  static std::vector<int16_t> Export(const Setting& s, std::vector<std::string> options = {}) {
    options.insert(options.end(), {"--min-distance", std::to_string(s.minDistance),
                                   "--diffusion", std::to_string(s.diffusion), "--separation",
                                   std::to_string(s.separation)});
    return Export("flat.btp", FlatTemplate(s.azimuth, s.elevation, s.distance, s.mix), options);
  }

  static void SetControls(PluginHost& host, const Setting& s) {
    host.SetControl("azimuth", s.azimuth);
    host.SetControl("elevation", s.elevation);
    host.SetControl("distance", s.distance);
    host.SetControl("mix", s.mix);
    host.SetControl("min_distance", s.minDistance);
    host.SetControl("diffusion", static_cast<float>(s.diffusion));
    host.SetControl("separation", static_cast<float>(s.separation));
  }

  static Planar RunHost(PluginHost& host, const std::vector<uint32_t>& sizes) {
    Planar out;
    host.RunAll(input_->left, input_->right, out.left, out.right, sizes);
    return out;
  }

  // Runs a frame for the messages sent, waits for the worker, and runs one more frame for the
  // plugin's answer; Reactivate starts the stream afresh afterwards.
  static void Settle(PluginHost& host) {
    float silence[1] = {0}, sink[2];
    host.Run(silence, silence, sink, sink + 1, 1);
    host.WaitForWorker();
    host.Run(silence, silence, sink, sink + 1, 1);
  }

  static TempDir* dir_;
  static Planar* input_;
};

TempDir* PluginTest::dir_ = nullptr;
Planar* PluginTest::input_ = nullptr;

TEST_F(PluginTest, BundleValidatesAndIsListed) {
  std::string ttl;
  for (const auto& e : fs::directory_iterator(Bundle))
    if (e.path().extension() == ".ttl") ttl += " " + Quote(e.path());
  ASSERT_FALSE(ttl.empty()) << "no Turtle files in " << Bundle;
  const fs::path log = Path("validate.log");
  EXPECT_EQ(std::system(("lv2_validate" + ttl + " >" + Quote(log) + " 2>&1").c_str()), 0)
      << tooltest::ReadText(log);
  const std::string report = tooltest::ReadText(log);
  EXPECT_NE(report.find("Found 0 errors"), std::string::npos) << report;
  EXPECT_EQ(report.find("warning"), std::string::npos) << report;

  const fs::path listed = Path("lv2ls.txt");
  ASSERT_EQ(std::system((ToolEnv() + "lv2ls >" + Quote(listed) + " 2>&1").c_str()), 0);
  EXPECT_NE(tooltest::ReadText(listed).find(PluginUri), std::string::npos)
      << tooltest::ReadText(listed);
}

// lv2apply runs the plugin one frame at a time on the float file; times 32768 its output is the
// export of the 16-bit file with the same curves, sample for sample after the latency.
TEST_F(PluginTest, Lv2ApplyWithConstantControlsEqualsTheExport) {
  const Setting settings[] = {
      {"front, the defaults"},
      {"R90", -90},
      {"L45 up 30", 45, 30},
      {"behind at 5 m, mix 50", 180, 0, 5, 50},
      {"L30 diffused 30, no separation", 30, 0, 1, 100, 1, 30, 0},
      {"R135 down 20 at 2 m, minimum 0.5 m, diffusion 120, separation 180", -135, -20, 2, 100,
       0.5f, 120, 180},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.name);
    const fs::path out = Path("lv2apply.wav");
    std::string command = ToolEnv() + "lv2apply -i " + Quote(Path("pink-float.wav")) + " -o " +
                          Quote(out);
    const std::pair<const char*, float> controls[] = {
        {"azimuth", s.azimuth},   {"elevation", s.elevation},
        {"distance", s.distance}, {"mix", s.mix},
        {"min_distance", s.minDistance}, {"diffusion", static_cast<float>(s.diffusion)},
        {"separation", static_cast<float>(s.separation)}};
    for (const auto& [symbol, value] : controls)
      command += " -c " + std::string(symbol) + " " + std::to_string(value);
    command += std::string(" ") + PluginUri;
    ASSERT_TRUE(Shell(command)) << command;
    const std::vector<float> f = ReadFloats(out);
    Planar got;
    for (size_t n = 0; n + 1 < f.size(); n += 2) {
      got.left.push_back(f[n]);
      got.right.push_back(f[n + 1]);
    }
    EXPECT_TRUE(SameAsExport(got, Export(s)));
  }
}

// Host blocks of any size, changing from call to call, give the same output: the export's.
TEST_F(PluginTest, EveryHostBlockSizeGivesTheExport) {
  const Setting s{"L60 up 10", 60, 10};
  const std::vector<int16_t> reference = Export(s);
  const std::vector<std::vector<uint32_t>> blockSizes = {
      {1}, {64}, {333}, {4096}, {1, 7, 1024, 8192, 333, 2, 4095, 64, 2047, 2048, 5000}};
  for (const auto& sizes : blockSizes) {
    SCOPED_TRACE("host blocks of " + std::to_string(sizes.front()) +
                 (sizes.size() > 1 ? " and changing" : ""));
    PluginHost host(Lv2Dir, 44100);
    SetControls(host, s);
    const Planar out = RunHost(host, sizes);
    EXPECT_EQ(host.Control("latency"), Latency);
    EXPECT_TRUE(SameAsExport(out, reference));
    // Nothing comes out before the latency.
    EXPECT_TRUE(std::all_of(out.left.begin(), out.left.begin() + Latency,
                            [](float v) { return v == 0; }));
  }
}

// An azimuth automated block by block is the export of a location text whose curve has the
// same value in every block.
TEST_F(PluginTest, AzimuthAutomatedBlockByBlockEqualsTheExportOfTheLocationText) {
  // From the left round the front to behind on the right, then back to the front.
  const std::string sweep =
      "1 0:0:0:0 90\n1 0:0:0:700 -90\n1 0:0:1:0 -170\n1 0:0:1:300 20\n1 -1:0:0:0 0\n";
  const std::vector<int16_t> reference = Export("sweep.txt", sweep, {});

  // The block values the export renders with, as the editor's import makes them.
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  ASSERT_EQ(audio::LoadAudioFileLean(*app, 0, Path("pink.wav").string()), audio::LoadOk);
  std::string error;
  ASSERT_TRUE(tools::ApplyLocationFile(*app, 0, Path("sweep.txt").string(), error)) << error;
  const CurveSet& blocks = app->files[0].location.blocks;
  const int count = blocks.count[ParamIndex(Azimuth)];
  ASSERT_GE(count, Frames / 1024);
  double lowest = 360, highest = -360;

  PluginHost host(Lv2Dir, 44100);
  host.SetControl("distance", 0.3f);  // the distance curve of a new file
  Planar out;
  out.left.resize(input_->left.size());
  out.right.resize(input_->left.size());
  // Host block j holds the last frame of the window of the block that entry j belongs to.
  for (size_t j = 0; j * 1024 < input_->left.size(); ++j) {
    const double value = blocks.values[ParamIndex(Azimuth)][std::min<int>(j, count - 1)];
    const double control = value > 180 ? value - 360 : value;  // the curve's 0..359 as -180..180
    lowest = std::min(lowest, control);
    highest = std::max(highest, control);
    host.SetControl("azimuth", static_cast<float>(control));
    const uint32_t n = static_cast<uint32_t>(std::min<size_t>(1024, input_->left.size() - j * 1024));
    host.Run(&input_->left[j * 1024], &input_->right[j * 1024], &out.left[j * 1024],
             &out.right[j * 1024], n);
  }
  EXPECT_LE(lowest, -160);
  EXPECT_GE(highest, 80);
  EXPECT_TRUE(SameAsExport(out, reference));
}

// The HRTF set is chosen by path (a .bir set or a SOFA file), kept in the host's saved state and
// loaded again from it; a file that is no set leaves the set in use and says why.
TEST_F(PluginTest, HrtfSetIsChosenByPathAndKeptInTheSavedState) {
  // A set of its own: 64 taps, 6 dB down.
  const fs::path quiet = Path("quiet.bir");
  ASSERT_EQ(RunTool(HrtfTool, {"convert", Kemar, "-o", quiet.string(), "--taps", "64", "--gain",
                               "-6"}, dir_->path()).exitCode, 0);
  const Setting s{"R30", -30};
  const std::vector<int16_t> quietExport = Export(s, {"--hrtf", quiet.string()});

  std::string saved;
  {
    PluginHost host(Lv2Dir, 44100);
    SetControls(host, s);
    host.SendHrtfPath(quiet.string());
    Settle(host);
    EXPECT_EQ(host.notifiedPath(), quiet.string());
    host.Reactivate();
    EXPECT_TRUE(SameAsExport(RunHost(host, {512}), quietExport));
    saved = host.SaveState();
    EXPECT_NE(saved.find("quiet.bir"), std::string::npos) << saved;
  }
  {
    PluginHost host(Lv2Dir, 44100);
    host.RestoreState(saved);
    EXPECT_EQ(host.Control("azimuth"), -30);  // the controls come back with it
    EXPECT_TRUE(SameAsExport(RunHost(host, {512}), quietExport));
    EXPECT_EQ(host.notifiedPath(), quiet.string());

    // Not a set: refused, said so, the restored set stays.
    tooltest::WriteText(Path("notes.bir"), "not an HRTF set");
    host.SendHrtfPath(Path("notes.bir").string());
    host.SendGet();
    Settle(host);
    EXPECT_EQ(host.notifiedPath(), quiet.string());
    const std::vector<std::string> log = host.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("notes.bir"), std::string::npos) << log.back();
    host.Reactivate();
    EXPECT_TRUE(SameAsExport(RunHost(host, {512}), quietExport));

    // A session saved with the bundle's own set stores no path, and brings that set back.
    std::string defaultState;
    {
      PluginHost other(Lv2Dir, 44100);
      SetControls(other, s);
      defaultState = other.SaveState();
    }
    EXPECT_EQ(defaultState.find("head01"), std::string::npos) << defaultState;
    host.RestoreState(defaultState);
    host.Reactivate();
    const std::vector<int16_t> defaultExport = Export(s);
    EXPECT_TRUE(SameAsExport(RunHost(host, {512}), defaultExport));

    // A SOFA file is converted as vesk-render converts it.
    host.SendHrtfPath(Kemar);
    Settle(host);
    EXPECT_EQ(host.notifiedPath(), Kemar);
    host.Reactivate();
    EXPECT_TRUE(SameAsExport(RunHost(host, {512}), Export(s, {"--hrtf", Kemar})));
    EXPECT_NE(Compare(RunHost(host, {512}), quietExport, ComparedFrames).count, 0u);
  }
  {
    // The bundle's default state names its own set.
    PluginHost host(Lv2Dir, 44100);
    host.SendHrtfPath(quiet.string());
    Settle(host);
    host.RestoreDefaultState();
    SetControls(host, s);
    host.Reactivate();
    EXPECT_TRUE(SameAsExport(RunHost(host, {512}), Export(s)));
    EXPECT_EQ(fs::path(host.notifiedPath()).filename(), "head01.bir");
  }
}

#ifdef VESK_COUNTS_ALLOCATIONS
// The audio thread's calls allocate and log nothing: not while rendering, not while a set is
// asked for and swapped in or refused, not with the host's blocks changing size.
TEST_F(PluginTest, AudioThreadNeverAllocatesNorLogs) {
  PluginHost host(Lv2Dir, 44100);
  SetControls(host, Setting{"R90 diffused", -90, 0, 2, 80, 1, 60, 90});
  audioAllocations = 0;
  RunHost(host, {1, 4096, 333, 8192});
  host.SendHrtfPath(Kemar);
  host.SendHrtfPath(Path("no such set.bir").string());
  RunHost(host, {700});
  host.WaitForWorker();
  RunHost(host, {64});
  EXPECT_EQ(host.notifiedPath(), Kemar);
  EXPECT_EQ(audioAllocations.load(), 0);
  const std::vector<std::string> log = host.Log();
  ASSERT_EQ(log.size(), 1u);  // the refused file, from the worker
  EXPECT_EQ(log[0].find("[audio thread]"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("no such set.bir"), std::string::npos) << log[0];
}
#endif

// Levels of the two ears and the lag of the right ear behind the left (negative: the right
// leads), over the middle of a render.
struct Ears {
  double leftOverRightDb = 0;
  int rightLag = 0;  // frames
  double rightLagMs = 0;
  double levelDb = 0;
};

Ears Measure(const Planar& out, double rate) {
  const size_t from = out.left.size() / 4, to = out.left.size() * 3 / 4;
  double l = 0, r = 0;
  for (size_t n = from; n < to; ++n) {
    l += double(out.left[n]) * out.left[n];
    r += double(out.right[n]) * out.right[n];
  }
  Ears e;
  e.leftOverRightDb = 10 * std::log10((l + 1e-12) / (r + 1e-12));
  e.levelDb = 10 * std::log10((l + r) / double(2 * (to - from)) + 1e-12);
  double best = -1;
  const int widest = static_cast<int>(rate * 0.0015);  // well past the widest head
  for (int lag = -widest; lag <= widest; ++lag) {
    double c = 0;
    for (size_t n = from; n < to; n += 4) c += double(out.left[n]) * out.right[n + lag];
    if (c > best) {
      best = c;
      e.rightLag = lag;
    }
  }
  e.rightLagMs = 1000.0 * e.rightLag / rate;
  return e;
}

// At other host rates the set is resampled (a SOFA file converted at that rate): directions
// and levels are those of 44.1 kHz.
TEST_F(PluginTest, OtherRatesKeepDirectionsAndLevels) {
  auto render = [&](double rate, float azimuth, const std::string& set = "") {
    PluginHost host(Lv2Dir, rate);
    if (!set.empty()) {
      host.SendHrtfPath(set);
      Settle(host);
      host.Reactivate();
      EXPECT_EQ(host.notifiedPath(), set);
    }
    host.SetControl("azimuth", azimuth);
    host.SetControl("separation", 0);  // one source, so that the ears differ only by the HRTF
    return Measure(RunHost(host, {4096}), rate);
  };
  const Ears front44 = render(44100, 0), right44 = render(44100, -90);
  ASSERT_LT(right44.rightLagMs, -0.4);
  for (double rate : {48000.0, 88200.0, 96000.0}) {
    SCOPED_TRACE(std::to_string(rate) + " Hz");
    const Ears right = render(rate, -90), left = render(rate, 90), front = render(rate, 0);
    EXPECT_LT(right.leftOverRightDb, -6);
    EXPECT_LT(right.rightLag, 0);  // the right ear hears it first
    EXPECT_GT(left.leftOverRightDb, 6);
    EXPECT_GT(left.rightLag, 0);
    EXPECT_LT(std::fabs(front.leftOverRightDb), 1.5);
    EXPECT_LE(std::abs(front.rightLag), 2);
    // As at 44.1 kHz: the level, the level difference and the time difference of the ears.
    EXPECT_NEAR(front.levelDb, front44.levelDb, 1.0);
    EXPECT_NEAR(right.leftOverRightDb, right44.leftOverRightDb, 1.0);
    EXPECT_NEAR(right.rightLagMs, right44.rightLagMs, 0.05);
    EXPECT_NEAR(left.rightLagMs, -right44.rightLagMs, 0.05);
    // The SOFA file the bundle's set was made from, converted at this rate, gives the same.
    const Ears sofa = render(rate, -90, Kemar);
    EXPECT_NEAR(sofa.levelDb, right.levelDb, 0.3);
    EXPECT_NEAR(sofa.leftOverRightDb, right.leftOverRightDb, 0.3);
    EXPECT_NEAR(sofa.rightLag, right.rightLag, 1);
  }
}

}  // namespace
}  // namespace vesk::plugintest
