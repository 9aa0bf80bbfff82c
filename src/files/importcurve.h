// The "import" action (the Import button).
#pragma once

#include "core/app.h"

namespace kelmodex::files {

// "import": reads a measured curve from a text file and draws it on the chart.
void importCurve(core::App& app);

}  // namespace kelmodex::files
