// The shim stack card's valves, column by column, top table then bottom table.
#include "model/shimcard.h"

namespace kelmodex::model {
namespace {

// One printed column: its name, its cells in card order, the clamp diameter in mm and the adjust
// value carried into ValveSpec.
struct CardColumn {
    const char* name;
    std::vector<std::string> entries;
    double clamp;
    double adjust;
};

// Turns each column into a CardStack whose shim list is the parsed cells; a malformed cell would
// throw StackError out of the first cardStacks() call.
std::vector<CardStack> buildCard() {
    // clang-format off
    const std::vector<CardColumn> columns = {
        {"D21", {"0.25-12", "0.10-12", "0.15-22", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12"}, 9, 0.3},
        {"D25", {"0.15-12", "0.15-22", "0.15-20", "0.15-18", "0.15-16", "0.10-14", "0.10-12"}, 8, 0.4},
        {"D30", {"0.15-12", "0.20-22", "0.20-20", "0.20-18", "0.15-16", "0.15-14", "0.15-12"}, 8, 0.55},
        {"D35", {"0.15-12", "0.25-22", "0.25-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12"}, 8, 0.7},
        {"D37", {"0.15-12", "7356-01", "0.20-22 (5x)", "0.10-20", "0.10-18", "0.10-14", "0.10-12"}, 8, 0.8},
        {"L40", {"0.10-22", "0.10-16", "0.10-12"}, 8, 0.1},
        {"L45", {"0.10-22", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12"}, 8, 0.3},
        {"L48", {"0.10-12", "0.20-22", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12"}, 9, 0.9},
        {"L50", {"0.10-22x2", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12"}, 9, 0.3},
        {"L55", {"0.15-22", "0.15-20", "0.15-18", "0.10-16", "0.10-14", "0.10-12"}, 9, 0.35},
        {"L60", {"0.15-22", "0.15-20", "0.15-18", "0.15-16", "0.15-14", "0.10-12"}, 9, 0.45},
        {"L64", {"0.20-22", "0.10-20", "0.10-18", "0.20-16", "0.15-14", "0.15-12"}, 9, 0.6},
        {"L65", {"0.15-22", "0.10-22", "0.15-20", "0.15-18", "0.15-16", "0.15-14", "0.15-12"}, 9, 0.5},
        {"L70", {"0.20-22", "0.20-20", "0.15-18", "0.15-16", "0.15-14", "0.15-12"}, 9, 0.5},
        {"L80", {"0.20-22", "0.20-20", "0.20-18", "0.20-16", "0.15-14", "0.15-12"}, 9, 0.6},
        {"L90", {"0.20-22", "0.15-22", "0.20-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12"}, 9, 0.7},
        {"L100", {"0.20-22x2", "0.20-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12"}, 9, 0.7},
        {"L110", {"0.20-22x2", "0.20-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12"}, 10, 0.7},
        {"L120", {"0.25-22", "0.25-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12"}, 10, 0.7},
        {"L130", {"0.25-22", "0.25-20", "0.25-18", "0.25-16", "0.20-14", "0.20-12"}, 10, 0.8},
        {"L140", {"0.25-22", "0.25-20", "0.25-18", "0.25-16", "0.25-14", "0.25-12"}, 10, 0.9},
    };
    // clang-format on
    std::vector<CardStack> stacks;
    for (const CardColumn& column : columns) {
        // The nested braces give the stack an empty shim list and the column's clamp, and leave
        // the seat at its default, kSeatDiameter; the last field is true only for the D columns.
        CardStack stack{column.name, column.entries, {{{}, column.clamp}, column.adjust,
                                                      column.name[0] == 'D'}};
        // Cells are parsed in card order, so the shims keep the piston-outward order that
        // faceShimIndex relies on: D37's "0.15-12", "7356-01", "0.20-22 (5x)" give one 12 mm shim,
        // nothing, then five 22 mm shims, which puts its face shim at index 1.
        for (const std::string& entry : column.entries) {
            for (const Shim& shim : parseShimEntry(entry)) stack.valve.stack.shims.push_back(shim);
        }
        stacks.push_back(std::move(stack));
    }
    return stacks;
}

}  // namespace

const std::vector<CardStack>& cardStacks() {
    // Built once, on the first call; the reference stays valid for the rest of the program, and so
    // do pointers into it.
    static const std::vector<CardStack> stacks = buildCard();
    return stacks;
}

const CardStack* findCardStack(const std::string& name) {
    // A linear search with an exact, case-sensitive comparison; the pointer returned points into
    // the static vector.
    for (const CardStack& s : cardStacks()) {
        if (s.name == name) return &s;
    }
    return nullptr;
}

}  // namespace kelmodex::model
