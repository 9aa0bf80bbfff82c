// The shim stack designer's curves on the comparison chart: the base valve's curve and the
// edited stack's predicted curve, dashed, in no overlay slot.
#pragma once

#include "core/app.h"

namespace kelmodex::plot {

// The colour of both curves, the edited one dashed.
inline constexpr graphics::Color kDesignerColor{0.55, 0.0, 0.55};

// Draws State::designerCurves on the chart in the units the main window selects, in place of
// the lines drawn of them before, and names them in the identification list. Makes no window
// current (the designer keeps the keyboard while the user types). Nothing when there are none.
void drawDesignerCurves(core::App& app);

// Takes the designer's lines off the chart and forgets its curves.
void removeDesignerCurves(core::App& app);

}  // namespace kelmodex::plot
