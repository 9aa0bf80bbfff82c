// The designer's stack as the user types it: shim rows of text, clamp, "Adj.", piston; read
// into a valve with a message naming the entry that does not read.
#pragma once

#include <string>
#include <vector>

#include "model/valvephysics.h"

namespace kelmodex::designer {

struct ShimRow {
    std::string thickness, diameter, count;  // mm, mm, shims
};

struct StackTexts {
    std::vector<ShimRow> rows;
    std::string clamp, adjust;
    bool degressive = false;
};

// The rows of a valve's stack, equal neighbouring shims in one row with their count.
StackTexts stackTexts(const model::ValveSpec& valve);

// The valve the texts describe. Refuses (kelmodex::Error) an entry that is not a positive
// number, a count that is not a whole number from 1 to 99, and a stack the model refuses,
// naming the row and the entry ("Shim row 3: the thickness \"0.1a\" ...").
model::ValveSpec readStack(const StackTexts& texts);

// The stack in one line for identification: "0.15-12, 0.20-22x2, clamp 8, Adj. 0.55, linear".
std::string stackName(const model::ValveSpec& valve);

}  // namespace kelmodex::designer
