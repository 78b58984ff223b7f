/*
 * Exercises the .bbi location format from both sides: slots edited through the graph are encoded,
 * saved and read back, while hand-built or patched byte images go to the decoder. DecodeBinaryInfo
 * works on bytes alone and gives 1 or -4. ReadBinaryInfo adds the file, the messages and the
 * commit into a slot, and gives 0 when the file is missing. Most checks are about what stays
 * untouched after a refusal: the slot's curves, path and distance, or the earlier file on disk.
 * Whole-slot reads take an audio loader as a callback, so no real audio is needed.
 */
#include "location/binary_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "curves_fixture.h"
#include "location/curve_edit.h"
#include "location/graph_gesture.h"
#include "location/history.h"
#include "location/location_files.h"
#include "tests/support/test_file.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::MakeApp;
using testing::MessageRecorder;
using testing::Point;

// The folder name joins the process id and the running test's name, so parallel test processes
// don't collide. Two of these in one test would share a folder, and the second would empty it.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("vesk-bbi-" + std::to_string(::getpid()) + "-" + info->name());
    // Clears what an earlier run with the same process id may have left; the directory count in
    // the failed-save test relies on an empty start.
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  // Only builds the path. Nothing is created, so a name with missing parent folders can be used to
  // provoke a failed save.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

using test_support::ReadAll;
using test_support::WriteAll;

// Hand-made images of the older forms and of broken files.
struct Image {
  std::vector<uint8_t> bytes;
  // Appends little-endian whatever the host's byte order. The cast to unsigned keeps the shifts
  // well defined for negative values: -1 becomes four bytes of 0xFF.
  void I32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  void U16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  // Copies the bit pattern, not the number, so NaN and the infinities reach the image unchanged.
  void F64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  // size is the field's length in bytes and is written first. Shorter text is padded with zeros,
  // so "/a.wav" at 520 gives 6 units of text and 254 zeros; text that fills the field, like "abcd"
  // at 8, gets no terminator.
  void Path(const std::u16string& text, int32_t size) {
    I32(size);
    for (int i = 0; i < size / 2; ++i) U16(i < static_cast<int>(text.size()) ? text[i] : 0);
  }
  // frames, bytes, channels, rate, bits, two reserved, and the 16-byte format.
  void Fields(int32_t frames) {
    // Seven 32-bit values and the 16-byte format make 44 bytes, the distance Layout puts between
    // fields and pointCounts. A frame is 4 bytes, two channels of 16 bits, hence frames * 4 and
    // 44100 * 4 = 176400.
    for (int32_t v : {frames, frames * 4, 2, 44100, 16, 7, 9}) I32(v);
    U16(1), U16(2), I32(44100), I32(176400), U16(4), U16(16);
  }
  // Writes all counts, then all times, then all values, so the curves of one call form one group.
  // The rate curve is a group of its own in the file and needs a separate call after the first
  // three.
  void Curves(const std::vector<std::vector<Point>>& curves) {
    for (const auto& c : curves) I32(static_cast<int32_t>(c.size()));
    for (const auto& c : curves)
      for (const auto& p : c) I32(p.time);
    for (const auto& c : curves)
      for (const auto& p : c) F64(p.value);
  }
  // Same grouping as Curves, for n tables of equal shape. Times are byte offsets, i * step, unlike
  // the breakpoints' times, which are in frames.
  void Blocks(int n, int count, int32_t step, double value) {
    for (int k = 0; k < n; ++k) I32(count);
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < count; ++i) I32(i * step);
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < count; ++i) F64(value);
  }
};

