// The shim stack card: the 21 valves of the reference data set, as printed.
#pragma once

#include <string>
#include <vector>

#include "model/valvephysics.h"

namespace kelmodex::model {

struct CardStack {
    std::string name;                  // "D21" .. "L140", the valve's item text
    std::vector<std::string> entries;  // the card's cells, "0.20-22 (5x)", "7356-01"
    ValveSpec valve;
};

// The stacks in card order: D21 .. L60, then L64 .. L140.
const std::vector<CardStack>& cardStacks();

// The stack of the card named name, or nullptr.
const CardStack* findCardStack(const std::string& name);

}  // namespace kelmodex::model
