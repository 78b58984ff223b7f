// What the tools say about bad input: one line per cause, from the reader that found it, and
// a last line naming the file; the limit where there is one; the reason a write failed; and
// the binaural info files that are refused, noted or that claim a great length.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_load.h"
#include "audio/wav_reader.h"
#include "location/binary_info.h"
#include "location/model.h"
#include "tests/tools/tool_run.h"

namespace vesk::tooltest {
namespace {

namespace fs = std::filesystem;

const std::string Render = VESK_RENDER_TOOL;
const std::string Eq = VESK_EQ_TOOL;
const std::string Bands = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,3";

void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// The lines of a tool's stderr.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  while (from < text.size()) {
    const size_t end = text.find('\n', from);
    lines.push_back(text.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return lines;
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Shell("sox -R -n -r 44100 -b 16 -c 2 '" + (dir_ / "in.wav").string() +
                      "' synth 0.5 pinknoise gain -n -6"));
    good_ = ReadText(dir_ / "in.wav");
    ASSERT_EQ(good_.compare(36, 4, "data"), 0);
  }
  std::string Patched(const std::string& name, void (*patch)(std::string&)) {
    std::string b = good_;
    patch(b);
    WriteText(dir_ / name, b);
    return name;
  }

  TempDir dir_;
  std::string good_;
};

TEST_F(BadInput, EachCauseHasOneMessageFromTheReaderAndTheToolOnlyNamesTheFile) {
  // A header claiming five hours over a sparse file: the limit, not "not a WAV file".
  {
    std::string header = good_.substr(0, 44);
    const uint32_t fiveHours = 5u * 3600u * 176400u;
    Put32(header, 40, fiveHours);
    Put32(header, 4, fiveHours + 36);
    WriteText(dir_ / "five_hours.wav", header);
    fs::resize_file(dir_ / "five_hours.wav", 44 + uint64_t{fiveHours});
  }
  const struct {
    std::string file;
    const char* message;
  } cases[] = {
      {Patched("not_wave.wav", [](std::string& b) { std::memcpy(&b[8], "AVI ", 4); }),
       audio::WavNotWaveText},
      // Float samples of 16 bits are no format at all: the general reader says why, the path and
      // its reason on lines of their own.
      {Patched("float.wav", [](std::string& b) { Put16(b, 20, 3); }),
       "This file cannot be opened.\nfloat.wav\nUnspecified internal error."},
      {Patched("zero_channels.wav", [](std::string& b) { Put16(b, 22, 0); }),
       audio::WavChannelsText},
      {Patched("no_data.wav", [](std::string& b) { std::memcpy(&b[36], "DATA", 4); }),
       audio::WavDamagedText},
      {Patched("empty_data.wav",
               [](std::string& b) {
                 Put32(b, 40, 0);
                 b.resize(44);
               }),
       audio::WavEmptyText},
      {"five_hours.wav", audio::AudioTooLargeText},
  };
  for (const auto& c : cases) {
    for (const std::string& tool : {Render, Eq}) {
      const std::string name = fs::path(tool).filename().string();
      SCOPED_TRACE(name + " " + c.file);
      std::vector<std::string> args = {c.file, "-o", "out.wav"};
      if (tool == Eq) args.insert(args.end(), {"--bands", Bands});
      const RunResult r = RunTool(tool, args, dir_.path());
      EXPECT_EQ(r.exitCode, 3);
      EXPECT_EQ(Lines(r.err), Lines(name + ": " + audio::WavErrorCaption + ": " + c.message + "\n" + name +
                                    ": " + c.file + " not loaded; nothing written\n"));
      EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
    }
  }
  EXPECT_NE(std::string(audio::AudioTooLargeText).find("3 h 22 min 53 s"), std::string::npos);

  // A format chunk after the data chunk is still a WAV file: it renders as the file it was.
  Patched("fmt_after_data.wav", [](std::string& b) {
    const std::string fmt = b.substr(12, 24);
    b.erase(12, 24);
    b += fmt;
  });
  EXPECT_EQ(RunTool(Render, {"fmt_after_data.wav", "-o", "out.wav", "--quiet"}, dir_.path()).exitCode, 0);
  EXPECT_EQ(RunTool(Render, {"in.wav", "-o", "ref.wav", "--quiet"}, dir_.path()).exitCode, 0);
  EXPECT_EQ(ReadText(dir_ / "out.wav"), ReadText(dir_ / "ref.wav"));
}

