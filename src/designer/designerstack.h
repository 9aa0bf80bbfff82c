// The designer's stack as the user types it: shim rows of text, clamp, "Adj.", piston; read
// into a valve with a message naming the entry that does not read.
#pragma once

#include <string>
#include <vector>

#include "model/valvephysics.h"

namespace kelmodex::designer {

struct ShimRow {
    std::string thickness, diameter, count;  // mm, mm, shims
    bool operator==(const ShimRow&) const = default;
};

// What each row of a stack is, in the card's order (from the piston to the clamp): rows
// before the first of the widest shims are spacers between the seat and the face shim (the
// 12 mm shims that open a D stack), the first widest row is the face shim that meets the seat,
// the last row after it sits at the clamp, and the rows between are the stack. A row whose
// diameter does not read counts as narrowest.
enum class RowRole { Spacer, FaceShim, Stack, ClampSide };
std::vector<RowRole> rowRoles(const std::vector<ShimRow>& rows);
// "spacer", "face shim", "stack", "clamp side".
const char* roleName(RowRole role);

struct StackTexts {
    std::vector<ShimRow> rows;
    std::string clamp, adjust;
    bool degressive = false;
    bool operator==(const StackTexts&) const = default;
};

// The rows of a valve's stack, equal neighbouring shims in one row with their count.
StackTexts stackTexts(const model::ValveSpec& valve);

// The valve the texts describe. Refuses (kelmodex::Error) an entry that is not a positive
// number, a count that is not a whole number from 1 to 99, and a stack the model refuses,
// naming the row and the entry ("Shim row 3: the thickness \"0.1a\" ...").
model::ValveSpec readStack(const StackTexts& texts);

// The stack in one line for identification: "0.15-12, 0.20-22x2, clamp 8, Adj. 0.55, linear".
std::string stackName(const model::ValveSpec& valve);

// How edited differs from base, short enough for a curve's identification: shims taken out
// and put in ("-0.25-22 +0.30-22"), then the clamp, "Adj." and piston where they changed;
// "reordered" when only the order changed, "unchanged" when nothing did.
std::string stackChange(const model::ValveSpec& base, const model::ValveSpec& edited);

}  // namespace kelmodex::designer
