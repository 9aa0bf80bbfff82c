// The "roehrig" action (the Roehrig button).
#include "files/roehrig.h"

#include "model/units.h"
#include "core/controls.h"
#include "files/curvetext.h"
#include "files/filedialog.h"
#include "plot/chart.h"
#include "plot/chartnotes.h"
#include "plot/heldcurves.h"
#include "plot/measuredlist.h"

namespace kelmodex::files {

void drawDynoCurve(core::App& app, const plot::ChartLimits& limits) {
    graphics::Graphics& g = app.gfx;
    plot::drawDynoTextCurve(app);  // in the colour and style of its entry in the list
    g.grid(true);
    plot::setLimits(g, limits);
    g.setZoom(true);
}

void roehrig(core::App& app) {
    const auto file = chooseFileToOpen(app, "*.txt", "Select a Damper File...");
    if (!file) return;
    core::State& s = app.state;
    // Read into the units selected: from those the file's "Units:" line names, else from
    // mm/s and N (SI) or inches/s and lbs (US).
    const bool si = model::isSI(app.setup.units);
    DynoCurve curve = readRoehrigFile(*file, si);
    const core::Setup& setup = app.setup;
    const plot::ChartLimits limits =
        plot::checkedLimits(setup.xmin, setup.xmax, setup.ymin, setup.ymax);

    // Each export is also an entry of the list of measured curves; the globals hold the last.
    core::MeasuredCurve entry;
    entry.kind = core::MeasuredKind::Roehrig;
    entry.source = file->string();
    entry.compressionVelocity = curve.Cvel;
    entry.compressionForce = curve.Cforce;
    entry.reboundVelocity = curve.Rvel;
    entry.reboundForce = curve.Rforce;
    entry.units = setup.units;
    plot::appendMeasuredCurve(s, std::move(entry), setup.units);

    s.Cvel = std::move(curve.Cvel);
    s.Cforce = std::move(curve.Cforce);
    s.Rvel = std::move(curve.Rvel);
    s.Rforce = std::move(curve.Rforce);
    drawDynoCurve(app, limits);
    app.gfx.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::files
