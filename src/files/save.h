// The "save" action (the Save button).
#pragma once

#include <filesystem>

#include "core/app.h"

namespace kelmodex::files {

// "save": saves the damper set up in the main window to a data file.
void save(core::App& app);

// A damper save replaces a damper file only: never the valve library, nor a data file or any
// other file a save of another kind wrote, which would be lost. Throws kelmodex::Error saying
// why, ending "Nothing was saved; choose another name." (or how to make the file writable).
void refuseToReplace(const core::App& app, const std::filesystem::path& file);

}  // namespace kelmodex::files