// Slot 0 with edited curves: a few breakpoints in every curve and an azimuth wrap.
std::unique_ptr<AppState> EditedApp(int32_t frames = 441000) {
  // Each curve gets three press, move and release gestures. The 7 * mode shift puts the points at
  // different places in each curve, so curves swapped by the reader or writer would show up in a
  // comparison.
  auto app = MakeApp(frames, 250);
  for (int mode = Azimuth; mode <= Rate3D; ++mode) {
    app->editMode = mode;
    for (int k = 0; k < 3; ++k) {
      GraphPress(*app, 40 + 60 * k + 7 * mode, 30 + 40 * k, 250, 400);
      GraphMove(*app, 40 + 60 * k + 7 * mode, k == 1 ? 0 : 50 + 40 * k, 250, 400);
      GraphRelease(*app, 250, 400);
    }
  }
  app->editMode = Azimuth;
  app->files[0].minDistance = 2.5;
  return app;
}

// Silence of the length the file gives, as the audio loader does for a missing file.
int Silence(AudioFile& f, ViewState&) {
  // Lengths come from f.bytes, which the reader has already filled from the file when it calls the
  // loader. The byte count returned stands for success; a loader returning 0 makes the whole read
  // fail.
  f.left.assign(f.bytes / 4, 0);
  f.right.assign(f.bytes / 4, 0);
  f.frames = f.bytes / 4;
  return f.bytes;
}

// Compares breakpoints and block tables of every curve. A failed ASSERT leaves only this helper,
// so the calling test carries on.
void ExpectSameCurves(const LocationInfo& a, const LocationInfo& b) {
  for (int p = 0; p < ParamCount; ++p) {
    for (const auto* pair : {&a.points, &a.blocks}) {
      const CurveSet& x = *pair;
      const CurveSet& y = pair == &a.points ? b.points : b.blocks;
      ASSERT_EQ(x.count[p], y.count[p]) << "curve " << p;
      for (int i = 0; i < x.count[p]; ++i) {
        ASSERT_EQ(x.times[p][i], y.times[p][i]) << "curve " << p << " entry " << i;
        // Compares bits instead of using ==, which would accept -0.0 for 0.0 and reject a NaN that
        // was carried over exactly.
        ASSERT_EQ(std::memcmp(&x.values[p][i], &y.values[p][i], sizeof(double)), 0)
            << "curve " << p << " entry " << i;
      }
    }
  }
}

// The path has to outgrow the 520-byte field of the older images: 259 units and a terminator fill
// it exactly, so anything longer shows that the field's size follows the text.
TEST(BinaryInfo, SaveAndReopenIsBitForBitWithALongNonAsciiPath) {
  TempDir dir;
  auto app = EditedApp();
  std::string longPath = "/音声/ファイル";
  while (Utf8ToUtf16(longPath).size() < 300) longPath += "/とても長いフォルダ名😀";
  longPath += "/録音.wav";
  app->files[0].path = longPath;
  ASSERT_GT(Utf8ToUtf16(longPath).size(), 259u);

  const std::string bbi = dir.File("保存.bbi");
  ASSERT_EQ(WriteBinaryInfo(bbi, *app, 0), 1);
  EXPECT_FALSE(fs::exists(bbi + ".vesk-tmp"));
  const std::vector<uint8_t> image = ReadAll(bbi);

  // A different length and a different current slot: the read must fill slot 0 because it was
  // asked to, not the slot that happens to be current, and must replace the 1000 frames.
  auto other = MakeApp(1000);
  other->currentSlot = 1;
  ASSERT_EQ(ReadBinaryInfo(bbi, *other, 0, BinaryTarget::WholeSlot, Silence), 1);
  const AudioFile& f = other->files[0];
  EXPECT_EQ(f.path, longPath);
  EXPECT_EQ(f.name, "録音");
  EXPECT_EQ(f.pathBytes, static_cast<int32_t>(Utf8ToUtf16(longPath).size() + 1) * 2);
  EXPECT_EQ(f.minDistance, 2.5);
  EXPECT_EQ(f.reserved1, app->files[0].reserved1);
  EXPECT_EQ(other->views[0].totalFrames, 441000);
  EXPECT_EQ(f.occupied, 1);
  ExpectSameCurves(f.location, app->files[0].location);
  // Writing the reopened slot gives the same file again.
  other->openCount = app->openCount;
  // The open count is an argument of the encoder and not part of the slot, so it is matched first;
  // otherwise the two images could differ in that field alone.
  EXPECT_EQ(EncodeBinaryInfo(f, other->openCount), image);

  auto curvesOnly = MakeApp(441000);
  // No loader is passed, as curves alone need no audio. The app has the file's length, 441000
  // frames, and keeps its own path.
  ASSERT_EQ(ReadBinaryInfo(bbi, *curvesOnly, 0, BinaryTarget::CurvesOnly), 1);
  ExpectSameCurves(curvesOnly->files[0].location, app->files[0].location);
  EXPECT_EQ(curvesOnly->files[0].path, "/tmp/a.wav");
}

