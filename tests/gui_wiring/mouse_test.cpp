// Real gestures on the editing controls through the X server (wxUIActionSimulator under Xvfb):
// the graph's click, drag and right-click, a strip's right-to-left range, placing and removing
// clips on the multitrack, the track heads' S, M and 3D, and the sliders.
#include <wx/uiaction.h>

#include "app/mouse_handlers.h"
#include "app/playback_controller.h"
#include "fixture.h"
#include "location/clip_edit.h"
#include "location/conversion.h"
#include "location/curve_edit.h"
#include "shell/commands.h"
#include "shell/gesture_endings.h"

namespace vesk::app::testing {
namespace {

// The simulator moves the pointer in screen coordinates, so a point given relative to a control
// has to be converted before it is used.
wxPoint Screen(wxWindow* w, int x, int y) { return w->ClientToScreen(wxPoint(x, y)); }

// Each test sends pointer events to the frame's real controls and then reads the result from the
// shared app state and from what the host recorded. The handlers under test come from SetUp; a
// test that needs playback puts its own in their place.
class MouseTest : public WiringTest {
 protected:
  void SetUp() override {
    WiringTest::SetUp();
    // A skip inside the base SetUp returns from that function only, so without this check the
    // lines below would go on and use a fixture that is not ready.
    if (IsSkipped()) return;
    OpenFile(0, NoiseWav("mouse.wav", 4.0));
    MouseTargets t;
    t.graph = frame->graph;
    t.waveform = frame->waveform;
    t.toggleStrip = frame->toggleStrip;
    t.volume = frame->volume;
    t.pan = frame->pan;
    t.multitrack = frame->multitrack;
    t.trackHeads = frame->trackHeads;
    // The null playback pointer means strip presses in these tests just move the cursor; the
    // playback test builds its own handlers with a controller.
    mouse = std::make_unique<MouseHandlers>(ctx, t, nullptr);
  }
  // A timeline of 1,000 frames per pixel, so the fixtures' clips are wide enough to hit.
  void EnterMultiMode() {
    app->multiMode = 1;
    app->currentSlot = MultitrackSlot;
    ViewState& timeline = app->views[MultitrackSlot];
    timeline.visibleFrames = GraphWidth * 1000;
    // Frames and bytes describe the same span and have to agree; a frame takes four bytes.
    timeline.visibleBytes = timeline.visibleFrames * 4;
  }
  void TearDown() override {
    // The handlers were built over the frame's controls and ctx, so they go before the base class
    // takes the fixture down.
    mouse.reset();
    WiringTest::TearDown();
  }

