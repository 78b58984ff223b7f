// vesk-eq run as a user runs it, beside the editor's own OK on the same file: the two must
// write the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_load.h"
#include "audio/wav_writer.h"
#include "location/model.h"
#include "shell/eq_dialog_logic.h"
#include "tool_run.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using tooltest::RunTool;
using tooltest::Shell;
using tooltest::TempDir;

// A file that cannot be opened gives an empty vector, so callers check the size or the tool's exit
// code before trusting a comparison.
std::vector<char> Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// What the editor holds after opening path, moving the dialog's sliders to values (tenths of
// a dB, through the notifications a drag sends) and pressing OK, written as vesk-eq writes it.
void EditorOk(const std::string& path, const eq::BandValues& values, int32_t anchor,
              int32_t selectionEnd, bool selection, const fs::path& out) {
  // The ASSERT macros need a void function, and a failure here ends only EditorOk: the calling
  // test carries on to its own comparison.
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  ASSERT_EQ(audio::LoadAudioFile(*app, 0, path), audio::LoadOk);
  app->currentSlot = 0;
  ViewState& view = app->views[0];
  // Without a selection the view stays as InitAppState and the load left it, which is the
  // counterpart of running the tool without --range.
  if (selection) {
    view.selecting = 1;
    view.anchor = anchor;
    view.selectionEnd = selectionEnd;
  }
  shell::EqualizerState state;
  shell::InitEqualizer(state, *app);
  for (int k = 0; k < eq::BandCount; ++k) {
    // The slider runs downwards, from 0 at +40 dB to 800 at -40 dB, with 400 as flat. A gain of
    // 12.5 dB is the value 125 and gives position 275.
    const int position = static_cast<int>(400 - values[static_cast<size_t>(k)]);
    shell::SliderNotice(state, k, shell::SliderCode::ThumbTrack, position);
    // The end of the drag is sent at the same position as the tracking notice, so both name one
    // gain for the band.
    shell::SliderNotice(state, k, shell::SliderCode::EndTrack, position);
  }
  shell::WaveformUndo undo;
  shell::MenuState menu;
  ASSERT_EQ(shell::EqualizerOk(*app, state, undo, menu), 1);
  // The spans stop at f.frames, so only the frames the file counts are written, whatever size the
  // sample buffers have.
  const AudioFile& f = app->files[0];
  ASSERT_EQ(audio::WriteWavFileSplit(out.string(),
                                     std::span(f.left.data(), static_cast<size_t>(f.frames)),
                                     std::span(f.right.data(), static_cast<size_t>(f.frames))),
            audio::WriteOk);
}

TEST(VeskEq, WritesTheSameBytesAsTheEditorsOk) {
  TempDir dir;
  ASSERT_TRUE(Shell("sox -q -n -r 44100 -b 16 -c 2 '" + (dir / "stereo.wav").string() +
                    "' synth 7 pinknoise synth 7 sine mix 60-15000 gain -3"));
  ASSERT_TRUE(Shell("sox -q -n -r 44100 -b 16 -c 1 '" + (dir / "mono.wav").string() +
                    "' synth 2 sine 1000 gain -1"));
  ASSERT_TRUE(Shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i 'sine=frequency=300:duration=3' "
                    "-ac 2 -c:a libmp3lame -b:a 128k '" + (dir / "tone.mp3").string() + "'"));
  const std::string bands = "12.5,-40,0,3.2,40,-7,0,0,1,-0.1,25,0,-12,6,-40";
  // The same gains as in bands, in tenths of a dB: "12.5" is 125 and "-0.1" is -1. The two lists
  // must be changed together. They include both ends of the scale, 40 and -40, and the smallest
  // step of one tenth.
  const eq::BandValues values = {125, -400, 0, 32, 400, -70, 0, 0, 10, -1, 250, 0, -120, 60, -400};
  struct Case {
    const char* input;
    std::vector<std::string> range;  // extra arguments
    bool selection;
    int32_t first, end;
  };
  // The cases cover stereo, mono and MP3 input, with and without a range. The numbers in --range
  // and in first and end must agree, since one goes to the tool and the other to the editor's
  // selection. The stereo file has 7 s * 44100 = 308700 frames, so 44100:200000 leaves frames on
  // both sides of the range.
  const Case cases[] = {
      {"stereo.wav", {}, false, 0, 0},
      {"stereo.wav", {"--range", "44100:200000"}, true, 44100, 200000},
      {"mono.wav", {}, false, 0, 0},
      {"tone.mp3", {"--range", "0:1000"}, true, 0, 1000},
  };
  for (const Case& c : cases) {
    const std::string input = (dir / c.input).string();
    // The input is an absolute path, while tool.wav is relative and lands in dir because the tool
    // runs there. Each case writes over the file of the one before.
    std::vector<std::string> args = {input, "-o", "tool.wav", "--bands", bands, "--quiet"};
    args.insert(args.end(), c.range.begin(), c.range.end());
    const auto run = RunTool(VESK_EQ_TOOL, args, dir.path());
    ASSERT_EQ(run.exitCode, 0) << c.input << ": " << run.err;
    EditorOk(input, values, c.first, c.end, c.selection, dir / "editor.wav");
    const auto tool = Bytes(dir / "tool.wav");
    // A plain WAV header takes 44 bytes, so a larger file has sample data; two empty results could
    // otherwise compare equal.
    ASSERT_GT(tool.size(), 44u);
    EXPECT_TRUE(tool == Bytes(dir / "editor.wav")) << c.input;
    // Guards against a tool and an editor that both leave the sound alone: the result must differ
    // from the input. This has meaning only for WAV inputs, as MP3 bytes would differ anyway.
    EXPECT_FALSE(tool == Bytes(input) && std::string(c.input).ends_with(".wav")) << c.input;
  }
  // One thread or many: the same file.
  const auto one = RunTool(VESK_EQ_TOOL,
                           {"stereo.wav", "-o", "one.wav", "--bands", bands, "--threads", "1"},
                           dir.path());
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EditorOk((dir / "stereo.wav").string(), values, 0, 0, false, dir / "editor.wav");
  // The single-thread file is compared with the editor's result; the first case above compared the
  // tool's default thread count with the same result, which ties the two runs together.
  EXPECT_TRUE(Bytes(dir / "one.wav") == Bytes(dir / "editor.wav"));
}