// A path on disk may be any sequence of bytes, so even text that is not valid UTF-8 must come back
// byte for byte or the audio could no longer be found. The emoji lies outside the basic plane and
// takes a surrogate pair, hence two units.
TEST(BinaryInfo, PathTextTravelsWithoutLoss) {
  const std::string cases[] = {"", "C:/a/b.wav", "/home/ユーザー/音.wav", "/x/😀🎧.mp3",
                               std::string("/raw/\xff\xfe\x80name.wav"),  // not UTF-8
                               std::string("/cut/\xe3\x81")};            // cut in a character
  for (const auto& text : cases) EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text) << text;
  EXPECT_EQ(Utf8ToUtf16("音"), std::u16string(u"音"));
  EXPECT_EQ(Utf8ToUtf16("😀").size(), 2u);
}

TEST(BinaryInfo, PathWithoutTerminatorEndsWithItsField) {
  Image img;
  // Marker, version and file count, the three values in front of the path size. The -1 is what
  // tells this form from the oldest one, which starts directly with the count.
  img.I32(-1), img.I32(91), img.I32(1);
  img.Path(u"abcd", 8);  // four units, no zero
  img.Fields(2048);
  const std::vector<Point> c{{0, 5000}, {2048, 5000}};
  img.Curves({c, c, c});
  img.Curves({c});
  // 2048 frames are 8192 bytes, so two blocks of 4096 at times 0 and 4096. No distance follows the
  // last table, which is why hasMinDistance stays false.
  img.Blocks(3, 2, 4096, 0);
  img.Blocks(1, 2, 4096, 100);
  BinaryInfo info;
  ASSERT_EQ(DecodeBinaryInfo(img.bytes, info, nullptr), 1);
  EXPECT_EQ(info.path, "abcd");
  EXPECT_EQ(info.pathBytes, 8);
  EXPECT_FALSE(info.hasMinDistance);
}

// This version stores a block per 8192 bytes: 180224 / 8192 = 22. The reader works with 4096,
// which gives 44 blocks, the last at 43 * 4096 = 176128.
TEST(BinaryInfo, Version82BlocksAreRebuiltAtTwiceTheirCount) {
  Image img;
  img.I32(-1), img.I32(82), img.I32(1);
  img.Path(u"/a.wav", 520);
  img.Fields(45056);  // 180,224 bytes
  const std::vector<Point> az{{0, 5000}, {20480, 6000}, {45056, 5000}};
  const std::vector<Point> flat{{0, 5000}, {45056, 5000}};
  img.Curves({az, flat, {{0, 9000}, {45056, 9000}}});
  img.Curves({{{0, 270}, {45056, 270}}});
  // The stored values are deliberately at odds with the breakpoints, so a table that was copied or
  // stretched instead of rebuilt is noticed.
  img.Blocks(3, 22, 8192, 1.0);
  img.Blocks(1, 22, 8192, 100.0);
  img.F64(1.5);
  BinaryInfo info;
  ASSERT_EQ(DecodeBinaryInfo(img.bytes, info, nullptr), 1);
  EXPECT_EQ(info.minDistance, 1.5);
  const CurveSet& blocks = info.location.blocks;
  for (int p = 0; p < ParamCount; ++p) {
    ASSERT_EQ(blocks.count[p], 44) << p;
    EXPECT_EQ(blocks.times[p][0], 0);
    EXPECT_EQ(blocks.times[p][43], 176128);
  }
  // Values are derived from the breakpoints, as a full resampling from the first to the last.
  CurveSet expect = info.location.blocks;
  RebuildBlocks(Azimuth, info.location.points, expect);
  EXPECT_EQ(blocks.values[0], expect.values[0]);
  EXPECT_NE(blocks.values[0][20], 1.0);  // nothing of the stored values is left
  EXPECT_DOUBLE_EQ(blocks.values[2][10], 0.3);
  EXPECT_DOUBLE_EQ(blocks.values[3][10], 100);
}

