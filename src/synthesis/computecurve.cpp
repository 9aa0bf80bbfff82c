// The curve of a set-up, from the valving data set.
#include "synthesis/computecurve.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "model/synthesis.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::synthesis {

using namespace model;

namespace {

using core::Row;

// A pop-up's choice, which must select an item.
const core::Choice& selected(const core::Choice& c, const std::string& tag) {
    // A pop-up missing from the set-up and one with nothing selected are refused with different
    // messages.
    if (!c.present) throw Error("The main window has no pop-up menu \"" + tag + "\".");
    if (c.text.empty()) {
        throw Error("The pop-up menu " + tag + " has no item " + text::numberToText(c.item) +
                    " selected; choose an item from its list.");
    }
    return c;
}

// An adjuster item's number plus 1, the record it selects.
double adjusterIndex(const core::Choice& choice, const std::string& tag, const char* what) {
    // "0" selects record 1; "-1", "1.5" and text that is not a number are refused.
    const auto n = text::toNumber(choice.text);
    if (!n || *n != std::floor(*n) || *n < 0) {
        throw Error(std::string("The ") + what + " setting \"" + choice.text + "\" (pop-up " + tag +
                    ") is not a whole number of clicks.");
    }
    return *n + 1;
}

// A missing box is refused; an empty text passes and is judged by the caller.
const std::string& editText(const std::optional<std::string>& box, const std::string& tag) {
    if (!box) throw Error("The main window has no edit box \"" + tag + "\".");
    return *box;
}

// Zero passes here; NaN, infinities, negatives and text that is not a number are refused, and the
// geometry check decides whether the sizes make a damper.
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
    // References into the valving tables, so the curve must not outlive the data set.
    const Row& velocity;
    const Row& force;
};

ReferenceCurve referenceCurve(const CurveTable& velocities, const CurveTable& forces, double valve,
                              double record, const std::string& valveName, const char* branch,
                              const char* popup, const std::string& clickText) {
    // Valve numbers start at 1; a valve below 1 or beyond either table is refused.
    const auto v = static_cast<std::size_t>(valve);
    if (valve < 1 || v > velocities.size() || v > forces.size()) {
        throw Error(std::string("The ") + branch + " valve " + valveName + " (item " +
                    text::numberToText(valve) + ") has no data in the valving data set.");
    }
    const auto& records = velocities[v - 1];
    const auto k = static_cast<std::size_t>(record);
    // A valve with 8 records takes settings 0 to 7; setting "8" selects record 9 and is refused
    // with that range in the message.
    if (record < 1 || k > records.size() || k > forces[v - 1].size()) {
        throw Error(std::string("The setting ") + clickText + " of pop-up " + popup +
                    " has no data for the " + branch + " valve " + valveName + ": it has " +
                    std::to_string(records.size()) + " high-speed positions (0 to " +
                    std::to_string(static_cast<long>(records.size()) - 1) + ").");
    }
    return {records[k - 1], forces[v - 1][k - 1]};
}

