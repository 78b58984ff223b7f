/*
 * Turns scroll requests and zooms into a new start and span for one view, and into the scroll bar
 * setting that matches. ScrollCommand and ZoomCommand pick the view from multiMode and
 * currentSlot, let ScrollView, ZoomIn or ZoomOut change it, then pass the setting to the host and
 * repaint. Frame and byte fields change together, and a new start is held between 0 and Limit.
 */
#include "shell/view_scroll.h"

#include <algorithm>

namespace vesk::shell {

namespace {

int Limit(const ViewState& view) { return std::max(0, view.totalFrames - view.visibleFrames); }

void SetStart(ViewState& view, int start) {
  view.viewStart = start;
  view.viewStartBytes = start * BytesPerFrame;
}

// Zoom keeps the start inside the file for the new span.
int ClampStart(const ViewState& view, long long start) {
  return static_cast<int>(std::clamp<long long>(start, 0, Limit(view)));
}

}  // namespace

ScrollBarSetting ScrollBarFor(const ViewState& view) {
  return {true, Limit(view), view.viewStart};
}

ScrollBarSetting ScrollView(ViewState& view, int graphWidth, ScrollRequest request, int barWidth,
                            int pointerX) {
  // Whole frames per pixel: 441000 visible frames on 1000 pixels give 441, so a line moves 4410
  // frames and a page 22050.
  const long long step = graphWidth > 0 ? view.visibleFrames / graphWidth : 0;
  const long long limit = Limit(view);
  long long d = 0;
  switch (request) {
    case ScrollRequest::LineLeft: d = -10 * step; break;
    case ScrollRequest::LineRight: d = 10 * step; break;
    case ScrollRequest::PageLeft: d = -50 * step; break;
    case ScrollRequest::PageRight: d = 50 * step; break;
    case ScrollRequest::ThumbTrack: {
      // A bar too narrow for its two arrows has no track to follow.
      const int track = barWidth - 56;
      // With barWidth 1056 and limit 88000 a track pixel is worth 88 frames, so a pointer at 528
      // means frame 44000; subtracting viewStart makes that a distance, as in the other cases.
      if (track > 0) d = (limit / track) * (pointerX - 28) - view.viewStart;
      break;
    }
    case ScrollRequest::Other: break;
  }
  // Limit is never negative, so the bounds stay in the order std::clamp requires.
  d = std::clamp<long long>(d, -view.viewStart, limit - view.viewStart);
  ScrollBarSetting bar;
  if (d != 0) SetStart(view, static_cast<int>(view.viewStart + d));
  if (d != 0 || request == ScrollRequest::Other) bar = ScrollBarFor(view);
  view.dirty = 1;
  return bar;
}

ScrollBarSetting ZoomIn(ViewState& view, int graphWidth) {
  if (graphWidth > 0 && view.visibleFrames / graphWidth > 44) {
    const int old = view.visibleFrames;
    view.visibleFrames = old / 2;
    view.visibleBytes = view.visibleFrames * BytesPerFrame;
    // A quarter of the old span is half the new one, which centres the cursor: 80000 visible
    // frames with the cursor at 50000 become 40000 frames from 30000.
    SetStart(view, ClampStart(view, static_cast<long long>(view.cursor) - old / 4));
  }
  view.dirty = 1;
  return ScrollBarFor(view);
}

ScrollBarSetting ZoomOut(ViewState& view, int /*graphWidth*/) {
  const long long doubled = 2LL * view.visibleFrames;
  view.visibleFrames = static_cast<int>(std::min<long long>(doubled, view.totalFrames));
  view.visibleBytes = view.visibleFrames * BytesPerFrame;
  SetStart(view, ClampStart(view, static_cast<long long>(view.cursor) - view.visibleFrames / 2));
  view.dirty = 1;
  return ScrollBarFor(view);
}

namespace {

void SetBar(ShellContext& ctx, bool multitrack, const ScrollBarSetting& s) {
  if (multitrack) {
    ctx.host.SetMultiScroll(s.position, s.maximum);
  } else {
    ctx.host.SetWaveScroll(s.position, s.maximum);
  }
}

}  // namespace

void ScrollCommand(ShellContext& ctx, bool multitrack, ScrollRequest request, int barWidth,
                   int pointerX) {
  AppState& app = ctx.app;
  if (multitrack != (app.multiMode != 0)) return;
  const int slot = multitrack ? MultitrackSlot : app.currentSlot;
  if (slot < 0 || slot >= SlotCount) return;
  const ScrollBarSetting setting =
      ScrollView(app.views[slot], app.graphWidth, request, barWidth, pointerX);
  // A request that moved nothing leaves the bar alone, yet the views are still repainted.
  if (setting.set) SetBar(ctx, multitrack, setting);
  ctx.host.Invalidate(false);
}

void ZoomCommand(ShellContext& ctx, bool in) {
  AppState& app = ctx.app;
  const bool multi = app.multiMode != 0;
  const int slot = multi ? MultitrackSlot : app.currentSlot;
  if (slot < 0 || slot >= SlotCount) return;
  ViewState& view = app.views[slot];
  SetBar(ctx, multi, in ? ZoomIn(view, app.graphWidth) : ZoomOut(view, app.graphWidth));
  ctx.host.FocusMainWindow();
  ctx.host.Invalidate(false);
}

}  // namespace vesk::shell
