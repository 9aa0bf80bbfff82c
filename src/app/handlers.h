// The composition root's one table: which handler runs for which action word.
#pragma once

#include "core/app.h"

namespace kelmodex::app {

// Installs the handler of every action word, and the comparison chart's
// right-button menu once the chart exists.
void installHandlers(core::App& app);

// Fills the right-button menu of the comparison chart (axes plothandle).
void installChartMenu(core::App& app);

}  // namespace kelmodex::app
