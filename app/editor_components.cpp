/*
 * Builds the objects behind one window's playback, export, mouse editing, dialogs, recording,
 * equalizer and streaming, and keeps them through unique pointers. Playback is made first because
 * export, the mouse handlers and the recorder are each handed a pointer or reference to it. The
 * HRTF menu is added by a separate call and asks the other objects whether a render is running.
 */
#include "app/editor_components.h"

#include <wx/slider.h>


namespace vesk::app {

EditorComponents::EditorComponents(wxWindow* owner, shell::ShellContext& ctx,
                                   const engine::HrtfSet& set,
                                   const std::function<wxWindow*(shell::Child)>& child,
                                   platform::DeviceBackend backend,
                                   shell::Editor* editor)
    : owner_(owner), editor_(editor) {
  using shell::Child;
  // Given an editor, playback, export, recording and the equalizer each get a pointer to their
  // part of it; without one they get null.
  playback_ = std::make_unique<PlaybackController>(owner, ctx, set, backend,
                                                   editor ? &editor->playback : nullptr);
  render_ = std::make_unique<RenderCommands>(owner, ctx, set, playback_.get(),
                                             editor ? &editor->exportTail : nullptr);
  MouseTargets targets;
  targets.graph = child(Child::Graph);
  targets.waveform = child(Child::Waveform);
  targets.toggleStrip = child(Child::LowerRuler);
  // The cast gives null for a missing child or one that is no wxSlider.
  targets.volume = dynamic_cast<wxSlider*>(child(Child::VolumeSlider));
  targets.pan = dynamic_cast<wxSlider*>(child(Child::PanSlider));
  targets.multitrack = child(Child::Multitrack);
  targets.trackHeads = child(Child::TrackHeads);
  mouse_ = std::make_unique<MouseHandlers>(ctx, targets, playback_.get());
  dialog_ = std::make_unique<LocationDialogWindow>(owner, ctx, targets.graph);
  recording_ = std::make_unique<RecordingWindow>(owner, ctx, *playback_, child(Child::Rec),
                                                 child(Child::Stop),
                                                 editor ? &editor->recording : nullptr);
  recording_->SetGauge(child(Child::LevelGauge));
  equalizer_ = std::make_unique<EqualizerWindow>(owner, ctx, backend,
                                                 editor ? &editor->equalizer : nullptr);
  playback_->OnWaveformUndoFlag([&ctx] { return ctx.state.waveformUndo.available ? 1 : 0; });
  stream_ = std::make_unique<StreamDialogWindow>(owner, set);
}

// Members go in reverse order of declaration, so playback_, declared first, outlives the objects
// that refer to it.
EditorComponents::~EditorComponents() = default;

void EditorComponents::AttachHrtfSets(engine::HrtfSet& set, const std::string& runDirectory) {
  // An owner that is no wxFrame becomes null here; HrtfMenu then binds no events.
  hrtf_ = std::make_unique<HrtfMenu>(dynamic_cast<wxFrame*>(owner_), set, runDirectory, [this] {
    // Streaming renders with the set too: it changes only when nothing renders.
    return playback_->Playing() || render_->Running() || (stream_ && stream_->Streaming());
  }, editor_ ? &editor_->hrtfChoice : nullptr);
}

}  // namespace vesk::app
