// The recording file: its header kept up to date while it grows, the size limit, a failed
// write that keeps what was written, folders that take no file; and the dated names with the
// collision mend.
#include "audio/recording.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "audio/wav_reader.h"
#include "tests/unit/audio/audio_fixtures.h"

namespace vesk::audio {
namespace {

using testing::Get32;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;
namespace fs = std::filesystem;

// A ramp of frames whose left and right samples differ, so a dropped or doubled byte shows.
std::vector<uint8_t> Frames(size_t frames, size_t first = 0) {
  std::vector<uint8_t> b(frames * 4);
  for (size_t i = 0; i < frames; ++i) {
    const auto l = static_cast<uint16_t>(first + i);
    const auto r = static_cast<uint16_t>(~(first + i));
    b[4 * i] = static_cast<uint8_t>(l);
    b[4 * i + 1] = static_cast<uint8_t>(l >> 8);
    b[4 * i + 2] = static_cast<uint8_t>(r);
    b[4 * i + 3] = static_cast<uint8_t>(r >> 8);
  }
  return b;
}

// What the project's reader makes of the file as it is on disk now.
struct ReadBack {
  int32_t bytes = 0;
  WaveFormat format{};
  LoadBuffer buffer;
};
ReadBack Read(const std::string& path) {
  ReadBack r;
  testing::MessageRecorder quiet;
  r.format = InitialLoadFormat();
  const std::vector<uint8_t> image = ReadBytes(path);
  r.bytes = ReadWavImage(image, r.format, r.buffer);
  return r;
}

TEST(RecordingFile, HeaderFollowsTheDataEverySecondAndAtTheEnd) {
  ScratchDir dir;
  RecordingFile file;
  ASSERT_EQ(file.Create(dir.path()), RecordOk);
  const std::string path = file.TempPath();
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(dir.path()));
  EXPECT_EQ(fs::path(path).extension(), ".wav");

  // 2.5 s in buffers of 1,024 frames, checked on disk after each, as a crash would leave it.
  constexpr size_t Chunk = 1024;
  size_t written = 0;
  const size_t total = 44100 * 5 / 2;
  while (written < total) {
    const size_t n = std::min(Chunk, total - written);
    ASSERT_EQ(file.Append(Frames(n, written)), RecordOk);
    written += n;
    const std::vector<uint8_t> disk = ReadBytes(path);
    ASSERT_EQ(disk.size(), 44 + written * 4);
    const uint32_t stated = Get32(disk, 40);
    EXPECT_EQ(Get32(disk, 4), stated + 36);
    // Never more than is there, never more than a second behind.
    ASSERT_LE(stated, written * 4);
    ASSERT_GT(stated + RecordingBytesPerSecond, written * 4) << "at " << written << " frames";
  }
  ASSERT_EQ(file.Finish(), RecordOk);

