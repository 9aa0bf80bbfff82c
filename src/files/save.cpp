// The "save" action (the Save button).
#include "files/save.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/controls.h"
#include "files/damperfile.h"
#include "files/filedialog.h"
#include "files/valvelibrary.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"

namespace kelmodex::files {

namespace {

namespace fs = std::filesystem;

std::string quotedPath(const fs::path& file) {
    return "'" + file.string() + "' ";
}

}  // namespace

void refuseToReplace(const core::App& app, const fs::path& file) {
    const std::string nothing = " Nothing was saved; choose another name.";
    if (isValveLibraryFile(app, file)) {
        throw Error(quotedPath(file) +
                    "is the valve library, or is named like it: a damper file never takes "
                    "its place." + nothing);
    }
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);
    if (!fs::exists(status)) return;
    if (!fs::is_regular_file(status)) {
        throw Error(quotedPath(file) + "is not a regular file; a damper save replaces only a "
                    "damper file." + nothing);
    }
    if (datafile::isReadOnly(file)) {
        throw Error("'" + file.string() +
                    "' is read-only; nothing was saved. Save under another name, or make the "
                    "file writable first.");
    }
    // A damper file holds a damper set-up: the ten variables "load" needs (cbleedvalue and
    // mrstr may be missing). Other variables beside it go, as a save replaces the file whole.
    std::map<std::string, datafile::Value> vars;
    try {
        vars = datafile::readVariables(file, damperVariableNames());
    } catch (const Error& e) {
        throw Error(quotedPath(file) + "is not a damper file (" + e.what() +
                    "); a damper save replaces only a damper file." + nothing);
    }
    std::string missing;
    for (const auto& name : damperVariableNames()) {
        if (name == "cbleedvalue" || name == "mrstr" || vars.count(name)) continue;
        missing += (missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty()) {
        throw Error(quotedPath(file) + "is not a damper file: it holds no damper set-up (" +
                    missing + " missing); a damper save replaces only a damper file." + nothing);
    }
}

void save(core::App& app) {
    auto file = chooseFileToSave(app, "*.mat", "Save As...");
    if (!file) return;
    // A damper file is found again by its extension, in the dialogs and by "load".
    if (!file->has_extension()) *file += ".mat";
    refuseToReplace(app, *file);

    graphics::Graphics& g = app.gfx;
    g.selectFigure(core::kMainWindow);
    datafile::NamedValues vars = readDamperControls(g);
    for (auto& named : savedValveNameVariables(app.state, g)) vars.push_back(std::move(named));
    try {
        // Written beside the old file and renamed over it: a failed save leaves it intact.
        datafile::writeVariables(*file, vars);
    } catch (const Error& e) {
        throw Error("The damper was not saved: " + std::string(e.what()) +
                    ". A file that was there before is unchanged.");
    }
    core::State& s = app.state;
    const datafile::Value& lsc = vars[2].second;
    const datafile::Value& mr = vars[8].second;
    s.cbleedvalue = lsc.isEmpty() ? std::nullopt : std::optional<double>(lsc.numbers().data[0]);
    s.mrstr = mr.isText() ? mr.text() : std::string();
}

}  // namespace kelmodex::files