// With no rate curve in the file, the reader supplies one: two points at GraphMin, at frame 0 and
// at the end, which come out as a rate of 100 in every block.
TEST(BinaryInfo, OldestFormGetsAConstantFullRate) {
  Image img;
  img.I32(3);  // no marker: this is the file count
  img.Path(u"/old.wav", 520);
  img.Fields(45056);
  const std::vector<Point> az{{0, 2000}, {45056, 8000}};
  img.Curves({az, az, az});
  img.Blocks(3, 22, 8192, 0.0);
  BinaryInfo info;
  ASSERT_EQ(DecodeBinaryInfo(img.bytes, info, nullptr), 1);
  EXPECT_FALSE(info.hasVersion);
  EXPECT_EQ(info.fileCount, 3);
  const CurveSet& pts = info.location.points;
  ASSERT_EQ(pts.count[3], 2);
  EXPECT_EQ(pts.times[3][0], 0);
  EXPECT_EQ(pts.times[3][1], 45056);
  EXPECT_EQ(pts.values[3][0], GraphMin);
  EXPECT_EQ(pts.values[3][1], GraphMin);
  ASSERT_EQ(info.location.blocks.count[3], 44);
  for (int k = 0; k < 44; ++k) ASSERT_DOUBLE_EQ(info.location.blocks.values[3][k], 100) << k;
}

// Only curves 2 and 0 are damaged. Each table is judged on its own, so curve 1 must come back with
// its stored values while its neighbours are derived from the breakpoints.
TEST(BinaryInfo, UnusableBlockTablesAreDerivedAgainNotTrusted) {
  auto app = EditedApp(45056);
  AudioFile& f = app->files[0];
  f.location.blocks.values[2][5] = std::nan("");
  f.location.blocks.values[0][3] = 1e300;
  BinaryInfo info;
  ASSERT_EQ(DecodeBinaryInfo(EncodeBinaryInfo(f, 1), info, nullptr), 1);
  for (int p = 0; p < ParamCount; ++p)
    for (int k = 0; k < info.location.blocks.count[p]; ++k)
      ASSERT_TRUE(std::isfinite(info.location.blocks.values[p][k])) << p << " " << k;
  EXPECT_EQ(info.location.blocks.values[1], f.location.blocks.values[1]);  // a good one stays
}

// Offsets in a version-91 image whose path field is `pathBytes` long.
struct Layout {
  // The path size sits behind three 4-byte values, at 12, and the path itself starts at 16. For a
  // 520-byte path, fields is 536 and pointCounts 580. Members are initialised in declaration
  // order, so fields has to stay before pointCounts.
  size_t pathSize = 12, fields, pointCounts;
  explicit Layout(int32_t pathBytes) : fields(16 + pathBytes), pointCounts(fields + 44) {}
};

