// What ends a mouse gesture on the views beyond the view itself: the release of a range strip
// (menus, interface state, the location dialog) and the right-click that removes a clip after
// the question. GUI thread only; no state of its own.
#pragma once

#include "base/text.h"
#include "shell/shell_state.h"

namespace vesk::shell {

// The release that ends a range-strip gesture (the waveform, or the lower ruler when toggle):
// the selection is put in order and, while stopped, the menu offers Cut and Copy or not and the
// interface state says selection made or changed. The location dialog shows the new cursor.
void FinishStripGesture(ShellContext& ctx, bool toggle);

// A right-click on the multitrack at (x, y) of a view height pixels tall: the clip under the
// pointer is offered for removal with the question and removed on Yes. Returns true when a
// clip was removed.
bool OfferClipRemoval(ShellContext& ctx, int x, int y, int height);
inline constexpr base::CatalogText RemoveClipText{
    base::TrNoop("The selected clip will be removed from the track. Continue?")};
inline constexpr base::CatalogText RemoveClipCaption{base::TrNoop("Confirm")};

}  // namespace vesk::shell
