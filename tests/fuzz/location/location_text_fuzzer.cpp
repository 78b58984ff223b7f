// libFuzzer harness: location text and templates of any content leave every curve whole.
// The first byte picks the mode and the selection; the rest is the file.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "location/location_text.h"
#include "location/message.h"

using namespace vesk;

// Loads the bytes into slot 0 of one AppState kept between runs, then checks the curves whatever
// the reader answered. Slot 0's view, selection and default curves are set anew first, so one
// input's edits don't reach the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<AppState> app = [] {
    SetMessageFunction([](const std::string&, const std::string&, MessageButtons, MessageIcon) {
      return AnswerOk;
    });
    auto a = std::make_unique<AppState>();
    InitAppState(*a);
    return a;
  }();
  if (size == 0) return 0;
  const int frames = 44100 * 3;
  ViewState& view = app->views[0];
  view.totalFrames = view.visibleFrames = frames;
  view.totalBytes = view.visibleBytes = frames * 4;
  view.selecting = data[0] & 1;
  // With bits 1 and 2 set the selection runs from 1 to 132299, just inside both ends; with
  // neither, from 30000 to 90000.
  view.anchor = (data[0] & 2) ? 1 : 30000;
  view.selectionEnd = (data[0] & 4) ? frames - 1 : 90000;
  AudioFile& f = app->files[0];
  f.occupied = 1;
  CreateDefaultLocation(view, f.location.points, f.location.blocks, 0);

  // Mode "r" never writes, which makes the const_cast sound; a lone control byte gives length 0,
  // which fmemopen may refuse.
  std::FILE* stream = fmemopen(const_cast<uint8_t*>(data + 1), size - 1, "r");
  if (!stream) return 0;
  ReadLocationTextStream(stream, *app, 0, (data[0] & 8) ? TextMode::Template : TextMode::Import);
  std::fclose(stream);

  const CurveSet& pts = f.location.points;
  for (int p = 0; p < ParamCount; ++p) {
    const int n = pts.count[p];
    // The last point sits at 132300, the frame count itself.
    if (n < 2 || pts.times[p][0] != 0 || pts.times[p][n - 1] != frames) std::abort();
    for (int i = 1; i < n; ++i)
      if (pts.times[p][i] <= pts.times[p][i - 1]) std::abort();
    for (int i = 0; i < n; ++i)
      if (pts.values[p][i] < 270 || pts.values[p][i] > 9750) std::abort();
  }
  return 0;
}
