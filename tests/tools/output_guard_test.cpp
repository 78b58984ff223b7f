// Every tool, given an output that is one of its inputs, refuses before reading anything else:
// exit 2, and the input keeps every byte (and a link stays the link it was).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_load.h"
#include "location/binary_info.h"
#include "location/model.h"
#include "tests/tools/sofa_fixture.h"
#include "tests/tools/tool_run.h"

namespace vesk::tooltest {
namespace {

namespace fs = std::filesystem;

const std::string Render = VESK_RENDER_TOOL;
const std::string Eq = VESK_EQ_TOOL;
const std::string Hrtf = VESK_HRTF_TOOL;
const std::string BuiltSet = VESK_RUN_DIR "/hrtf/head01.bir";
const std::string Bands = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,3";

// How the output names the input.
enum class Form { SamePath, DotPath, SymbolicLink, HardLink };
constexpr Form Forms[] = {Form::SamePath, Form::DotPath, Form::SymbolicLink, Form::HardLink};
const char* FormName(Form f) {
  switch (f) {
    case Form::SamePath: return "same path";
    case Form::DotPath: return "./ path";
    case Form::SymbolicLink: return "symbolic link";
    case Form::HardLink: return "hard link";
  }
  return "";
}

// One input option of one tool: the command line with "@" where the input goes and "#" where
// the output goes.
struct Row {
  const char* name;
  std::string tool;
  std::string input;  // file name in the working folder
  std::vector<std::string> args;
};

class OutputGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path& d = dir_.path();
    ASSERT_TRUE(Shell("sox -R -n -r 44100 -b 16 -c 2 '" + (d / "in.wav").string() +
                      "' synth 0.2 pinknoise gain -n -6"));
    WriteText(d / "loc.txt", "1 0:0:0:0 90\n1 -1:0:0:0 90\n");
    WriteText(d / "loc.btp", "% right\n1 0 270\n1 100 270\n");
    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    ASSERT_EQ(audio::LoadAudioFile(*app, 0, (d / "in.wav").string()), audio::LoadOk);
    ASSERT_EQ(WriteBinaryInfo((d / "loc.bbi").string(), *app, 0), 1);
    fs::create_directories(d / "hrtf");
    fs::copy_file(BuiltSet, d / "h.bir");
    fs::copy_file(BuiltSet, d / "hrtf" / "head01.bir");
    SofaFixture f = MakeFixture({{0, 0, 1}, {90, 0, 1}, {180, 0, 1}, {270, 0, 1}, {0, 90, 1}}, 4);
    for (auto& ir : f.ir) ir[0] = 0.5;
    ASSERT_TRUE(WriteSofa(f, d / "h.sofa"));
  }

  // The output argument for `input` in form f, making the link it needs.
  std::string Output(const std::string& input, Form f) {
    const std::string ext = fs::path(input).extension().string();
    switch (f) {
      case Form::SamePath: return input;
      case Form::DotPath: return "./" + input;
      case Form::SymbolicLink:
        EXPECT_EQ(::symlink(input.c_str(), (dir_ / ("link" + ext)).c_str()), 0);
        return "link" + ext;
      case Form::HardLink:
        EXPECT_EQ(::link((dir_ / input).c_str(), (dir_ / ("hard" + ext)).c_str()), 0);
        return "hard" + ext;
    }
    return {};
  }

  TempDir dir_;
};

TEST_F(OutputGuard, EveryToolRefusesAnOutputThatIsOneOfItsInputs) {
  const Row rows[] = {
      {"vesk-render INPUT", Render, "in.wav", {"@", "-o", "#"}},
      {"vesk-render --location .txt", Render, "loc.txt", {"in.wav", "--location", "@", "-o", "#"}},
      {"vesk-render --location .btp", Render, "loc.btp", {"in.wav", "--location", "@", "-o", "#"}},
      {"vesk-render --location .bbi", Render, "loc.bbi", {"in.wav", "--location", "@", "-o", "#"}},
      {"vesk-render --hrtf .bir", Render, "h.bir", {"in.wav", "--hrtf", "@", "-o", "#"}},
      {"vesk-render --hrtf .sofa", Render, "h.sofa", {"in.wav", "--hrtf", "@", "-o", "#"}},
      {"vesk-render default HRTF set", Render, "hrtf/head01.bir", {"in.wav", "-o", "#"}},
      {"vesk-eq INPUT", Eq, "in.wav", {"@", "-o", "#", "--bands", Bands}},
      {"vesk-hrtf convert INPUT", Hrtf, "h.sofa", {"convert", "@", "-o", "#"}},
  };
  for (const Row& row : rows) {
    for (const Form form : Forms) {
      const std::string label = std::string(row.name) + ", " + FormName(form);
      const std::string before = ReadText(dir_ / row.input);
      ASSERT_FALSE(before.empty()) << label;
      const std::string output = Output(row.input, form);
      std::vector<std::string> args;
      for (const std::string& a : row.args)
        args.push_back(a == "@" ? row.input : a == "#" ? output : a);
      const RunResult r = RunTool(row.tool, args, dir_.path());
      EXPECT_EQ(r.exitCode, 2) << label << "\n" << r.err;
      EXPECT_NE(r.err.find("would replace the"), std::string::npos) << label << "\n" << r.err;
      EXPECT_NE(r.err.find(row.input), std::string::npos) << label << "\n" << r.err;
      EXPECT_EQ(ReadText(dir_ / row.input), before) << label;
      if (form == Form::SymbolicLink) {
        EXPECT_TRUE(fs::is_symlink(dir_ / output)) << label;
        EXPECT_EQ(ReadText(dir_ / output), before) << label;
      }
      if (form == Form::SymbolicLink || form == Form::HardLink) fs::remove(dir_ / output);
      // Nothing half-written left behind.
      for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().find(".vesk-tmp"), std::string::npos)
            << label << ": " << e.path();
    }
  }
}

// The same tools still write an output beside their inputs: the guard looks at files, not
// names. Writing removes what a killed writer left in the folder, for whatever file.
TEST_F(OutputGuard, AnOutputBesideTheInputsIsWritten) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string stale = ".song.wav." + std::to_string(child) + "-0.vesk-tmp";
  WriteText(dir_ / stale, std::string(4096, 'x'));
  ASSERT_EQ(::symlink("in.wav", (dir_ / "alias.wav").c_str()), 0);
  EXPECT_EQ(RunTool(Render, {"alias.wav", "--location", "loc.bbi", "-o", "out.wav"}, dir_.path())
                .exitCode,
            0);
  EXPECT_EQ(RunTool(Eq, {"in.wav", "-o", "./eq.wav", "--bands", Bands}, dir_.path()).exitCode, 0);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "out.wav"));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "eq.wav"));
  EXPECT_FALSE(fs::exists(dir_ / stale));
}

}  // namespace
}  // namespace vesk::tooltest
