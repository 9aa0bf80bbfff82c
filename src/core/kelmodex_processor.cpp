// The action dispatcher and its prologue.
#include "core/kelmodex_processor.h"

#include <exception>
#include <map>

#include "core/setup.h"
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

void readActionInputs(App& app) {
    // The shared inputs come from the main window, whatever window the user clicked last.
    State& s = app.state;
    s.path = workingDirectoryText(app);
    s.directory = dataDirectoryText(s.path);
    app.setup = readSetup(app.gfx);
    s.xmin = app.setup.xmin;
    s.xmax = app.setup.xmax;
    s.ymin = app.setup.ymin;
    s.ymax = app.setup.ymax;
    s.siunits = app.setup.siunits;
    s.usunits = app.setup.usunits;
}

void runHandler(App& app, const Handler& handler) {
    readActionInputs(app);
    if (handler) handler(app);
    if (app.afterAction) app.afterAction(app);
}

void kelmodex_processor(App& app, const std::string& action) {
    const Handler* handler = app.actions.match(action);
    runHandler(app, handler ? *handler : Handler());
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
