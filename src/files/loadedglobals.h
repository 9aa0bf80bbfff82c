// The checks of globals that a data file brings in through "load": a value
// that would make a later action fail, hang or compute nonsense is refused
// before it replaces anything.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app.h"
#include "files/damperfile.h"

namespace kelmodex::files {

// after: the state with the file's globals taken; taken: their names. A
// valving data set variable (compvel ... bleedforce) makes the whole data set
// pass the valving data check against the pop-up lists of context. Throws
// kelmodex::Error naming the file and the variable, ending in "Nothing was
// loaded."
void checkLoadedGlobals(const core::State& after, const std::vector<std::string>& taken,
                        const LoadContext& context, const std::string& file);

// Refuses a text that holds a control character (a line break, a tab, a NUL
// ...): every text of a data file is one line of what was typed into a box or
// shown in a label, and a line break in it would reach the export file and the
// chart's labels. Names the file and the variable, ending in "Nothing was loaded."
void checkOneLineText(const std::string& text, const std::string& name, const std::string& file);

// A data file's variables, converted and checked, not yet taken.
struct CheckedGlobals {
    std::string file;
    datafile::NamedValues globals;                  // the variables that name a global
    std::map<std::string, datafile::Value> others;  // the rest (start-up's window resources)
    std::optional<double> counter;                  // the slot the file sets, when it does
};

// The one road by which a data file sets globals (start-up, Load, the bleed data file that
// every Plot reads): converts every variable that names a global, checks the values by the
// rules of checkLoadedGlobals against the state context.current, and changes nothing.
// Throws kelmodex::Error as those rules do.
CheckedGlobals checkDataFileGlobals(const datafile::NamedValues& vars, const LoadContext& context,
                                    const std::string& file);
// Assigns what checkDataFileGlobals passed, in the file's order.
void takeCheckedGlobals(core::State& s, const CheckedGlobals& checked);

// The bleed curves the next Plot will read: the bleed data file beside the
// program (kelmo_bleed_2007_v1).
std::pair<core::BleedTable, core::BleedTable> bleedDataOf(const core::App& app);

}  // namespace kelmodex::files
