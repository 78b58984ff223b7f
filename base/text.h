// The interface's language and the one way every visible text is looked up. The English text
// is the key (a gettext msgid); the Japanese catalog (po/ja.po, compiled with msgfmt at build
// time) gives the Japanese text. Any thread may call Tr once the language is set at start-up.
#pragma once

namespace vesk::base {

enum class Language { English, Japanese };

// The language gettext would choose from the environment: LC_ALL, then LC_MESSAGES, then
// LANG, the first one set and not empty; Japanese for "ja*", English otherwise.
Language LanguageFromLocale();

// Chooses the language of every later Tr (start-up, or the Help menu's choice).
void SetLanguage(Language language);
Language CurrentLanguage();

// The text in the current language, UTF-8; the English text itself when no translation is
// known. The pointer stays valid for the life of the process.
const char* Tr(const char* english);

// Marks a text for the catalog where it is looked up later (tables of rows, captions).
constexpr const char* TrNoop(const char* english) { return english; }

}  // namespace vesk::base
