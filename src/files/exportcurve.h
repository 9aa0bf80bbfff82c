// The "export" action (the Export # button).
#pragma once

#include "core/app.h"

namespace kelmodex::files {

// "export": appends overlay plotindex, sampled at twenty velocities, to export.txt.
void exportCurve(core::App& app);

}  // namespace kelmodex::files
