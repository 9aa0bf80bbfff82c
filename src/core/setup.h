// The typed set-up: what the main window holds, read from it once per action. Texts stay as
// typed; each handler checks the parts it uses (a Clear never refuses over a piston box), and
// the computations take the checked parts, never a control.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/units.h"
#include "platform/graphics/graphics.h"

namespace kelmodex::core {

// A pop-up menu's choice: its item number and that item's text (empty when the number selects
// no item). `present` is false where the main window has no such pop-up.
struct Choice {
    bool present = false;
    double item = 0;
    std::string text;
};

// The item `item` of a list as a pop-up shows it selected: its text, or empty when the number
// is not a whole item number of the list.
Choice choiceOf(const std::vector<std::string>& items, double item);

struct Setup {
    // The valves (the saved valves are the last items of both lists) and the four clickers.
    Choice compressionValve, reboundValve;
    Choice lsc, hsc, lsr, hsr;
    // The edit boxes as typed; no value where the main window has no such box.
    std::optional<std::string> piston, internalShaft, externalShaft, motionRatio;
    // The unit system shown, and the values of the two unit buttons as they stand (a click on
    // a unit button has toggled its own button before its action runs; no value: no button).
    model::Units units = model::Units::US;
    std::optional<double> siunits, usunits;
    // The limit boxes, as numbers (no value: not a number, or no box).
    std::optional<double> xmin, xmax, ymin, ymax;
    // The curve number typed beside Update #.
    std::optional<std::string> curveSelect;
    // The two Hold ticks and the Clear all tick.
    bool holdImport = false, holdRoehrig = false, clearAll = false;
};

// Reads the main window into a set-up, in one pass over its controls.
Setup readSetup(const graphics::Graphics& g);

// The unit system the main window's buttons select: SI when the SI button is ticked. The one
// place the program decides it.
model::Units unitsOf(const graphics::Graphics& g);

}  // namespace kelmodex::core
