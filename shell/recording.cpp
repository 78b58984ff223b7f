/*
 * Runs a recording from the REC command to the saved file. ToggleRecording is both start and stop,
 * chosen by rec.flag; the tick calls it too when the recorder has ended by itself, so each ending
 * takes the same path. That path stops the recorder, restores the controls, moves the temporary
 * file to its final name and then offers it for opening. Playback's transport and time display are
 * shared, so Stop is disabled only when playback does not need it.
 */
#include "shell/recording.h"

#include "base/text.h"
#include "location/message.h"

namespace vesk::shell {

namespace {

void Warn(const std::string& text) {
  ShowMessage(text, RecordingErrorCaption, MessageButtons::Ok, MessageIcon::Warning);
}

std::string CreateFailedText(const std::string& folder) {
  return base::Fill(
      base::Tr("The recording file cannot be created. Please check that the recording "
               "folder can be written to.\n{1}"),
      {folder});
}

std::string KeptAtText(const std::string& what, const std::string& tempPath) {
  return base::Fill(base::Tr("{1} The recording is kept in this file:\n{2}"), {what, tempPath});
}

}  // namespace

void SelectRecordingFolder(ShellContext& ctx, std::string& recordingFolder) {
  // Greyed while recording; a stray command changes nothing then either.
  if (ctx.host.Recording()) return;
  // The chooser works on a copy, so a cancel leaves the caller's folder as it was.
  std::string folder = recordingFolder;
  if (!ctx.host.AskFolder(folder)) return;
  recordingFolder = folder;
  RememberFolder(ctx.state, FileKind::Recording, folder);
}

void OpenRecordControl(ShellContext& ctx) {
  if (ctx.host.StartProgram({"pavucontrol", "--tab=4"})) return;
  ShowMessage(RecordControlMissingText, RecordControlCaption, MessageButtons::Ok,
              MessageIcon::Warning);
}

int StartRecording(Recording& rec, RecordingContext& ctx) {
  const std::string folder = ctx.host.Folder();
  std::string error;
  const int r = ctx.recorder.Start(folder, error);
  // Here error is not shown, since the failure concerns the folder and not the device.
  if (r == -2) {
    Warn(CreateFailedText(folder));
    return -1;
  }
  if (r != 1) {
    // The device's own words, in a plain warning box.
    ShowMessage(error, "", MessageButtons::Ok, MessageIcon::Warning);
    return -1;
  }
  // Reached only on success, so a failed start leaves the previous folder and clock in place.
  rec.folder = folder;
  rec.clockFrames = 0;
  ctx.host.StartTimer();
  return 1;
}

RecorderResult StopRecording(Recording& /*rec*/, RecordingContext& ctx) {
  // Stop comes first because it still records the tail; the timer is ended whatever the result
  // says.
  RecorderResult result = ctx.recorder.Stop(RecordingTailMs);
  ctx.host.KillTimer();
  return result;
}

void ToggleRecording(Recording& rec, RecordingContext& ctx) {
  Playback& pb = ctx.pb;
  ShellContext& shell = ctx.shell;
  if (rec.flag == 0) {
    // Chosen before the start and put back to 0 if that fails; playback that begins or ends later
    // does not change it here.
    pb.timeDisplayMode = PlaybackActive(pb) ? 2 : 1;
    ++rec.counter;
    if (StartRecording(rec, ctx) != 1) {
      // A start that recorded nothing takes no number: the run's files stay 1, 3, 5, ...
      --rec.counter;
      pb.timeDisplayMode = 0;
      ctx.host.ShowRecButton(false);
      shell.host.Invalidate(false);
      return;
    }
    rec.flag = 1;
    // The file goes to the folder it was started in: no other may be chosen meanwhile.
    shell.state.menu.Set(cmd::RecordingFolder, false);
    shell.host.ApplyMenu(shell.state.menu);
    ctx.host.ShowRecButton(true);
    // Stop may already be enabled by playback, and is then left alone.
    if (pb.transport[Stop] == 0) {
      pb.transport[Stop] = 1;
      ctx.host.ShowStop(1);
    }
    shell.host.Invalidate(false);
    return;
  }

  // Taken before the stop, which records 500 ms more, so the time used for the file name is that
  // of the request.
  const audio::RecordingTime time = ctx.host.Now();
  const RecorderResult result = StopRecording(rec, ctx);
  // Cleared before any message box below, so a tick that still arrives returns at once.
  rec.flag = 0;
  pb.timeDisplayMode = 0;
  if (!PlaybackActive(pb) && pb.transport[Stop] != 0) {
    pb.transport[Stop] = 0;
    ctx.host.ShowStop(0);
  }
  if (!PlaybackActive(pb)) {
    shell.state.menu.Set(cmd::RecordingFolder, true);
    shell.host.ApplyMenu(shell.state.menu);
  }
  ctx.host.ShowRecButton(false);
  shell.host.Invalidate(false);

  // The file takes the odd number and the counter moves on to an even one: the first start makes
  // it 1, the stop 2, the next start 3. The number is used up even if saving fails below.
  const int counter = rec.counter;
  ++rec.counter;
  if (result.tempPath.empty()) {
    Warn(CreateFailedText(rec.folder));
    return;
  }
  std::string finalPath;
  // On failure the temporary file is left where it is and the message names it, so the sound is
  // not lost.
  if (audio::PlaceRecording(result.tempPath, rec.folder, time, counter, finalPath) !=
      audio::RecordOk) {
    Warn(KeptAtText(base::Tr("The recording could not be saved."), result.tempPath));
    return;
  }
  rec.lastPath = finalPath;
  // The file is already in place by now, so these warnings do not end the command: the recording
  // is still offered for opening.
  if (result.status == audio::RecordIoFailed) {
    // The disk filled up or went away: what reached the file is kept under its name.
    Warn(
        base::Fill(base::Tr("Writing the recording file failed, so the recording was stopped. What "
                            "was written is saved in this file:\n{1}"),
                   {finalPath}));
  } else if (result.status == audio::RecordFull) {
    Warn(base::Fill(
        base::Tr("The recording file reached the WAV file limit (4 GB), so the recording "
                 "was stopped and saved.\n{1}"),
        {finalPath}));
  }
  if (shell.state.closing) return;
  // With no file open the question is skipped and the recording opens directly.
  if (shell.app.openCount > 0 &&
      ShowMessage(OpenRecordingText, ConfirmCaption, MessageButtons::YesNo) != AnswerYes)
    return;
  // The path has to be set before the command that opens it is issued.
  shell.state.audioPath = finalPath;
  shell.state.pathGiven = true;
  shell.host.IssueCommand(cmd::OpenAudio);
}

void RecordingTick(Recording& rec, RecordingContext& ctx) {
  if (rec.flag == 0) return;
  // The flag is still 1 here, so the toggle takes its stop branch, which also reports why the
  // recorder ended.
  if (ctx.recorder.Status() != audio::RecordOk) {
    ToggleRecording(rec, ctx);
    return;
  }
  // Counts ticks, not samples received: 10 ticks show 44,100 frames, so the clock is only an
  // approximation of the file's length.
  rec.clockFrames += RecordingTickFrames;
  ctx.shell.host.Invalidate(false);
}

}  // namespace vesk::shell
