// The "balance" action (the Balance button).
#pragma once

#include "core/app.h"

namespace kelmodex::balance {

// "balance": front/rear force balance of overlays 1 to 4 in the two turn windows.
void balance(core::App& app);

}  // namespace kelmodex::balance
