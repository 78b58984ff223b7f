/*
 * Passes each message to one replaceable function and returns its answer; the holder is a
 * function-local static filled on first use, so messages work before any SetMessageFunction call.
 */
#include "location/message.h"

#include <cstdio>
#include <utility>

namespace vesk {
namespace {

int PrintMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                 MessageIcon) {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  return buttons == MessageButtons::Ok ? AnswerOk : AnswerNo;
}

MessageFunction& Installed() {
  static MessageFunction fn = PrintMessage;
  return fn;
}

}  // namespace

MessageFunction SetMessageFunction(MessageFunction fn) {
  // The move leaves the holder's content unspecified, so the next statement has to refill it.
  MessageFunction old = std::move(Installed());
  Installed() = fn ? std::move(fn) : MessageFunction(PrintMessage);
  return old;
}

int ShowMessage(const MessageText& text, const MessageText& caption, MessageButtons buttons,
                MessageIcon icon) {
  return Installed()(text.value, caption.value, buttons, icon);
}

}  // namespace vesk
