// "Export to wav file..." and "Audio mixdown...": the commands' work without the window. Both
// run the engine's block loop with a per-block callback, in which the editor serves its
// progress dialog and Cancel. The commands themselves (the guards, the prompt, playback
// stopped, the status and the file list afterwards) are ExportCommand and MixdownCommand; the
// window only runs the progress dialog around the render (Ports::RunWithProgress). GUI thread.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "audio/rendered_output.h"
#include "engine/hrtf_set.h"
#include "engine/render_loop.h"
#include "engine/renderer.h"
#include "location/model.h"
#include "shell/shell_state.h"

namespace vesk::shell {

// Results of the two commands.
constexpr int ExportDone = 1;
constexpr int ExportNothing = 0;    // nothing to render (no file; a mixdown without clips)
constexpr int ExportCancelled = 2;  // nothing written; slot 8 as it was
constexpr int ExportWriteFailed = -1;  // the user was told; no file under the target name

// The export dialog's file types, in the dialog's order (its "All Files" comes after them).
enum class ExportFormat { Wav44, Wav48, Flac44, Flac48 };
audio::OutputChoice OutputChoiceOf(ExportFormat format);
// The type of the dialog's filter `filterIndex` (counted from 1); "All Files" and anything
// beyond it take the type from the name: ".flac" is FLAC 44.1 kHz, anything else WAV 44.1 kHz.
ExportFormat ExportFormatFor(int filterIndex, const std::string& path);

// Stores minDistance into every file slot 0..8, as the render commands do before rendering.
void StoreMinDistance(AppState& app, double minDistance);

// Renders the current slot (with its curves, always in 3D while 2048 frames remain) and writes
// it to path block by block as it is rendered. exportTail is cleared first. On success the
// slot's format becomes the output format. A failed write is shown through the message
// function and stops the render; a failed or cancelled export leaves no file under path.
// `format` WAV 44.1 kHz is the program's own WAV; the others are the same render converted.
int ExportCurrentFile(AppState& app, const engine::HrtfSet& set,
                      const engine::EngineSettings& settings, double minDistance,
                      engine::OverlapTail& exportTail, const std::string& path,
                      const engine::BlockCallback& onBlock,
                      const engine::LoopOptions& options = {},
                      ExportFormat format = ExportFormat::Wav44);

// What a finished mixdown asks of the file list.
struct MixdownListChange {
  int row = -1;           // the row that shows slot 8, to select
  bool appended = false;  // the row is new: the list must add a row "Mixdown"
};

// Renders the six tracks into fresh arrays and, only when the loop finished, makes them
// slot 8 "Mixdown" (0 % 3D rate by default), current, listed once. Cancel changes nothing.
int MixdownTracks(AppState& app, const engine::HrtfSet& set,
                  const engine::EngineSettings& settings, double minDistance,
                  std::array<engine::OverlapTail, TrackCount>& trackTails,
                  const engine::BlockCallback& onBlock, MixdownListChange* list = nullptr,
                  const engine::LoopOptions& options = {});

// ---- The commands -----------------------------------------------------------------------

struct RenderCommandContext {
  ShellContext& shell;
  const engine::HrtfSet& set;
  engine::OverlapTail& exportTail;
  // Track t's pair for track t, shared with playback's Multi mode.
  std::array<engine::OverlapTail, TrackCount>& trackTails;
  Ports& progress;  // its progress dialog
  bool& running;  // a render runs: another one asked for meanwhile does nothing
};

// Command 7: in Single mode with a file current, asks for the target (unless path is given, a
// test's, whose type then comes from its name), stops playback, renders under the progress
// dialog "PROGDIAL" and on success shows the target in status part 0.
int ExportCommand(RenderCommandContext& ctx, const std::string* path = nullptr);
// Command 11: in Multi mode with a clip on a track, stops playback, renders under
// "PROGDIAL_MIXDOWN" and on success lists slot 8 "Mixdown" once, selected, with its scroll bar
// and an empty status part 0.
int MixdownCommand(RenderCommandContext& ctx);

}  // namespace vesk::shell
