// Damper files: the twelve variables that describe a damper set up in the
// main window.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/app.h"
#include "platform/datafile/value.h"

namespace kelmodex::files {

// The twelve variables, in the order they are written.
const std::vector<std::string>& damperVariableNames();

// What "load" takes from a damper file: the twelve and every global.
std::vector<std::string> damperLoadList();

// Takes the globals among vars into the state, then sets the main window's
// pop-ups and edit boxes (current window) from the twelve. A missing
// variable stops at that control with an error naming it and the file; the
// controls before it keep their new values.
void applyDamperVariables(core::App& app, const std::map<std::string, datafile::Value>& vars,
                          const std::string& file);

}  // namespace kelmodex::files
