// The shim stack card: the 21 valves of the reference data set, as printed.
#pragma once

#include <string>
#include <vector>

#include "model/valvephysics.h"

namespace kelmodex::model {

// Each column lists its stack from the piston outward. Its face shim, the one that meets the
// 20 mm seat, is the first row whose shim covers the seat (faceShimIndex, model/shimstack.h):
// row 1 of the L stacks but L48 (row 2), and on the D stacks the first 22 mm row, after the
// 12 mm shims (D37: and the spacer 7356-01) between the piston's inner land and the face shim.
// The rows after the face shim are the stack proper, down to the clamp side.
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
