// The window's texts in the interface language: every caption, message and title the window
// shows goes through AppText, base::Tr's text as a wxString (the one catalog, po/ja.po). The
// language at start-up is the Help menu's choice when one is remembered in the settings file,
// else the locale's; Help > Language switches it while the program runs. GUI thread only.
#pragma once

#include <wx/string.h>

#include <filesystem>
#include <string>

#include "base/text.h"

namespace vesk::platform {

// The language from configDir/settings ("language=en" or "language=ja"), else the locale's;
// sets it (base::SetLanguage) and loads the window's catalog from runDirectory/locale.
void StartLanguage(const std::filesystem::path& runDirectory,
                   const std::filesystem::path& configDir);
// Switches the language of every later AppText (the catalog of that language is loaded).
void UseLanguage(base::Language language, const std::filesystem::path& runDirectory);

// The text of english in the interface language.
wxString AppText(const char* english);
std::string AppTextUtf8(const char* english);

// The dialog resource of the interface language: the English twin ("<name>_E") in English.
std::string DialogName(const std::string& name);

// The remembered choice of the Help menu; nullopt-like: false when none is written.
bool ReadRememberedLanguage(const std::filesystem::path& configDir, base::Language& language);
// Writes "language=en|ja" into configDir/settings, other lines kept. False when it fails.
bool RememberLanguage(const std::filesystem::path& configDir, base::Language language);

}  // namespace vesk::platform
