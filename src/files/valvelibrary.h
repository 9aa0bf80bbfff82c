// The valve library: valves the user saved (from the shim stack designer), kept in a data
// file beside the damper files and shown after the data set's valves in both valve pop-ups.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/app.h"
#include "model/datacheck.h"
#include "platform/datafile/matfile.h"

namespace kelmodex::files {

// One saved valve: one record per high-speed click (index 0 = the first click), raw SI as
// the data set holds its records (velocities m/s, forces N, rebound forces positive too).
struct SavedValve {
    std::string name;
    std::vector<std::vector<double>> compVel, compForce, rebVel, rebForce;
    std::string seat;  // its valve seat part, "5820-02"; empty when not known
};

using ValveLibrary = std::vector<SavedValve>;

// The library file's name, and where it lives: the data folder below the working folder
// (where the damper files are saved).
inline constexpr const char* kValveLibraryFileName = "valve_library.mat";
std::filesystem::path valveLibraryPath(const core::App& app);

// Reads a library file as it stands: a missing file is an empty library. A file that is not
// a library (wrong variables, kinds, counts, names) throws kelmodex::Error naming the file.
ValveLibrary readValveLibrary(const std::filesystem::path& file);

// Checks a library by the data set's own rules against the main window's pop-up lists and
// the bleed curves Plot uses: every record the high-speed menu and the scans reach exists,
// forces reach 99 N, velocities and forces are distinct and rising, names are unique, one
// line, and not the text of a data-set valve. Throws kelmodex::Error naming the file and
// the valve, ending in what was left unchanged.
void checkValveLibrary(const ValveLibrary& library, const model::ItemLists& popups,
                       const core::BleedTable& bleedvel, const core::BleedTable& bleedforce,
                       const std::string& file);

// Writes a library whole (beside the old file, then renamed over it).
void writeValveLibrary(const std::filesystem::path& file, const ValveLibrary& library);

// Whether the running program holds a saved valve of that name (the designer may ask before
// it saves; saveValve refuses such a name, and a data-set valve's name, with a message).
bool hasSavedValve(const core::App& app, const std::string& name);

// "Save as valve": checks the valve (a name already in use, by a saved valve or a data-set
// valve, is refused), adds it to the library file and then to the running program: the
// curve tables and the end of both valve pop-ups. Throws kelmodex::Error and changes
// nothing (file, globals, pop-ups) when anything is wrong.
void saveValve(core::App& app, const SavedValve& valve);

// Start-up: reads and checks the library and appends its valves to the program. A bad
// library is refused: the program runs with the data set's valves only and the returned
// text is the message to show (empty when all went well).
std::string loadValveLibrary(core::App& app);

// Damper files name the saved valve they select, beside its item number, so that a library
// that changed since the save is noticed: the number alone would pick whatever valve now
// stands there. Files of data-set valves hold neither variable and are as they always were.
inline constexpr const char* kCompressionValveName = "csavedvalve";
inline constexpr const char* kReboundValveName = "rsavedvalve";

// What "save" adds to the twelve set-up variables: the name of each selected valve that is a
// saved valve (the main window's pop-ups against the state's saved valves).
datafile::NamedValues savedValveNameVariables(const core::State& state,
                                              graphics::Graphics& g);

// For "load": the item a damper file's valve variable selects. items: the valve pop-up's
// list (saved valves at its end); before: the state whose savedValves they are.
// - The file names a saved valve (nameVariable): its position now, wherever the library
//   moved it; a valve the library no longer holds is refused, naming it.
// - It names none: checkedItem (the file's number, already checked against the list) must
//   then be a data-set valve; a number that falls on a saved valve is refused.
// Throws kelmodex::Error naming the file, ending in "Nothing was loaded."
double damperFileValveItem(const datafile::NamedValues& vars, const std::string& nameVariable,
                           const std::function<double()>& checkedItem,
                           const std::vector<std::string>& items, const core::State& before,
                           const std::string& file);

}  // namespace kelmodex::files
