// Every action word's handler, installed in one place.
#include "app/handlers.h"

#include "balance/balance.h"
#include "car/carwindow.h"
#include "car/ridewindow.h"
#include "core/kelmodex_processor.h"
#include "core/windows.h"
#include "designer/stackdesigner.h"
#include "dyno/dynoruns.h"
#include "files/exportcurve.h"
#include "files/importcurve.h"
#include "files/load.h"
#include "files/roehrig.h"
#include "files/save.h"
#include "find/findvalving.h"
#include "plot/measuredwindow.h"
#include "plot/chartmenu.h"
#include "plot/clear.h"
#include "plot/curvenumberswindow.h"
#include "plot/exit.h"
#include "synthesis/overwrite.h"
#include "plot/print.h"
#include "plot/rescale.h"
#include "plot/units.h"
#include "synthesis/add3rd.h"
#include "synthesis/linear.h"
#include "synthesis/scans.h"
#include "plot/valveseat.h"
#include "synthesis/view.h"
#include "track/trackwindow.h"
#include "windows/stacks.h"
#include "workflow/clicksweep.h"
#include "workflow/history.h"
#include "workflow/preview.h"

namespace kelmodex::app {

// Binds each action word to its handler in app.actions, then sets app.afterAction, which runs
// after each action.
void installHandlers(core::App& app) {
    core::ActionTable& t = app.actions;
    // Every Plot that stores a curve records the set-up in the history.
    t.install("view", [](core::App& a) {
        // The slot counter is read before view runs, so recordPlot gets the value from before the
        // plot.
        const double before = a.state.counter;
        synthesis::view(a);
        workflow::recordPlot(a, before);
    });
    t.install("clear", plot::clear);
    t.install("exit", plot::exitProgram);
    t.install("print", plot::print);
    t.install("import", files::importCurve);
    t.install("export", files::exportCurve);
    t.install("save", files::save);
    t.install("load", files::load);
    t.install("roehrig", files::roehrig);
    t.install("add3rd", synthesis::add3rd);
    t.install("overwrite", synthesis::overwrite);
    t.install("rescale", plot::rescale);
    t.install("si", plot::si);
    t.install("us", plot::us);
    t.install("balance", balance::balance);
    t.install("valveseatcompression", plot::valveseatcompression);
    t.install("valveseatrebound", plot::valveseatrebound);
    t.install("stacks", [](core::App& a) {
        // Shim card figures that no longer exist are dropped first, so shimCards keeps only open
        // windows plus the new one.
        std::erase_if(a.state.shimCards, [&a](int n) { return !a.gfx.exists(n); });
        // The click callback keeps a pointer to the App and dereferences it on each click, so the
        // App must outlive the stacks window.
        core::App* app = &a;
        // A click on a stack's name opens the designer on that stack.
        auto open = [app](const std::string& name) {
            // Opening the designer goes through runGuarded, like the chart menu entries below.
            core::runGuarded(*app, [app, &name] { designer::openDesigner(*app, name); });
        };
        // Stores the figure number windows::stacks returns, so the next Stacks action can prune it
        // once that window is gone.
        a.state.shimCards.push_back(
            windows::stacks(a.gfx, a.workingDirectory(), *a.services, open));
    });
    t.install("lscscan", synthesis::lscscan);
    t.install("hscscan", synthesis::hscscan);
    t.install("lsrscan", synthesis::lsrscan);
    t.install("hsrscan", synthesis::hsrscan);
    t.install("linear", synthesis::linear);
    // The Curve numbers, Track data and Car windows follow every action.
    app.afterAction = [](core::App& a) {
        plot::followChart(a);
        track::followChart(a);
        car::followChart(a);
        car::followRide(a);
        workflow::followClickSweep(a);
        plot::followMeasured(a);
        dyno::followDynoRuns(a);
        // The preview follows Load, the unit switch, Rescale and Clear as every other action.
        workflow::previewMainWindow(a);
    };
}

// Wires the Track data and Dyno run buttons and rebuilds the chart's context menu, each entry
// running its action through runGuarded.
void installChartMenu(core::App& app) {
    // A handle of 0, or one that no longer names axes, returns early, leaving both the menu and
    // the two buttons untouched.
    if (app.state.plothandle == 0 || !app.gfx.isAxes(app.state.plothandle)) return;
    core::App* a = &app;
    // Makes one menu entry. The availability test is optional: with nullptr, enabled is never
    // assigned and the MenuEntry keeps its own default.
    auto entry = [a](std::string label, void (*action)(core::App&),
                     bool (*available)(const core::State&)) {
        graphics::MenuEntry e;
        e.label = std::move(label);
        // The App pointer and the function pointer are captured by value, so the entry holds no
        // reference to this call's locals.
        e.run = [a, action] { core::runGuarded(*a, [a, action] { action(*a); }); };
        if (available) e.enabled = [a, available] { return available(a->state); };
        return e;
    };
    // The main window's "Track data…" button opens the same window as the menu entry.
    if (graphics::Control* button = app.gfx.findControl(core::kMainWindow, "trackdata")) {
        button->onClick = [a] {
            core::runGuarded(*a, [a] { track::openTrackWindow(*a); });
        };
    }
    // The main window's "Dyno run…" button reads raw runs into the Dyno runs window.
    if (graphics::Control* button = app.gfx.findControl(core::kMainWindow, "dynorun")) {
        button->onClick = [a] { core::runGuarded(*a, [a] { dyno::importDynoRuns(*a); }); };
    }
    auto& menu = app.gfx.axes(app.state.plothandle).contextMenu;
    // Clearing first means a repeated call rebuilds the menu instead of appending a second copy of
    // every entry.
    menu.clear();
    menu.push_back(entry("Save chart as image\u2026", plot::saveChartImage, nullptr));
    menu.push_back(entry("Copy curve data", plot::copyCurveData, nullptr));
    menu.push_back(entry("Fit all curves", plot::fitAllCurves, nullptr));
    // Captureless lambdas convert to the plain function pointer entry takes; this one calls
    // openCurveNumbers with only the App.
    menu.push_back(entry("Curve numbers\u2026",
                         [](core::App& x) { plot::openCurveNumbers(x); }, nullptr));
    menu.push_back(entry("Measured curves\u2026",
                         [](core::App& x) { plot::openMeasuredCurves(x, find::findValvingForMeasured); }, nullptr));
    // Enabled only while an imported curve is loaded; the dynamometer entry below tests for a
    // loaded dynamometer curve the same way.
    menu.push_back(entry("Find valving for the imported curve\u2026", find::findValvingForImport,
                         [](const core::State& s) { return find::importLoaded(s); }));
    menu.push_back(entry("Find valving for the dynamometer curve\u2026",
                         find::findValvingForDyno,
                         [](const core::State& s) { return find::dynoLoaded(s); }));
    menu.push_back(entry(
        "Shim stack designer\u2026",
        [](core::App& x) { designer::openDesignerOnMainValve(x); }, nullptr));
    menu.push_back(entry("Track data\u2026",
                         [](core::App& x) { track::openTrackWindow(x); }, nullptr));
    menu.push_back(entry("Car\u2026", [](core::App& x) { car::openCarWindow(x); }, nullptr));
    menu.push_back(entry("Ride\u2026", [](core::App& x) { car::openRideWindow(x); }, nullptr));
    menu.push_back(entry("Click sweep\u2026",
                         [](core::App& x) { workflow::openClickSweep(x); }, nullptr));
    // The set-up workflow: the preview tick, Back/Forward through the set-ups plotted.
    graphics::MenuEntry preview = entry(
        "Preview", [](core::App& x) { workflow::setPreviewOn(x, !x.state.previewOn); }, nullptr);
    // The tick is read from state on each query, so it follows changes made elsewhere.
    preview.checked = [a] { return a->state.previewOn; };
    menu.push_back(std::move(preview));
    // The text after the tab shows the shortcut; the keys themselves are bound by
    // installHistoryShortcuts below.
    menu.push_back(entry("Back\tAlt+Left", workflow::historyBack,
                         [](const core::State& s) { return workflow::canGoBack(s); }));
    menu.push_back(entry("Forward\tAlt+Right", workflow::historyForward,
                         [](const core::State& s) { return workflow::canGoForward(s); }));
    menu.push_back(entry("History\u2026",
                         [](core::App& x) { workflow::openHistoryWindow(x); }, nullptr));
    // Shortcuts and preview are installed only after the axes check at the top has passed.
    workflow::installHistoryShortcuts(app);
    workflow::installPreview(app);
}

}  // namespace kelmodex::app
