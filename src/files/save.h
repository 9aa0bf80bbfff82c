// The "save" action (the Save button).
#pragma once

#include "core/app.h"

namespace kelmodex::files {

// "save": saves the damper set up in the main window to a data file.
void save(core::App& app);

}  // namespace kelmodex::files
