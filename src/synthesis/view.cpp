// The "view" action: computes the damper built in the main window, stores it
// as the next overlay and redraws the comparison chart.
#include "synthesis/view.h"

#include <cmath>

#include "model/interpolation.h"
#include "model/synthesis.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/heldcurves.h"
#include "plot/plotfunctionmk2.h"
#include "windows/warningct.h"

namespace kelmodex::synthesis {

using namespace model;

namespace {

using core::Row;
using core::State;

// A pop-up's position and selected text, read from the current window.
struct PopupChoice {
    double position;
    std::string text;
};

PopupChoice readPopup(graphics::Graphics& g, const std::string& tag) {
    const graphics::Control* c = g.findControl(tag);
    if (!c) throw Error("The main window has no pop-up menu \"" + tag + "\".");
    const std::string text = c->selectedItem();
    if (text.empty()) {
        throw Error("The pop-up menu " + tag + " has no item " + text::numberToText(c->value) +
                    " selected; choose an item from its list.");
    }
    return {c->value, text};
}

// An adjuster item's number plus 1, the record it selects.
double adjusterIndex(const PopupChoice& choice, const std::string& tag, const char* what) {
    const auto n = text::toNumber(choice.text);
    if (!n || *n != std::floor(*n) || *n < 0) {
        throw Error(std::string("The ") + what + " setting \"" + choice.text + "\" (pop-up " + tag +
                    ") is not a whole number of clicks.");
    }
    return *n + 1;
}

std::string editText(graphics::Graphics& g, const std::string& tag) {
    const graphics::Control* c = g.findControl(tag);
    if (!c) throw Error("The main window has no edit box \"" + tag + "\".");
    return c->string;
}

double dimension(const std::string& text, const char* label) {
    const auto n = text::toNumber(text);
    if (!n || !std::isfinite(*n) || *n < 0) {
        throw Error(std::string("The ") + label + " \"" + text +
                    "\" is not a dimension in millimetres; type a number such as 12.");
    }
    return *n;
}

// The selected reference curve: velocities and forces of one record.
struct ReferenceCurve {
    const Row& velocity;
    const Row& force;
};

ReferenceCurve referenceCurve(const core::CurveTable& velocities, const core::CurveTable& forces,
                              double valve, double record, const std::string& valveName,
                              const char* branch, const char* popup,
                              const std::string& clickText) {
    const auto v = static_cast<std::size_t>(valve);
    if (valve < 1 || v > velocities.size() || v > forces.size()) {
        throw Error(std::string("The ") + branch + " valve " + valveName +
                    " (item " + text::numberToText(valve) + ") has no data in the valving data set.");
    }
    const auto& records = velocities[v - 1];
    const auto k = static_cast<std::size_t>(record);
    if (record < 1 || k > records.size() || k > forces[v - 1].size()) {
        throw Error(std::string("The setting ") + clickText + " of pop-up " + popup +
                    " has no data for the " + branch + " valve " + valveName + ": it has " +
                    std::to_string(records.size()) + " high-speed positions (0 to " +
                    std::to_string(static_cast<long>(records.size()) - 1) + ").");
    }
    return {records[k - 1], forces[v - 1][k - 1]};
}

const Row& bleedRecord(const core::BleedTable& table, double record, const char* popup,
                       const std::string& clickText) {
    const auto k = static_cast<std::size_t>(record);
    if (record < 1 || k > table.size()) {
        throw Error(std::string("The low-speed setting ") + clickText + " of pop-up " + popup +
                    " has no bleed curve: the bleed data holds " + std::to_string(table.size()) +
                    " positions (0 to " + std::to_string(static_cast<long>(table.size()) - 1) + ").");
    }
    return table[k - 1];
}

Branch branch(const ReferenceCurve& ref, const State& s, double lowSpeedIndex, double slopefactor,
              const char* popup, const std::string& clickText) {
    const Row& rbv = bleedRecord(s.bleedvel, kReferenceBleedRecord, popup, "10");
    const Row& rbf = bleedRecord(s.bleedforce, kReferenceBleedRecord, popup, "10");
    const Row& bv = bleedRecord(s.bleedvel, lowSpeedIndex, popup, clickText);
    const Row& bf = bleedRecord(s.bleedforce, lowSpeedIndex, popup, clickText);
    try {
        return synthesizeBranch(ref.velocity, ref.force, rbv, rbf, bv, bf, slopefactor);
    } catch (const std::invalid_argument& e) {
        throw Error(std::string("The curve cannot be computed from the valving data: ") + e.what());
    }
}

void readBleedData(core::App& app) {
    const auto file = datafile::locateDataFile(app.workingDirectory() / "kelmo_bleed_2007_v1");
    const auto vars = datafile::readAllVariables(file);
    for (const char* needed : {"bleedvel", "bleedforce"}) {
        if (!vars.count(needed)) {
            throw Error("The bleed data file '" + file.string() + "' has no variable '" + needed +
                        "'.");
        }
    }
    for (const auto& [name, value] : vars) core::assignGlobal(app.state, name, value, file.string());
}

}  // namespace

void view(core::App& app) {
    State& s = app.state;
    graphics::Graphics& g = app.gfx;

    if (s.counter > kOverlayLimit) {
        windows::warningct(g, app.workingDirectory());
        return;
    }
    if (s.counter < 1 || s.counter != std::floor(s.counter)) {
        throw Error("There is no curve slot " + text::numberToText(s.counter) +
                    ": curves are numbered 1 to 14.");
    }
    g.setPointer("watch");

    s.mrstr = editText(g, "motionratio");
    const auto motionratio = text::toNumber(s.mrstr);

    const PopupChoice lsc = readPopup(g, "LSC");
    s.cbleedvalue = lsc.position;
    s.cbleed = lsc.text;
    s.LSC = adjusterIndex(lsc, "LSC", "low-speed compression");
    const PopupChoice hsc = readPopup(g, "HSC");
    s.chigh = hsc.text;
    s.HSC = adjusterIndex(hsc, "HSC", "high-speed compression");
    const PopupChoice cv = readPopup(g, "CompressionValve");
    s.CompressionValve = cv.position;
    s.cvalve = cv.text;
    const PopupChoice lsr = readPopup(g, "LSR");
    s.rbleed = lsr.text;
    s.LSR = adjusterIndex(lsr, "LSR", "low-speed rebound");
    const PopupChoice hsr = readPopup(g, "HSR");
    s.rhigh = hsr.text;
    s.HSR = adjusterIndex(hsr, "HSR", "high-speed rebound");
    const PopupChoice rv = readPopup(g, "ReboundValve");
    s.ReboundValve = rv.position;
    s.rvalve = rv.text;

    // The damper's geometry is checked before the work: a piston no larger
    // than a shaft leaves no working area and no meaningful curve.
    const std::string internalText = editText(g, "internalshaft");
    const std::string externalText = editText(g, "externalshaft");
    const std::string pistonText = editText(g, "piston");
    const double internalshaft = dimension(internalText, "internal shaft");
    const double externalshaft = dimension(externalText, "external shaft");
    const double piston = dimension(pistonText, "piston diameter");
    if (!(piston > internalshaft) || !(piston > externalshaft)) {
        throw Error("The piston diameter " + pistonText +
                    " must be larger than both shafts (internal " + internalText + ", external " +
                    externalText + "); correct the dimensions in millimetres.");
    }
    if (!motionratio || !std::isfinite(*motionratio) || *motionratio <= 0) {
        throw Error("The motion ratio \"" + s.mrstr +
                    "\" is not a positive number; type the wheel-to-damper ratio, such as 1.");
    }

    readBleedData(app);

    const ReferenceCurve refComp = referenceCurve(s.compvel, s.compforce, *s.CompressionValve,
                                                  *s.HSC, cv.text, "compression", "HSC", hsc.text);
    const Branch comp = branch(refComp, s, *s.LSC, compressionSlopeFactor(*s.LSC), "LSC", lsc.text);
    const ReferenceCurve refReb = referenceCurve(s.rebvel, s.rebforce, *s.ReboundValve, *s.HSR,
                                                 rv.text, "rebound", "HSR", hsr.text);
    const Branch reb = branch(refReb, s, *s.LSR, reboundSlopeFactor(*s.LSR), "LSR", lsr.text);

    g.selectFigure(1);

    const double compscale = workingArea(piston, internalshaft) / kReferenceArea;
    const double rebscale = workingArea(piston, externalshaft) / kReferenceArea;
    const double gasforce = 0;
    const UnitFactors units = unitFactors(s.siunits && *s.siunits == 1);
    s.sitous_vel = units.velocity;
    s.sitous_force = units.force;

    core::OverlayRecord r;
    r.cmpvelocity = comp.velocity;
    r.cmpforce = comp.forceGrid;
    r.rebvelocity = reb.velocity;
    r.rebforce = reb.forceGrid;
    for (double& f : r.rebforce) f = -1 * f;  // rebound forces are stored negative
    r.compscale = compscale;
    r.rebscale = rebscale;
    r.gasforce = gasforce;
    r.motionratio = *motionratio;
    r.compression_velocity = displayVelocity(r.cmpvelocity, units.velocity, compscale, *motionratio);
    r.compression_force =
        displayForce(r.cmpforce, compscale, units.force, gasforce, *motionratio);
    r.rebound_velocity = displayVelocity(r.rebvelocity, units.velocity, rebscale, *motionratio);
    r.rebound_force = displayForce(r.rebforce, rebscale, units.force, gasforce, *motionratio);

    const std::string number = text::numberToText(s.counter);
    s.curveID1 = number + "  Comp:  " + s.cvalve + " - " + "LSC" + s.cbleed + " - " + "HSC" +
                 s.chigh + "  /   Reb:  " + s.rvalve + " - " + "LSR" + s.rbleed + " - " + "HSR" +
                 s.rhigh;
    s.curveID2 = "     MR:" + s.mrstr + "    Internal shaft:" + internalText +
                 "    External shaft:" + externalText + "    Piston:" + pistonText;
    r.curveID1 = s.curveID1;
    r.curveID2 = s.curveID2;

    const auto slot = static_cast<std::size_t>(s.counter);
    if (s.plotdata.size() < slot) s.plotdata.resize(slot);
    s.plotdata[slot - 1] = std::move(r);
    s.counter += 1;
    s.counter2 += 1;

    plot::redrawChart(app);

    const bool holdimport = plot::isTicked(g, "holdimport");
    const bool holdroehrig = plot::isTicked(g, "holdroehrig");
    plot::heldCurveRedraw(app, holdimport, holdroehrig);

    g.selectFigure(1);
    g.setPointer("arrow");
}

}  // namespace kelmodex::synthesis
