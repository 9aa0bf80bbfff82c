// The "import" action (the Import button).
#include "files/importcurve.h"

#include "core/controls.h"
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
    plot::checkedLimits(s.xmin, s.xmax, s.ymin, s.ymax);

    s.import = std::move(curve);
    graphics::Graphics& g = app.gfx;
    plot::drawImportCurve(app, s.import);  // window 2, over the chart, blue dashed
    g.grid(true);
    plot::applyLimits(g, s.xmin, s.xmax, s.ymin, s.ymax);
    g.setZoom(true);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::files
