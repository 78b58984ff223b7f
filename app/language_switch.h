// Help > Language applied at once: the menu bar's captions, the main window's buttons and
// labels, the status texts, the painted views and the open dialogs (the location dialog, the
// equalizer, the streaming dialog) change to the chosen language without a restart; what the
// window and its dialogs hold stays. GUI thread only.
#pragma once

#include "base/text.h"

namespace vesk::app {

class MainWindow;

void ApplyLanguageAtOnce(MainWindow& window, base::Language language);

// The main window's buttons whose caption is wider than the button ("Elevation" in English)
// get the largest smaller font in which it fits; the others keep the window's font.
void FitButtonCaptions(MainWindow& window);

}  // namespace vesk::app