// Decodes every proper prefix, so the slot is kept short. One prefix is valid: the distance is the
// final 8 bytes, and a file that ends just before it is a complete older one.
TEST(BinaryInfo, EveryTruncationIsRejected) {
  auto app = MakeApp(8192);
  const std::vector<uint8_t> image = EncodeBinaryInfo(app->files[0], 1);
  for (size_t n = 0; n < image.size(); ++n) {
    BinaryInfo info;
    std::string reason;
    const int result = DecodeBinaryInfo(std::span(image.data(), n), info, &reason);
    if (n == image.size() - 8) {
      EXPECT_EQ(result, 1) << "without the minimum distance";  // an older file's end
      EXPECT_FALSE(info.hasMinDistance);
    } else {
      ASSERT_EQ(result, -4) << "cut after " << n << " of " << image.size() << " bytes";
      EXPECT_FALSE(reason.empty());
    }
  }
}

TEST(BinaryInfo, MalformedFilesChangeNothing) {
  TempDir dir;
  auto source = EditedApp(45056);
  const std::vector<uint8_t> good = EncodeBinaryInfo(source->files[0], 1);
  const Layout at(OpenedPathBytes);
  // Skips the three point counts of azimuth, elevation and distance; the times of all three curves
  // follow, and only then their values.
  const size_t azTimes = at.pointCounts + 12;
  const size_t azValues = at.pointCounts + 12 +
                          4 * (source->files[0].location.points.count[0] +
                               source->files[0].location.points.count[1] +
                               source->files[0].location.points.count[2]);
  const CurveSet& pts = source->files[0].location.points;
  const CurveSet& blks = source->files[0].location.blocks;
  // Past the three curves' values come the rate curve's count, 4 bytes, and its points at 4 + 8 =
  // 12 bytes each.
  const size_t blockCounts = azValues + 8 * (pts.count[0] + pts.count[1] + pts.count[2]) + 4 +
                             12 * pts.count[3];
  // Three counts take 12 bytes, then every block takes 4 for its time and 8 for its value. With 44
  // blocks per curve this lies 12 + 12 * 132 = 1596 bytes after blockCounts.
  const size_t rateBlockCount =
      blockCounts + 12 + 12 * (blks.count[0] + blks.count[1] + blks.count[2]);
  // Overwrites bytes in a copy of the good image without changing its length, so each case has one
  // thing wrong. The patch must fit inside the image.
  auto patched = [&](size_t offset, const std::vector<uint8_t>& with) {
    std::vector<uint8_t> b = good;
    std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(offset));
    return b;
  };
  auto i32 = [](int32_t v) {
    Image i;
    i.I32(v);
    return i.bytes;
  };
  auto f64 = [](double v) {
    Image i;
    i.F64(v);
    return i.bytes;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"point count 10,001", patched(at.pointCounts, i32(10001))},
      {"point count 1", patched(at.pointCounts + 4, i32(1))},
      {"point count 0", patched(at.pointCounts, i32(0))},
      {"point count negative", patched(at.pointCounts + 8, i32(-5))},
      {"point count huge", patched(at.pointCounts, i32(0x7FFFFFFF))},
      {"path size negative", patched(at.pathSize, i32(-2))},
      {"path size past the end", patched(at.pathSize, i32(1 << 20))},
      {"path size larger than the file", patched(at.pathSize, i32(60000))},
      {"negative frames", patched(at.fields, i32(-45056))},
      {"bytes not frames * 4", patched(at.fields + 4, i32(12345))},
      {"first point not at 0", patched(azTimes, i32(7))},
      {"last point not at the end", patched(azTimes + 4 * (source->files[0].location.points.count[0] - 1), i32(40000))},
      {"times going back", patched(azTimes + 4, i32(44000))},
      {"value not a number", patched(azValues, f64(std::nan("")))},
      {"value past the graph", patched(azValues + 8, f64(12000))},
      // No blocks at all: once rebuilt from the claimed length, on trust.
      {"azimuth block count 0", patched(blockCounts, i32(0))},
      {"Rate3D block count 0", patched(rateBlockCount, i32(0))},
      {"empty file", {}},
      {"only a marker", i32(-1)},
  };
  for (const auto& c : cases) {
    BinaryInfo info;
    ASSERT_EQ(DecodeBinaryInfo(c.bytes, info, nullptr), -4) << c.what;

    const std::string path = dir.File("broken.bbi");
    WriteAll(path, c.bytes);
    auto app = EditedApp(45056);
    // The source holds 2.5, so a distance taken from a refused file would be visible.
    app->files[0].minDistance = 3.0;
    const auto before = app->files[0].location;
    const std::string pathBefore = app->files[0].path;
    MessageRecorder messages;
    for (BinaryTarget target : {BinaryTarget::CurvesOnly, BinaryTarget::WholeSlot}) {
      EXPECT_EQ(ReadBinaryInfo(path, *app, 0, target, Silence), -4) << c.what;
      ExpectSameCurves(app->files[0].location, before);
      EXPECT_EQ(app->files[0].path, pathBefore) << c.what;
      EXPECT_EQ(app->files[0].minDistance, 3.0) << c.what;
    }
    // One message for each of the two reads. It is counted here because the import below runs
    // under the same recorder.
    ASSERT_EQ(messages.shown.size(), 2u) << c.what;
    EXPECT_EQ(messages.shown[0].caption, FileOpenErrorCaption);
    // A failed import keeps the curves as well.
    EXPECT_EQ(ImportLocationInfo(*app, path), -4) << c.what;
    ExpectSameCurves(app->files[0].location, before);
  }
}

