/*
 * Checks the digest code against published values, then checks its other entrances against each
 * other: data fed in pieces must give the digest of the whole, and a file must give the digest of
 * its bytes in memory.
 */
#include "base/sha256.h"

#include <string>

#include "base_fixture.h"

namespace vesk::base {
namespace {

using testing::Bytes;

// The FIPS 180-4 examples, plus lengths around the padding's block boundary (55, 56 and 64
// bytes need one, two and two blocks of padding).
TEST(Sha256, KnownDigests) {
  // Padding adds at least 9 bytes, a marker and an 8-byte length: 55 + 9 fills one 64-byte block
  // exactly, and 56 + 9 spills into a second.
  const struct {
    std::string text;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(Bytes(c.text)), c.hex) << c.text.size();
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  // A million 'a's, the standard's long example, fed in uneven pieces that cross blocks.
  Sha256 sha;
  // 997 is 15 blocks and 37 bytes, so the pieces start at shifting places within a block.
  const std::string piece(997, 'a');
  size_t fed = 0;
  while (fed + piece.size() <= 1000000) {
    sha.Update(piece.data(), piece.size());
    fed += piece.size();
  }
  // 1003 pieces make 999991 bytes, which leaves 9 here.
  const std::string rest(1000000 - fed, 'a');
  sha.Update(rest.data(), rest.size());
  EXPECT_EQ(HexDigest(sha.Finish()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // Finish starts afresh.
  EXPECT_EQ(HexDigest(sha.Finish()), Sha256Hex({}));
}

class Sha256File : public testing::ScratchFolder {};

TEST_F(Sha256File, ReadsRegularFilesOnly) {
  std::vector<uint8_t> big(3 << 20);
  // i * 7 alone repeats every 256 bytes; the shifted term changes every 8192, so chunks read twice
  // or out of order alter the digest.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + (i >> 13));
  testing::WriteAll(Path("big.bin"), big);
  std::string hex;
  ASSERT_TRUE(Sha256OfFile(Path("big.bin"), hex));
  EXPECT_EQ(hex, Sha256Hex(big));

  std::filesystem::create_directory(dir_ / "folder");
  // The folder exists, so a test for existence alone would not refuse it.
  for (const char* name : {"missing.bin", "folder"}) {
    hex = "kept";
    EXPECT_FALSE(Sha256OfFile(Path(name), hex)) << name;
    EXPECT_EQ(hex, "kept");
  }
}

}  // namespace
}  // namespace vesk::base
