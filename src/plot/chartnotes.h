// The identification list's names for the curves the chart shows besides the
// overlays: the imported curve, the dynamometer curve, the linear reference
// and the third element, each below the overlays in its colour and style.
#pragma once

#include <string>

#include "core/app.h"

namespace kelmodex::plot {

// Adds a row naming a curve just drawn, below the overlays and the rows
// before it; the current axes stay as they were.
void noteChartCurve(core::App& app, const std::string& name, const graphics::Line& style);

// Forgets the rows (the redraw and Clear rebuild the list).
void clearChartNotes(core::App& app);

}  // namespace kelmodex::plot
