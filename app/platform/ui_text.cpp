/*
 * Keeps base::Tr and wxWidgets on one language and stores the choice under a single settings key.
 * At start-up the locale's language is the first guess, a remembered value may replace it, and
 * UseLanguage then applies the result to both.
 */
#include "app/platform/ui_text.h"

#include "app/platform/translations.h"
#include "base/settings.h"

namespace vesk::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* SettingsName = "settings";
constexpr const char* LanguageKey = "language";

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

// In English "Open" becomes "Open_E"; otherwise the name is returned unchanged.
std::string DialogName(const std::string& name) {
  return base::CurrentLanguage() == base::Language::English ? name + "_E" : name;
}

bool ReadRememberedLanguage(const fs::path& configDir, base::Language& language) {
  if (configDir.empty()) return false;
  base::Settings settings((configDir / SettingsName).string());
  settings.Load();
  const std::string value = settings.Get(LanguageKey);
  // Any other value, such as "fr", returns before language is assigned, so StartLanguage keeps the
  // locale's guess.
  if (value != "ja" && value != "en") return false;
  language = value == "ja" ? base::Language::Japanese : base::Language::English;
  return true;
}

bool RememberLanguage(const fs::path& configDir, base::Language language) {
  if (configDir.empty()) return false;
  base::Settings settings((configDir / SettingsName).string());
  // Loaded before Set, so that the new value is compared with the one already stored.
  settings.Load();
  // Set writes only when the value changes: an unchanged choice is remembered already.
  return settings.Set(LanguageKey, language == base::Language::Japanese ? "ja" : "en");
}

}  // namespace vesk::platform
