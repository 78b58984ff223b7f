// The program's resources, embedded in the binary: the dialogs "BIN_DIAL", "EQDLG",
// "PROGDIAL", "PROGDIAL_MIXDOWN", "STREAMDLG" (Japanese) with their English twins named with
// "_E" (the window loads the twin of the interface language), the transport strips "PBBAR",
// "PBBARON", "PBBARP" and the icon "ICON42". GUI thread only.
//
// Control and command numbers: in the resources a control is named by its number, and wx
// takes such a name as the window id, so XRCCTRL and FindWindow work with the program's own
// numbers. Numbers that wx reserves for its stock items (4999 .. 5999), and 0, cannot be
// window ids; they are named "ID_<number>" and get an id from wx. WxIdOf and CommandOf
// translate in both directions; the program's command table keeps its own numbers.
//
//   number        XRC name             what
//   0             "ID_0"               the equalizer's OK button
//   5000 .. 5008  "ID_5000" .. "ID_5008" the transport controls Bgn .. REC
//   5100, 5101    "ID_5100", "ID_5101" the zoom buttons
//   any other     "<number>"           the number itself is the wx id
#pragma once

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/string.h>

#include <span>
#include <string>

namespace vesk::platform {

// Loads every embedded resource into wxXmlResource::Get() (and its image handlers).
// Call once after wx is initialised; later calls do nothing. Returns false when the embedded
// data could not be read.
bool LoadResources();

// The XRC name of a control or command number: "ID_<n>" for 0 and 4999 .. 5999, else "<n>".
std::string XrcIdName(int number);
// The wx window or menu id of a control or command number.
int WxIdOf(int number);
// The program's number of a wx id (the inverse of WxIdOf); -1 for an id that is none of them.
int CommandOf(int wxId);

// Size of a dialog's client area in dialog units, as its template gives it.
struct DialogTemplate {
  const char* name;
  int widthDu;
  int heightDu;
};
std::span<const DialogTemplate> DialogTemplates();

// Creates the dialog resource name (not shown), owned by parent, with its client area sized
// to the template in the dialog's own dialog units. nullptr if there is no such resource.
wxDialog* LoadDialogResource(wxWindow* parent, const std::string& name);

// Gives dialog the texts of the resource name (the same dialog in the other language): its title
// and the label of each text, button and box of the same id. What the fields and sliders hold,
// and the controls the program added, stay as they are.
void RelabelDialog(wxDialog* dialog, const std::string& name);

// The Template menu: its place in the menu bar and the placeholder item that template items
// are inserted above.
constexpr int TemplateMenuIndex = 5;
constexpr int TemplatePlaceholderId = 501;

// The transport strip of a state: 0 "PBBAR", 1 "PBBARON", 2 "PBBARP" (288 x 32).
wxBitmap LoadTransportStrip(int state);
wxIcon LoadProgramIcon();

}  // namespace vesk::platform