// A distance the main window's box would refuse opens as the default, with a note naming what
// the file held; the curves are the file's all the same.
TEST(BinaryInfo, MinimumDistanceOutOfRangeBecomesTheDefaultWithANote) {
  TempDir dir;
  auto source = EditedApp(45056);
  const struct {
    double stored;
    const char* shown;  // as the note gives it
  } cases[] = {
      {std::nan(""), "nan"}, {INFINITY, "inf"}, {-INFINITY, "-inf"}, {0.0, "0"},
      {-5.0, "-5"},          {1000.5, "1000.5"}, {1e308, "1e+308"},
  };
  // The curves as the same file with a good distance reads them.
  BinaryInfo good;
  // Decoded rather than taken from the source slot, so both sides of the later comparison have
  // been through the reader.
  ASSERT_EQ(DecodeBinaryInfo(EncodeBinaryInfo(source->files[0], 1), good, nullptr), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    source->files[0].minDistance = c.stored;
    const std::string path = dir.File("far.bbi");
    WriteAll(path, EncodeBinaryInfo(source->files[0], 1));
    BinaryInfo info;
    ASSERT_EQ(DecodeBinaryInfo(ReadAll(path), info, nullptr), 1);
    EXPECT_EQ(info.minDistance, 1.0);
    EXPECT_TRUE(info.minDistanceReplaced);
    for (BinaryTarget target : {BinaryTarget::CurvesOnly, BinaryTarget::WholeSlot}) {
      auto app = EditedApp(45056);
      app->files[0].minDistance = 3.0;
      MessageRecorder messages;
      ASSERT_EQ(ReadBinaryInfo(path, *app, 0, target, Silence), 1);
      // Starting from 3.0 shows that the distance is set for both targets: even a curves-only read
      // replaces the slot's value.
      EXPECT_EQ(app->files[0].minDistance, 1.0);
      ExpectSameCurves(app->files[0].location, good.location);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].caption, LocationNoteCaption);
      EXPECT_EQ(messages.shown[0].text,
                std::string("最小減衰距離の値（") + c.shown +
                    "）が範囲外のため、既定値の1.0 mを使います。範囲は0より大きく1000以下の数値"
                    "（メートル）です。\n" + path);
    }
  }
  // The ends of the range are kept as they are, without a word.
  for (double kept : {1000.0, 0.001, 2.5}) {
    // The upper end belongs to the range and zero does not: 1000 and 0.001 pass, while 0 and
    // 1000.5 were replaced above.
    source->files[0].minDistance = kept;
    BinaryInfo info;
    ASSERT_EQ(DecodeBinaryInfo(EncodeBinaryInfo(source->files[0], 1), info, nullptr), 1);
    EXPECT_EQ(info.minDistance, kept);
    EXPECT_FALSE(info.minDistanceReplaced);
  }
}

