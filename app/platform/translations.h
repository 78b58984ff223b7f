// Hands the interface's catalog (the same .mo file base::Tr reads) to wxWidgets, so that its
// look-ups of the "vesk" domain (wxGetTranslation) give the texts Tr gives. GUI thread.
#pragma once

#include "base/text.h"

namespace vesk::platform {

// Replaces wx's translations with the catalog of the language (none for English). Call at
// start-up and again when the language changes.
void InstallTranslations(base::Language language);

}  // namespace vesk::platform