TEST(VeskEq, RejectsBadUseAndInputWithItsExitCodesAndLeavesNoFile) {
  TempDir dir;
  ASSERT_TRUE(Shell("sox -q -n -r 44100 -b 16 -c 2 '" + (dir / "in.wav").string() +
                    "' synth 1 sine 440"));
  tooltest::WriteText(dir / "junk.wav", "not a wav file at all, just text of some length....");
  // Fifteen zeros form a valid --bands value, so a case that uses it fails for the reason it names
  // and not for its gains. Adding ",0" makes the sixteenth band.
  const std::string flat = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit;
    const char* says;
  };
  // Exit code 2 stands for bad use, 3 for an input that cannot be loaded and 4 for an output that
  // cannot be written. The range 0:999999 is too long because in.wav has 1 s * 44100 = 44100
  // frames.
  const Case cases[] = {
      {"no arguments", {}, 2, "no input file"},
      {"no output", {"in.wav", "--bands", flat}, 2, "no output file"},
      {"no bands", {"in.wav", "-o", "out.wav"}, 2, "no band gains"},
      {"fourteen bands", {"in.wav", "-o", "out.wav", "--bands", "0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
       2, "fifteen"},
      {"sixteen bands", {"in.wav", "-o", "out.wav", "--bands", flat + ",0"}, 2, "fifteen"},
      {"a gain beyond 40 dB", {"in.wav", "-o", "out.wav", "--bands", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,40.5"},
       2, "band 14"},
      {"a gain that is no number", {"in.wav", "-o", "out.wav", "--bands", "0,0,0,x,0,0,0,0,0,0,0,0,0,0,0"},
       2, "fifteen"},
      {"a gain in hexadecimal", {"in.wav", "-o", "out.wav", "--bands", "0x1p3,0,0,0,0,0,0,0,0,0,0,0,0,0,0"},
       2, "fifteen"},
      {"a gain of inf", {"in.wav", "-o", "out.wav", "--bands", "0,0,0,0,0,0,0,inf,0,0,0,0,0,0,0"},
       2, "fifteen"},
      {"an empty range", {"in.wav", "-o", "out.wav", "--bands", flat, "--range", "500:500"}, 2,
       "--range"},
      {"a negative range", {"in.wav", "-o", "out.wav", "--bands", flat, "--range", "-5:500"}, 2,
       "--range"},
      {"a range past the end", {"in.wav", "-o", "out.wav", "--bands", flat, "--range", "0:999999"},
       2, "past the end"},
      {"an unknown option", {"in.wav", "-o", "out.wav", "--bands", flat, "--gain", "3"}, 2,
       "unknown option"},
      {"the output is the input", {"in.wav", "-o", "in.wav", "--bands", flat}, 2,
       "replace the input"},
      {"a missing input", {"none.wav", "-o", "out.wav", "--bands", flat}, 3, "cannot open"},
      {"an input that is no audio", {"junk.wav", "-o", "out.wav", "--bands", flat}, 3,
       "It is not a WAV file.\nvesk-eq: junk.wav not loaded"},
      {"a rate the output cannot have",
       {"in.wav", "-o", "out.wav", "--bands", flat, "--rate", "32000"}, 2, "--rate must be"},
      {"a missing folder", {"in.wav", "-o", "no/such/out.wav", "--bands", flat}, 4,
       "cannot write"},
      {"a folder as output", {"in.wav", "-o", ".", "--bands", flat}, 4, "cannot write"},
  };
  for (const Case& c : cases) {
    const auto run = RunTool(VESK_EQ_TOOL, c.args, dir.path());
    EXPECT_EQ(run.exitCode, c.exit) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
    // The folder is shared by all cases, so a file left by one case would make the later ones fail
    // here too.
    EXPECT_FALSE(fs::exists(dir / "out.wav")) << c.name;
  }
  // 44 header bytes and 44100 frames of two 16-bit channels, 4 bytes a frame: 176444 bytes.
  EXPECT_EQ(fs::file_size(dir / "in.wav"), 44u + 44100u * 4u);  // never touched
  const auto help = RunTool(VESK_EQ_TOOL, {"--help"}, dir.path());
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--bands B0,...,B14"), std::string::npos);
  // Nothing but the files the cases made is left in the folder.
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  // These are in.wav and junk.wav; a temporary file left by a failed write would raise the count.
  EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace vesk
