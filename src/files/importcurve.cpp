// The "import" action (the Import button).
#include "files/importcurve.h"

#include "core/windows.h"
#include "files/curvetext.h"
#include "files/filedialog.h"
#include "plot/chart.h"
#include "plot/heldcurves.h"

namespace kelmodex::files {

void importCurve(core::App& app) {
    const auto file = chooseFileToOpen(app, "*.txt", "Select an Import File...");
    if (!file) return;
    core::State& s = app.state;
    // Read and checked whole before anything changes: a refused file keeps the last import.
    core::NumberMatrix curve = readImportFile(*file);
    const core::Setup& setup = app.setup;
    const plot::ChartLimits limits =
        plot::checkedLimits(setup.xmin, setup.xmax, setup.ymin, setup.ymax);

    s.import = std::move(curve);
    graphics::Graphics& g = app.gfx;
    plot::drawImportCurve(app, s.import);  // window 2, over the chart, blue dashed
    g.grid(true);
    plot::setLimits(g, limits);
    g.setZoom(true);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::files
