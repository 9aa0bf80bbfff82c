// The list of measured curves on the chart: text imports, Roehrig exports, the peak-velocity
// curves of raw dynamometer runs and a damper file's dynamometer recording, each with its own
// label, colour, line style and Show tick.
#pragma once

#include "core/app.h"
#include "core/measured.h"

namespace kelmodex::plot {

// Adds a curve to the list (giving it an id, and a colour and line style of its own when it has
// none), draws the chart again and returns its id. The curve is in the units it names; it is
// converted to the chart's units first.
int addMeasuredCurve(core::App& app, core::MeasuredCurve curve);

// Removes the entry with that id (nothing when there is none) and draws the chart again.
void removeMeasuredCurve(core::App& app, int id);

// The entry with that id, or nullptr.
const core::MeasuredCurve* findMeasuredCurve(const core::State& s, int id);

}  // namespace kelmodex::plot
