// The interface's language and the one way every visible text is looked up. The English text
// is the key (a gettext msgid); the Japanese catalog (po/ja.po, compiled with msgfmt at build
// time into the run folder as locale/ja/LC_MESSAGES/vesk.mo) gives the Japanese text.
//
// One catalog, two readers. The core (and so the shell, the tools and the app) reads the .mo
// file itself through Tr: it needs neither wxWidgets nor a generated system locale, and the
// language can change while the program runs. The editor also hands the same .mo to
// wxTranslations (app/platform/translations.h), so that wx's own look-ups of the "vesk" domain
// give the same texts. The catalog is looked for beside the executable (the run folder), then
// in ../share/locale for an installed layout.
//
// Threads: the first call of anything here reads the environment (as gettext does) and the
// catalog; Tr may be called from any thread.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>

namespace vesk::base {

enum class Language { English, Japanese };

// The language gettext would choose from the environment: LC_ALL, then LC_MESSAGES, then
// LANG, the first one set and not empty; Japanese for "ja*", English otherwise.
Language LanguageFromLocale();

// Chooses the language of every later Tr (start-up, or the Help menu's choice). Until it is
// called the language is LanguageFromLocale(), so a tool or a test follows the locale.
void SetLanguage(Language language);
Language CurrentLanguage();

// The text in the current language, UTF-8; the English text itself when no translation is
// known (or the catalog is missing). The pointer stays valid for the life of the process.
const char* Tr(const char* english) __attribute__((format_arg(1)));
inline std::string TrString(const std::string& english) { return Tr(english.c_str()); }

// A translated text with its places filled: "{1}" .. "{9}" become values[0] .. values[8], in
// whatever order the language puts them. Other braces are kept.
std::string Fill(const char* text, std::initializer_list<std::string> values);

// Two sentences one after the other: with a space in English, without one in Japanese.
std::string JoinSentences(const std::string& first, const std::string& second);

// Marks a text for the catalog where it is looked up later (tables of rows, captions).
constexpr const char* TrNoop(const char* english) { return english; }

// A visible text held by its English key and read in the current language wherever it is used:
// the message constants of the readers and the shell, which are defined once at namespace scope
// (write the key through TrNoop so that the catalog's extraction finds it).
class CatalogText {
 public:
  constexpr explicit CatalogText(const char* english) : english_(english) {}
  const char* c_str() const { return Tr(english_); }
  std::string str() const { return c_str(); }
  operator const char*() const { return c_str(); }
  operator std::string() const { return c_str(); }
  constexpr const char* English() const { return english_; }

  friend bool operator==(const CatalogText& a, const std::string& b) { return b == a.c_str(); }
  friend bool operator==(const CatalogText& a, const char* b) {
    return b != nullptr && std::string(b) == a.c_str();
  }
  friend std::ostream& operator<<(std::ostream& out, const CatalogText& t) {
    return out << t.c_str();
  }

 private:
  const char* english_;
};

inline std::string operator+(const CatalogText& a, const std::string& b) { return a.str() + b; }
inline std::string operator+(const std::string& a, const CatalogText& b) { return a + b.str(); }
inline std::string operator+(const CatalogText& a, const char* b) { return a.str() + b; }
inline std::string operator+(const char* a, const CatalogText& b) { return a + b.str(); }

// The same with the C string conversion only, for a text searched for in a std::string (whose
// find overloads would take either conversion of a CatalogText).
class CatalogLabel {
 public:
  constexpr explicit CatalogLabel(const char* english) : english_(english) {}
  const char* c_str() const { return Tr(english_); }
  operator const char*() const { return c_str(); }
  constexpr const char* English() const { return english_; }

  friend bool operator==(const CatalogLabel& a, const std::string& b) { return b == a.c_str(); }
  friend std::ostream& operator<<(std::ostream& out, const CatalogLabel& t) {
    return out << t.c_str();
  }

 private:
  const char* english_;
};

// The compiled catalog of a language's texts ("" for English, which needs none, or when no
// catalog is found). The editor gives this file to wxTranslations.
std::string CatalogFile(Language language);
// The folder holding locale/<lang>/LC_MESSAGES/vesk.mo, as wxFileTranslationsLoader wants it.
std::string CatalogRoot();

inline constexpr char CatalogDomain[] = "vesk";

}  // namespace vesk::base
