#include "base/text.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace vesk::base {

namespace {
std::atomic<Language> current{Language::English};
}

Language LanguageFromLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0')
      return std::strncmp(value, "ja", 2) == 0 ? Language::Japanese : Language::English;
  }
  return Language::English;
}

void SetLanguage(Language language) { current.store(language); }
Language CurrentLanguage() { return current.load(); }

// The catalogs are not wired yet: every text is its English key.
const char* Tr(const char* english) { return english; }

}  // namespace vesk::base
