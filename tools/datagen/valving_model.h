// The reference valving data set from the damper model, and the variables of its two files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/datacheck.h"
#include "model/shimcard.h"
#include "platform/datafile/matfile.h"

namespace kelmodex::datagen {

// The stacks of the shim stack card (model/shimcard.h), in card order: D21 .. L60, then
// L64 .. L140; each valve's physics is model/valvephysics.h.
using StackSpec = model::CardStack;
const std::vector<StackSpec>& shimStacks();

using model::kHighSpeedClicks;
using model::kLowSpeedClicks;

// Every valve of the card at every high-speed click, both branches, and the bleed family.
model::ValvingData generateValvingData();

// The shipped pop-up item lists: the stack names, high-speed "0".."50", low-speed "0".."39".
model::ItemLists shippedItemLists();

// compvel, compforce, rebvel, rebforce: 21 x 1 cell tables, each cell a 1 x 51 struct array
// whose field `data` is a row of velocities (m/s) or forces (N).
datafile::NamedValues valvingVariables(const model::ValvingData& data);
// bleedvel, bleedforce: 1 x 40 struct arrays with the field `data`, rows.
datafile::NamedValues bleedVariables(const model::ValvingData& data);

}  // namespace kelmodex::datagen
