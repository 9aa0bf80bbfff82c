// Damper files: the twelve variables that describe a damper set up in the
// main window, and the checks a file passes before "load" changes anything.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app.h"
#include "model/datacheck.h"
#include "platform/datafile/matfile.h"
#include "platform/datafile/value.h"

namespace kelmodex::files {

// The twelve variables, in the order they are written.
const std::vector<std::string>& damperVariableNames();

// What "load" takes from a damper file: the twelve and every global.
std::vector<std::string> damperLoadList();

// The twelve variables as "save" writes them, read from the main window
// (the current figure): pop-up "Value"s as numbers, edit box "String"s as
// texts, a control that does not exist as the empty matrix.
datafile::NamedValues readDamperControls(graphics::Graphics& g);

// The twelve variables as "save" writes them, from a typed set-up: pop-up item numbers as
// numbers, the texts as typed; the spring values (no control holds them) as the empty
// matrix, as is a pop-up or box the set-up does not hold.
datafile::NamedValues damperVariables(const core::Setup& setup);

// A damper set-up as a file gives it, checked: item numbers are whole numbers
// inside their pop-up's list.
struct DamperSetup {
    double cvalvevalue = 1, cbleedvalue = 1, chighvalue = 1;
    double rvalvevalue = 1, rbleedvalue = 1, rhighvalue = 1;
    datafile::Value cspringvalue, rspringvalue;
    std::string mrstr, internalstr, externalstr, pistonstr;
};

// The pop-up item lists of the main window, read from the current figure
// (an absent pop-up has an empty list).
model::ItemLists mainWindowItemLists(graphics::Graphics& g);

// What a load works against: the state before it, the main window's pop-up
// lists, and where the bleed data come from when a valving data set in the
// file has to be checked and the state holds none.
struct LoadContext {
    const core::State* current = nullptr;
    model::ItemLists popups;
    std::function<std::pair<core::BleedTable, core::BleedTable>()> bleedData;
    // Whether a valving data set the file brings is checked against the pop-up lists (start-up
    // builds those lists from the files it checks, so it has none yet).
    bool checkValving = true;
};

// A file that passed every check: the state after the load, the set-up to
// put into the controls (none when the file holds no set-up), and the names
// the file brought, in its order.
struct CheckedLoad {
    core::State state;
    std::optional<DamperSetup> setup;
    std::vector<std::string> globals;         // globals taken from the file
    std::vector<std::string> setupVariables;  // those of the twelve the file holds
};

// Checks everything a load would change, changing nothing: every global the
// file holds converts to its kind and passes the checks of loaded globals;
// a file with all ten set-up variables (cbleedvalue and mrstr may be absent:
// the globals' current values stand in, an empty one is refused) gives a
// set-up; one with some but not all of them, or with nothing to load, is
// refused. kelmodex::Error naming the file, the variable and what is wrong.
CheckedLoad checkDamperLoad(const datafile::NamedValues& vars, const LoadContext& context,
                            const std::string& file);

// The typed set-up of a damper file's set-up, as Load puts it into the main window: the
// pop-up items resolved through the lists the main window was built with (State::popups),
// the texts as stored, in the units given. The limit boxes and ticks are left empty.
core::Setup setupOf(const DamperSetup& setup, const model::ItemLists& lists, model::Units units);

// Sets the main window's controls (current figure) from the set-up, in the
// order of "load"; a control that does not exist is passed over.
void applyDamperSetup(graphics::Graphics& g, const DamperSetup& setup);

// A load without the dialog and the nested actions: checks vars against the
// main window (current figure) and the state, then takes them. Throws
// before changing anything.
void applyDamperVariables(core::App& app, const std::map<std::string, datafile::Value>& vars,
                          const std::string& file);

}  // namespace kelmodex::files
