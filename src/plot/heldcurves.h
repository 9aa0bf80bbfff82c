// Draws the imported curve and the dynamometer curve again after a redraw,
// each while its Hold box is ticked.
#pragma once

#include "core/app.h"
#include "plot/chart.h"

namespace kelmodex::plot {

// Draws the imported text curve (columns 2 and 3 against column 1) into the
// chart of window 2, blue dashed.
void drawImportCurve(core::App& app, const core::NumberMatrix& import);

// Draws the dynamometer text curve (Cforce against Cvel, Rforce against Rvel)
// into the chart of window 2, black dashed, unless its entry in the list of
// measured curves says otherwise.
void drawDynoTextCurve(core::App& app);

// Draws each held curve whose box is ticked into the chart of window 2 and
// sets the chart's limits again; checks them all before drawing any.
// The limits are the action's, checked once.
void heldCurveRedraw(core::App& app, const ChartLimits& limits, bool holdimport,
                     bool holdroehrig);

// Whether the held dynamometer curves show something the identification list
// names: the text export once a file was read (before the first, its globals
// are empty), the recording once one of more than the start-up sample (a
// single point at the origin) was loaded.
bool holdsDynoCurve(const core::State& s);
bool holdsDynoRecording(const core::ShockRecording& recording);

// Throws kelmodex::Error when the imported curve has fewer than three columns.
void checkImportCurve(const core::NumberMatrix& import);

// Throws kelmodex::Error, saying what to do, when a ticked held curve could
// not be drawn (an imported curve without three columns, a dynamometer
// branch with unequal velocity and force counts).
void checkHeldCurves(const core::State& s, bool holdimport, bool holdroehrig);

}  // namespace kelmodex::plot
