#include "app/platform/ui_text.h"


#include <cstring>
#include <fstream>
#include <span>

#include "app/platform/translations.h"
#include "base/atomic_file.h"

namespace vesk::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* SettingsName = "settings";
constexpr const char* LanguageKey = "language=";

}  // namespace

void UseLanguage(base::Language language, const fs::path&) {
  base::SetLanguage(language);
  InstallTranslations(language);
}

void StartLanguage(const fs::path& runDirectory, const fs::path& configDir) {
  base::Language language = base::LanguageFromLocale();
  ReadRememberedLanguage(configDir, language);
  UseLanguage(language, runDirectory);
}

wxString AppText(const char* english) { return wxString::FromUTF8(base::Tr(english)); }

std::string AppTextUtf8(const char* english) { return AppText(english).utf8_string(); }

std::string DialogName(const std::string& name) {
  return base::CurrentLanguage() == base::Language::English ? name + "_E" : name;
}

bool ReadRememberedLanguage(const fs::path& configDir, base::Language& language) {
  if (configDir.empty()) return false;
  std::ifstream in(configDir / SettingsName);
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(LanguageKey, 0) != 0) continue;
    const std::string value = line.substr(std::strlen(LanguageKey));
    if (value == "ja" || value == "en") {
      language = value == "ja" ? base::Language::Japanese : base::Language::English;
      found = true;
    }
  }
  return found;
}

bool RememberLanguage(const fs::path& configDir, base::Language language) {
  if (configDir.empty()) return false;
  std::error_code ec;
  fs::create_directories(configDir, ec);
  const fs::path file = configDir / SettingsName;
  std::string kept;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(LanguageKey, 0) != 0) kept += line + "\n";
  }
  const std::string text = kept + LanguageKey +
                           (language == base::Language::Japanese ? "ja" : "en") + "\n";
  return base::WriteFileAtomically(
             file.string(),
             std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
      .ok();
}

}  // namespace vesk::platform