TEST(BinaryInfo, WholeSlotCommitsOnlyAfterTheAudioLoaded) {
  TempDir dir;
  auto source = EditedApp(45056);
  const std::string path = dir.File("a.bbi");
  ASSERT_EQ(WriteBinaryInfo(path, *source, 0), 1);

  auto app = MakeApp(8192);
  app->files[0].path = "/keep.wav";
  const auto before = app->files[0].location;
  // The loader reports failure after the file itself decoded well. Path, curves and view must
  // still be the old ones, so the slot may be written only once the loader has succeeded.
  EXPECT_EQ(ReadBinaryInfo(path, *app, 0, BinaryTarget::WholeSlot,
                           [](AudioFile&, ViewState&) { return 0; }),
            -4);
  EXPECT_EQ(app->files[0].path, "/keep.wav");
  ExpectSameCurves(app->files[0].location, before);
  EXPECT_EQ(app->views[0].totalFrames, 8192);

  // The audio has grown by two blocks since: the curves are joined to the new length.
  GraphPress(*app, 10, 10, 250, 400);
  GraphRelease(*app, 250, 400);
  // Makes sure there is an undo position to lose; without it the check for 0 after the read would
  // prove nothing.
  ASSERT_NE(app->files[0].history.rings[0].pos, 0);
  // Two blocks are 8192 bytes or 2048 frames, so the slot ends at 47104 frames. The former end
  // point at 45056 stays, and a new last point is added behind it.
  auto longer = [](AudioFile& f, ViewState&) {
    f.bytes += 2 * BlockBytes;
    f.frames = f.bytes / 4;
    f.left.assign(f.frames, 0);
    f.right.assign(f.frames, 0);
    f.channels = 1;  // the stored format must win over what the loader says
    return f.bytes;
  };
  ASSERT_EQ(ReadBinaryInfo(path, *app, 0, BinaryTarget::WholeSlot, longer), 1);
  const AudioFile& f = app->files[0];
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.frames, 45056 + 2048);
  EXPECT_EQ(app->views[0].totalFrames, 45056 + 2048);
  EXPECT_EQ(app->views[0].visibleFrames, 45056 + 2048);
  EXPECT_EQ(app->views[0].cursor, 0);
  const int n = f.location.points.count[0];
  EXPECT_EQ(f.location.points.times[0][n - 1], 45056 + 2048);
  EXPECT_EQ(f.location.points.times[0][n - 2], 45056);
  EXPECT_EQ(f.history.rings[0].pos, 0);
  EXPECT_EQ(app->historyState, 0);
  EXPECT_TRUE(testing::CurveWhole(*app, Azimuth));
}

