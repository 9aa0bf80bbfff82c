// The "roehrig" action (the Roehrig button).
#pragma once

#include "core/app.h"
#include "plot/chart.h"

namespace kelmodex::files {

// "roehrig": reads a dynamometer export and draws it on the chart.
void roehrig(core::App& app);

// Draws Cforce against Cvel and Rforce against Rvel into the chart of window
// 2 as black dashed lines, with the grid, the action's checked limits and zoom.
void drawDynoCurve(core::App& app, const plot::ChartLimits& limits);

}  // namespace kelmodex::files
