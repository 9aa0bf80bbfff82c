// The file dialogs of the curve-file actions and the `fn` and `pn` globals.
#include "files/filedialog.h"

#include "platform/error.h"

namespace kelmodex::files {

namespace {

// Picks pn when it is set and not empty, then the directory global, then the data directory under
// the working directory.
std::string dialogFolder(const core::App& app) {
    const core::State& s = app.state;
    if (s.pn && !s.pn->empty()) return *s.pn;
    if (!s.directory.empty()) return s.directory;
    return core::dataDirectoryText(core::workingDirectoryText(app));
}

// A cancel clears both fn and pn, so the next dialog falls back to the directory global or the
// data directory. Otherwise both are stored, and the folder joined with the file is returned.
std::optional<std::filesystem::path> remember(core::App& app, const graphics::FileChoice& choice) {
    core::State& s = app.state;
    if (choice.cancelled) {
        s.fn.reset();
        s.pn.reset();
        return std::nullopt;
    }
    s.fn = choice.file;
    s.pn = choice.folder;
    return std::filesystem::path(choice.folder) / choice.file;
}

// Throws before any dialog when the program has no services.
graphics::Services& services(core::App& app) {
    if (!app.services) throw Error("No file dialog is available in this program.");
    return *app.services;
}

}  // namespace

std::optional<std::filesystem::path> chooseFileToOpen(core::App& app,
                                                      const std::string& filePattern,
                                                      const std::string& title) {
    // No separator is inserted: the folder text is followed directly by the pattern.
    const std::string pattern = dialogFolder(app) + filePattern;
    return remember(app, services(app).openFile(pattern, title));
}

std::optional<std::filesystem::path> chooseFileToSave(core::App& app,
                                                      const std::string& filePattern,
                                                      const std::string& title) {
    const std::string pattern = dialogFolder(app) + filePattern;
    return remember(app, services(app).saveFile(pattern, title));
}

// Without services the message is dropped silently.
void tellUser(core::App& app, const std::string& message) {
    if (app.services) app.services->showError(message);
}

}  // namespace kelmodex::files
