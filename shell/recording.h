// Recording control: the REC command, the recording clock and what happens at the stop.
//
// REC while idle starts the recorder (the sound card's input written into a temporary WAV file
// of the recording folder by the recorder's own thread), shows REC pressed, enables Stop and
// starts the 100 ms recording clock. REC again, Stop, or closing the main window record
// 500 ms more, stop, and move the file to its dated name; then, unless the window is closing,
// the recording is opened (after asking when other files are open). Recordings of one run are
// numbered 1, 3, 5, ... .
//
// GUI thread only. The recorder does its file writing on its own thread; this side only starts
// it, polls it on the clock and stops it.
#pragma once

#include <cstdint>
#include <string>

#include "audio/recording.h"
#include "base/text.h"
#include "shell/playback.h"
#include "shell/shell_state.h"

namespace vesk::shell {

constexpr int RecordingTimerId = 13589;
constexpr int RecordingTickMs = 100;
constexpr int RecordingTickFrames = 4410;  // 100 ms of audio: the time display counts with it
constexpr int RecordingTailMs = 500;       // recorded after the stop request

inline constexpr base::CatalogText OpenRecordingText{base::TrNoop("Open the recorded sound now?")};
inline constexpr base::CatalogText RecordingErrorCaption{base::TrNoop("Recording error")};

// What the recorder tells at its stop.
struct RecorderResult {
  int status = audio::RecordOk;  // RecordOk, RecordFull (limit reached) or RecordIoFailed
  std::string tempPath;          // the temporary file, finished (empty: nothing was made)
  uint64_t dataBytes = 0;
};

// The recorder over the platform's input device (a fake in tests).
class Recorder {
 public:
  virtual ~Recorder() = default;
  // Starts recording into a new temporary file in folder. 1: recording. -1: the input device
  // cannot be opened; error holds the device's own text. -2: no file could be made there;
  // nothing was opened.
  virtual int Start(const std::string& folder, std::string& error) = 0;
  // Records tailMs more, stops the device and finishes the file.
  virtual RecorderResult Stop(int tailMs) = 0;
  // audio::RecordOk while recording; RecordFull or RecordIoFailed once the writer has stopped
  // by itself (the size limit, a full disk).
  virtual int Status() = 0;
};

struct Recording {
  int flag = 0;     // 0 idle, 1 recording
  int counter = 0;  // the run's recording counter
  int64_t clockFrames = 0;  // the running recording's length on its clock (4,410 per tick)
  std::string folder;    // where the running recording's temporary file lives
  std::string lastPath;  // the last recording saved
};

struct RecordingContext {
  ShellContext& shell;
  Playback& pb;
  Recorder& recorder;
  Ports& host;  // the folder, the clock, the timer, REC and Stop
};

// "Recording folder...": the chooser starts from the folder recordings go to; a folder chosen
// becomes it and is remembered for the next run. Cancel, or a recording running, changes
// nothing.
void SelectRecordingFolder(ShellContext& ctx, std::string& recordingFolder);
// "Record control": the desktop's recording-level program, PulseAudio's volume control on its
// input tab; a warning when it cannot be started.
void OpenRecordControl(ShellContext& ctx);
inline constexpr base::CatalogText RecordControlMissingText{
    base::TrNoop("Cannot open the record control. Please install pavucontrol.")};
inline constexpr base::CatalogText RecordControlCaption{base::TrNoop("Record control")};

// The recorder started and the clock running: 1; -1 after its message (nothing recorded).
int StartRecording(Recording& rec, RecordingContext& ctx);
// The tail recorded, the device stopped, the file finished; the clock killed.
RecorderResult StopRecording(Recording& rec, RecordingContext& ctx);
// The REC command (5008), also issued by Stop and the close sequence while recording.
void ToggleRecording(Recording& rec, RecordingContext& ctx);
// One tick of the recording clock: a recorder that stopped by itself is stopped and saved;
// else the recording's clock advances by 4,410 frames (the cursors stay where they are: the
// next Play starts where the user left it); then the window repaints.
void RecordingTick(Recording& rec, RecordingContext& ctx);

}  // namespace vesk::shell
