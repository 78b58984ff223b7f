// What a GUI test does while it waits: wx handles what is queued (events, idle work, deferred
// deletions), as the editor's own loop would. Also the output of a helper program.
#pragma once

#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace vesk::testing {

inline void PumpEvents(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  do {
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
    wxMilliSleep(2);
  } while (std::chrono::steady_clock::now() < end);
}

// Handles events until done() or the timeout; returns done().
inline bool PumpEventsUntil(const std::function<bool()>& done,
                            std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done() && std::chrono::steady_clock::now() < end)
    PumpEvents(std::chrono::milliseconds(5));
  return done();
}

// What a shell command prints on its standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

}  // namespace vesk::testing