// Both tools name the reason a write failed (a file-size limit, as a full disk).
TEST_F(BadInput, AFailedWriteSaysWhy) {
  for (const std::string& tool : {Render, Eq}) {
    const std::string name = fs::path(tool).filename().string();
    SCOPED_TRACE(name);
    std::string command = "ulimit -f 16; exec '" + tool + "' in.wav -o out.wav --quiet";
    if (tool == Eq) command += " --bands " + Bands;
    const RunResult r = RunTool("/bin/sh", {"-c", command}, dir_.path());
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find(name + ": " + vesk::base::Tr("The disk is too full to write the file.")),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(name + ": cannot write out.wav"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
  }
}

// The binaural info file of `frames` frames with default curves and minimum distance `metres`.
std::string WriteProject(const fs::path& path, int32_t frames, double metres) {
  auto app = std::make_unique<AppState>();
  InitAppState(*app);
  AudioFile& f = app->files[0];
  f.path = "/nowhere/audio.wav";
  f.frames = frames;
  f.bytes = frames * BytesPerFrame;
  f.minDistance = metres;
  ViewState view;
  view.totalFrames = view.visibleFrames = frames;
  view.totalBytes = view.visibleBytes = f.bytes;
  CreateDefaultLocation(view, f.location.points, f.location.blocks, 0);
  const std::vector<uint8_t> image = EncodeBinaryInfo(f, 1);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return path.string();
}

// Peak resident memory of one run of the tool, in bytes.
int64_t PeakMemory(const std::string& tool, const std::vector<std::string>& args,
                   const fs::path& dir, int& exitCode) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv = {const_cast<char*>(tool.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return int64_t{usage.ru_maxrss} * 1024;
}

TEST_F(BadInput, BinaryInfoFilesAsTheLocationOfARender) {
  const int32_t frames = 22528;  // in.wav's length, rounded to whole blocks
  WriteProject(dir_ / "plain.bbi", frames, 1.0);
  ASSERT_EQ(RunTool(Render, {"in.wav", "--location", "plain.bbi", "-o", "plain.wav", "--quiet"},
                    dir_.path())
                .exitCode,
            0);

  // A minimum distance the box would refuse: the default instead, with a note; the render is
  // the one with the default.
  for (double bad : {std::nan(""), -5.0, 0.0, 1e9}) {
    WriteProject(dir_ / "far.bbi", frames, bad);
    const RunResult r = RunTool(
        Render, {"in.wav", "--location", "far.bbi", "-o", "far.wav", "--quiet"}, dir_.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("vesk-render: " + vesk::LocationNoteCaption + ": The minimum distance ("), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the default of 1.0 m is used"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(dir_ / "far.wav"), ReadText(dir_ / "plain.wav")) << bad;
  }

  // Block tables of no entries are a format error.
  {
    std::string b = ReadText(dir_ / "plain.bbi");
    // Version 91 with a 520-byte path: point counts at 16 + 520 + 44, then 2 points a curve.
    const size_t blockCounts = 16 + 520 + 44 + 12 + 3 * 2 * 12 + 4 + 2 * 12;
    Put32(b, blockCounts, 0);
    WriteText(dir_ / "no_blocks.bbi", b);
    const RunResult r = RunTool(
        Render, {"in.wav", "--location", "no_blocks.bbi", "-o", "out.wav", "--quiet"}, dir_.path());
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find(vesk::base::Tr("The number of breakpoints or blocks is not valid.")), std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "out.wav"));
  }

  // A project claiming 3 h 22 min over a short input: its tables are read, the curves follow
  // the input's length, and the render needs little more memory than a plain one.
  WriteProject(dir_ / "long.bbi", int32_t{0x7FFFF000 / BytesPerFrame}, 1.0);
  int plainExit = -1, longExit = -1;
  const int64_t plain = PeakMemory(
      Render, {"in.wav", "--location", "plain.bbi", "-o", "p.wav", "--quiet", "--threads", "1"},
      dir_.path(), plainExit);
  const int64_t claimed = PeakMemory(
      Render, {"in.wav", "--location", "long.bbi", "-o", "l.wav", "--quiet", "--threads", "1"},
      dir_.path(), longExit);
  EXPECT_EQ(plainExit, 0);
  EXPECT_EQ(longExit, 0);
  EXPECT_LE(claimed - plain, int64_t{64} << 20) << "peak " << claimed << " bytes, plain " << plain;
  EXPECT_EQ(fs::file_size(dir_ / "l.wav"), fs::file_size(dir_ / "p.wav"));
}

}  // namespace
}  // namespace vesk::tooltest
