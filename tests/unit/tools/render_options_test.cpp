/*
 * Feeds literal command lines to ParseRenderOptions and checks the fields it fills or the error it
 * reports. The tests go through Parse, which supplies the program name, and cover defaults, the
 * conversion of settings to list positions and slider units, the early end on help, manifest mode
 * and refused combinations. A refused command line must both return false and leave a message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/vesk-render/render_options.h"

namespace vesk::tools {
namespace {

// Takes args by value because it inserts argv[0]; the caller's table rows stay as they are.
bool Parse(std::vector<const char*> args, RenderOptions& options, std::string& error) {
  args.insert(args.begin(), "vesk-render");
  return ParseRenderOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(RenderOptions, DefaultsAreTheMainWindowsOnes) {
  RenderOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"in.wav", "-o", "out.wav"}, o, error)) << error;
  EXPECT_EQ(o.input, "in.wav");
  EXPECT_EQ(o.output, "out.wav");
  // An empty optional keeps "not given" apart from a distance the user passed.
  EXPECT_FALSE(o.minDistance.has_value());
  EXPECT_EQ(o.diffusionIndex, 0);
  EXPECT_EQ(o.separationIndex, 2);  // 30 degrees
  EXPECT_EQ(o.volume, 0);
  EXPECT_EQ(o.pan, 0);
  EXPECT_FALSE(o.quiet);
  EXPECT_TRUE(o.location.empty());
  EXPECT_TRUE(o.hrtf.empty());
}

TEST(RenderOptions, SettingsMapToTheListPositionsAndSliders) {
  RenderOptions o;
  std::string error;
  // -3.46 dB is -34.6 tenths and must round to -35; truncation would give -34.
  ASSERT_TRUE(Parse({"--diffusion", "120", "--separation", "0", "--volume", "-3.46", "--pan",
                     "-50", "--min-distance", "2.5", "--location", "a.bbi", "--hrtf", "h.bir",
                     "--quiet", "in.mp3", "--output", "o.wav"},
                    o, error))
      << error;
  EXPECT_EQ(o.diffusionIndex, 5);
  EXPECT_EQ(o.separationIndex, 0);
  EXPECT_EQ(o.volume, -35);  // slider in tenths of a decibel
  EXPECT_EQ(o.pan, -50);
  ASSERT_TRUE(o.minDistance.has_value());
  EXPECT_EQ(*o.minDistance, 2.5);
  EXPECT_EQ(o.location, "a.bbi");
  EXPECT_EQ(o.hrtf, "h.bir");
  EXPECT_TRUE(o.quiet);
  EXPECT_EQ(o.input, "in.mp3");
  EXPECT_EQ(o.output, "o.wav");

  const struct {
    const char* deg;
    int index;
  } separations[] = {{"10", 1}, {"30", 2}, {"60", 3}, {"90", 4}, {"120", 5}, {"180", 6}};
  // The same o is parsed into on each round, so --separation has to replace the index left by the
  // round before.
  for (const auto& s : separations) {
    ASSERT_TRUE(Parse({"i", "-o", "o", "--separation", s.deg}, o, error)) << error;
    EXPECT_EQ(o.separationIndex, s.index) << s.deg;
  }
}

TEST(RenderOptions, HelpEndsTheParse) {
  RenderOptions o;
  std::string error;
  // Once --help is read nothing after it is examined, and the missing input and output are no
  // error either.
  EXPECT_FALSE(Parse({"--bogus", "--help"}, o, error));  // options before it still count
  ASSERT_TRUE(Parse({"--help", "--bogus"}, o, error)) << error;
  EXPECT_TRUE(o.help);
  ASSERT_TRUE(Parse({"-h"}, o, error));
  EXPECT_TRUE(o.help);
}

TEST(RenderOptions, ManifestModeTakesTheRenderOptionsAsDefaults) {
  RenderOptions o;
  std::string error;
  // Tasks count from 0, so 3 is valid with 8 tasks, whereas the usage errors below refuse task 4
  // of 4. Neither an input nor -o is needed here.
  ASSERT_TRUE(Parse({"--manifest", "lib.tsv", "--task", "3", "--tasks", "8", "--diffusion", "30",
                     "--force", "--dry-run", "--threads", "2"},
                    o, error))
      << error;
  EXPECT_EQ(o.batch.manifest, "lib.tsv");
  EXPECT_EQ(o.batch.task, 3);
  EXPECT_EQ(o.batch.tasks, 8);
  EXPECT_TRUE(o.batch.force);
  EXPECT_TRUE(o.batch.dryRun);
  EXPECT_EQ(o.diffusionIndex, 2);
  EXPECT_EQ(o.threads, 2);
  EXPECT_TRUE(o.input.empty());
}

TEST(RenderOptions, UsageErrors) {
  // The nan distance has its own row because nan compares false with every number, so a plain test
  // for <= 0 would let it through. Diffusion 20 and separation 45 are well-formed numbers, but no
  // list position stands for them.
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"in.wav"},
      {"-o", "out.wav"},
      {"in.wav", "-o"},
      {"a.wav", "b.wav", "-o", "out.wav"},
      {"in.wav", "-o", "out.wav", "--frobnicate"},
      {"in.wav", "-o", "out.wav", "--diffusion", "20"},
      {"in.wav", "-o", "out.wav", "--diffusion", "ten"},
      {"in.wav", "-o", "out.wav", "--separation", "45"},
      {"in.wav", "-o", "out.wav", "--volume", "20.5"},
      {"in.wav", "-o", "out.wav", "--volume", "3dB"},
      {"in.wav", "-o", "out.wav", "--pan", "101"},
      {"in.wav", "-o", "out.wav", "--min-distance", "0"},
      {"in.wav", "-o", "out.wav", "--min-distance", "-1"},
      {"in.wav", "-o", "out.wav", "--min-distance", "nan"},
      {"in.wav", "-o", "out.wav", "--location"},
      // The manifest names the inputs and outputs; the task options come in pairs.
      {"--manifest", "m.tsv", "in.wav"},
      {"--manifest", "m.tsv", "-o", "out.wav"},
      {"--manifest"},
      {"--manifest", "m.tsv", "--task", "1"},
      {"--manifest", "m.tsv", "--tasks", "4"},
      {"--manifest", "m.tsv", "--task", "4", "--tasks", "4"},
      {"--manifest", "m.tsv", "--task", "-1", "--tasks", "4"},
      {"--manifest", "m.tsv", "--task", "0", "--tasks", "0"},
      {"in.wav", "-o", "out.wav", "--task", "0", "--tasks", "2"},
      {"in.wav", "-o", "out.wav", "--dry-run"},
  };
  for (const auto& args : cases) {
    // Fresh options and a fresh error for each row keep an earlier message from satisfying the
    // check for a non-empty one.
    RenderOptions o;
    std::string error;
    std::string joined;
    for (const char* a : args) joined += std::string(a) + " ";
    EXPECT_FALSE(Parse(args, o, error)) << joined;
    EXPECT_FALSE(error.empty()) << joined;
  }
}

}  // namespace
}  // namespace vesk::tools
