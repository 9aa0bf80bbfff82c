// The "load" action (the Load button).
#include "files/load.h"

#include "core/controls.h"
#include "files/damperfile.h"
#include "files/filedialog.h"
#include "files/loadedglobals.h"
#include "files/valvelibrary.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "plot/valveseat.h"

namespace kelmodex::files {

void load(core::App& app) {
    const auto file = chooseFileToOpen(app, "*.mat", "Select a Damper File...");
    if (!file) return;
    if (isValveLibraryFile(app, *file)) {
        throw Error("'" + file->string() +
                    "' is the valve library, or is named like it, not a damper file: the "
                    "library is read when the program starts. Nothing was loaded.");
    }
    const datafile::NamedValues vars = datafile::readVariablesInOrder(*file, damperLoadList());

    graphics::Graphics& g = app.gfx;
    g.selectFigure(core::kMainWindow);
    LoadContext context;
    context.current = &app.state;
    context.popups = mainWindowItemLists(g);
    context.bleedData = [&app] { return bleedDataOf(app); };
    // Everything is checked against a copy; the state and the controls change only
    // when the whole file has passed.
    CheckedLoad checked = checkDamperLoad(vars, context, file->string());
    app.state = std::move(checked.state);

    if (!checked.setup) {
        std::string names;
        for (const auto& n : checked.globals) names += (names.empty() ? "" : ", ") + n;
        tellUser(app, "The file '" + file->string() + "' holds no damper set-up; it brought in " +
                          names + ". The main window's settings are unchanged.");
        return;
    }
    g.selectFigure(core::kMainWindow);
    applyDamperSetup(g, *checked.setup);
    // The seat displays follow the valves just set.
    plot::valveseatcompression(app);
    plot::valveseatrebound(app);
}

}  // namespace kelmodex::files
