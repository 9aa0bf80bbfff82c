// The valving data set: the reference curves of every valve and the bleed curves, as the
// start-up data files (or a data file a user loads) give them, the saved valves, and the item
// lists of the pop-up menus that select from them.
#pragma once

#include <string>
#include <vector>

#include "model/datacheck.h"

namespace kelmodex::core {

using Row = std::vector<double>;
// Reference curves: [valve][high-speed record][sample], all 0-based here.
using CurveTable = model::CurveTable;
// Bleed curves: [low-speed record][sample].
using BleedTable = model::BleedTable;

// compvel, compforce, rebvel, rebforce, bleedvel and bleedforce come from model::ValvingData,
// the part that every computation takes.
struct ValvingDataSet : model::ValvingData {
    // The saved valves (valve library), in library order: the last entries of the curve
    // tables and of both valve pop-ups. Never taken from a file.
    std::vector<std::string> savedValves;
    // Their valve seat parts, in the same order ("5820-02"); empty where the library does not
    // say (a library written before seats were kept).
    std::vector<std::string> savedValveSeats;
    // The item texts of the main window's six pop-up menus, as the main window was built with
    // them (the saved valves last in both valve lists). Never taken from a file.
    model::ItemLists popups;
};

}  // namespace kelmodex::core
