// The comparison chart's right-button menu actions.
#include "plot/chartmenu.h"

#include "core/controls.h"
#include "plot/curvedata.h"

namespace kelmodex::plot {

namespace {

// Whether the main window's box tagged tag is ticked, read without making
// the main window current (that would raise it over the chart).
bool tickedInMainWindow(const graphics::Graphics& g, const std::string& tag) {
    if (!g.exists(1)) return false;
    for (graphics::ObjectId id : g.figure(core::kMainWindow).children) {
        if (g.isControl(id) && g.control(id).tag == tag) return g.control(id).value == 1;
    }
    return false;
}

}  // namespace

std::string imageFolder(const core::App& app) {
    const core::State& s = app.state;
    // The folder of the last curve file, else the curve-file folder.
    if (s.pn && !s.pn->empty()) return *s.pn;
    if (!s.directory.empty()) return s.directory;
    return core::dataDirectoryText(core::workingDirectoryText(app));
}

void saveChartImage(core::App& app) {
    const graphics::ImageChoice choice = app.services->chooseImageFile(2, imageFolder(app));
    if (choice.cancelled) return;
    app.services->saveFigureImage(2, choice);
}

void copyCurveData(core::App& app) {
    const graphics::Graphics& g = app.gfx;
    // The main window says what the chart draws: its units and held curves.
    const bool si = tickedInMainWindow(g, "SIUnits");
    const bool holdimport = tickedInMainWindow(g, "holdimport");
    const bool holdroehrig = tickedInMainWindow(g, "holdroehrig");
    app.services->copyText(curveDataText(app.state, si, holdimport, holdroehrig));
}

}  // namespace kelmodex::plot