TEST(BinaryInfo, AFailedSaveLeavesThePreviousFile) {
  TempDir dir;
  auto app = EditedApp();
  const std::string path = dir.File("kept.bbi");
  WriteAll(path, {1, 2, 3});
  {
    // A file-size limit of a few bytes: the disk is as good as full.
    const test_support::FileSizeLimit limit(64);
    base::WriteResult detail;
    EXPECT_EQ(WriteBinaryInfo(path, *app, 0, &detail), 0);
    EXPECT_EQ(detail.failed, base::WriteStep::Write);
    EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{1, 2, 3}));
    // The save command leaves the location unsaved when the write fails.
    app->locationSaved = 0;
    EXPECT_EQ(SaveLocationInfo(*app, path, "4.5"), 0);
    EXPECT_EQ(app->locationSaved, 0);
    EXPECT_TRUE(app->locationPath.empty());
  }
  EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{1, 2, 3}));
  // Only kept.bbi may be left in the folder; a second entry would be a temporary file the failed
  // save did not remove.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("")), fs::directory_iterator()), 1);
  EXPECT_EQ(WriteBinaryInfo(dir.File("no/such/folder.bbi"), *app, 0), 0);
  fs::create_directory(dir.File("folder.bbi"));  // cannot replace a folder
  EXPECT_EQ(WriteBinaryInfo(dir.File("folder.bbi"), *app, 0), 0);
  EXPECT_TRUE(fs::is_directory(dir.File("folder.bbi")));
  const std::string good = dir.File("good.bbi");
  // The distance arrives as typed text: the leading space and the unit are accepted and 4.5 is
  // stored. The saved flag and the path change here, on success only.
  EXPECT_EQ(SaveLocationInfo(*app, good, " 4.5 m"), 1);
  EXPECT_EQ(app->locationSaved, 1);
  EXPECT_EQ(app->locationPath, good);
  EXPECT_EQ(app->files[0].minDistance, 4.5);
}

// A file that cannot be opened gives 0, unlike the -4 for one that was read and refused. Reading
// and importing both tell the user, hence two messages.
TEST(BinaryInfo, MissingFileIsReportedAndChangesNothing) {
  auto app = MakeApp(8192);
  const auto before = app->files[0].location;
  MessageRecorder messages;
  EXPECT_EQ(ReadBinaryInfo("/nonexistent/x.bbi", *app, 0, BinaryTarget::CurvesOnly), 0);
  EXPECT_EQ(ImportLocationInfo(*app, "/nonexistent/x.bbi"), 0);
  ExpectSameCurves(app->files[0].location, before);
  EXPECT_EQ(messages.shown.size(), 2u);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// The fuzzer's seeds of refused and noted files decode as the reader treats them.
TEST(BinaryInfo, SeedsOfRefusedAndNotedFilesInTheCorpus) {
  // The seeds are read from the source tree, so renaming or regenerating a corpus file affects
  // this test as well as the fuzzer.
  const std::string corpus =
      std::string(VESK_SOURCE_DIR) + "/tests/fuzz/location/corpus/binary_info_fuzzer/";
  for (const char* name : {"zero_block_count.bbi", "zero_rate_block_count.bbi"}) {
    BinaryInfo info;
    std::string reason;
    EXPECT_EQ(DecodeBinaryInfo(ReadAll(corpus + name), info, &reason), -4) << name;
    EXPECT_EQ(reason, "ブレークポイントまたはブロックの数が正しくありません。") << name;
  }
  for (const char* name : {"min_distance_nan.bbi", "min_distance_inf.bbi", "min_distance_zero.bbi",
                           "min_distance_negative.bbi", "min_distance_above_1000.bbi"}) {
    BinaryInfo info;
    ASSERT_EQ(DecodeBinaryInfo(ReadAll(corpus + name), info, nullptr), 1) << name;
    EXPECT_TRUE(info.minDistanceReplaced) << name;
    EXPECT_EQ(info.minDistance, 1.0) << name;
  }
  // A long claimed length (short enough to keep the fuzzer fast: every mutation of it
  // rebuilds its tables).
  BinaryInfo info;
  ASSERT_EQ(DecodeBinaryInfo(ReadAll(corpus + "claims_ten_minutes.bbi"), info, nullptr), 1);
  // Integer arithmetic rounds down to whole blocks of 1024 frames: 26460000 / 1024 = 25839, times
  // 1024 is 26459136 frames. At 4 bytes a frame that makes 25839 blocks in the rebuilt table.
  EXPECT_EQ(info.frames, 10 * 60 * 44100 / 1024 * 1024);
  EXPECT_EQ(info.location.blocks.count[0], info.bytes / BlockBytes) << "rebuilt to the length";
}

}  // namespace
}  // namespace vesk
