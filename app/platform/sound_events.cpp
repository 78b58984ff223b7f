/*
 * Wraps each finished header's pointer, not its samples, in a wxThreadEvent payload and queues it
 * to the owner; NoticeHeader must read back that same pointer type.
 */
#include "app/platform/sound_events.h"

namespace vesk::platform {

wxDEFINE_EVENT(EVT_SOUND_OUTPUT_DONE, wxThreadEvent);
wxDEFINE_EVENT(EVT_SOUND_INPUT_DATA, wxThreadEvent);

BufferNotice PostBufferNotices(wxEvtHandler* owner, wxEventType type) {
  return [owner, type](BufferHeader* header) {
    auto* event = new wxThreadEvent(type);
    event->SetPayload(header);
    wxQueueEvent(owner, event);  // takes ownership; safe from any thread
  };
}

BufferHeader* NoticeHeader(const wxThreadEvent& event) {
  return event.GetPayload<BufferHeader*>();
}

}  // namespace vesk::platform
