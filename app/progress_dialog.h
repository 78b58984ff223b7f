// The modeless progress dialog of "Export to wav file..." ("PROGDIAL") and "Audio mixdown..."
// ("PROGDIAL_MIXDOWN"): a bar over the blocks to render, set to the blocks done ten times a
// second, the target path in label 7003 and Cancel (7001). The render loop reports blocks done through
// Progress(); the dialog closes itself on the first tick after Finish(), or at once on Cancel.
// GUI thread only.
#pragma once

#include <wx/event.h>

#include <memory>
#include <string>

class wxDialog;
class wxGauge;
class wxTimer;
class wxTimerEvent;
class wxWindow;

namespace vesk::app {

constexpr int ProgressTimerId = 32767;
constexpr int ProgressTimerMs = 100;
constexpr int ProgressCancelId = 7001;
constexpr int ProgressBarId = 7002;
constexpr int ProgressPathId = 7003;

// What the render loop and the dialog share; it outlives whichever of them goes first.
struct ProgressShared {
  int blocksDone = 0;  // -1 once the render is over
  bool cancel = false;
  bool closed = false;
};

class ProgressDialog {
 public:
  // Creates and shows the dialog resource `name` owned by parent, with the bar's range
  // 0 .. blocks and path in label 7003. A dialog that cannot be created leaves Window() null;
  // the render then runs without it.
  ProgressDialog(wxWindow* parent, const std::string& name, int blocks, const std::string& path);
  // The render is over (blocks done -1): the dialog goes on its next tick, unless it is gone.
  ~ProgressDialog();
  ProgressDialog(const ProgressDialog&) = delete;
  ProgressDialog& operator=(const ProgressDialog&) = delete;

  void Progress(int blocksDone) { shared_->blocksDone = blocksDone; }
  bool Cancelled() const { return shared_->cancel; }
  // The dialog while it is open; nullptr once it has closed (or could not be created).
  wxDialog* Window() const { return shared_->closed ? nullptr : dialog_; }
  std::shared_ptr<const ProgressShared> Shared() const { return shared_; }

 private:
  std::shared_ptr<ProgressShared> shared_ = std::make_shared<ProgressShared>();
  wxDialog* dialog_ = nullptr;  // owned by wx; destroys itself when it closes
};

// The dialog's current bar value (tests and diagnostics); -1 without a bar.
int ProgressBarValue(wxDialog* dialog);

}  // namespace vesk::app
