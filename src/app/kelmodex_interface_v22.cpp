// The start-up sequence: data files, windows, chart references, logo.
#include "files/globaltable.h"
#include "app/kelmodex_interface_v22.h"

#include <filesystem>

#include "balance/lht.h"
#include "balance/rht.h"
#include "core/controls.h"
#include "core/kelmodex_processor.h"
#include "files/loadedglobals.h"
#include "files/valvelibrary.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "platform/graphics/bitmap.h"
#include "synthesis/plotmemory.h"
#include "windows/mainwindow.h"
#include "windows/plotfigure.h"

namespace kelmodex::app {

using core::App;
using core::dataDirectoryText;
using core::NumberMatrix;
using core::Row;
using core::runAction;
using files::startupLoadList;
using core::State;
using core::workingDirectoryText;

namespace fs = std::filesystem;

namespace {

// Every start-up file must be there before the first window is built.
void requireStartupFiles(const fs::path& dir) {
    for (const char* name :
         {"kelmodex_matrix_2008_v22", "kelmodex_interface_v22", "plotfigure", "lht", "rht"}) {
        const fs::path file = datafile::locateDataFile(dir / name);
        if (!fs::is_regular_file(file)) {
            throw Error("The start-up data file '" + file.filename().string() +
                        "' was not found in the folder '" + dir.string() +
                        "'. Start kelmodex from the folder that holds its data files.");
        }
    }
    for (const char* name : {"logo_small.bmp", "logo_plot.bmp"}) {
        if (!fs::is_regular_file(dir / name)) {
            throw Error("The logo '" + std::string(name) + "' was not found in the folder '" +
                        dir.string() +
                        "'. Start kelmodex from the folder that holds its data files.");
        }
    }
}

graphics::Font labelFont() {
    graphics::Font f;
    f.name = "times";
    f.size = 10;
    f.angle = "italic";
    return f;
}

// Force and balance axes of a turn window, as the force balance expects them.
void prepareTurnWindow(App& app, int window, const std::string& suffix, const std::string& title,
                       graphics::ObjectId& plothandle, graphics::ObjectId& balance,
                       graphics::ObjectId& id) {
    graphics::Graphics& g = app.gfx;
    plothandle = g.findOne(window, "plotwindow_" + suffix);
    g.setCurrentAxes(plothandle);
    g.setLimits({0, 10}, {-500, 500});
    g.grid(true);
    g.setTitle(title, labelFont());
    g.setYLabel("Force (lbs)", labelFont());
    balance = g.findOne(window, "balance_" + suffix);
    g.setCurrentAxes(balance);
    g.setLimits({0, 10}, {0, 100});
    g.grid(true);
    g.setXLabel("Velocity (inches/s)", labelFont());
    g.setYLabel("% Front", labelFont());
    id = g.findOne(window, "ID_" + suffix);
}

void setEdit(graphics::Graphics& g, const std::string& tag, const std::string& text) {
    if (graphics::Control* c = g.findControl(core::kMainWindow, tag)) c->string = text;
}

std::vector<std::string> popupItems(graphics::Graphics& g, const std::string& tag) {
    const graphics::Control* c = g.findControl(core::kMainWindow, tag);
    return c ? c->items : std::vector<std::string>{};
}

void setValue(graphics::Graphics& g, const std::string& tag, double value) {
    if (graphics::Control* c = g.findControl(core::kMainWindow, tag)) c->value = value;
}

// import(1:3) = 0: an empty or single-row import becomes a row that starts
// with three zeros; a taller matrix has its first three elements zeroed.
void zeroImportStart(NumberMatrix& import) {
    if (import.rows <= 1) {
        Row row = import.data;
        if (row.size() < 3) row.resize(3, 0.0);
        row[0] = row[1] = row[2] = 0;
        import = NumberMatrix::row(std::move(row));
        return;
    }
    for (std::size_t i = 0; i < 3 && i < import.data.size(); ++i) import.data[i] = 0;
}

}  // namespace

int kelmodex_interface_v22(App& app) {
    State& s = app.state;
    graphics::Graphics& g = app.gfx;
    const fs::path dir = app.workingDirectory();

    s.counter = 1;
    s.counter2 = 1;

    requireStartupFiles(dir);
    const graphics::Image logo = graphics::readBitmap(dir / "logo_small.bmp");

    // Both files are read whole and checked, as Load checks a file, before any global
    // changes; the second wins. The valving data set is the program's own: its pop-up lists
    // come from these same files, so there is nothing yet to check it against.
    windows::Resources resources;
    files::LoadContext context;
    context.current = &s;
    context.checkValving = false;
    std::vector<files::CheckedGlobals> checked;
    for (const char* name : {"kelmodex_matrix_2008_v22", "kelmodex_interface_v22"}) {
        const fs::path file = datafile::locateDataFile(dir / name);
        const auto vars = datafile::readVariables(file, startupLoadList());
        checked.push_back(files::checkDataFileGlobals(
            datafile::NamedValues(vars.begin(), vars.end()), context, file.string()));
    }
    for (const files::CheckedGlobals& c : checked) {
        files::takeCheckedGlobals(s, c);
        // mat0 .. mat20 are the main window's resources, the rest globals.
        for (const auto& [name, value] : c.others) resources[name] = value;
    }
    if (!app.plotMemory) app.plotMemory = std::make_shared<synthesis::PlotMemory>();

    try {
        const int main = windows::buildMainWindow(
            g, resources, [&app](const std::string& word) { runAction(app, word); });
        g.selectFigure(main);
        setValue(g, "USUnits", 1);
        setValue(g, "SIUnits", 0);
        setEdit(g, "xmin", "0");
        setEdit(g, "xmax", "10");
        setEdit(g, "ymin", "-500");
        setEdit(g, "ymax", "500");
        g.touch(main);
        // The lists the main window was built with, for the work that has no window.
        s.popups = files::mainWindowItemLists(g);
        // The saved valves follow the data set's in both valve pop-ups. A bad library is
        // refused with a message; the program still starts with the data set's valves.
        const std::string libraryProblem = files::loadValveLibrary(app);
        if (!libraryProblem.empty() && app.services) app.services->showError(libraryProblem);

        // The comparison window opens wide enough for the longest
        // identification line, and beside the main window where there is room.
        windows::IdentificationItems items;
        items.compressionValves = popupItems(g, "CompressionValve");
        items.reboundValves = popupItems(g, "ReboundValve");
        items.lsc = popupItems(g, "LSC");
        items.hsc = popupItems(g, "HSC");
        items.lsr = popupItems(g, "LSR");
        items.hsr = popupItems(g, "HSR");
        const int chart = windows::plotfigure(g, dir);
        windows::fitIdentificationList(g, chart, windows::widestIdentificationLines(items));
        g.figure(chart).openBeside = main;
        s.IDhandle = g.findOne(chart, "ID");
        s.plothandle = g.findOne(chart, "plotwindow");
        g.setCurrentAxes(s.plothandle);
        g.setLimits({0, 10}, {-500, 500});
        g.grid(true);
        g.setTitle("Damper Curve Comparison", labelFont());
        g.setXLabel("Velocity (inches/s)", labelFont());
        g.setYLabel("Force (lbs)", labelFont());

        // The turn windows open where the comparison window does.
        const int left = balance::lht(g, dir);
        g.figure(left).openBeside = main;
        prepareTurnWindow(app, left, "lht", "Left Hand Turn", s.plothandle_lht, s.balance_lht, s.ID_lht);
        const int right = balance::rht(g, dir);
        g.figure(right).openBeside = main;
        prepareTurnWindow(app, right, "rht", "Right Hand Turn", s.plothandle_rht, s.balance_rht, s.ID_rht);

        installChartMenu(app);

        g.selectFigure(main);
        const graphics::ObjectId logoAxes = g.findOne(main, "Axes1");
        g.setCurrentAxes(logoAxes);
        g.showImage(logo);
        g.axes(logoAxes).visible = false;
        g.touch(main);

        s.path = workingDirectoryText(app);
        s.pn = dataDirectoryText(s.path);

        // The turn windows start hidden; the chart opens behind the main window.
        g.selectFigure(right);
        g.closeFigure(right);
        g.selectFigure(left);
        g.closeFigure(left);
        g.selectFigure(chart);
        g.selectFigure(main);

        s.ShockData.forceData = {0.0};
        s.ShockData.velocityData = {0.0};
        zeroImportStart(s.import);
        return main;
    } catch (...) {
        for (int n : g.allFigures()) {
            g.figure(n).hideOnClose = false;
            g.closeFigure(n);
        }
        throw;
    }
}

}  // namespace kelmodex::app
