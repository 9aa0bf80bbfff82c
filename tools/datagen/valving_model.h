// The physical model behind the reference valving data set, and the variables of its two files.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/datacheck.h"
#include "platform/datafile/matfile.h"

namespace kelmodex::datagen {

// One stack of the shim stack card.
struct StackSpec {
    std::string name;
    // Thickness mm, diameter mm; a shim listed "x2" or "(5x)" appears that many times. Spacers
    // (part numbers such as "7356-01") are not shims and are left out.
    std::vector<std::pair<double, double>> shims;
    double clamp;     // clamp (fulcrum) diameter, mm
    double adjust;    // "Adj.": preload deflection, mm
    bool degressive;  // "D" stacks sit on the degressive piston, "L" stacks on the linear one
};

// The 21 stacks of the card, in card order: D21 .. L60, then L64 .. L140.
const std::vector<StackSpec>& shimStacks();

// Bending stiffness of a stack at the edge of its face (largest) shim, N/m.
double stackStiffness(const StackSpec& stack);

inline constexpr int kHighSpeedClicks = 51;  // records 1..51 = clicks 0..50, 0 fully closed
inline constexpr int kLowSpeedClicks = 40;   // records 1..40 = clicks 0..39, 0 smallest bleed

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
