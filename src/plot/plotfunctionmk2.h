// Redraws the whole comparison chart from the stored overlays.
#pragma once

#include <optional>

#include "core/app.h"
#include "plot/chart.h"

namespace kelmodex::plot {

// The held dynamometer recording as the chart draws it: the speed (absolute
// velocity) against the force less its zero offset, the force of the last
// sample at velocity 0 or below.
struct RecordingCurve {
    core::Row velocity, force;
};
RecordingCurve recordingCurve(const core::ShockRecording& shock);

// What a redraw takes from the main window, checked before anything is drawn so that a
// refused redraw leaves the chart as it was.
struct RedrawInputs {
    bool si = false;
    bool holdimport = false;
    bool holdroehrig = false;
    ChartLimits limits{};
    RecordingCurve recording;
    // The set-up's motion ratio, which turns logged damper velocities into the chart's; none
    // when the box holds no positive number (the chart then shows no track histogram).
    std::optional<double> motionRatio;
};

// Checks a redraw of overlays 1 to counter - 1 with the set-up's units, Hold ticks and limit
// boxes: throws the kelmodex::Error it would stop with (a limit box without a number or out of
// order, more curves than colours, a held curve that cannot be drawn), changing nothing. The
// second form takes limits that the action has checked already.
RedrawInputs checkRedraw(const core::Setup& setup, double counter, const core::State& s);
RedrawInputs checkRedraw(const core::Setup& setup, const ChartLimits& limits, double counter,
                         const core::State& s);

// Draws overlays 1 to counter - 1 of plotdata into the chart axes plothandle, with the
// identification list in IDhandle and the held measured curves; window 1 is current
// afterwards.
void plotfunctionmk2(core::App& app, const RedrawInputs& in,
                     const std::vector<core::OverlayRecord>& plotdata,
                     graphics::ObjectId plothandle, graphics::ObjectId IDhandle, double counter,
                     const core::NumberMatrix& import, const core::ShockRecording& ShockData);

// The same with the current globals.
void redrawChart(core::App& app, const RedrawInputs& in);
// The same, reading the main window now: for work that is not an action (the designer's
// edits), which has no set-up of its own.
void redrawChart(core::App& app);

}  // namespace kelmodex::plot
