// The live preview on the comparison chart: the curve of the set-up now in the main window,
// dashed, in no overlay slot, and named (or, when it cannot be computed, why) in the
// identification list.
#pragma once

#include "core/app.h"

namespace kelmodex::plot {

// Draws State::previewCurve on the chart in the units the main window selects, in place of the
// lines drawn of it before, in the colour of the slot Plot fills next; or notes previewNote.
// Nothing when there is neither. Leaves the current figure as it was.
void drawPreviewCurve(core::App& app);

// Takes the preview's lines off the chart (the state keeps the curve).
void erasePreviewCurve(core::App& app);

}  // namespace kelmodex::plot
