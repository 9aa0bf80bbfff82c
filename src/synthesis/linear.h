// The "linear" action (the Linear button).
#pragma once

#include <string>

#include "core/app.h"
#include "model/linearreference.h"

namespace kelmodex::synthesis {

// The reference line of the slope text as typed, in the units si selects, labelled with that
// text. A text that is not a finite number, or a slope too small for its label point (below
// 4 N per m/s, 0.1 lbs per inch/s), throws kelmodex::Error saying so.
model::LinearReference linearReferenceFor(const std::string& slopeText, bool si);

// "linear": draws the line of the slope box and its mirror below zero, each labelled with
// the slope text; stores nothing.
void linear(core::App& app);

}  // namespace kelmodex::synthesis