  void MoveTo(wxWindow* w, int x, int y) {
    // The event travels through the X server and back into the queue, so the pump after the move
    // lets the control see it before the next step of a gesture.
    sim.MouseMove(Screen(w, x, y));
    Pump(25ms);
  }
  // Another test's window may have come up over ours on the shared display.
  void OnTop() {
    frame->Raise();
    Pump(10ms);
  }
  void Click(wxWindow* w, int x, int y, int button = wxMOUSE_BTN_LEFT) {
    OnTop();
    MoveTo(w, x, y);
    // Press and release are pumped separately, so the handlers see two events with time between
    // them, as from a real hand.
    sim.MouseDown(button);
    Pump(25ms);
    sim.MouseUp(button);
    Pump(40ms);
  }
  // Press at (x0, y0), move in steps to (x1, y1), release there.
  void Drag(wxWindow* w, int x0, int y0, int x1, int y1, int steps = 6) {
    OnTop();
    MoveTo(w, x0, y0);
    sim.MouseDown();
    Pump(25ms);
    // Multiplying before dividing makes the last step land exactly on the target. From x 400 to
    // 100 in 6 steps the pointer visits 350, 300, 250, 200, 150 and 100.
    for (int i = 1; i <= steps; ++i)
      MoveTo(w, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    sim.MouseUp();
    Pump(40ms);
  }

  const CurveSet& Points() { return app->files[0].location.points; }
  int Count(int param) { return Points().count[static_cast<size_t>(ParamIndex(param))]; }
  // Index of the breakpoint at frame t of the azimuth curve, or -1.
  int PointAt(int32_t t) {
    // The lookup is by exact frame, so a breakpoint that has moved by even one frame in time
    // counts as missing. That is how the drag checks notice a changed time.
    const int p = ParamIndex(Azimuth);
    for (int i = 0; i < Points().count[p]; ++i)
      if (Points().times[p][static_cast<size_t>(i)] == t) return i;
    return -1;
  }

  wxUIActionSimulator sim;
  std::unique_ptr<MouseHandlers> mouse;
};

TEST_F(MouseTest, GraphClickPlacesDragMovesAndRightClickDeletes) {
  app->editMode = Azimuth;
  const ViewState& view = app->views[0];
  const int fpp = FramesPerPixel(view, GraphWidth);
  const int height = frame->graph->GetClientSize().y;
  // A fresh curve already has two breakpoints; the counts of 3 and 2 further down are relative to
  // this.
  ASSERT_EQ(Count(Azimuth), 2);

  Click(frame->graph, 200, 60);
  // A pixel stands for the frame at the view's start plus its x times the frames per pixel, so the
  // breakpoint is expected at exactly this time and not merely near it.
  const int32_t t = view.viewStart + fpp * 200;
  ASSERT_EQ(Count(Azimuth), 3) << "a click adds a breakpoint";
  // The index is kept because a drag that changes only the value must leave the breakpoint in the
  // same place in the curve.
  const int i = PointAt(t);
  ASSERT_GE(i, 0) << "at the frame under the pixel";
  EXPECT_EQ(Points().values[0][static_cast<size_t>(i)], GraphFromMouse(60, height));
  EXPECT_EQ(app->mouseDown, 0);
  // Only the lowest bit is tested, so other bits of the history state may hold anything.
  EXPECT_EQ(app->historyState & 1, 1) << "the edit is offered for undo";
  EXPECT_EQ(app->locationSaved, 0);
  EXPECT_GE(host.focuses, 1) << "the release gives the focus back to the main window";

  // Dragging the breakpoint down changes its value, not its time; the drag may leave the
  // graph: the position is clamped to it.
  Drag(frame->graph, 200, 60, 200, 150);
  ASSERT_EQ(Count(Azimuth), 3) << "a press on a breakpoint hits it instead of adding one";
  ASSERT_EQ(PointAt(t), i);
  EXPECT_NEAR(Points().values[0][static_cast<size_t>(i)], GraphFromMouse(152, height), 60);

  // The drag starts at y 150, where the previous one left the breakpoint; starting elsewhere could
  // miss it and add a new one. It ends 80 pixels above the control, where the pointer is followed
  // only while it is captured.
  Drag(frame->graph, 200, 150, 200, -80);
  ASSERT_EQ(Count(Azimuth), 3);
  EXPECT_NEAR(Points().values[0][static_cast<size_t>(i)], GraphFromMouse(7, height), 60)
      << "dragged above the graph, the value stops at its upper margin";
  EXPECT_FALSE(frame->graph->HasCapture()) << "the release frees the pointer";

  // Earlier gestures have already given the focus back, so the right-click is judged by the
  // increase and not by the total.
  const int before = host.focuses;
  // The breakpoint now sits at the upper margin, far from y 100. That it is still deleted shows
  // the hit goes by the column at x 200, not by the height of the press.
  Click(frame->graph, 200, 100, wxMOUSE_BTN_RIGHT);
  EXPECT_EQ(Count(Azimuth), 2) << "a right-click deletes the breakpoint under the pointer";
  EXPECT_EQ(PointAt(t), -1);
  EXPECT_GT(host.focuses, before);

  // Pixel 0 is the view's first frame, where the curve's opening breakpoint lies.
  Click(frame->graph, 0, 100, wxMOUSE_BTN_RIGHT);
  EXPECT_EQ(Count(Azimuth), 2) << "the first breakpoint is never deleted";
}

TEST_F(MouseTest, StripDragRightToLeftSelectsTheRangeInOrder) {
  struct Case {
    const char* name;
    bool toggle;
  };
  // Both strips must behave alike, so the same gesture and the same checks run on the file's
  // waveform and on the toggle strip.
  for (const Case& c : {Case{"WavInfo", false}, Case{"PBToggleB", true}}) {
    SCOPED_TRACE(c.name);
    wxWindow* strip = c.toggle ? frame->toggleStrip : frame->waveform;
    ViewState& view = app->views[0];
    view.selecting = 0;
    // Clearing the list makes the check for a menu update below speak of this pass alone, not of
    // one left by the strip before.
    host.menus.clear();
    const int refreshes = host.dialogRefreshes;
    const int y = strip->GetClientSize().y / 2;
    // The press at 400 comes first but is the later time. The release at 100 must therefore become
    // the cursor and the press the selection's end, so that start stays before end.
    Drag(strip, 400, y, 100, y);
    EXPECT_EQ(view.selecting, 1);
    EXPECT_EQ(view.cursor, StripFrameAt(view, GraphWidth, 100));
    EXPECT_EQ(view.selectionEnd, StripFrameAt(view, GraphWidth, 400));
    // The anchor has moved to the left end too, although the press was on the right.
    EXPECT_EQ(view.anchor, view.cursor);
    EXPECT_EQ(view.cursorBytes, 4 * view.cursor);
    EXPECT_EQ(view.selectionEndBytes, 4 * view.selectionEnd);
    ASSERT_FALSE(host.menus.empty()) << "the selection-made menu state is applied";
    EXPECT_TRUE(host.menus.back().Enabled(shell::cmd::Copy));
    EXPECT_EQ(state->interfaceState, shell::InterfaceSelectionMade);
    EXPECT_EQ(host.dialogRefreshes, refreshes + 1) << "the location dialog shows the cursor";

    // The click falls inside the range from 100 to 400, so it is a press on selected frames that
    // has to drop the selection.
    Click(strip, 250, y);
    EXPECT_EQ(view.selecting, 0) << "a click drops the range";
    EXPECT_EQ(view.cursor, StripFrameAt(view, GraphWidth, 250));
    EXPECT_FALSE(host.menus.back().Enabled(shell::cmd::Copy));
    EXPECT_EQ(state->interfaceState, shell::InterfaceSelectionChanged);
  }
}

TEST_F(MouseTest, StripPressDuringPlaybackPlaysOnFromThePressedFrame) {
  ASSERT_NE(Hrtf(), nullptr);
  // The null backend lets this test run without a sound server; what matters here is positions,
  // not sound.
  PlaybackController playback(frame, ctx, *Hrtf(),
                              platform::DeviceBackend::Null);
  MouseTargets t;
  t.waveform = frame->waveform;
  mouse = std::make_unique<MouseHandlers>(ctx, t, &playback);
  playback.EnableTransport(true);
  ASSERT_TRUE(playback.HandleCommand(shell::CmdPlay));
  // A drain of zero means no replacement of buffers is under way, so a value above zero after the
  // click can only come from the press.
  ASSERT_TRUE(PumpUntil([&] { return playback.State().drain == 0; }, 5s));
  ViewState& view = app->views[0];
  // The frame is worked out before the click, from the view as it is when the pointer goes down.
  const int32_t pressed = StripFrameAt(view, GraphWidth, 400);
  // Without this distance, playback could reach the pressed frame by itself and the checks below
  // would pass with no jump at all.
  ASSERT_GT(pressed, view.cursorBytes / 4 + 8 * 1024) << "the press is well ahead of playback";
  Click(frame->waveform, 400, 40);
  EXPECT_GT(playback.State().drain, 0) << "the buffers in flight are replaced first";
  EXPECT_EQ(view.cursor, pressed) << "the displayed cursor waits at the pressed frame";
  EXPECT_GE(view.cursorBytes, 4 * pressed) << "rendering goes on from there";
  // Click keeps pumping events after the press, so some blocks may already be rendered from the
  // new position; fewer than ten are allowed.
  EXPECT_LT(view.cursorBytes, 4 * pressed + 10 * BlockBytes);
  // The controller is a local and is destroyed when the test body ends, before TearDown runs. The
  // handlers hold a pointer to it, so they have to go first.
  mouse.reset();
}

TEST_F(MouseTest, StripHeldAtTheRightEdgeScrollsTheView) {
  ViewState& view = app->views[0];
  // With a quarter of the file in view there are three quarters left to scroll through. If the
  // whole file were visible, the edge would have nowhere to go.
  view.visibleFrames = view.totalFrames / 4;
  view.visibleBytes = view.visibleFrames * 4;
  const int y = 40;
  // The press starts well inside the strip. The moves that follow switch between two x positions,
  // because setting the pointer where it already is would send no motion event.
  MoveTo(frame->waveform, 300, y);
  sim.MouseDown();
  Pump(25ms);
  // Past the strip: the position is clamped to its last pixel, inside the scroll margin.
  for (int i = 0; i < 70; ++i) MoveTo(frame->waveform, GraphWidth + 40 + (i % 2), y);
  sim.MouseUp();
  Pump(40ms);
  EXPECT_EQ(view.viewStart, view.totalFrames - view.visibleFrames)
      << "moves at the edge page forward a twentieth at a time, up to the end";
  // The release pixel is converted with the view as it stands after scrolling, so the selection's
  // end follows the scrolled view and not the one at the press.
  EXPECT_EQ(view.selectionEnd, StripFrameAt(view, GraphWidth, GraphWidth - 1));
}

TEST_F(MouseTest, FileThenTrackPlacesClipsAndRightClickRemovesOne) {
  // Slot 1 holds a file of another length than slot 0, so a clip's slot and length tell which file
  // was placed.
  OpenFile(1, NoiseWav("mouse_b.wav", 1.0));
  EnterMultiMode();
  // The six tracks share the height equally, so the middle of track 2 is at two and a half row
  // heights.
  const int rowHeight = frame->multitrack->GetClientSize().y / 6;
  // The reference follows the live track, so the checks after each click read its current clips.
  const Track& track = app->multitrack.tracks[2];

  // The file list's focus sets draggedSlot; the click on track 2 places the file at 0 on the
  // empty track, wherever the click was.
  app->draggedSlot = 1;
  Click(frame->multitrack, 300, 2 * rowHeight + rowHeight / 2);
  ASSERT_EQ(track.clipCount, 1);
  EXPECT_EQ(track.start[0], 0);
  EXPECT_EQ(track.slot[0], 1);
  EXPECT_EQ(track.length[0], app->views[1].totalFrames);
  EXPECT_EQ(app->currentTrack, 2);
  // Placing uses up the choice. The click on track 4 further down relies on this to find nothing
  // chosen.
  EXPECT_EQ(app->draggedSlot, -1);

  // On a track with clips, at the click position.
  app->draggedSlot = 0;
  Click(frame->multitrack, 300, 2 * rowHeight + rowHeight / 2);
  ASSERT_EQ(track.clipCount, 2);
  // At 1,000 frames per pixel the one-second clip from frame 0 is about 44 pixels wide, so x 300
  // is free and the second clip starts there.
  EXPECT_EQ(track.start[1], MultitrackFrameAt(*app, 300));
  EXPECT_EQ(track.slot[1], 0);

  // A click with nothing chosen in the list places nothing.
  Click(frame->multitrack, 100, 4 * rowHeight + 5);
  EXPECT_EQ(app->multitrack.tracks[4].clipCount, 0);

  // Right-click on the second clip: the question, then No keeps it and Yes removes it.
  answer = AnswerNo;
  messages.clear();
  // The second clip begins at pixel 300, so 320 is inside it and well past the end of the first.
  Click(frame->multitrack, 320, 2 * rowHeight + 5, wxMOUSE_BTN_RIGHT);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], shell::RemoveClipText);
  EXPECT_EQ(track.clipCount, 2);
  answer = AnswerYes;
  Click(frame->multitrack, 320, 2 * rowHeight + 5, wxMOUSE_BTN_RIGHT);
  ASSERT_EQ(track.clipCount, 1);
  // The clip left over is the file from slot 1, which shows that the clip under the pointer was
  // removed and not just any one.
  EXPECT_EQ(track.slot[0], 1);

