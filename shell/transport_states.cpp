/*
 * Rebuilds the menu model as playback starts or ends, adjusts single items on top of it, and only
 * then hands the finished model to the host and records the new interface state.
 */
#include "shell/transport_states.h"

#include "shell/commands.h"

namespace vesk::shell {

void EnterPlayingState(ShellContext& ctx) {
  ApplyMenuState(ctx.state.menu, ctx.app, MenuPlaying, MenuNone, MenuNone);
  ctx.state.menu.Set(cmd::UndoWaveform, false);
  ctx.host.ApplyMenu(ctx.state.menu);
  ctx.state.interfaceState = InterfacePlaying;
}

void EnterStoppedState(ShellContext& ctx, int waveformUndoFlag) {
  ApplyMenuState(ctx.state.menu, ctx.app, MenuStopped, MenuNone, MenuNone);
  // Runs after ApplyMenuState so that the flag's setting is the one that stands.
  SetUndoMenuState(ctx.state.menu, waveformUndoFlag);
  // The running recording's file goes to the folder it was started in.
  if (ctx.host.Recording()) ctx.state.menu.Set(cmd::RecordingFolder, false);
  ctx.host.ApplyMenu(ctx.state.menu);
  ctx.state.interfaceState = InterfaceStopped;
}

}  // namespace vesk::shell
