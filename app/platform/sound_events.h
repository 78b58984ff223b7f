// Turns the notices of a sound device into events on the owning window's queue, so the owner
// handles each finished buffer on the GUI thread, in the order the device returned them.
//
//   device.Open(PostBufferNotices(this, EVT_SOUND_OUTPUT_DONE));
//   Bind(EVT_SOUND_OUTPUT_DONE, [this](wxThreadEvent& e) { OnBufferDone(NoticeHeader(e)); });
//
// The returned function runs on the device's notifier thread; it only queues the event.
// The owner closes the device before it is destroyed (Close delivers every pending notice
// first, so no event is queued to a window that is gone).
#pragma once

#include <wx/event.h>

#include "app/platform/sound_device.h"

namespace vesk::platform {

// An output buffer has been played or returned by a reset.
wxDECLARE_EVENT(EVT_SOUND_OUTPUT_DONE, wxThreadEvent);
// An input buffer has been filled or returned by a reset.
wxDECLARE_EVENT(EVT_SOUND_INPUT_DATA, wxThreadEvent);

BufferNotice PostBufferNotices(wxEvtHandler* owner, wxEventType type);

BufferHeader* NoticeHeader(const wxThreadEvent& event);

}  // namespace vesk::platform
