/*
 * Turns steering input into breakpoints. A session copies the curves it may write, each SteerTo
 * puts a copy back and lays the steered span over it, and EndSteer hands the copies and the result
 * to the undo history as one change. While playing, samples collect and are thinned before they
 * are written; otherwise just the latest value counts. The order is BeginSteer, any number of
 * SteerTo calls, then EndSteer, and NudgeAtCursor runs that whole sequence for a single step. The
 * session keeps a slot number, so the slot is checked again on each call.
 */
#include "location/steering.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "location/conversion.h"
#include "location/resample.h"

namespace vesk {

namespace {

// Half the graph's range: an azimuth step wider than this went the short way round behind
// the head (through 180°), not across the front.
constexpr int BehindJump = (GraphMax - GraphMin) / 2;

// All four curves are checked, even when a session writes just one: each needs its two end
// breakpoints and time arrays at full capacity, because PutCurve copies into the existing arrays
// without growing them.
bool UsableSlot(const AppState& app, int slot) {
  if (slot < 0 || slot >= FileSlotCount) return false;
  const AudioFile& f = app.files[static_cast<size_t>(slot)];
  if (f.occupied != 1) return false;
  for (int p = 0; p < ParamCount; ++p)
    if (f.location.points.count[p] < 2 ||
        f.location.points.times[p].size() < static_cast<size_t>(MaxPoints))
      return false;
  return true;
}

// The vectors keep their size, which stands for the capacity; entries beyond the new count are
// leftovers that readers must ignore.
void PutCurve(LocationInfo& loc, int param, const std::vector<int32_t>& times,
              const std::vector<double>& values) {
  const int p = ParamIndex(param);
  const size_t n = std::min(times.size(), loc.points.times[p].size());
  std::copy_n(times.begin(), n, loc.points.times[p].begin());
  std::copy_n(values.begin(), n, loc.points.values[p].begin());
  loc.points.count[p] = static_cast<int32_t>(n);
}

}  // namespace

// The change, in graph units, that a new breakpoint has to exceed: for azimuth a change of 26 is
// dropped and 27 is kept.
int SteerStep(int param) {
  switch (param) {
    case Azimuth: return 26;    // 1000 / 38 units a degree
    case Elevation: return 55;  // 1000 / 18
    case Distance: return 36;   // 1,250 units double the distance
    default: return 100;
  }
}

// Each sample is compared with the last breakpoint kept, not with the sample before it, so a slow
// drift still registers: azimuth 5000, 5020, 5040, a block or more apart, keeps 5000 and 5040.
std::vector<LocationPoint> ThinSteering(int param, std::span<const SteerSample> samples) {
  std::vector<LocationPoint> out;
  if (samples.empty()) return out;
  const int step = SteerStep(param);
  out.push_back({samples.front().frame, static_cast<double>(ClampGraph(samples.front().value))});
  for (size_t i = 1; i < samples.size(); ++i) {
    const int32_t t = samples[i].frame;
    const int v = ClampGraph(samples[i].value);
    const LocationPoint last = out.back();
    const int change = std::abs(v - static_cast<int>(last.value));
    if (t - last.time < BlockFrames) continue;
    if (param == Azimuth && change > BehindJump) {
      // Round behind the head: the edge on this side, then the other edge a block later.
      const bool fromTop = last.value < 5000;
      out.push_back({t, static_cast<double>(fromTop ? GraphMin : GraphMax)});
      out.push_back({t + BlockFrames, static_cast<double>(fromTop ? GraphMax : GraphMin)});
      // The sample's own value is not stored. The next one is compared with the far edge and has
      // to come at least a block after it, two blocks after this sample.
      continue;
    }
    // The last sample is kept even for a change within the step, so the curve ends where the
    // steering did, provided a block has passed since the last breakpoint.
    const bool final = i + 1 == samples.size();
    if (change > step || (final && change > 0)) out.push_back({t, static_cast<double>(v)});
  }
  return out;
}

// Replaces the breakpoints within from..to by pts, which must be in ascending time. With
// breakpoints 0, 5000, 20000, 44100, a span 4000..10000 and points at both its ends, the curve
// becomes 0, 4000, 10000, 20000, 44100. Returns how many of pts took effect, including those that
// only changed the value of an end breakpoint.
int WriteSteering(LocationInfo& loc, int param, int32_t from, int32_t to,
                  std::span<const LocationPoint> pts) {
  const int p = ParamIndex(param);
  const int count = loc.points.count[p];
  if (count < 2) return 0;
  const auto& times = loc.points.times[p];
  const auto& values = loc.points.values[p];
  const int32_t end = times[count - 1];
  // The new curve is built aside, because times and values refer to the arrays that PutCurve
  // overwrites.
  std::vector<int32_t> t;
  std::vector<double> v;
  t.reserve(static_cast<size_t>(count) + pts.size());
  v.reserve(t.capacity());
  // Kept before the span: the first breakpoint always.
  t.push_back(times[0]);
  v.push_back(values[0]);
  int i = 1;
  for (; i < count - 1 && times[i] < from; ++i) {
    t.push_back(times[i]);
    v.push_back(values[i]);
  }
  // Kept after the span (the last breakpoint always): room is left for them.
  int after = i;
  while (after < count - 1 && times[after] <= to) ++after;
  // Includes the last breakpoint. Steered points stop being added once they would use this room,
  // so PutCurve does not have to cut off the tail.
  const int keptAfter = count - after;
  double lastValue = values[count - 1];
  int written = 0;
  for (const LocationPoint& pt : pts) {
    const double g = ClampGraph(static_cast<int>(pt.value));
    // Size 1 means that nothing follows the first breakpoint yet, so a point at frame 0 changes
    // its value instead of adding a second breakpoint at the same time.
    if (pt.time <= t.front() && t.size() == 1) {
      v.front() = g;
      ++written;
    } else if (pt.time >= end) {
      // The last breakpoint keeps its time, the end of the file, and takes over only the value.
      lastValue = g;
      ++written;
    } else if (pt.time > t.back() &&
               t.size() + static_cast<size_t>(keptAfter) < static_cast<size_t>(MaxPoints)) {
      t.push_back(pt.time);
      v.push_back(g);
      ++written;
    }
  }
  for (int k = after; k < count - 1; ++k) {
    // The second edge of a step behind the head can lie a block past the span; kept breakpoints it
    // has reached are dropped so that times stay ascending.
    if (times[k] <= t.back()) continue;
    t.push_back(times[k]);
    v.push_back(values[k]);
  }
  t.push_back(end);
  v.push_back(lastValue);
  PutCurve(loc, param, t, v);
  // The blocks from the breakpoint before the span to the one after it, in order (a drag
  // rewrites its span many times a second: the rest of a long file stays as it is).
  const int n = static_cast<int>(t.size());
  // In the example above, with new times 0, 4000, 10000, 20000, 44100, this gives first 0 and last
  // 3.
  const int first = std::max(0, static_cast<int>(std::lower_bound(t.begin(), t.end(), from) -
                                                 t.begin()) - 1);
  const int last = std::min(n - 1, static_cast<int>(std::upper_bound(t.begin(), t.end(), to) -
                                                    t.begin()));
  for (int k = first; k <= last; ++k) ResampleAround(k, param, loc.points, loc.blocks);
  return written;
}

// Interpolates linearly in graph units and holds the end values outside the curve. Between (0,
// 5000) and (1000, 6000), frame 250 gives 5250; a frame exactly on a breakpoint gives that
// breakpoint's value.
int CurveValueAt(const CurveSet& points, int param, int32_t t) {
  const int p = ParamIndex(param);
  const int count = points.count[p];
  if (count <= 0) return 5000;
  const auto& times = points.times[p];
  const auto& values = points.values[p];
  const auto j = static_cast<int>(
      std::upper_bound(times.begin(), times.begin() + count, t) - times.begin());
  if (j == 0) return static_cast<int>(values[0]);
  if (j >= count) return static_cast<int>(values[count - 1]);
  const double t0 = times[j - 1], t1 = times[j];
  const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0;
  return static_cast<int>(std::lround(values[j - 1] + (values[j] - values[j - 1]) * f));
}

bool BeginSteer(SteerSession& s, const AppState& app, int slot,
                std::array<bool, ParamCount> writes, bool playing) {
  // Reset before the check, so after a failed start the session is inactive and SteerTo and
  // EndSteer return at once.
  s = SteerSession{};
  if (!UsableSlot(app, slot)) return false;
  s.active = true;
  s.playing = playing;
  s.slot = slot;
  s.writes = writes;
  const CurveSet& points = app.files[static_cast<size_t>(slot)].location.points;
  for (int p = 0; p < ParamCount; ++p)
    if (writes[p]) s.before[p] = TakeCurve(points, p + 1);
  return true;
}

void SteerTo(SteerSession& s, AppState& app, int32_t frame,
             const std::array<std::optional<int>, ParamCount>& values) {
  if (!s.active || !UsableSlot(app, s.slot)) return;
  AudioFile& file = app.files[static_cast<size_t>(s.slot)];
  const int32_t end = app.views[static_cast<size_t>(s.slot)].totalFrames;
  // std::clamp needs its upper bound not to be below the lower one, hence the inner max.
  frame = std::clamp(frame, 0, std::max(end, 0));
  for (int p = 0; p < ParamCount; ++p) {
    // A curve without a value this time keeps what the previous call wrote.
    if (!s.writes[p] || !values[p]) continue;
    const int param = p + 1;
    // Starting from the copy each time means that a drag from frame 5000 to 6000 leaves no
    // breakpoint of its own behind at 5000.
    PutCurve(file.location, param, s.before[p].times, s.before[p].values);
    if (s.playing) {
      auto& samples = s.samples[p];
      if (!samples.empty() && frame < samples.back().frame) {
        // Played from an earlier place again (a loop, a jump back): the stretch already
        // written stays as it is.
      } else if (!samples.empty() && frame == samples.back().frame) {
        samples.back().value = *values[p];
      } else {
        samples.push_back({frame, *values[p]});
      }
      // The whole take is thinned anew, since a small change kept as the final one may drop out
      // when another sample follows. This also runs when no sample was added, because the steered
      // stretch has just been taken out by PutCurve.
      const std::vector<LocationPoint> pts = ThinSteering(param, samples);
      WriteSteering(file.location, param, samples.front().frame, samples.back().frame, pts);
    } else {
      const LocationPoint pt{frame, static_cast<double>(*values[p])};
      WriteSteering(file.location, param, frame, frame, std::span(&pt, 1));
    }
  }
}

int EndSteer(SteerSession& s, AppState& app) {
  if (!s.active) return 0;
  // Cleared before the slot check, so the session is over even when its slot can no longer be
  // used; nothing is recorded then.
  s.active = false;
  if (!UsableSlot(app, s.slot)) return 0;
  AudioFile& file = app.files[static_cast<size_t>(s.slot)];
  int changed = 0;
  // One stamp for all curves of the session, so that they are undone and redone together.
  const int32_t stamp = NewStamp(file.history);
  for (int p = 0; p < ParamCount; ++p)
    if (s.writes[p])
      changed += RecordCurveChange(file.history.rings[p], s.before[p], file.location.points,
                                   p + 1, stamp);
  // (The views' caches hold samples, not curves: nothing to mark dirty.)
  if (changed > 0 && s.slot == app.currentSlot) app.locationSaved = 0;
  UpdateHistoryState(app);
  return changed;
}

// delta is in parameter units for azimuth and elevation, but in graph units for the other two,
// where a positive delta lowers the graph value: 5000 with delta 100 becomes 4900. Returns 1 when
// the curve changed, else 0.
int NudgeAtCursor(AppState& app, int slot, int param, double delta) {
  if (param < Azimuth || param > Rate3D) return 0;
  std::array<bool, ParamCount> writes{};
  writes[ParamIndex(param)] = true;
  SteerSession s;
  if (!BeginSteer(s, app, slot, writes, false)) return 0;
  const ViewState& view = app.views[static_cast<size_t>(slot)];
  const int32_t t = std::clamp(view.cursor, 0, view.totalFrames);
  const int g = CurveValueAt(app.files[static_cast<size_t>(slot)].location.points, param, t);
  int target = g;
  if (param == Azimuth || param == Elevation) {
    const double now = GraphToParam(param, static_cast<float>(g));
    target = ParamToGraph(param, static_cast<float>(now + delta));
  } else {
    // Up the graph is farther and more spatial.
    target = ClampGraph(static_cast<int>(std::lround(g - delta)));
  }
  std::array<std::optional<int>, ParamCount> values{};
  values[ParamIndex(param)] = target;
  SteerTo(s, app, t, values);
  return EndSteer(s, app) > 0 ? 1 : 0;
}

}  // namespace vesk
