// The "save" action (the Save button).
#include "files/save.h"

#include "core/controls.h"
#include "files/damperfile.h"
#include "files/filedialog.h"
#include "files/valvelibrary.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"

namespace kelmodex::files {

void save(core::App& app) {
    auto file = chooseFileToSave(app, "*.mat", "Save As...");
    if (!file) return;
    // A damper file is found again by its extension, in the dialogs and by "load".
    if (!file->has_extension()) *file += ".mat";

    // The dialog only asks whether to replace a file; one the user may not write is
    // refused here rather than replaced by a new file of the user's own.
    if (datafile::isReadOnly(*file)) {
        throw Error("'" + file->string() +
                    "' is read-only; nothing was saved. Save under another name, or make the "
                    "file writable first.");
    }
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
