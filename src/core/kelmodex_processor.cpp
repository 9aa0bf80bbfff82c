// The action dispatcher and its prologue.
#include "core/kelmodex_processor.h"

#include <exception>
#include <map>

#include "core/controls.h"
#include "platform/error.h"

namespace kelmodex::core {

namespace {

void restoreAfterFailure(App& app, int figureBefore,
                         const std::map<int, graphics::ObjectId>& axesBefore) {
    graphics::Graphics& g = app.gfx;
    for (int n : g.allFigures()) {
        graphics::Figure& f = g.figure(n);
        bool changed = false;
        if (f.pointer != "arrow") {
            f.pointer = "arrow";
            changed = true;
        }
        auto it = axesBefore.find(n);
        if (it != axesBefore.end() && f.currentAxes != it->second &&
            (it->second == 0 || (g.isAxes(it->second) && g.figureOf(it->second) == n))) {
            f.currentAxes = it->second;
        }
        if (changed) g.touch(n);
    }
    if (figureBefore != 0 && g.isOpen(figureBefore) && g.currentFigureNumber() != figureBefore) {
        g.selectFigure(figureBefore);
    }
}

}  // namespace

void kelmodex_processor(App& app, const std::string& action) {
    // The shared inputs come from the main window, whatever window the user clicked last.
    State& s = app.state;
    s.path = workingDirectoryText(app);
    s.directory = dataDirectoryText(s.path);
    s.xmin = numberInBox(app.gfx, kMainWindow, "xmin");
    s.xmax = numberInBox(app.gfx, kMainWindow, "xmax");
    s.ymin = numberInBox(app.gfx, kMainWindow, "ymin");
    s.ymax = numberInBox(app.gfx, kMainWindow, "ymax");
    s.siunits = controlValue(app.gfx, kMainWindow, "SIUnits");
    s.usunits = controlValue(app.gfx, kMainWindow, "USUnits");

    if (const Handler* handler = app.actions.match(action)) (*handler)(app);
    if (app.afterAction) app.afterAction(app);
}

bool runAction(App& app, const std::string& action) {
    return runGuarded(app, [&app, &action] { kelmodex_processor(app, action); });
}

bool runGuarded(App& app, const std::function<void()>& work) {
    // A failed action leaves the windows as the click found them: the window
    // that was current (the main window, whose controls the next action
    // reads) is current again, with its current axes.
    graphics::Graphics& g = app.gfx;
    const int figureBefore = g.currentFigureNumber();
    std::map<int, graphics::ObjectId> axesBefore;
    for (int n : g.allFigures()) axesBefore[n] = g.figure(n).currentAxes;
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        restoreAfterFailure(app, figureBefore, axesBefore);
        app.services->showError(e.what());
    } catch (...) {
        restoreAfterFailure(app, figureBefore, axesBefore);
        app.services->showError("The action failed for an unknown reason.");
    }
    return false;
}

}  // namespace kelmodex::core
