/*
 * Checks which paths ReadWholeFile accepts, how it applies its size limit and what happens to the
 * caller's buffer. Regular files are read, while folders, pipes and devices are refused like
 * missing files.
 */
#include "base/file_read.h"

#include <sys/stat.h>

#include "base_fixture.h"

namespace vesk::base {
namespace {

using testing::Bytes;
using testing::WriteAll;

class WholeFileRead : public testing::ScratchFolder {};

TEST_F(WholeFileRead, ResultsByKindOfPath) {
  WriteAll(Path("ten.bin"), Bytes("0123456789"));
  WriteAll(Path("empty.bin"), {});
  std::filesystem::create_directory(dir_ / "folder");
  // A FIFO with no writer would block a plain open for ever.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9.
  const struct {
    const char* name;
    uint64_t maxBytes;
    ReadResult result;
    size_t size;
  } cases[] = {
      {"ten.bin", 10, ReadResult::Ok, 10},       {"ten.bin", 9, ReadResult::TooLarge, 0},
      {"empty.bin", 0, ReadResult::Ok, 0},       {"missing.bin", 100, ReadResult::CannotOpen, 0},
      {"folder", 100, ReadResult::CannotOpen, 0}, {"pipe", 100, ReadResult::CannotOpen, 0},
  };
  for (const auto& c : cases) {
    // Filled before each read, so a failed one that clears or changes the buffer shows.
    std::vector<uint8_t> bytes = Bytes("previous");
    EXPECT_EQ(ReadWholeFile(Path(c.name), bytes, c.maxBytes), c.result) << c.name;
    if (c.result == ReadResult::Ok)
      EXPECT_EQ(bytes.size(), c.size) << c.name;
    else
      EXPECT_EQ(bytes, Bytes("previous")) << c.name << ": a failed read keeps the buffer";
  }
}

// /dev/zero never ends, so the result must be CannotOpen, a refusal by kind, and not TooLarge
// after reading up to the limit.
TEST_F(WholeFileRead, DeviceFilesAreNotRead) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeFile("/dev/zero", bytes, 1 << 20), ReadResult::CannotOpen);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace vesk::base
