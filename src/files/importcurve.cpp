// The "import" action (the Import button).
#include "files/importcurve.h"

#include "core/windows.h"
#include "files/curvetext.h"
#include "files/filedialog.h"
#include "plot/chart.h"
#include "plot/heldcurves.h"
#include "plot/measuredlist.h"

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

    // Each import is also an entry of the list of measured curves; the global holds the last.
    // The file is in the units the chart shows.
    plot::checkImportCurve(curve);
    core::MeasuredCurve entry;
    entry.kind = core::MeasuredKind::Import;
    entry.source = file->string();
    for (std::size_t r = 0; r < curve.rows; ++r) {
        entry.compressionVelocity.push_back(curve.at(r, 0));
        entry.compressionForce.push_back(curve.at(r, 1));
        entry.reboundForce.push_back(curve.at(r, 2));
    }
    entry.reboundVelocity = entry.compressionVelocity;
    entry.units = setup.units;
    plot::appendMeasuredCurve(s, std::move(entry), setup.units);

    s.import = std::move(curve);
    graphics::Graphics& g = app.gfx;
    plot::drawImportCurve(app, s.import);  // window 2, over the chart, blue dashed
    g.grid(true);
    plot::setLimits(g, limits);
    g.setZoom(true);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::files
