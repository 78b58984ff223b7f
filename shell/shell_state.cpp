#include "shell/shell_state.h"

namespace vesk::shell {

const FileDialogSpec& DialogSpec(FileDialog which) {
  static const FileDialogSpec specs[] = {
      {FileDialog::OpenAudio,
       false,
       {{"all supported media",
         "*.wav;*.mp3;*.flac;*.ogg;*.oga;*.opus;*.aif;*.aiff;*.aifc;*.caf;*.rf64"},
        {"wav audio(*.wav)", "*.wav"},
        {"mp3 audio(*.mp3)", "*.mp3"},
        {"flac audio(*.flac)", "*.flac"},
        {"ogg / opus audio(*.ogg; *.opus)", "*.ogg;*.oga;*.opus"},
        {"aiff audio(*.aif; *.aiff; *.aifc)", "*.aif;*.aiff;*.aifc"},
        {"All Files(*.*)", "*.*"}},
       "file open",
       true,
       false,
       ""},
      {FileDialog::OpenLocation,
       false,
       {{"binaural info(*.bbi)", "*.bbi"}, {"All Files(*.*)", "*.*"}},
       "位置情報の読み込み",
       true,
       false,
       ""},
      {FileDialog::ImportLocation,
       false,
       {{"binaural info(*.bbi; *.txt; *.btp)", "*.bbi;*.txt;*.btp"}, {"All Files(*.*)", "*.*"}},
       "位置情報の読み込み",
       true,
       false,
       ""},
      {FileDialog::SaveLocation,
       true,
       {{"binaural info(*.bbi)", "*.bbi"}, {"All Files(*.*)", "*.*"}},
       "名前を付けて保存",
       false,
       true,
       ".bbi"},
      {FileDialog::Export,
       true,
       // In the order of ExportFormat; the chosen type decides the file's extension.
       {{"WAV 44.1 kHz 16-bit", "*.wav"},
        {"WAV 48 kHz 16-bit", "*.wav"},
        {"FLAC 44.1 kHz", "*.flac"},
        {"FLAC 48 kHz", "*.flac"},
        {"All Files(*.*)", "*.*"}},
       "wavオーディオの書き出し",
       false,
       true,
       ".wav"},
  };
  return specs[static_cast<int>(which)];
}

void SetMenu(ShellContext& ctx, int type, int clipboard, int undo) {
  ApplyMenuState(ctx.state.menu, ctx.app, type, clipboard, undo);
  ctx.host.ApplyMenu(ctx.state.menu);
}

void SetStatus(ShellContext& ctx, int part, const std::string& text) {
  if (part < 0 || part >= static_cast<int>(ctx.state.status.size())) return;
  ctx.state.status[static_cast<size_t>(part)] = text;
  ctx.host.SetStatus(part, text);
}

int CurrentFileSlot(const AppState& app) {
  const int s = app.currentSlot;
  if (s < 0 || s >= FileSlotCount) return -1;
  return app.files[static_cast<size_t>(s)].occupied == 1 ? s : -1;
}

void MinDistanceEdited(ShellContext& ctx, const std::string& text) {
  ctx.state.settings.minDistanceText = text;
}

void DiffusionChosen(ShellContext& ctx, int index) {
  if (index >= 0 && index < static_cast<int>(DiffusionItems.size()))
    ctx.state.settings.diffusionIndex = index;
}

void SeparationChosen(ShellContext& ctx, int index) {
  if (index >= 0 && index < static_cast<int>(SeparationItems.size()))
    ctx.state.settings.separationIndex = index;
}

int EditedFileSlot(const AppState& app, const ShellState& state) {
  // Curves are edited in Single mode only: in Multi mode (where a mixdown may have made slot 8
  // current) the edits belong to the file Single mode shows.
  if (app.multiMode == 1 && state.savedSlot >= 0 && state.savedSlot < FileSlotCount &&
      app.files[static_cast<size_t>(state.savedSlot)].occupied == 1)
    return state.savedSlot;
  return CurrentFileSlot(app);
}

bool AnyFileOpen(const AppState& app) {
  for (const AudioFile& f : app.files)
    if (f.occupied == 1) return true;
  return false;
}

}  // namespace vesk::shell