  // A right-click where no clip lies asks nothing.
  messages.clear();
  Click(frame->multitrack, 400, 5 * rowHeight + 5, wxMOUSE_BTN_RIGHT);
  EXPECT_TRUE(messages.empty());
}

TEST_F(MouseTest, ClipDragMovesInWholeBlocks) {
  EnterMultiMode();
  Track& track = app->multitrack.tracks[0];
  // The clip is written straight into the track: it starts at 0 and covers the whole file, so out
  // point and length are both the file's frame count.
  track.clipCount = 1;
  track.start[0] = 0;
  track.slot[0] = 0;
  track.inPoint[0] = 0;
  track.outPoint[0] = track.length[0] = app->views[0].totalFrames;
  const int fpp = UpdateMultitrackFramesPerPixel(*app);
  // A twelfth of the height is half of a row, so this is the middle of track 0.
  const int y = frame->multitrack->GetClientSize().y / 12;
  // Grab the clip in its middle (not on a handle) and drag it 100 pixels to the right in
  // one move.
  MoveTo(frame->multitrack, 50, y);
  sim.MouseDown();
  Pump(25ms);
  MoveTo(frame->multitrack, 150, y);
  sim.MouseUp();
  Pump(40ms);
  // The distance is cut down to whole blocks of 1,024 frames. At 1,000 frames per pixel, 100
  // pixels are 100,000 frames, which hold 97 blocks, so the clip starts at 99,328.
  EXPECT_EQ(track.start[0], (100 * fpp) / 1024 * 1024);
  EXPECT_EQ(track.length[0], app->views[0].totalFrames) << "a move keeps the length";
  EXPECT_EQ(app->mouseDown, 0);
}

TEST_F(MouseTest, TrackHeadButtonsToggle) {
  EnterMultiMode();
  const int rowHeight = frame->trackHeads->GetClientSize().y / 6;
  // The point lies 9 pixels below three tenths of the row. With rows 50 pixels high, row 1 gives
  // 65 plus 9, so y 74.
  auto band = [&](int row) { return static_cast<int>((row + 0.3) * rowHeight) + 9; };
  // All six values are compared at once, since a click on one track's S changes the other tracks
  // too.
  auto solos = [&] {
    std::array<int, TrackCount> s{};
    for (int t = 0; t < TrackCount; ++t) s[static_cast<size_t>(t)] = app->multitrack.tracks[t].solo;
    return s;
  };
  const auto& tracks = app->multitrack.tracks;

  Click(frame->trackHeads, 19, band(3));
  EXPECT_EQ(solos(), (std::array<int, TrackCount>{0, 0, 0, 1, 0, 0})) << "S solos track 3";
  Click(frame->trackHeads, 19, band(5));
  EXPECT_EQ(solos(), (std::array<int, TrackCount>{0, 0, 0, 0, 0, 1})) << "the solo moves";
  Click(frame->trackHeads, 19, band(5));
  // With a solo on, its track holds 1 and the others 0; with none on, every track holds 2.
  // Clearing must therefore write to all of them, not just to the clicked one.
  EXPECT_EQ(solos(), (std::array<int, TrackCount>{2, 2, 2, 2, 2, 2})) << "a second click clears";

  Click(frame->trackHeads, 41, band(1));
  EXPECT_EQ(tracks[1].audible, 0) << "M mutes";
  Click(frame->trackHeads, 41, band(1));
  EXPECT_EQ(tracks[1].audible, 1) << "and unmutes";

  // The two clicks below expect 3D to go off first and then on, which holds only if it starts on.
  ASSERT_EQ(app->spatial[4], 1);
  Click(frame->trackHeads, 67, band(4));
  EXPECT_EQ(app->spatial[4], 0) << "3D on: a click turns it off";
  Click(frame->trackHeads, 67, band(4));
  EXPECT_EQ(app->spatial[4], 1) << "and on again";

  const int sets = host.sliderSets;
  // These values are stored without touching the sliders, so the pair reported after the click can
  // only have been read from track 2's settings.
  app->volume[2] = 50;
  app->pan[2] = -20;
  Click(frame->trackHeads, 95, band(2));
  EXPECT_EQ(app->currentTrack, 2) << "off the buttons a click selects the track";
  EXPECT_GT(host.sliderSets, sets);
  EXPECT_EQ(host.sliders, (std::pair<double, double>{50, -20}))
      << "the release shows the selected track's volume and pan";
}

TEST_F(MouseTest, SliderChangesAreStoredForTheEditedSettings) {
  struct Case {
    int multi;
    int track;
    int index;
  };
  // In single mode the settings live at their own index; in multitrack mode the current track's
  // number is the index. Each case names the place where the value must arrive.
  for (const Case& c : {Case{0, SingleModeSettings, SingleModeSettings}, Case{1, 3, 3}}) {
    app->multiMode = c.multi;
    app->currentTrack = c.track;
    frame->volume->SetValue(120);
    // SetValue moves the slider without sending an event, so the event a user's drag would cause
    // is built and handed over here.
    wxCommandEvent moved(wxEVT_SLIDER, frame->volume->GetId());
    moved.SetEventObject(frame->volume);
    moved.SetInt(120);
    frame->volume->GetEventHandler()->ProcessEvent(moved);
    EXPECT_EQ(app->volume[static_cast<size_t>(c.index)], 120);
    frame->pan->SetValue(-40);
    wxCommandEvent panned(wxEVT_SLIDER, frame->pan->GetId());
    panned.SetEventObject(frame->pan);
    // This event carries no number, unlike the volume's, so -40 has to be read from the slider
    // itself.
    frame->pan->GetEventHandler()->ProcessEvent(panned);
    EXPECT_EQ(app->pan[static_cast<size_t>(c.index)], -40);
  }
}

}  // namespace
}  // namespace vesk::app::testing
