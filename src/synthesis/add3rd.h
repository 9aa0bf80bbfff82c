// The "add3rd" action (the Add 3rd button).
#pragma once

#include "core/app.h"
#include "model/thirdelement.h"

namespace kelmodex::synthesis {

// The totals "add3rd" draws: the curve before the last (the main damper) plus half the last
// one (the third element), both converted from their raw fields to the units si selects.
// Fewer than two stored curves, or a branch without a sample beyond a grid speed, throws
// kelmodex::Error naming the curve and the speed.
model::ThirdElementTotals thirdElementTotals(const core::State& s, bool si);

// "add3rd": draws those totals as blue dash-dot lines over the chart; stores nothing.
void add3rd(core::App& app);

}  // namespace kelmodex::synthesis
