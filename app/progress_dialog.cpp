#include "app/progress_dialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <algorithm>

#include "app/platform/ui_text.h"
#include "app/platform/resources.h"

namespace vesk::app {

namespace {

wxGauge* BarOf(wxDialog* dialog) {
  return dynamic_cast<wxGauge*>(dialog->FindWindow(platform::WxIdOf(ProgressBarId)));
}

// Ends the dialog: the timer stops, the window goes (wx deletes it when idle).
void CloseDialog(wxDialog* dialog, wxTimer* timer, ProgressShared& shared) {
  if (shared.closed) return;
  shared.closed = true;
  timer->Stop();
  dialog->Hide();
  dialog->Destroy();
}

}  // namespace

ProgressDialog::ProgressDialog(wxWindow* parent, const std::string& name, int blocks,
                               const std::string& path) {
  dialog_ = platform::LoadDialogResource(parent, platform::DialogName(name));
  if (!dialog_) {
    shared_->closed = true;
    return;
  }
  wxDialog* dialog = dialog_;
  std::shared_ptr<ProgressShared> shared = shared_;
  if (wxGauge* bar = BarOf(dialog)) {
    bar->SetRange(std::max(1, blocks));
    bar->SetValue(0);
  }
  if (auto* label = dynamic_cast<wxStaticText*>(dialog->FindWindow(platform::WxIdOf(ProgressPathId))))
    label->SetLabel(wxString::FromUTF8(path));

  auto* timer = new wxTimer(dialog, ProgressTimerId);
  dialog->Bind(wxEVT_TIMER, [dialog, timer, shared](wxTimerEvent&) {
    if (shared->blocksDone == -1) {
      CloseDialog(dialog, timer, *shared);
      return;
    }
    // The bar shows the blocks done on every tick: an export of minutes takes a second or
    // two, and a bar stepped on a slower clock stays empty until the dialog goes.
    if (wxGauge* bar = BarOf(dialog))
      bar->SetValue(std::clamp(shared->blocksDone, 0, bar->GetRange()));
  }, ProgressTimerId);
  auto cancel = [dialog, timer, shared] {
    shared->cancel = true;
    CloseDialog(dialog, timer, *shared);
  };
  dialog->Bind(wxEVT_BUTTON, [cancel](wxCommandEvent&) { cancel(); },
               platform::WxIdOf(ProgressCancelId));
  // The close box is Cancel too: a render without its dialog could not be stopped.
  dialog->Bind(wxEVT_CLOSE_WINDOW, [cancel](wxCloseEvent&) { cancel(); });
  dialog->Bind(wxEVT_DESTROY, [dialog, timer](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == dialog) delete timer;
    event.Skip();
  });
  timer->Start(ProgressTimerMs);
  dialog->Show();
}

ProgressDialog::~ProgressDialog() { shared_->blocksDone = -1; }

int ProgressBarValue(wxDialog* dialog) {
  wxGauge* bar = dialog ? BarOf(dialog) : nullptr;
  return bar ? bar->GetValue() : -1;
}

}  // namespace vesk::app
