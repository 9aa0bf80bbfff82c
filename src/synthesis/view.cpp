// The "view" action: computes the damper built in the main window, stores it
// as the next overlay and redraws the comparison chart.
#include "synthesis/view.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>

#include "core/windows.h"
#include "files/bleedfile.h"
#include "files/damperfile.h"
#include "files/loadedglobals.h"
#include "model/dampergeometry.h"
#include "model/interpolation.h"
#include "model/resamplememo.h"
#include "model/synthesis.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/heldcurves.h"
#include "plot/plotfunctionmk2.h"
#include "synthesis/computecurve.h"
#include "synthesis/plotmemory.h"
#include "windows/warningct.h"

namespace kelmodex::synthesis {

using namespace model;

namespace {

using core::Row;
using core::State;

// The bleed data file's globals, read (or remembered) and checked as Load checks a file;
// nothing has changed yet. No checked globals: the file holds just the two bleed tables that
// the state holds already, so taking it would change nothing.
struct BleedData {
    std::shared_ptr<const files::BleedFileContent> content;
    std::optional<files::CheckedGlobals> checked;
};

BleedData checkBleedData(core::App& app) {
    const auto file = files::bleedFilePath(app.workingDirectory());
    BleedData b{plotMemoryOf(app).bleedFile().read(file), std::nullopt};
    const files::BleedFileContent& content = *b.content;
    for (const char* needed : {"bleedvel", "bleedforce"}) {
        if (!content.variables.count(needed)) {
            throw Error("The bleed data file '" + file.string() + "' has no variable '" + needed +
                        "'.");
        }
    }
    const State& s = app.state;
    if (content.variables.size() == 2 && content.bleedvel && content.bleedforce &&
        s.bleedvel == *content.bleedvel && s.bleedforce == *content.bleedforce) {
        return b;
    }
    files::LoadContext context;
    context.current = &s;
    // The file brings the bleed family. Checked against no pop-up list, the valving check
    // reaches the reference bleed record only: a selected record without data is refused by
    // the computation with the pop-up's name, and synthesizing every curve of the data set
    // again would hold up the first Plot for seconds.
    context.bleedData = [c = b.content] { return c->tables(); };
    b.checked = files::checkDataFileGlobals(
        datafile::NamedValues(content.variables.begin(), content.variables.end()), context,
        file.string());
    return b;
}

}  // namespace

BleedTables readBleedTables(const core::App& app) {
    const auto file = files::bleedFilePath(app.workingDirectory());
    const auto content = app.plotMemory ? app.plotMemory->bleedFile().read(file)
                                        : std::make_shared<const files::BleedFileContent>(
                                              files::readBleedFile(file));
    auto [bleedvel, bleedforce] = content->tables();
    return {std::move(bleedvel), std::move(bleedforce)};
}

void clearPlotMemory(core::App& app) {
    plotMemoryOf(app).clear();
}

namespace {

core::OverlayRecord computeOverlay(core::App& app, const core::Setup& setup,
                                   const BleedData& bleed) {
    State& s = app.state;
    // Everything typed is checked before any global changes.
    CheckedDamper d = checkedDamper(setup);

    s.mrstr = d.motionRatioText;
    s.cbleedvalue = d.lscItem;
    s.cbleed = d.cbleed;
    s.LSC = d.LSC;
    s.chigh = d.chigh;
    s.HSC = d.HSC;
    s.CompressionValve = d.compressionValve;
    s.cvalve = d.cvalve;
    s.rbleed = d.rbleed;
    s.LSR = d.LSR;
    s.rhigh = d.rhigh;
    s.HSR = d.HSR;
    s.ReboundValve = d.reboundValve;
    s.rvalve = d.rvalve;

    if (bleed.checked) {
        // A bleed data file that sets configuration globals as well has the last word.
        files::takeCheckedGlobals(s, *bleed.checked);
        d.compressionValve = s.CompressionValve.value_or(d.compressionValve);
        d.reboundValve = s.ReboundValve.value_or(d.reboundValve);
        d.LSC = s.LSC.value_or(d.LSC);
        d.HSC = s.HSC.value_or(d.HSC);
        d.LSR = s.LSR.value_or(d.LSR);
        d.HSR = s.HSR.value_or(d.HSR);
        d.cvalve = s.cvalve;
        d.rvalve = s.rvalve;
        d.cbleed = s.cbleed;
        d.chigh = s.chigh;
        d.rbleed = s.rbleed;
        d.rhigh = s.rhigh;
        d.motionRatioText = s.mrstr;
    }

    core::OverlayRecord r =
        computeCurve(d, setup.units, s, plotMemoryOf(app).resampling(), s.counter);
    const UnitFactors units = unitFactors(setup.units);
    s.sitous_vel = units.velocity;
    s.sitous_force = units.force;
    return r;
}

}  // namespace

core::OverlayRecord computeOverlay(core::App& app) {
    return computeOverlay(app, core::readSetup(app.gfx), checkBleedData(app));
}

namespace {

// The bleed data file, read and checked, when the curve has a slot to go to; none when all 14
// slots are in use. The bleed data file may set `counter` as well: it is read and checked
// first, and the slot checked is the one the curve will take.
std::optional<BleedData> bleedAndSlot(core::App& app) {
    BleedData bleed = checkBleedData(app);
    const double counter =
        bleed.checked && bleed.checked->counter ? *bleed.checked->counter : app.state.counter;
    if (counter > kOverlayLimit) return std::nullopt;
    if (counter < 1 || counter != std::floor(counter)) {
        throw Error("There is no curve slot " + text::numberToText(counter) +
                    ": curves are numbered 1 to 14.");
    }
    return bleed;
}

// Stores the curve as overlay `counter` and moves the counters on.
void storeOverlay(State& s, core::OverlayRecord r) {
    s.curveID1 = r.curveID1;
    s.curveID2 = r.curveID2;
    const auto slot = static_cast<std::size_t>(s.counter);
    if (s.plotdata.size() < slot) s.plotdata.resize(slot);
    s.plotdata[slot - 1] = std::move(r);
    s.counter += 1;
    s.counter2 += 1;
}

}  // namespace

std::optional<double> storeCurve(core::App& app, const core::Setup& setup) {
    const std::optional<BleedData> bleed = bleedAndSlot(app);
    if (!bleed) return std::nullopt;
    storeOverlay(app.state, computeOverlay(app, setup, *bleed));
    return app.state.counter - 1;
}

void view(core::App& app) { view(app, app.setup); }

void view(core::App& app, const core::Setup& setup) {
    State& s = app.state;
    graphics::Graphics& g = app.gfx;

    const std::optional<BleedData> bleed = bleedAndSlot(app);
    if (!bleed) {
        windows::warningct(g, app.workingDirectory());
        return;
    }
    // The limit boxes, as the set-up holds them: the chart must be able to show the curve
    // before anything is stored or drawn. Checked here once; the redraw takes them checked.
    const plot::ChartLimits limits =
        plot::checkedLimits(setup.xmin, setup.xmax, setup.ymin, setup.ymax);
    g.setPointer("watch");

    core::OverlayRecord r = computeOverlay(app, setup, *bleed);
    g.selectFigure(core::kMainWindow);
    storeOverlay(s, std::move(r));

    plot::redrawChart(app, plot::checkRedraw(setup, limits, s.counter, s));
    // The held curves are drawn again over the redraw.
    plot::heldCurveRedraw(app, limits, setup.holdImport, setup.holdRoehrig);

    g.selectFigure(core::kMainWindow);
    g.setPointer("arrow");
}

}  // namespace kelmodex::synthesis
