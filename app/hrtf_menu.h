// The "HRTF set" submenu of the Playback menu: one checked item per set of the run folder's
// hrtf/ (head01 first) above "Import SOFA file...", the set in use named in the status bar's
// third part. The choosing, converting and remembering are the shell's (shell/hrtf_choice.h);
// this only builds the items, shows the file dialog and greys the items while playback, an
// export or a mixdown runs. GUI thread only.
#pragma once

#include <wx/frame.h>
// wx/weakref.h uses std::is_base_of without including its header.
#include <type_traits>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/hrtf_set.h"
#include "shell/hrtf_choice.h"

class wxMenu;
class wxIdleEvent;
class wxMenuEvent;

namespace vesk::app {

class HrtfMenu : public shell::Ports {
 public:
  // owner: the frame with the menu bar (holding item 310) and the status bar. set: the set
  // the editor renders with. rendering: true while the set is in use. state: the editor's
  // choice (one of the menu's own when null).
  HrtfMenu(wxFrame* owner, engine::HrtfSet& set, const std::string& runDirectory,
           std::function<bool()> rendering, shell::HrtfChoiceState* state = nullptr);
  ~HrtfMenu() override;

  // After the default set has been loaded: the remembered set, the items, the status text.
  void Start();
  // 310 (import) and 311..374 (the sets); false for any other number.
  bool HandleCommand(int command);

  shell::HrtfChoice& Choice() { return *choice_; }

  // shell::Ports, the HRTF choice.
  bool AskSofaPath(std::string& path) override;
  bool Rendering() override { return rendering_ && rendering_(); }
  void SetsChanged() override;
  void SetHrtfStatus(const std::string& text) override;
  void ShowStartNote(const std::string& text) override;

 private:
  wxMenu* Submenu() const;
  // Greys or enables every item when the rendering state has changed (or always, forced).
  void ApplyEnabled(bool force);
  void OnIdle(wxIdleEvent& event);
  void OnMenuOpen(wxMenuEvent& event);

  wxWeakRef<wxFrame> owner_;
  std::function<bool()> rendering_;
  std::unique_ptr<shell::HrtfChoice> choice_;
  int filterIndex_ = 0;
  bool inCommand_ = false;
  bool enabled_ = true;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // for rebuilds posted to the owner
};

}  // namespace vesk::app
