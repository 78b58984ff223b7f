// The editor. It reads no command line; its working directory holds hrtf/, filter/ and
// template/.
#include "app/startup.h"

wxIMPLEMENT_APP(vesk::app::VeskApp);
