/*
 * Checks that DetectLocationKind lets a known extension, in upper or lower case, decide a location
 * file's kind, and goes by the leading bytes only when the extension does not settle it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/vesk-render/location_input.h"

namespace vesk::tools {
namespace {

TEST(LocationInput, KindByExtensionThenContent) {
  const std::vector<unsigned char> text = {'1', ' ', '0', ':'};
  const std::vector<unsigned char> percent = {'%', ' ', 'x', '\n'};
  const std::vector<unsigned char> marker = {0xFF, 0xFF, 0xFF, 0xFF};
  const std::vector<unsigned char> oldest = {0x01, 0x00, 0x00, 0x00};
  // In dir.btp/a the extension belongs to the directory, so it must not count. With neither an
  // extension nor any bytes, the kind falls back to Text.
  struct Case {
    const char* path;
    std::vector<unsigned char> head;
    LocationKind kind;
  } cases[] = {
      {"a.bbi", text, LocationKind::BinaryInfo},   {"a.BBI", text, LocationKind::BinaryInfo},
      {"a.txt", percent, LocationKind::Text},      {"a.btp", text, LocationKind::Template},
      {"dir.btp/a", text, LocationKind::Text},     {"a", percent, LocationKind::Template},
      {"a.loc", marker, LocationKind::BinaryInfo}, {"a", oldest, LocationKind::BinaryInfo},
      {"a", {}, LocationKind::Text},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectLocationKind(c.path, c.head), c.kind) << c.path;
}

}  // namespace
}  // namespace vesk::tools
