// The "print" action (the Print button).
#pragma once

#include "core/app.h"

namespace kelmodex::plot {

// "print": prints the comparison window after the system print dialog.
void print(core::App& app);

}  // namespace kelmodex::plot