  const ReadBack back = Read(path);
  ASSERT_EQ(back.bytes, static_cast<int32_t>(total * 4));
  EXPECT_EQ(back.format.channels, 2);
  EXPECT_EQ(back.format.samplesPerSec, 44100u);
  EXPECT_EQ(back.format.bitsPerSample, 16);
  EXPECT_EQ(back.buffer.data, Frames(total));
}

TEST(RecordingFile, StopsAtTheSizeLimitWithWholeFramesAndAReadableFile) {
  ScratchDir dir;
  RecordingFile file;
  // A limit that is not a multiple of a frame: the file ends on the last whole frame below it.
  ASSERT_EQ(file.Create(dir.path(), 10003), RecordOk);
  ASSERT_EQ(file.Append(Frames(2000)), RecordOk);
  EXPECT_EQ(file.Append(Frames(2000, 2000)), RecordFull);
  EXPECT_EQ(file.Append(Frames(10, 4000)), RecordFull);
  EXPECT_EQ(file.DataBytes(), 10000u);
  // Readable before Finish too: the limit writes the header at once.
  EXPECT_EQ(Get32(ReadBytes(file.TempPath()), 40), 10000u);
  ASSERT_EQ(file.Finish(), RecordOk);
  const ReadBack back = Read(file.TempPath());
  ASSERT_EQ(back.bytes, 10000);
  EXPECT_EQ(back.buffer.data, Frames(2500));
}

TEST(RecordingFile, AWriteThatFailsKeepsWhatWasWritten) {
  ScratchDir dir;
  RecordingFile file;
  ASSERT_EQ(file.Create(dir.path()), RecordOk);
  ASSERT_EQ(file.Append(Frames(44100 * 3 / 2)), RecordOk);  // 1.5 s
  // A full disk, as the file-size limit makes it: writes past 300,000 bytes fail.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 300000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int status = file.Append(Frames(44100, 44100 * 3 / 2));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(status, RecordIoFailed);
  file.Finish();
  const ReadBack back = Read(file.TempPath());
  ASSERT_GE(back.bytes, 44100 * 3 / 2 * 4);
  const std::vector<uint8_t> head(back.buffer.data.begin(),
                                  back.buffer.data.begin() + 44100 * 3 / 2 * 4);
  EXPECT_EQ(head, Frames(44100 * 3 / 2));
}

TEST(RecordingFile, FoldersThatTakeNoFile) {
  ScratchDir dir;
  WriteBytes(dir / "plain", {1, 2, 3});
  std::vector<std::string> folders = {dir / "missing", dir / "plain", "/proc"};
  if (::geteuid() != 0) {
    // Permissions hold only for a user that is not root.
    fs::create_directory(dir / "locked");
    ::chmod((dir / "locked").c_str(), 0555);
    folders.push_back(dir / "locked");
  }
  for (const std::string& folder : folders) {
    RecordingFile file;
    EXPECT_EQ(file.Create(folder), RecordCreateFailed) << folder;
    EXPECT_FALSE(file.IsOpen());
  }
  // Nothing was left behind in the folder that exists.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
            ::geteuid() != 0 ? 2 : 1);
}

TEST(RecordingName, DigitsWithoutPaddingOrSeparators) {
  struct Case {
    RecordingTime time;
    int counter;
    const char* name;
  };
  const Case cases[] = {
      {{2011, 10, 12, 9, 5}, 1, "Rec20111012_95_1.wav"},
      {{2011, 10, 12, 9, 5}, 3, "Rec20111012_95_3.wav"},
      {{2011, 1, 11, 0, 0}, 5, "Rec2011111_00_5.wav"},
      {{2011, 11, 1, 0, 0}, 5, "Rec2011111_00_5.wav"},
      {{2026, 12, 31, 23, 59}, 101, "Rec20261231_2359_101.wav"},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordingName(c.time, c.counter), c.name);
  EXPECT_EQ(JoinPath("/rec", "a.wav"), "/rec/a.wav");
  EXPECT_EQ(JoinPath("/rec/", "a.wav"), "/rec/a.wav");
}

TEST(PlaceRecording, TakesTheNameWhereFreeAndNeverReplacesAFile) {
  ScratchDir dir;
  const RecordingTime jan11{2011, 1, 11, 9, 5};
  const RecordingTime nov1{2011, 11, 1, 9, 5};
  auto temp = [&](uint8_t mark) {
    const std::string p = dir / ("tmpRec-" + std::to_string(mark) + ".wav");
    WriteBytes(p, {mark});
    return p;
  };
  struct Step {
    RecordingTime time;
    int counter;
    const char* expected;
  };
  // The same minute and counter twice (two runs), then dates whose digits run together.
  const Step steps[] = {
      {jan11, 1, "Rec2011111_95_1.wav"},
      {jan11, 1, "Rec2011111_95_1-2.wav"},
      {nov1, 1, "Rec2011111_95_1-3.wav"},
      {nov1, 3, "Rec2011111_95_3.wav"},
  };
  uint8_t mark = 1;
  for (const Step& s : steps) {
    const std::string from = temp(mark);
    std::string placed;
    ASSERT_EQ(PlaceRecording(from, dir.path(), s.time, s.counter, placed), RecordOk);
    EXPECT_EQ(placed, dir / s.expected);
    EXPECT_FALSE(fs::exists(from));
    ++mark;
  }
  // Every file still holds its own recording.
  for (uint8_t m = 1; m < mark; ++m)
    EXPECT_EQ(ReadBytes(dir / steps[m - 1].expected), std::vector<uint8_t>{m});

  // A folder that went away: the recording stays where it was.
  const std::string from = temp(9);
  std::string placed;
  EXPECT_EQ(PlaceRecording(from, dir / "gone", jan11, 7, placed), RecordIoFailed);
  EXPECT_EQ(ReadBytes(from), std::vector<uint8_t>{9});
}

}  // namespace
}  // namespace vesk::audio
