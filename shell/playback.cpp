#include "shell/playback.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/number.h"
#include "engine/render_loop.h"

namespace vesk::shell {
namespace {

constexpr int32_t BytesFor3D = 8192;           // a rendered voice reads two blocks ahead
constexpr int32_t InFlightFrames = 10 * 1024;  // the ten queued buffers
constexpr int32_t RewindFrames = 10240;
constexpr int32_t ForwardFrames = 4096;

ViewState& CurrentView(PlaybackContext& ctx) { return ctx.app.views[ctx.app.currentSlot]; }

void RestoreCursors(Playback& pb, AppState& app) {
  for (int s = 0; s < SlotCount; ++s) {
    app.views[s].cursorBytes = pb.playStartBytes[s];
    app.views[s].cursor = pb.playStartBytes[s] / BytesPerFrame;
  }
}

void ClearPeaks(Playback& pb) {
  for (auto& p : pb.peaks) p = {0.0, 0.0};
}

void RaisePeaks(std::array<double, 2>& peaks, const engine::VoicePeaks& vp) {
  peaks[0] = std::max(peaks[0], static_cast<double>(vp.left));
  peaks[1] = std::max(peaks[1], static_cast<double>(vp.right));
}

// Mixes one voice of file slot at byte position pos into the block mix.
void MixFileVoice(Playback& pb, PlaybackContext& ctx, const engine::EngineSettings& settings,
                  int slot, int32_t pos, int settingsIndex, bool want3D,
                  engine::OverlapTail& tail, std::array<double, 2>& peaks) {
  AudioFile& file = ctx.app.files[slot];
  file.minDistance = ctx.settings.minDistance;
  const int32_t remaining = file.bytes - pos;
  engine::Voice voice = engine::FileVoice(file, ctx.app, settingsIndex, tail);
  voice.frame = pos / BytesPerFrame;
  voice.rendered = want3D && remaining >= BytesFor3D;
  voice.attenuateDry = remaining < BytesFor3D;
  if (voice.rendered) ++pb.voices3D;
  engine::VoicePeaks vp;
  engine::MixVoice(ctx.set, settings, voice, pb.blocks, &vp);
  RaisePeaks(peaks, vp);
}

// Pages the view forward when the cursor nears its right edge.
void AutoScroll(PlaybackContext& ctx) {
  ViewState& v = CurrentView(ctx);
  const double s = v.viewStart, vis = v.visibleFrames, c = v.cursor, total = v.totalFrames;
  if (c >= s + 0.9 * vis && s + vis < total - 1) {
    // Never past the last full view: a cursor moved far ahead must not page beyond the end.
    if (s + 1.9 * vis <= total)
      v.viewStart = std::min(v.cursor, std::max(v.totalFrames - v.visibleFrames, 0));
    else
      v.viewStart = std::max(v.totalFrames - v.visibleFrames - 1, 0);
    v.viewStartBytes = v.viewStart * BytesPerFrame;
    v.dirty = 1;
    ctx.host.SetWaveScroll(v.viewStart, std::max(0, v.totalFrames - v.visibleFrames));
  }
}

void ResumeDevice(Playback& pb, PlaybackContext& ctx) {
  if (!pb.paused) return;
  pb.paused = 0;
  ctx.device.Restart();
}

}  // namespace

void EnableTransport(Playback& pb) {
  for (int c : {Bgn, Rew, Fwd, End}) pb.transport[c] = 1;
  if (pb.stopped && pb.transport[Play] == 0 && pb.transport[Pause] == 0) pb.transport[Play] = 1;
  if (pb.transport[Rep] == 0) pb.transport[Rep] = 1;
}

void DisableTransport(Playback& pb, bool recording) {
  for (int c = 0; c < TransportCount; ++c)
    if (c != Rec) pb.transport[c] = 0;
  if (recording) pb.transport[Stop] = 1;
}

void RenderPlaybackBlock(Playback& pb, PlaybackContext& ctx, int16_t* out,
                         std::array<double, 2>& peaks) {
  AppState& app = ctx.app;
  const engine::EngineSettings settings = ctx.settings.Engine();
  pb.blocks.ClearMix();
  pb.voices3D = 0;
  const int32_t position = CurrentView(ctx).cursorBytes;

  if (!app.multiMode) {
    const int slot = app.currentSlot;
    if (slot >= 0 && slot < FileSlotCount && app.files[slot].occupied == 1)
      MixFileVoice(pb, ctx, settings, slot, position, SingleModeSettings,
                   app.spatial[SingleModeSettings] == 1, pb.singleTails[slot], peaks);
  } else {
    for (int t = 0; t < TrackCount; ++t) {
      const Track& track = app.multitrack.tracks[t];
      if (track.clipCount <= 0 || track.solo == 0 || track.audible == 0) continue;
      const int c = engine::SelectClip(track, position);
      if (c < 0) continue;
      const int slot = track.slot[c];
      if (slot < 0 || slot >= FileSlotCount || app.files[slot].occupied != 1) continue;
      const int32_t pos =
          position - track.start[c] * BytesPerFrame + track.inPoint[c] * BytesPerFrame;
      const bool want3D = pb.voices3D < MaxVoices3D && app.spatial[t] == 1;
      MixFileVoice(pb, ctx, settings, slot, pos, t, want3D, pb.trackTails[t], peaks);
    }
  }
  engine::LimitMix(pb.blocks.mix.data(), out);
}

namespace {

void SetPhase(Playback& pb, Phase phase) {
  pb.phase = phase;
  pb.stopped = phase == Phase::Playing ? 0 : 1;
}

// The end of this playback: the file's end, or the selection's when playback started before it
// (started at or past it, playback goes on to the end of the file).
bool AtEnd(const Playback& pb, const PlaybackContext& ctx) {
  const int slot = ctx.app.currentSlot;
  const ViewState& v = ctx.app.views[slot];
  if (v.cursorBytes >= v.totalBytes) return true;
  return v.selecting == 1 && v.cursorBytes >= v.selectionEndBytes &&
         pb.playStartBytes[slot] < v.selectionEndBytes;
}

void Queue(Playback& pb, PlaybackContext& ctx, int index) {
  pb.out[index] = 1;
  ctx.device.Write(index, pb.buffers[index].data());
}

// Renders the block at the render position into buffer index and queues it.
void QueueRendered(Playback& pb, PlaybackContext& ctx, int index) {
  pb.lastReturned = index;
  if (pb.drain > 0) --pb.drain;
  pb.peaks[index] = {0.0, 0.0};
  RenderPlaybackBlock(pb, ctx, pb.buffers[index].data(), pb.peaks[index]);
  ViewState& v = CurrentView(ctx);
  v.cursorBytes += BlockBytes;
  if (pb.drain == 0) v.cursor = std::max(0, v.cursorBytes / BytesPerFrame - InFlightFrames);
  Queue(pb, ctx, index);
}

// Draining, and the render position was moved back before the end: playing again. The
// buffers that came back during the drain are refilled at once (the others on their notices),
// and the displayed cursor stays where it was put until the queue holds the new place.
void PlayOnFromDrain(Playback& pb, PlaybackContext& ctx) {
  if (pb.phase != Phase::Draining || AtEnd(pb, ctx)) return;
  SetPhase(pb, Phase::Playing);
  pb.drain = OutputBufferCount;
  for (int i = 0; i < OutputBufferCount && pb.phase == Phase::Playing; ++i) {
    if (pb.out[i]) continue;
    if (AtEnd(pb, ctx)) {
      SetPhase(pb, Phase::Draining);
      break;
    }
    QueueRendered(pb, ctx, i);
  }
}

void ShowStoppedCells(Playback& pb, PlaybackContext& ctx) {
  pb.transport[Play] = 1;
  pb.transport[Pause] = 0;
  // Stop ends a recording too: it stays offered while one runs.
  pb.transport[Stop] = ctx.host.Recording() ? 1 : 0;
  if (pb.transport[Rep] != 0) pb.transport[Rep] = 1;
  if (pb.timeDisplayMode == 2) pb.timeDisplayMode = 1;
}

// The last buffer of a drain came back: back to the play start, then stopped or restarted.
void FinishDrain(Playback& pb, PlaybackContext& ctx) {
  RestoreCursors(pb, ctx.app);
  SetPhase(pb, Phase::Ready);
  pb.drain = OutputBufferCount;
  if (!pb.loop) {
    ResumeDevice(pb, ctx);
    ctx.device.Reset();
    ShowStoppedCells(pb, ctx);
    ctx.host.EnterStoppedState();
    ClearPeaks(pb);
  } else {
    // A reset's buffers can end the drain while paused: the restart waits, paused, on the
    // paused device.
    const int paused = pb.paused;
    pb.paused = 0;
    pb.loop = 0;
    pb.transport[Play] = 1;
    PlayCommand(pb, ctx, true);
    if (paused) {
      pb.paused = 1;
      pb.transport[Pause] = 2;
      pb.transport[Play] = 0;
    }
  }
}

}  // namespace

int BuffersOut(const Playback& pb) {
  int n = 0;
  for (uint8_t o : pb.out) n += o;
  return n;
}

void RefillBuffer(Playback& pb, PlaybackContext& ctx, int index) {
  // Not one of ours, or the notice of a buffer already accounted for: nothing to do.
  if (index < 0 || index >= OutputBufferCount || !pb.out[index]) {
    ctx.host.Invalidate(false);
    return;
  }
  pb.out[index] = 0;
  const bool silent = pb.silentNext[index] != 0;
  pb.silentNext[index] = 0;
  if (pb.phase == Phase::Ready) return;  // handed back by a stop's reset
  if (silent && pb.phase == Phase::Playing) {
    pb.buffers[index].fill(0);
    Queue(pb, ctx, index);
    ctx.host.Invalidate(false);
    return;
  }
  if (pb.phase == Phase::Playing && AtEnd(pb, ctx)) SetPhase(pb, Phase::Draining);
  if (pb.phase == Phase::Draining) {
    PlayOnFromDrain(pb, ctx);
    if (pb.phase == Phase::Draining) {
      if (pb.drain < OutputBufferCount) ++pb.drain;
      if (BuffersOut(pb) == 0) {
        FinishDrain(pb, ctx);
        ctx.host.Invalidate(false);
        return;
      }
    }
  }
  if (pb.phase == Phase::Playing && !pb.out[index]) QueueRendered(pb, ctx, index);
  AutoScroll(ctx);
  ctx.host.Invalidate(false);
}

void PlayCommand(Playback& pb, PlaybackContext& ctx, bool loopCommand) {
  if (pb.timeDisplayMode == 1) pb.timeDisplayMode = 2;
  if (pb.transport[Play] == 2 && !loopCommand) return;
  const ViewState& view = CurrentView(ctx);
  const bool starting = pb.phase == Phase::Ready && !pb.paused;
  if (pb.transport[Rep] == 0 || (starting && view.cursor >= view.totalFrames)) return;
  if (loopCommand) pb.loop = !pb.loop;
  if (pb.paused) {
    // Play on a paused transport resumes it: a Play that lit the button while the device
    // stayed paused would leave the user with silence and a frozen cursor.
    ResumeDevice(pb, ctx);
    pb.transport[Pause] = 1;
    pb.transport[Play] = 2;
  } else if (starting) {
    // The play start is taken here and only here: Stop, the end and every loop restart go
    // back to it.
    for (int s = 0; s < SlotCount; ++s) pb.playStartBytes[s] = ctx.app.views[s].cursorBytes;
    pb.drain = OutputBufferCount;
    SetPhase(pb, Phase::Playing);
    // Ten silent buffers start the device; one whose notice is still on its way (a stop's
    // reset just before) is refilled when it arrives instead of being queued twice.
    for (int i = 0; i < OutputBufferCount; ++i) {
      if (pb.out[i]) {
        pb.silentNext[i] = 1;
        continue;
      }
      pb.buffers[i].fill(0);
      Queue(pb, ctx, i);
    }
    pb.transport[Stop] = 1;
    pb.transport[Pause] = 1;
    pb.transport[Play] = 2;
  }
  pb.transport[Rep] = pb.loop ? 2 : 1;
  ctx.host.EnterPlayingState();
  ctx.host.Invalidate(false);
}

bool PlaybackActive(const Playback& pb) {
  return pb.phase != Phase::Ready || pb.transport[Play] == 2 || pb.transport[Pause] != 0;
}

void StopCommand(Playback& pb, PlaybackContext& ctx) {
  // With only a recording running there is no playback to end: its cursors, device and menu
  // states stay as they are.
  if (pb.transport[Stop] != 0 && PlaybackActive(pb)) {
    RestoreCursors(pb, ctx.app);
    SetPhase(pb, Phase::Ready);
    pb.loop = 0;
    pb.drain = OutputBufferCount;
    // A reset keeps the device paused or running as it was: a stop while paused must leave it
    // running, or the next Play queues its buffers on a device that never plays them.
    ResumeDevice(pb, ctx);
    ctx.device.Reset();
    ShowStoppedCells(pb, ctx);
    ctx.host.EnterStoppedState();
    ClearPeaks(pb);
    ctx.host.Invalidate(false);
  }
  if (ctx.host.Recording()) ctx.host.IssueCommand(CmdRec);
}

void PauseCommand(Playback& pb, PlaybackContext& ctx) {
  if (pb.transport[Pause] == 0) return;
  if (!pb.paused) {
    pb.paused = 1;
    ctx.device.Pause();
    pb.transport[Pause] = 2;
    pb.transport[Play] = 0;
  } else {
    pb.paused = 0;
    ctx.device.Restart();
    pb.transport[Pause] = 1;
    pb.transport[Play] = 2;
  }
  ctx.host.Invalidate(false);
}

void SkipToZeroCommand(Playback& pb, PlaybackContext& ctx) {
  if (pb.transport[Bgn] == 0) return;
  ViewState& v = CurrentView(ctx);
  v.cursor = v.cursorBytes = v.viewStart = v.viewStartBytes = 0;
  v.dirty = 1;
  pb.playStartBytes[ctx.app.currentSlot] = 0;
  // While playing, the reset hands back every queued buffer and each is refilled from 0.
  ctx.device.Reset();
  if (pb.transport[Pause] == 2) PauseCommand(pb, ctx);
  PlayOnFromDrain(pb, ctx);
  ctx.host.Invalidate(true);
}

void SkipToEndCommand(Playback& pb, PlaybackContext& ctx) {
  if (pb.transport[End] == 0) return;
  StopCommand(pb, ctx);
  ViewState& v = CurrentView(ctx);
  v.cursor = v.totalFrames;
  v.cursorBytes = v.totalBytes;
  ctx.host.Invalidate(true);
}

void RewindCommand(Playback& pb, PlaybackContext& ctx) {
  if (pb.transport[Rew] == 0) return;
  ViewState& v = CurrentView(ctx);
  v.cursor = std::max(0, v.cursor - RewindFrames);
  v.cursorBytes = std::max(0, v.cursorBytes - RewindFrames * BytesPerFrame);
  PlayOnFromDrain(pb, ctx);
  ctx.host.Invalidate(false);
}

void FastForwardCommand(Playback& pb, PlaybackContext& ctx) {
  if (pb.transport[Fwd] == 0) return;
  ViewState& v = CurrentView(ctx);
  v.cursor += ForwardFrames;
  v.cursorBytes += ForwardFrames * BytesPerFrame;
  if (v.cursorBytes > v.totalBytes) {
    v.cursor = v.totalFrames;
    v.cursorBytes = v.totalBytes;
  }
  ctx.host.Invalidate(false);
}

bool TransportCommand(Playback& pb, PlaybackContext& ctx, int command) {
  switch (command) {
    case CmdPlay: case 5002: PlayCommand(pb, ctx, false); return true;
    case CmdLoop: case 5007: PlayCommand(pb, ctx, true); return true;
    case CmdStop: case 5004: StopCommand(pb, ctx); return true;
    case CmdPause: case 5003: PauseCommand(pb, ctx); return true;
    case CmdSkipToZero: case 5000: SkipToZeroCommand(pb, ctx); return true;
    case CmdSkipToEnd: case 5006: SkipToEndCommand(pb, ctx); return true;
    case CmdRewind: case 5001: RewindCommand(pb, ctx); return true;
    case CmdFastForward: case 5005: FastForwardCommand(pb, ctx); return true;
    default: return false;
  }
}

const std::array<double, 2>& GaugePeaks(const Playback& pb) {
  return pb.peaks[(pb.lastReturned + 3) % OutputBufferCount];
}

void RestartDrain(Playback& pb, PlaybackContext& ctx) {
  pb.drain = OutputBufferCount;
  PlayOnFromDrain(pb, ctx);
}

bool StopForLoad(Playback& pb, PlaybackContext& ctx) {
  if (!PlaybackActive(pb)) return false;
  SetPhase(pb, Phase::Ready);
  pb.loop = 0;
  pb.drain = OutputBufferCount;
  ClearPeaks(pb);
  ResumeDevice(pb, ctx);
  ctx.device.Reset();
  // Play must not stay lit with nothing playing (nor dark after a pause).
  const bool fileOpen = pb.transport[Rep] != 0;
  ShowStoppedCells(pb, ctx);
  if (!fileOpen) pb.transport[Play] = 0;
  return true;
}

double MinDistanceFromText(std::string_view text) {
  double value = 0;
  base::ParseLeadingNumber(text.substr(0, 29), value);
  return value;
}

}  // namespace vesk::shell
