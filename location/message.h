// The one message function of the core. Readers that reject outside input (WAV check, HRTF
// loader, location text reader, ...) show their message through it; the shell installs a
// message box, tests install a recorder, command-line tools print to stderr.
// GUI thread only.
#pragma once

#include <functional>
#include <string>

#include "base/text.h"

namespace vesk {

enum class MessageButtons { Ok, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Warning, Error };

// Answers, with the values of the platform's message boxes.
constexpr int AnswerOk = 1;
constexpr int AnswerCancel = 2;
constexpr int AnswerYes = 6;
constexpr int AnswerNo = 7;

// text and caption are UTF-8. Returns one of the Answer values.
using MessageFunction = std::function<int(const std::string& text, const std::string& caption,
                                          MessageButtons buttons, MessageIcon icon)>;

// Installs fn (an empty function restores the default, which prints to stderr and answers
// Ok, or No for questions). Returns the function that was installed before.
MessageFunction SetMessageFunction(MessageFunction fn);

// A message's text or caption: a string, or a catalog text read in the current language.
struct MessageText {
  MessageText(const std::string& s) : value(s) {}                // NOLINT: implicit on purpose
  MessageText(const char* s) : value(s) {}                       // NOLINT
  MessageText(const base::CatalogText& t) : value(t.c_str()) {}  // NOLINT
  std::string value;
};

int ShowMessage(const MessageText& text, const MessageText& caption,
                MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None);

}  // namespace vesk