// Same rule for a bleed table: record k is row k - 1, and a record beyond the table is refused
// with the positions the data holds.
const Row& bleedRecord(const BleedTable& table, double record, const char* popup,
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

Branch branch(ResampleMemo& memo, const ReferenceCurve& ref, const ValvingData& s,
              double lowSpeedIndex, double slopefactor, const char* popup,
              const std::string& clickText) {
    // The reference bleed record is named "10" in the messages.
    const Row& rbv = bleedRecord(s.bleedvel, kReferenceBleedRecord, popup, "10");
    const Row& rbf = bleedRecord(s.bleedforce, kReferenceBleedRecord, popup, "10");
    const Row& bv = bleedRecord(s.bleedvel, lowSpeedIndex, popup, clickText);
    const Row& bf = bleedRecord(s.bleedforce, lowSpeedIndex, popup, clickText);
    try {
        // The memo supplies the resampled reference base and the selected bleed; resampling errors
        // become an Error.
        const auto parts = memo.branch(ref.velocity, ref.force, rbv, rbf, bv, bf);
        // Joins the base and the selected bleed with the branch's slope factor.
        return synthesizeFromBase(*parts.base, *parts.selected, slopefactor);
    } catch (const std::invalid_argument& e) {
        throw Error(std::string("The curve cannot be computed from the valving data: ") + e.what());
    }
}

// The curve of a geometry that overflows (a piston of 1e201 mm, a motion ratio of 1e-320)
// holds infinities or NaN; the chart cannot show it.
[[noreturn]] void refuseNonFinite(const CheckedDamper& d) {
    throw Error("The piston diameter " + d.pistonText + ", the shafts " + d.internalText +
                " and " + d.externalText + " and the motion ratio " + d.motionRatioText +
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

// Checks in order and throws at the first failure: the motion ratio box, the six pop-ups, the
// three dimension boxes, then the motion ratio's value and the geometry.
CheckedDamper checkedDamper(const core::Setup& setup) {
    CheckedDamper d;
    d.motionRatioText = editText(setup.motionRatio, "motionratio");
    const auto motionratio = text::toNumber(d.motionRatioText);
    const core::Choice& lsc = selected(setup.lsc, "LSC");
    d.LSC = adjusterIndex(lsc, "LSC", "low-speed compression");
    const core::Choice& hsc = selected(setup.hsc, "HSC");
    d.HSC = adjusterIndex(hsc, "HSC", "high-speed compression");
    const core::Choice& cv = selected(setup.compressionValve, "CompressionValve");
    const core::Choice& lsr = selected(setup.lsr, "LSR");
    d.LSR = adjusterIndex(lsr, "LSR", "low-speed rebound");
    const core::Choice& hsr = selected(setup.hsr, "HSR");
    d.HSR = adjusterIndex(hsr, "HSR", "high-speed rebound");
    const core::Choice& rv = selected(setup.reboundValve, "ReboundValve");
    // Valves are chosen by item number; their text is kept only for messages and curve names.
    d.compressionValve = cv.item;
    d.cvalve = cv.text;
    d.reboundValve = rv.item;
    d.rvalve = rv.text;
    d.lscItem = lsc.item;
    d.hscItem = hsc.item;
    d.lsrItem = lsr.item;
    d.hsrItem = hsr.item;
    // The click texts are kept for the error messages and curve names.
    d.cbleed = lsc.text;
    d.chigh = hsc.text;
    d.rbleed = lsr.text;
    d.rhigh = hsr.text;

    // The damper's geometry is checked before the work: a piston no larger
    // than a shaft leaves no working area and no meaningful curve.
    d.internalText = editText(setup.internalShaft, "internalshaft");
    d.externalText = editText(setup.externalShaft, "externalshaft");
    d.pistonText = editText(setup.piston, "piston");
    const double internalshaft = dimension(d.internalText, "internal shaft");
    const double externalshaft = dimension(d.externalText, "external shaft");
    const double piston = dimension(d.pistonText, "piston diameter");
    // Read before the pop-ups but judged after the dimensions, so a bad piston is reported before
    // a bad motion ratio.
    if (!motionratio || !std::isfinite(*motionratio) || *motionratio <= 0) {
        throw Error("The motion ratio \"" + d.motionRatioText +
                    "\" is not a positive number; type the wheel-to-damper ratio, such as 1.");
    }
    d.motionratio = *motionratio;
    // The same check and conversion as the valving search's, so that it ranks what Plot draws:
    // the curve must convert to the units shown.
    const UnitFactors units = unitFactors(setup.units);
    // The geometry's own error is passed on as an Error with the same text.
    try {
        d.geometry = model::checkedGeometry(piston, internalshaft, externalshaft, *motionratio,
                                            units.velocity, units.force);
    } catch (const model::GeometryError& e) {
        throw Error(e.what());
    }
    return d;
}

core::OverlayRecord computeCurve(const CheckedDamper& d, model::Units unitSystem,
                                 const model::ValvingData& s, model::ResampleMemo& memo,
                                 double slot) {
    const UnitFactors units = unitFactors(unitSystem);
    const double compscale = d.geometry.compscale;
    const double rebscale = d.geometry.rebscale;
    // No gas force enters the display conversion.
    const double gasforce = 0;

    // Outside the try, so a compression reference error reaches the caller directly.
    const ReferenceCurve refComp = referenceCurve(s.compvel, s.compforce, d.compressionValve,
                                                  d.HSC, d.cvalve, "compression", "HSC", d.chigh);
    // Both branches in one batch where nothing is remembered yet; otherwise, and wherever a
    // step refuses its data, one branch after the other, which meets the errors in order.
    std::optional<Branch> together[2];
    // Any exception in this batch attempt, Error included, is dropped; the one-branch-at-a-time
    // path below then meets the same error and reports it in the order compression, rebound.
    try {
        const ReferenceCurve refReb = referenceCurve(s.rebvel, s.rebforce, d.reboundValve, d.HSR,
                                                     d.rvalve, "rebound", "HSR", d.rhigh);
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
        const auto compIn = inputs(refComp, d.LSC, "LSC", d.cbleed);
        const auto rebIn = inputs(refReb, d.LSR, "LSR", d.rbleed);
        ResampleMemo::BranchParts compParts, rebParts;
        // When this returns false, both branches are computed one at a time below.
        if (memo.branchesTogether(compIn, rebIn, compParts, rebParts)) {
            together[0] = synthesizeFromBase(*compParts.base, *compParts.selected,
                                             compressionSlopeFactor(d.LSC));
            together[1] = synthesizeFromBase(*rebParts.base, *rebParts.selected,
                                             reboundSlopeFactor(d.LSR));
        }
    } catch (const std::exception&) {
        together[0].reset();
        together[1].reset();
    }
    // Each branch comes from the batch when it succeeded, or else from the memo alone.
    Branch comp = together[0] ? std::move(*together[0])
                              : branch(memo, refComp, s, d.LSC, compressionSlopeFactor(d.LSC),
                                       "LSC", d.cbleed);
    const ReferenceCurve refReb = referenceCurve(s.rebvel, s.rebforce, d.reboundValve, d.HSR,
                                                 d.rvalve, "rebound", "HSR", d.rhigh);
    Branch reb = together[1] ? std::move(*together[1])
                             : branch(memo, refReb, s, d.LSR, reboundSlopeFactor(d.LSR), "LSR",
                                      d.rbleed);

    core::OverlayRecord r;
    r.cmpvelocity = std::move(comp.velocity);
    r.cmpforce = std::move(comp.forceGrid);
    r.rebvelocity = std::move(reb.velocity);
    r.rebforce = std::move(reb.forceGrid);
    // Rebound forces are stored negative before their display conversion.
    for (double& f : r.rebforce) f = -1 * f;  // rebound forces are stored negative
    r.compscale = compscale;
    r.rebscale = rebscale;
    r.gasforce = gasforce;
    r.motionratio = d.motionratio;
    r.compression_velocity =
        displayVelocity(r.cmpvelocity, units.velocity, compscale, d.motionratio);
    r.compression_force = displayForce(r.cmpforce, compscale, units.force, gasforce, d.motionratio);
    r.rebound_velocity = displayVelocity(r.rebvelocity, units.velocity, rebscale, d.motionratio);
    r.rebound_force = displayForce(r.rebforce, rebscale, units.force, gasforce, d.motionratio);
    // One non-finite value in any of the four display rows refuses the whole curve.
    if (!allFinite(r.compression_velocity) || !allFinite(r.compression_force) ||
        !allFinite(r.rebound_velocity) || !allFinite(r.rebound_force)) {
        refuseNonFinite(d);
    }

    const std::string number = text::numberToText(slot);
    // Slot 1 gives "1  Comp:  " followed by the compression valve and its LSC and HSC settings,
    // then the rebound side after "  /   Reb:  ".
    r.curveID1 = number + "  Comp:  " + d.cvalve + " - " + "LSC" + d.cbleed + " - " + "HSC" +
                 d.chigh + "  /   Reb:  " + d.rvalve + " - " + "LSR" + d.rbleed + " - " + "HSR" +
                 d.rhigh;
    r.curveID2 = "     MR:" + d.motionRatioText + "    Internal shaft:" + d.internalText +
                 "    External shaft:" + d.externalText + "    Piston:" + d.pistonText;
    return r;
}

// Checks the set-up with checkedDamper, then computes the curve in the set-up's own units.
core::OverlayRecord computeCurve(const core::Setup& setup, const model::ValvingData& data,
                                 model::ResampleMemo& memo, double slot) {
    return computeCurve(checkedDamper(setup), setup.units, data, memo, slot);
}

}  // namespace kelmodex::synthesis
