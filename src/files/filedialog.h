// The file dialogs of the curve-file actions: they open in `pn` and leave
// the chosen name and folder in `fn` and `pn`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/app.h"

namespace kelmodex::files {

// Shows the open (or save) dialog with the pattern `pn` followed by
// filePattern ("*.txt", "*.mat") and title; stores the answer in `fn` and
// `pn` (both "0", that is empty, when cancelled) and returns the chosen
// file, or nothing when the user cancelled. After a cancelled dialog `pn` is
// empty and the next dialog opens in the data directory.
std::optional<std::filesystem::path> chooseFileToOpen(core::App& app,
                                                      const std::string& filePattern,
                                                      const std::string& title);
std::optional<std::filesystem::path> chooseFileToSave(core::App& app,
                                                      const std::string& filePattern,
                                                      const std::string& title);

// Shows a message that is not an error (what a load brought in, which export
// rows have no force) without blocking the program.
void tellUser(core::App& app, const std::string& message);

}  // namespace kelmodex::files
