// The "view" action: computes the damper built in the main window, stores it
// as the next overlay and redraws the comparison chart.
#include "synthesis/view.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>

#include "core/controls.h"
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
#include "synthesis/plotmemory.h"
#include "windows/warningct.h"

namespace kelmodex::synthesis {

using namespace model;

namespace {

using core::Row;
using core::State;

// The controls a Plot reads, found by tag in the main window in one pass over it (the
// first control of each tag, as a lookup by tag finds it).
class WindowControls {
  public:
    WindowControls(graphics::Graphics& g, std::initializer_list<const char*> tags) {
        for (const char* t : tags) found_.push_back({t, nullptr});
        if (!g.exists(core::kMainWindow)) return;
        for (graphics::ObjectId id : g.figure(core::kMainWindow).children) {
            if (!g.isControl(id)) continue;
            const graphics::Control& c = g.control(id);
            for (auto& [tag, control] : found_) {
                if (!control && c.tag == tag) control = &c;
            }
        }
    }
    const graphics::Control* find(const std::string& tag) const {
        for (const auto& [t, control] : found_) {
            if (t == tag) return control;
        }
        return nullptr;
    }

  private:
    std::vector<std::pair<std::string, const graphics::Control*>> found_;
};

// A pop-up's position and selected text, read from the main window.
struct PopupChoice {
    double position;
    std::string text;
};

PopupChoice readPopup(const WindowControls& w, const std::string& tag) {
    const graphics::Control* c = w.find(tag);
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

std::string editText(const WindowControls& w, const std::string& tag) {
    const graphics::Control* c = w.find(tag);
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
                              const char* branch, const char* popup, const std::string& clickText) {
    const auto v = static_cast<std::size_t>(valve);
    if (valve < 1 || v > velocities.size() || v > forces.size()) {
        throw Error(std::string("The ") + branch + " valve " + valveName + " (item " +
                    text::numberToText(valve) + ") has no data in the valving data set.");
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
                    " positions (0 to " + std::to_string(static_cast<long>(table.size()) - 1) +
                    ").");
    }
    return table[k - 1];
}

Branch branch(ResampleMemo& memo, const ReferenceCurve& ref, const State& s,
              double lowSpeedIndex, double slopefactor, const char* popup,
              const std::string& clickText) {
    const Row& rbv = bleedRecord(s.bleedvel, kReferenceBleedRecord, popup, "10");
    const Row& rbf = bleedRecord(s.bleedforce, kReferenceBleedRecord, popup, "10");
    const Row& bv = bleedRecord(s.bleedvel, lowSpeedIndex, popup, clickText);
    const Row& bf = bleedRecord(s.bleedforce, lowSpeedIndex, popup, clickText);
    try {
        const auto parts = memo.branch(ref.velocity, ref.force, rbv, rbf, bv, bf);
        return synthesizeFromBase(*parts.base, *parts.selected, slopefactor);
    } catch (const std::invalid_argument& e) {
        throw Error(std::string("The curve cannot be computed from the valving data: ") + e.what());
    }
}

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

// The curve of a geometry that overflows (a piston of 1e201 mm, a motion ratio of 1e-320)
// holds infinities or NaN; the chart cannot show it.
[[noreturn]] void refuseNonFinite(const std::string& piston, const std::string& internal,
                                  const std::string& external, const std::string& ratio) {
    throw Error("The piston diameter " + piston + ", the shafts " + internal + " and " + external +
                " and the motion ratio " + ratio +
                " give a curve that is not a finite number; type the dimensions in millimetres "
                "and the wheel-to-damper ratio of a real damper.");
}

// By the exponent bits, without a branch per value: all ones is an infinity or a NaN.
bool allFinite(const Row& v) {
    constexpr std::uint64_t exponent = 0x7ff0000000000000u;
    std::uint64_t nonFinite = 0;
    for (double x : v) {
        std::uint64_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        nonFinite |= static_cast<std::uint64_t>((bits & exponent) == exponent);
    }
    return nonFinite == 0;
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

core::OverlayRecord computeOverlay(core::App& app, const BleedData& bleed) {
    State& s = app.state;
    graphics::Graphics& g = app.gfx;

    // Everything typed is read and checked before any global changes.
    const WindowControls w(g, {"motionratio", "LSC", "HSC", "CompressionValve", "LSR", "HSR",
                               "ReboundValve", "internalshaft", "externalshaft", "piston"});
    const std::string mrText = editText(w, "motionratio");
    const auto motionratio = text::toNumber(mrText);
    const PopupChoice lsc = readPopup(w, "LSC");
    const double lscIndex = adjusterIndex(lsc, "LSC", "low-speed compression");
    const PopupChoice hsc = readPopup(w, "HSC");
    const double hscIndex = adjusterIndex(hsc, "HSC", "high-speed compression");
    const PopupChoice cv = readPopup(w, "CompressionValve");
    const PopupChoice lsr = readPopup(w, "LSR");
    const double lsrIndex = adjusterIndex(lsr, "LSR", "low-speed rebound");
    const PopupChoice hsr = readPopup(w, "HSR");
    const double hsrIndex = adjusterIndex(hsr, "HSR", "high-speed rebound");
    const PopupChoice rv = readPopup(w, "ReboundValve");

    // The damper's geometry is checked before the work: a piston no larger
    // than a shaft leaves no working area and no meaningful curve.
    const std::string internalText = editText(w, "internalshaft");
    const std::string externalText = editText(w, "externalshaft");
    const std::string pistonText = editText(w, "piston");
    const double internalshaft = dimension(internalText, "internal shaft");
    const double externalshaft = dimension(externalText, "external shaft");
    const double piston = dimension(pistonText, "piston diameter");
    if (!motionratio || !std::isfinite(*motionratio) || *motionratio <= 0) {
        throw Error("The motion ratio \"" + mrText +
                    "\" is not a positive number; type the wheel-to-damper ratio, such as 1.");
    }
    const UnitFactors units = unitFactors(s.siunits && *s.siunits == 1);
    // The same check and conversion as the valving search's, so that it ranks what Plot draws.
    model::DamperGeometry geometry;
    try {
        geometry = model::checkedGeometry(piston, internalshaft, externalshaft, *motionratio,
                                          units.velocity, units.force);
    } catch (const model::GeometryError& e) {
        throw Error(e.what());
    }
    const double compscale = geometry.compscale;
    const double rebscale = geometry.rebscale;
    const double gasforce = 0;

    s.mrstr = mrText;
    s.cbleedvalue = lsc.position;
    s.cbleed = lsc.text;
    s.LSC = lscIndex;
    s.chigh = hsc.text;
    s.HSC = hscIndex;
    s.CompressionValve = cv.position;
    s.cvalve = cv.text;
    s.rbleed = lsr.text;
    s.LSR = lsrIndex;
    s.rhigh = hsr.text;
    s.HSR = hsrIndex;
    s.ReboundValve = rv.position;
    s.rvalve = rv.text;

    if (bleed.checked) files::takeCheckedGlobals(s, *bleed.checked);

    const ReferenceCurve refComp = referenceCurve(s.compvel, s.compforce, *s.CompressionValve,
                                                  *s.HSC, cv.text, "compression", "HSC", hsc.text);
    ResampleMemo& memo = plotMemoryOf(app).resampling();
    // Both branches in one batch where nothing is remembered yet; otherwise, and wherever a
    // step refuses its data, one branch after the other, which meets the errors in order.
    std::optional<Branch> together[2];
    try {
        const ReferenceCurve refReb = referenceCurve(s.rebvel, s.rebforce, *s.ReboundValve, *s.HSR,
                                                     rv.text, "rebound", "HSR", hsr.text);
        auto inputs = [&s](const ReferenceCurve& ref, double lowSpeedIndex, const char* popup,
                           const std::string& clickText) {
            return ResampleMemo::BranchInputs{
                &ref.velocity,
                &ref.force,
                &bleedRecord(s.bleedvel, kReferenceBleedRecord, popup, "10"),
                &bleedRecord(s.bleedforce, kReferenceBleedRecord, popup, "10"),
                &bleedRecord(s.bleedvel, lowSpeedIndex, popup, clickText),
                &bleedRecord(s.bleedforce, lowSpeedIndex, popup, clickText)};
        };
        const auto compIn = inputs(refComp, *s.LSC, "LSC", lsc.text);
        const auto rebIn = inputs(refReb, *s.LSR, "LSR", lsr.text);
        ResampleMemo::BranchParts compParts, rebParts;
        if (memo.branchesTogether(compIn, rebIn, compParts, rebParts)) {
            together[0] = synthesizeFromBase(*compParts.base, *compParts.selected,
                                             compressionSlopeFactor(*s.LSC));
            together[1] = synthesizeFromBase(*rebParts.base, *rebParts.selected,
                                             reboundSlopeFactor(*s.LSR));
        }
    } catch (const std::exception&) {
        together[0].reset();
        together[1].reset();
    }
    Branch comp = together[0] ? std::move(*together[0])
                              : branch(memo, refComp, s, *s.LSC, compressionSlopeFactor(*s.LSC),
                                       "LSC", lsc.text);
    const ReferenceCurve refReb = referenceCurve(s.rebvel, s.rebforce, *s.ReboundValve, *s.HSR,
                                                 rv.text, "rebound", "HSR", hsr.text);
    Branch reb = together[1] ? std::move(*together[1])
                             : branch(memo, refReb, s, *s.LSR, reboundSlopeFactor(*s.LSR), "LSR",
                                      lsr.text);

    core::OverlayRecord r;
    r.cmpvelocity = std::move(comp.velocity);
    r.cmpforce = std::move(comp.forceGrid);
    r.rebvelocity = std::move(reb.velocity);
    r.rebforce = std::move(reb.forceGrid);
    for (double& f : r.rebforce) f = -1 * f;  // rebound forces are stored negative
    r.compscale = compscale;
    r.rebscale = rebscale;
    r.gasforce = gasforce;
    r.motionratio = *motionratio;
    r.compression_velocity =
        displayVelocity(r.cmpvelocity, units.velocity, compscale, *motionratio);
    r.compression_force = displayForce(r.cmpforce, compscale, units.force, gasforce, *motionratio);
    r.rebound_velocity = displayVelocity(r.rebvelocity, units.velocity, rebscale, *motionratio);
    r.rebound_force = displayForce(r.rebforce, rebscale, units.force, gasforce, *motionratio);
    if (!allFinite(r.compression_velocity) || !allFinite(r.compression_force) ||
        !allFinite(r.rebound_velocity) || !allFinite(r.rebound_force)) {
        refuseNonFinite(pistonText, internalText, externalText, mrText);
    }

    s.sitous_vel = units.velocity;
    s.sitous_force = units.force;
    const std::string number = text::numberToText(s.counter);
    r.curveID1 = number + "  Comp:  " + s.cvalve + " - " + "LSC" + s.cbleed + " - " + "HSC" +
                 s.chigh + "  /   Reb:  " + s.rvalve + " - " + "LSR" + s.rbleed + " - " + "HSR" +
                 s.rhigh;
    r.curveID2 = "     MR:" + s.mrstr + "    Internal shaft:" + internalText +
                 "    External shaft:" + externalText + "    Piston:" + pistonText;
    return r;
}

}  // namespace

core::OverlayRecord computeOverlay(core::App& app) {
    return computeOverlay(app, checkBleedData(app));
}

void view(core::App& app) {
    State& s = app.state;
    graphics::Graphics& g = app.gfx;

    // The bleed data file may set `counter` as well: it is read and checked first, and the
    // slot checked is the one the curve will take.
    const BleedData bleed = checkBleedData(app);
    const double counter =
        bleed.checked && bleed.checked->counter ? *bleed.checked->counter : s.counter;
    if (counter > kOverlayLimit) {
        windows::warningct(g, app.workingDirectory());
        return;
    }
    if (counter < 1 || counter != std::floor(counter)) {
        throw Error("There is no curve slot " + text::numberToText(counter) +
                    ": curves are numbered 1 to 14.");
    }
    // The limit boxes, as the dispatcher read them from the main window: the chart must be
    // able to show the curve before anything is stored or drawn.
    plot::checkedLimits(s.xmin, s.xmax, s.ymin, s.ymax);
    g.setPointer("watch");

    core::OverlayRecord r = computeOverlay(app, bleed);
    g.selectFigure(core::kMainWindow);
    s.curveID1 = r.curveID1;
    s.curveID2 = r.curveID2;

    const auto slot = static_cast<std::size_t>(s.counter);
    if (s.plotdata.size() < slot) s.plotdata.resize(slot);
    s.plotdata[slot - 1] = std::move(r);
    s.counter += 1;
    s.counter2 += 1;

    plot::redrawChart(app);

    const bool holdimport = core::isTicked(g, core::kMainWindow, "holdimport");
    const bool holdroehrig = core::isTicked(g, core::kMainWindow, "holdroehrig");
    plot::heldCurveRedraw(app, holdimport, holdroehrig);

    g.selectFigure(core::kMainWindow);
    g.setPointer("arrow");
}

}  // namespace kelmodex::synthesis
