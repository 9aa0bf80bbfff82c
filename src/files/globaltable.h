// The by-name table of the 57 globals: the adapter through which damper files and data files
// replace a global of the state by its name. Nothing else knows the names.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"
#include "platform/datafile/value.h"

namespace kelmodex::files {

// The names of the 57 globals.
const std::vector<std::string>& globalNames();

// The load list of the two start-up data files: 45 globals and mat0..mat20.
const std::vector<std::string>& startupLoadList();

// Replaces the global `name` by value, read from file `file` (for messages).
// Returns false when name is not a global or is a window reference (those are
// never taken from a file). A value of the wrong kind throws kelmodex::Error
// naming the file and the variable.
bool assignGlobal(core::State& state, const std::string& name, const datafile::Value& value,
                  const std::string& file);

// Converts the nested form of a reference curve table (a column of cells,
// each an array of records with the field `data`) and of a bleed table.
core::CurveTable toCurveTable(const datafile::Value& value, const std::string& variable,
                              const std::string& file);
core::BleedTable toBleedTable(const datafile::Value& value, const std::string& variable,
                              const std::string& file);

}  // namespace kelmodex::files
