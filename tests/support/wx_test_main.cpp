// The main of the GUI test binaries: wx is started once for the process and the tests run inside
// it; listing the tests needs no display.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <cstring>

#include "app/platform/ui_text.h"

int main(int argc, char** argv) {
  // InitGoogleTest takes its own flags out of argv: look for the listing before.
  bool listing = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
  testing::InitGoogleTest(&argc, argv);
  if (listing) return RUN_ALL_TESTS();
  wxApp::SetInstance(new wxApp());
  if (!wxEntryStart(argc, argv)) return 2;
  wxTheApp->CallOnInit();
  // The tests read the Japanese interface unless they run under an English locale; an editor
  // they start as a process of its own inherits the choice.
  const char* chosen = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* v = std::getenv(name); chosen == nullptr && v != nullptr && *v != '\0') chosen = v;
  if (chosen == nullptr || std::strncmp(chosen, "en", 2) != 0)
    setenv(std::getenv("LC_ALL") != nullptr ? "LC_ALL" : "LC_MESSAGES", "ja_JP.UTF-8", 1);
  vesk::platform::UseLanguage(vesk::base::LanguageFromLocale(), VESK_RUN_DIR);
  const int result = RUN_ALL_TESTS();
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
