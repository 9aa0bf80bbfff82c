// The designer's curves: the anchored record of an edited stack through Plot's synthesis.
#include "synthesis/stackcurve.h"

#include <cmath>

#include "core/setup.h"
#include "core/controls.h"
#include "core/windows.h"
#include "model/dampergeometry.h"
#include "model/stackanchor.h"
#include "model/synthesis.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "synthesis/view.h"

namespace kelmodex::synthesis {
namespace {

// The item number of a main-window adjuster pop-up (its click count).
int clicks(const graphics::Graphics& g, const char* tag) {
    // A missing pop-up gives no number and is refused like a bad one. Zero is allowed, because
    // these are click counts, not records.
    const graphics::Control* c = g.findControl(core::kMainWindow, tag);
    const auto n = c ? text::toNumber(c->selectedItem()) : std::nullopt;
    if (!n || *n != std::floor(*n) || *n < 0) {
        throw Error(std::string("The main window's ") + tag + " setting is not a whole number of clicks.");
    }
    // The click count is also the 0-based index of its record, since a record is the click count
    // plus 1.
    return static_cast<int>(*n);
}

// Reads a main-window number box. `what` names the box in the message.
double box(const graphics::Graphics& g, const char* tag, const char* what) {
    const auto n = core::numberInBox(g, core::kMainWindow, tag);
    if (!n || !std::isfinite(*n)) {
        throw Error(std::string("The main window's ") + what + " is not a number.");
    }
    return *n;
}

}  // namespace

// Checks everything Plot would check and then synthesizes two branches the same way: the base
// valve's measured record and the edited stack anchored on it.
StackCurves stackCurves(const core::App& app, const StackBase& base, const model::ValveSpec& edited,
                        bool rebound) {
    const core::State& s = app.state;
    const graphics::Graphics& g = app.gfx;
    // For example, HSC click 3 selects vel[valve][3], which is record 4.
    const int hs = clicks(g, rebound ? "HSR" : "HSC");
    const int ls = clicks(g, rebound ? "LSR" : "LSC");
    const graphics::Control* list =
        g.findControl(core::kMainWindow, rebound ? "ReboundValve" : "CompressionValve");
    // The valve's position in the pop-up list is also its index into the data tables. A name that
    // is not found leaves valve equal to the list size, which the next check refuses.
    std::size_t valve = 0;
    while (list && valve < list->items.size() && list->items[valve] != base.name) ++valve;
    const auto& vel = rebound ? s.rebvel : s.compvel;
    const auto& force = rebound ? s.rebforce : s.compforce;
    const auto k = static_cast<std::size_t>(hs);
    // Every index is bounds-checked here, before any computation or file read.
    if (!list || valve >= list->items.size() || valve >= vel.size() || valve >= force.size() ||
        k >= vel[valve].size() || k >= force[valve].size()) {
        throw Error("The valving data set holds no record of valve " + base.name + " at " +
                    (rebound ? "HSR " : "HSC ") + std::to_string(hs) + ".");
    }
    // The bleed tables Plot uses: the state's after a Plot, else the bleed data file's.
    BleedTables fromFile;
    // The bleed data file is read only when the state has no bleed tables yet, that is, before any
    // Plot. Otherwise the state's tables are used.
    if (s.bleedvel.empty()) fromFile = readBleedTables(app);
    const core::BleedTable& bleedvel = s.bleedvel.empty() ? fromFile.bleedvel : s.bleedvel;
    const core::BleedTable& bleedforce = s.bleedvel.empty() ? fromFile.bleedforce : s.bleedforce;
    // The reference bleed record is 1-based, so it is converted to a 0-based index. l is already
    // 0-based because it is a click count.
    const auto r = static_cast<std::size_t>(model::kReferenceBleedRecord - 1);
    const auto l = static_cast<std::size_t>(ls);
    if (r >= bleedvel.size() || r >= bleedforce.size() || l >= bleedvel.size() ||
        l >= bleedforce.size()) {
        throw Error("The bleed data holds no curve for the main window's low-speed setting.");
    }
    const bool si = model::isSI(core::unitsOf(app.gfx));
    const model::UnitFactors units = model::unitFactors(si);
    model::DamperGeometry geometry;
    // A geometry refusal keeps its model message but is raised as kelmodex::Error like every other
    // refusal here.
    try {
        geometry = model::checkedGeometry(box(g, "piston", "piston diameter"),
                                          box(g, "internalshaft", "internal shaft"),
                                          box(g, "externalshaft", "external shaft"),
                                          box(g, "motionratio", "motion ratio"), units.velocity,
                                          units.force);
    } catch (const model::GeometryError& e) {
        throw Error(e.what());
    }
    StackCurves out;
    out.highSpeedClick = hs;
    try {
        // The edited stack's record is anchored on the measured record at this valve and
        // high-speed click.
        out.editedRecord = model::anchoredRecord(vel[valve][k], force[valve][k], base.valve, edited,
                                                 rebound, hs);
    } catch (const model::StackError& e) {
        throw Error(e.what());
    }
    // The slope factor takes a record number, so the low-speed click is converted with +1.
    const double slope = rebound ? model::reboundSlopeFactor(ls + 1) : model::compressionSlopeFactor(ls + 1);
    const double scale = rebound ? geometry.rebscale : geometry.compscale;
    const double sign = rebound ? -1 : 1;
    // The lambda synthesizes one branch, negates it for rebound, and derives the display curves
    // before moving the raw vectors out. Moving them first would leave the display conversion with
    // empty input.
    const auto convert = [&](const std::vector<double>& v, const std::vector<double>& f,
                             std::vector<double>& rawV, std::vector<double>& rawF,
                             std::vector<double>& x, std::vector<double>& y) {
        model::Branch b;
        try {
            b = model::synthesizeBranch(v, f, bleedvel[r], bleedforce[r], bleedvel[l],
                                        bleedforce[l], slope);
        } catch (const std::invalid_argument& e) {
            throw Error(std::string("The curve cannot be computed: ") + e.what());
        }
        // The sign is applied before the display conversion, so both the raw and the display
        // rebound forces are negative.
        for (double& x0 : b.forceGrid) x0 *= sign;
        x = model::displayVelocity(b.velocity, units.velocity, scale, geometry.motionratio);
        y = model::displayForce(b.forceGrid, scale, units.force, 0, geometry.motionratio);
        rawV = std::move(b.velocity);
        rawF = std::move(b.forceGrid);
    };
    out.scale = scale;
    out.motionratio = geometry.motionratio;
    // The base and edited records go through the same bleed rows, slope, scale and motion ratio,
    // so their display curves can be compared directly.
    convert(vel[valve][k], force[valve][k], out.baseRawVelocity, out.baseRawForce,
            out.baseVelocity, out.baseForce);
    convert(out.editedRecord.velocity, out.editedRecord.force, out.editedRawVelocity,
            out.editedRawForce, out.editedVelocity, out.editedForce);
    return out;
}

}  // namespace kelmodex::synthesis
