/*
 * Looks up interface texts by their English wording. Tr asks CurrentLanguage, then searches a
 * catalog that is found through CatalogFile and loaded once, on the first look-up in Japanese. The
 * language is held in an atomic, so a switch takes effect at the next Tr without reloading
 * anything. The loaded catalog does not change again, which lets threads search it without a lock
 * and keeps the returned pointers valid. Where a file, an entry or a locale variable is missing,
 * the English text is used.
 */
#include "base/text.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace vesk::base {

namespace {

// -1 until the language is first asked for or set.
std::atomic<int> current{-1};

struct Catalog {
  std::string bytes;  // the whole .mo file; the translations point into it
  // The keys are views into bytes too, so bytes must stay untouched once this map is filled, and a
  // copied Catalog would still point into the old one.
  std::unordered_map<std::string_view, const char*> texts;
};

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(".") : self.parent_path();
}

// The caller checks that at + 4 lies within bytes; memcpy allows an offset that is not aligned.
uint32_t Word(const std::string& bytes, size_t at, bool swap) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return swap ? __builtin_bswap32(v) : v;
}

// Reads a GNU .mo file: the magic, the count, and two tables of (length, offset) for the
// originals and the translations. Anything out of bounds leaves the catalog empty.
void ParseMo(Catalog& c) {
  const std::string& b = c.bytes;
  if (b.size() < 28) return;
  uint32_t magic = 0;
  std::memcpy(&magic, b.data(), 4);
  // The magic read back to front means the file has the other byte order, so every later word is
  // swapped.
  const bool swap = magic == 0xde120495u;
  if (!swap && magic != 0x950412deu) return;
  // Held in 64 bits so that the sums of 32-bit file values below cannot wrap round and pass the
  // bounds checks.
  const uint64_t count = Word(b, 8, swap);
  const uint64_t originals = Word(b, 12, swap);
  const uint64_t translations = Word(b, 16, swap);
  if (originals + count * 8 > b.size() || translations + count * 8 > b.size()) return;
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t idLength = Word(b, originals + i * 8, swap);
    const uint64_t idAt = Word(b, originals + i * 8 + 4, swap);
    const uint64_t textLength = Word(b, translations + i * 8, swap);
    const uint64_t textAt = Word(b, translations + i * 8 + 4, swap);
    // Each string is followed by its NUL, which lets Tr hand out the pointer as it is.
    if (idAt + idLength >= b.size() || textAt + textLength >= b.size()) return;
    if (idLength == 0 || textLength == 0) continue;  // the header, or an empty translation
    c.texts.emplace(std::string_view(b.data() + idAt, idLength), b.data() + textAt);
  }
}

const Catalog& JapaneseCatalog() {
  static Catalog catalog;
  static std::once_flag once;
  // A missing file is remembered as well: a catalog installed later is not seen until the next
  // start.
  std::call_once(once, [] {
    const std::string file = CatalogFile(Language::Japanese);
    if (file.empty()) return;
    std::ifstream in(file, std::ios::binary);
    catalog.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ParseMo(catalog);
  });
  return catalog;
}

}  // namespace

Language LanguageFromLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0')
      return std::strncmp(value, "ja", 2) == 0 ? Language::Japanese : Language::English;
  }
  return Language::English;
}

void SetLanguage(Language language) { current.store(static_cast<int>(language)); }

Language CurrentLanguage() {
  int value = current.load();
  if (value < 0) {
    int expected = -1;
    // Replaces only -1, so a SetLanguage made meanwhile by another thread wins over the locale;
    // the second load picks up whichever was stored.
    current.compare_exchange_strong(expected, static_cast<int>(LanguageFromLocale()));
    value = current.load();
  }
  return static_cast<Language>(value);
}

const char* Tr(const char* english) {
  if (english == nullptr || CurrentLanguage() == Language::English) return english;
  const Catalog& c = JapaneseCatalog();
  const auto found = c.texts.find(std::string_view(english));
  return found == c.texts.end() ? english : found->second;
}

// One pass over text, so braces inside an inserted value are not filled again. "{2} of {1}" with
// {"9", "4"} gives "4 of 9"; a place with no value stays as written.
std::string Fill(const char* text, std::initializer_list<std::string> values) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '{' && p[1] >= '1' && p[1] <= '9' && p[2] == '}') {
      const size_t index = static_cast<size_t>(p[1] - '1');
      if (index < values.size()) {
        out += *(values.begin() + index);
        p += 2;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string JoinSentences(const std::string& first, const std::string& second) {
  // TRANSLATORS: two sentences of a message one after the other.
  return Fill(Tr("{1} {2}"), {first, second});
}

std::string CatalogRoot() {
  const std::filesystem::path here = ExecutableFolder();
  for (const std::filesystem::path& root : {here / "locale", here / ".." / "share" / "locale"}) {
    std::error_code ec;
    if (std::filesystem::exists(root / "ja" / "LC_MESSAGES" / "vesk.mo", ec))
      return root.lexically_normal().string();
  }
  return {};
}

std::string CatalogFile(Language language) {
  if (language == Language::English) return {};
  const std::string root = CatalogRoot();
  if (root.empty()) return {};
  return (std::filesystem::path(root) / "ja" / "LC_MESSAGES" / "vesk.mo").string();
}

}  // namespace vesk::base
