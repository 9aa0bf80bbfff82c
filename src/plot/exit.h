// The "exit" action (the EXIT button).
#pragma once

#include "core/app.h"

namespace kelmodex::plot {

// "exit": closes the comparison window and the main window.
void exitProgram(core::App& app);

}  // namespace kelmodex::plot
