// Draws the imported curve and the dynamometer curve again after a redraw,
// each while its Hold box is ticked.
#pragma once

#include "core/app.h"

namespace kelmodex::plot {

// Draws the imported text curve (columns 2 and 3 against column 1) into the
// chart of window 2, blue dashed.
void drawImportCurve(core::App& app, const core::NumberMatrix& import);

void heldCurveRedraw(core::App& app, bool holdimport, bool holdroehrig);

}  // namespace kelmodex::plot
