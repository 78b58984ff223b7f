// Steering a source with the mouse in the Position window: while the file plays, the values
// under the pointer are sampled at the play cursor's frames from the press to the release and
// become breakpoints of the curves (thinned, replacing the breakpoints inside the written
// span); while it is stopped, a drag moves the values at the cursor. Either way the whole drag
// is one undo step over every curve it wrote. The keys of the window make one such step each.
//
// Values are graph units (270..9,750), times frames. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "location/history.h"
#include "location/model.h"

namespace vesk {

// The smallest change the thinning keeps, in graph units: about one degree of azimuth or
// elevation, about 2 % of distance, 2 % of 3D rate.
int SteerStep(int param);

struct SteerSample {
  int32_t frame = 0;
  int value = 0;  // graph units
};

// The breakpoints that stand for a drag's samples of one curve (in ascending frames): the
// first sample, then a sample only when it lies a block (1,024 frames) or more after the last
// one kept and its value differs from it by more than SteerStep, and the last sample when it
// lies a block or more after the last one kept and differs from it at all. An azimuth that
// passes behind the head (from one edge of the graph toward the other) gets the pair of edge
// breakpoints one block apart that the curve graph writes there, so the source goes on round
// instead of sweeping back across the front.
std::vector<LocationPoint> ThinSteering(int param, std::span<const SteerSample> samples);

// Writes pts (ascending times) into curve param over the span from..to (frames): the curve's
// breakpoints inside the span are replaced by pts; the first and the last breakpoint stay
// where they are (a point at their time sets their value); the curve stays in time order and
// within MaxPoints (points that do not fit are left out). Recomputes the blocks from the
// breakpoint before the span to the one after it.
// Returns the number of breakpoints written.
int WriteSteering(LocationInfo& loc, int param, int32_t from, int32_t to,
                  std::span<const LocationPoint> pts);

// The value of curve param at frame t by its breakpoints (linear in graph units), as a whole
// graph value.
int CurveValueAt(const CurveSet& points, int param, int32_t t);

// One drag in the Position window.
struct SteerSession {
  bool active = false;
  bool playing = false;  // sampled at the play cursor (else: values at the cursor)
  int slot = -1;
  std::array<bool, ParamCount> writes{};  // the curves this drag writes
  std::array<CurvePoints, ParamCount> before;
  std::array<std::vector<SteerSample>, ParamCount> samples;
};

// Starts a drag on slot's curves (a file slot holding a file); false when there is none.
bool BeginSteer(SteerSession& s, const AppState& app, int slot,
                std::array<bool, ParamCount> writes, bool playing);
// The pointer now stands for values (graph units, by param - 1; only the curves the drag
// writes are read) at frame. Playing: a sample at frame (frames earlier than the last sample,
// after a loop or a jump back, are left out) and the written stretch rewritten from the curves
// as they were at the press; stopped: the values at frame (a breakpoint inserted there when
// none stands there). The curves change at once, so playback renders what is steered.
void SteerTo(SteerSession& s, AppState& app, int32_t frame,
             const std::array<std::optional<int>, ParamCount>& values);
// Ends the drag: one undo step for everything it changed (the curves it wrote share a
// stamp), locationSaved 0 when something changed in the current file, historyState
// recomputed. Returns the number of curves changed.
int EndSteer(SteerSession& s, AppState& app);

// A key in the Position window: curve param's value at the cursor of slot changed by delta
// (degrees for azimuth and elevation, graph units for distance and 3D rate), written as a
// breakpoint at the cursor; one undo step. Returns 1 when the curve changed.
int NudgeAtCursor(AppState& app, int slot, int param, double delta);

}  // namespace vesk
