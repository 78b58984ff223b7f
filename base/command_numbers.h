// The program's command numbers: menu items, control ids and the commands handlers issue to
// each other share one number space. Every layer names them from here; the command table
// (shell/commands.h) says who runs each one.
#pragma once

namespace vesk {

// 5000..5101 lie in wx's stock-id range: the wx side maps its window ids onto
// these, the program's numbers stay as they are.
namespace cmd {
constexpr int OpenLocation = 1;
constexpr int OpenAudio = 2;
constexpr int SaveLocationAs = 3;
constexpr int SaveLocation = 4;
constexpr int Close = 5;
constexpr int OpenAudioDropped = 6;  // the same command as 2
constexpr int Export = 7;
constexpr int ImportLocation = 9;
constexpr int ReplaceAudio = 10;
constexpr int Mixdown = 11;
constexpr int Quit = 99;
constexpr int Undo = 101;
constexpr int Redo = 102;
constexpr int Cut = 103;
constexpr int Copy = 104;
constexpr int Paste = 105;
constexpr int SelectAll = 107;
constexpr int UndoWaveform = 110;
constexpr int Play = 301;
constexpr int Stop = 302;
constexpr int Pause = 303;
constexpr int Rewind = 304;
constexpr int FastForward = 305;
constexpr int SkipToZero = 306;
constexpr int SkipToEnd = 307;
constexpr int Loop = 308;
constexpr int Streaming = 309;
constexpr int HrtfImport = 310;     // "Import SOFA file..." of the "HRTF set" submenu
constexpr int FirstHrtfSet = 311;   // the submenu's sets, in list order
constexpr int LastHrtfSet = 374;
constexpr int PositionWindow = 390;  // "Position window": the head seen from above and the side
constexpr int RecordingFolder = 401;
constexpr int RecordControl = 402;
constexpr int SoundDevices = 403;
constexpr int TemplatePopup = 500;
constexpr int TemplatePlaceholder = 501;
constexpr int FirstTemplate = 502;
constexpr int LastTemplate = 565;
constexpr int Equalizer = 602;
constexpr int VersionInfo = 701;
constexpr int LanguageEnglish = 702;  // Help > Language
constexpr int LanguageJapanese = 703;
constexpr int Single = 1000;
constexpr int Multi = 1001;
constexpr int ModeAzimuth = 1011;
constexpr int ModeElevation = 1012;
constexpr int ModeDistance = 1013;
constexpr int Spatial3D = 1014;
constexpr int VolumeReset = 1023;
constexpr int PanReset = 1024;
constexpr int ModeRate3D = 1025;
constexpr int ClearSolos = 1030;
constexpr int PointJump = 1032;
constexpr int PointDialog = 1033;
constexpr int TransportBgn = 5000;  // 5000..5007 map onto menu commands (TransportToMenu)
constexpr int TransportRec = 5008;
constexpr int ZoomIn = 5100;
constexpr int ZoomOut = 5101;
constexpr int FileList = 10016;
}  // namespace cmd

}  // namespace vesk
