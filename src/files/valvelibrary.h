// The valve library: valves the user saved (from the shim stack designer), kept in a data
// file beside the damper files and shown after the data set's valves in both valve pop-ups.
#pragma once

#include <filesystem>
#include <cstdint>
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

// The library file's name, and where it lives: a folder of its own below the working folder,
// so that no dialog for damper files (which open in the data folder) ever offers it. A lock
// file beside it lets one copy of the program at a time change it.
inline constexpr const char* kValveLibraryFileName = "valve_library.mat";
inline constexpr const char* kValveLibraryFolderName = "library";
inline constexpr const char* kValveLibraryLockName = "valve_library.lock";
std::filesystem::path valveLibraryPath(const core::App& app);
// Where older versions of the program kept it: the data folder, among the damper files.
std::filesystem::path oldValveLibraryPath(const core::App& app);

// Whether a file a dialog returned is the valve library, or is named like it: Save and Load
// refuse such a file, so that no damper file ever replaces the library.
bool isValveLibraryFile(const core::App& app, const std::filesystem::path& file);

// Bounds of a library, checked before anything of the file is read or checked.
inline constexpr std::size_t kMaxSavedValves = 1000;
inline constexpr std::uintmax_t kMaxLibraryBytes = 64ull * 1024 * 1024;
// A valve name: at most this many characters, no control characters, no leading or trailing
// blank.
inline constexpr std::size_t kMaxValveNameLength = 40;

// What is wrong with a valve name ("is 41 characters long; ..."), empty when nothing is.
std::string valveNameProblem(const std::string& name);
// A name as messages show it: its first 40 characters, control characters written as \xNN,
// "..." when there is more.
std::string shownValveName(const std::string& name);

// Reads a library file as it stands: a missing file is an empty library. A file that is not
// a library (not a regular file, too large, too many valves, wrong variables, kinds, counts)
// throws kelmodex::Error naming the file. Reads both the layout of one matrix per valve and
// branch and the older one of nested record tables.
ValveLibrary readValveLibrary(const std::filesystem::path& file);

// What a saved valve must satisfy in the running program: the names it may not take (the
// data set's valves) and how many records per branch the high-speed menu and its scans reach
// (as many as the data set's own valves hold).
struct LibraryRules {
    model::ItemLists popups;  // the main window's lists without saved valves
    std::size_t compressionRecords = 0, reboundRecords = 0;
};
LibraryRules libraryRules(core::App& app);

// Checks each saved valve's own records and its name: every reached record exists, holds at
// least two finite samples, velocities and forces rise from zero or above, the largest force
// reaches 99 N; names are valid, unique and not the text of a data-set valve. Throws
// kelmodex::Error naming the file and the valve.
void checkValveLibrary(const ValveLibrary& library, const LibraryRules& rules,
                       const std::string& file);

// Writes a library whole (beside the old file, then renamed over it), one matrix per valve
// and branch.
void writeValveLibrary(const std::filesystem::path& file, const ValveLibrary& library);

// Whether the running program holds a saved valve of that name (the designer may ask before
// it saves; saveValve refuses such a name, and a data-set valve's name, with a message).
bool hasSavedValve(const core::App& app, const std::string& name);

// "Save as valve": checks the valve (an invalid name, or one already in use by a saved valve,
// a data-set valve or a valve another copy of the program saved meanwhile, is refused), adds
// it to the library file under the library's lock (read again under the lock, so no other
// copy's valve is lost) and then to the running program: the curve tables and the end of
// both valve pop-ups. Throws kelmodex::Error and changes nothing (file, globals, pop-ups)
// when anything is wrong.
void saveValve(core::App& app, const SavedValve& valve);

// Start-up: moves a library from the old place into its folder, reads and checks it and
// appends its valves to the program. A bad library is refused whole: the program runs with
// the data set's valves only and the returned text is the message to show (empty when all
// went well).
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
