// The click sweep: one adjuster's whole range for a set-up, the forces at a few speed points.
#include "synthesis/clicksweep.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "model/curvenumbers.h"
#include "model/interpolation.h"
#include "model/synthesis.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "synthesis/plotmemory.h"
#include "synthesis/view.h"

namespace kelmodex::synthesis {

using model::ScanAdjuster;

namespace {

using core::Row;

// Formats a number for the error messages below with the shared text routine.
std::string num(double v) { return text::numberToText(v); }

// A click of the pop-up that the data set serves.
struct Click {
    // Position of the item in the adjuster's pop-up list, counting from 1; clickSweep sets it to
    // the list index plus 1.
    double item;
    // Points into the caller's item list, so a Click is valid only while that list lives.
    const std::string* text;
    // The data record the item selects: its whole number plus 1, so "0" selects record 1.
    double record;
};

// The item's click as Plot reads it: a whole number of 0 or more, its record that number + 1.
std::optional<double> recordOf(const std::string& itemText) {
    // "3" gives record 4; "2.5", "-1" and text that is not a number give none, and clickSweep then
    // skips that item without an error.
    const auto n = text::toNumber(itemText);
    if (!n || *n != std::floor(*n) || *n < 0) return std::nullopt;
    return *n + 1;
}

// How many records of the adjuster the data set holds for the set-up (a bleed record for a
// low-speed adjuster, a high-speed record of the set-up's valve otherwise); 0 when the valve
// has none.
std::size_t recordsAvailable(const CheckedDamper& d, const model::ValvingData& s, ScanAdjuster a) {
    // A bleed record needs both a velocity row and a force row, so the smaller table sets the
    // count: 12 velocity rows and 10 force rows serve 10 clicks.
    if (model::scansBleed(a)) return std::min(s.bleedvel.size(), s.bleedforce.size());
    const bool rebound = model::scansRebound(a);
    const model::CurveTable& vel = rebound ? s.rebvel : s.compvel;
    const model::CurveTable& force = rebound ? s.rebforce : s.compforce;
    // The valve is the pop-up item number, from 1, and selects the valve's list of high-speed
    // records.
    const double valve = rebound ? d.reboundValve : d.compressionValve;
    const auto v = static_cast<std::size_t>(valve);
    // A valve outside either table serves no click; clickSweep then lets computeCurve report why.
    if (valve < 1 || v > vel.size() || v > force.size()) return 0;
    // As with the bleed tables, the shorter of the valve's velocity and force lists limits the
    // clicks.
    return std::min(vel[v - 1].size(), force[v - 1].size());
}

// The damper with the adjuster set to one click: its record, item number and text.
void setClick(CheckedDamper& d, ScanAdjuster a, const Click& c) {
    // The record, item number and text are changed together, so the curve computeCurve draws and
    // the text its messages and curve names show describe the same click.
    switch (a) {
        case ScanAdjuster::LSC:
            d.LSC = c.record, d.lscItem = c.item, d.cbleed = *c.text;
            break;
        case ScanAdjuster::HSC:
            d.HSC = c.record, d.hscItem = c.item, d.chigh = *c.text;
            break;
        case ScanAdjuster::LSR:
            d.LSR = c.record, d.lsrItem = c.item, d.rbleed = *c.text;
            break;
        case ScanAdjuster::HSR:
            d.HSR = c.record, d.hsrItem = c.item, d.rhigh = *c.text;
            break;
    }
}

// The set-up's own item number for the adjuster; clickSweep compares it with each click's item to
// find the set-up's own row.
double ownItem(const CheckedDamper& d, ScanAdjuster a) {
    switch (a) {
        case ScanAdjuster::LSC:
            return d.lscItem;
        case ScanAdjuster::HSC:
            return d.hscItem;
        case ScanAdjuster::LSR:
            return d.lsrItem;
        case ScanAdjuster::HSR:
            return d.hsrItem;
    }
    // Item numbers of clicks start at 1, so 0 matches no row.
    return 0;
}

// The display conversion of the swept branch, with Plot's operations.
struct Conversion {
    // Unit factors for velocity and force, the branch's scale, the motion ratio, the gas force in
    // force units, and +1 for compression or -1 for rebound.
    double sitousVel, sitousForce, scale, motionratio, gas, sign;
    double velocity(double v) const {
        return model::displayVelocityOf(v, sitousVel, scale, motionratio);
    }
    // Rebound forces are stored negative before the conversion, as Plot stores them.
    double force(double gridForce) const {
        // Negating rebound grid forces here matches computeCurve, which negates the rebound forces
        // before its display conversion, so the sweep's forces agree with Plot's.
        return model::displayForceOf(sign * gridForce, scale, sitousForce, gas, motionratio);
    }
};

// True when no value is an infinity or NaN; an empty vector passes.
bool allFinite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

// The same message computeCurve gives for a geometry whose curve is not finite.
[[noreturn]] void refuseNonFinite(const CheckedDamper& d) {
    throw Error("The piston diameter " + d.pistonText + ", the shafts " + d.internalText +
                " and " + d.externalText + " and the motion ratio " + d.motionRatioText +
                " give a curve that is not a finite number; type the dimensions in millimetres "
                "and the wheel-to-damper ratio of a real damper.");
}

// Holds references to the damper, the data set and the speed list, so it must not outlive any of
// them; clickSweep creates it on its own stack and gives it the speeds stored in its result.
class Sweeper {
  public:
    Sweeper(const CheckedDamper& d, model::Units units, const model::ValvingData& s,
            ScanAdjuster a, const std::vector<double>& speeds)
        : d_(d), s_(s), a_(a), speeds_(speeds) {
        const bool rebound = model::scansRebound(a);
        const model::UnitFactors u = model::unitFactors(units);
        // No gas force, as in computeCurve, so both convert forces the same way.
        const double gasforce = 0;
        // The scale and the sign follow the swept branch: LSC and HSC use the compression scale
        // with +1, LSR and HSR the rebound scale with -1.
        conv_ = {u.velocity, u.force, rebound ? d.geometry.rebscale : d.geometry.compscale,
                 d.motionratio, gasforce / u.force, rebound ? -1.0 : 1.0};
        // Used only in the error messages.
        unit_ = model::isSI(units) ? "m/s" : "inches/s";
        branch_ = rebound ? "rebound" : "compression";
    }

    // Forces at the speed points of one click's curve, from its shim velocity and selected
    // bleed on a grid whose display forces are `force`.
    std::vector<double> forces(const Click& c, const std::vector<double>& shim,
                               const std::vector<double>& bleed, double slopefactor,
                               const std::vector<double>& force) {
        // The buffer is reused from click to click; callers pass a bleed row at least as long as
        // the shim row.
        velocity_.resize(shim.size());
        for (std::size_t i = 0; i < shim.size(); ++i) {
            // Each grid point's velocity joins the shim and bleed velocities with the click's
            // slope factor and is then converted to display units.
            velocity_[i] = conv_.velocity(model::branchVelocity(shim[i], bleed[i], slopefactor));
        }
        // Checked before interpolating, so a non-finite curve gets the geometry message rather
        // than an interpolation error.
        if (!allFinite(velocity_)) refuseNonFinite(d_);
        // The click, branch and unit names let the model's own errors name this curve.
        const model::BranchSamples b{velocity_, force, "the curve with " + name(c), branch_,
                                     unit_};
        std::vector<double> out;
        out.reserve(speeds_.size());
        for (double x : speeds_) {
            // A speed equal to the curve's end is allowed; a curve ending at 2.5 m/s refuses 3,
            // naming the click. Written as a negation so that a NaN end is refused too.
            if (!(model::branchEnd(b) >= x)) {
                throw Error("The speed " + num(x) + " " + unit_ + " lies beyond the " + branch_ +
                            " curve with " + name(c) + ", which ends at " +
                            num(model::branchEnd(b)) + " " + unit_ +
                            "; choose speeds that every click's curve reaches.");
            }
            // The force at the speed, interpolated on the click's curve.
            out.push_back(model::forceAt(b, x));
        }
        return out;
    }

    // Display forces of a grid; Plot refuses a curve whose forces are not finite.
    std::vector<double> displayForces(const std::vector<double>& grid) const {
        std::vector<double> f(grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i) f[i] = conv_.force(grid[i]);
        if (!allFinite(f)) refuseNonFinite(d_);
        return f;
    }

    // The adjuster's name and the item text, as shown in the messages.
    std::string name(const Click& c) const {
        return std::string(model::scanName(a_)) + " " + *c.text;
    }

    // Turns a model data error into an Error naming the click.
    [[noreturn]] void refuseData(const Click& c, const std::exception& e) const {
        throw Error("The curve with " + name(c) +
                    " cannot be computed from the valving data: " + e.what());
    }

    // References to the caller's objects; the two sweep functions read the damper, data and
    // adjuster directly.
    const CheckedDamper& d_;
    const model::ValvingData& s_;
    ScanAdjuster a_;
    const std::vector<double>& speeds_;
    Conversion conv_{};
    std::string unit_, branch_;
    // Scratch velocities that forces() reuses, so its capacity carries over from click to click.
    std::vector<double> velocity_;
};

// The slope factor comes from the branch's low-speed record: the swept click's record in a
// low-speed sweep, the set-up's fixed one in a high-speed sweep.
double slopeOf(ScanAdjuster a, double lowSpeedRecord) {
    return model::scansRebound(a) ? model::reboundSlopeFactor(lowSpeedRecord)
                                  : model::compressionSlopeFactor(lowSpeedRecord);
}

// Record numbers start at 1; there is no bounds check, so callers pass only records that
// recordsAvailable or the computeCurve probe has confirmed.
const Row& bleedRow(const model::BleedTable& t, double record) {
    return t[static_cast<std::size_t>(record) - 1];
}

// A low-speed adjuster: one reference curve and its base, a selected bleed per click, all on
// one force grid.
void sweepLowSpeed(Sweeper& w, const std::vector<Click>& clicks, model::ResampleMemo& memo,
                   std::vector<SweepRow>& rows) {
    const CheckedDamper& d = w.d_;
    const model::ValvingData& s = w.s_;
    const bool rebound = model::scansRebound(w.a_);
    // The valve and high-speed record stay fixed; indexing them unchecked relies on the probe in
    // clickSweep, whose computeCurve checks both.
    const auto v = static_cast<std::size_t>(rebound ? d.reboundValve : d.compressionValve);
    const auto k = static_cast<std::size_t>(rebound ? d.HSR : d.HSC);
    const Row& refVel = (rebound ? s.rebvel : s.compvel)[v - 1][k - 1];
    const Row& refForce = (rebound ? s.rebforce : s.compforce)[v - 1][k - 1];
    const Row& rbv = bleedRow(s.bleedvel, model::kReferenceBleedRecord);
    const Row& rbf = bleedRow(s.bleedforce, model::kReferenceBleedRecord);
    std::shared_ptr<const model::BranchBase> base;
    try {
        // The memo keeps the resampled reference and its base, so every click, and later sweeps or
        // Plots with the same rows, reuse it.
        base = memo.base(refVel, refForce, rbv, rbf);
    } catch (const std::invalid_argument& e) {
        throw Error(std::string("The curve cannot be computed from the valving data: ") +
                    e.what());
    }
    // Every click shares this grid, so its display forces are computed once.
    const std::vector<double> force = w.displayForces(base->forceGrid);

    // Pointers into the data set's bleed tables, one pair per click, in click order.
    std::vector<std::pair<const Row*, const Row*>> curves;
    curves.reserve(clicks.size());
    for (const Click& c : clicks) {
        curves.push_back({&bleedRow(s.bleedvel, c.record), &bleedRow(s.bleedforce, c.record)});
    }
    std::vector<std::vector<double>> selected;
    model::BleedBatch batch;
    // Resamples every click's bleed onto the shared grid in one batch; a result shorter or longer
    // than the base's shim velocities is treated as failed below.
    model::bleedVelocitiesMany(curves, base->forceGrid, selected, batch);
    for (std::size_t j = 0; j < clicks.size(); ++j) {
        const Click& c = clicks[j];
        if (selected[j].size() != base->shimVelocity.size()) {
            // Repeats the failing click alone to obtain the model's own reason; if that call does
            // not throw, the generic reason below is given.
            try {
                // Says why the bleed cannot be resampled.
                model::synthesizeFromBase(*base, *curves[j].first, *curves[j].second, 1.0);
            } catch (const std::invalid_argument& e) {
                w.refuseData(c, e);
            }
            w.refuseData(c, std::invalid_argument("its bleed curve cannot be resampled"));
        }
        // Rows are written by click index, so they stay in pop-up order.
        rows[j].force = w.forces(c, base->shimVelocity, selected[j], slopeOf(w.a_, c.record),
                                 force);
    }
}

// A high-speed adjuster: a reference curve per click on its own force grid; clicks whose grids
// are alike share the resampled reference and selected bleeds.
void sweepHighSpeed(Sweeper& w, const std::vector<Click>& clicks, std::vector<SweepRow>& rows) {
    const CheckedDamper& d = w.d_;
    const model::ValvingData& s = w.s_;
    const bool rebound = model::scansRebound(w.a_);
    const auto v = static_cast<std::size_t>(rebound ? d.reboundValve : d.compressionValve);
    const model::CurveTable& velTable = rebound ? s.rebvel : s.compvel;
    const model::CurveTable& forceTable = rebound ? s.rebforce : s.compforce;
    // The set-up's low-speed record stays fixed while the high-speed click changes; it sets the
    // slope and the selected bleed for every click.
    const double lowRecord = rebound ? d.LSR : d.LSC;
    const double slope = slopeOf(w.a_, lowRecord);
    const Row& rbv = bleedRow(s.bleedvel, model::kReferenceBleedRecord);
    const Row& rbf = bleedRow(s.bleedforce, model::kReferenceBleedRecord);
    const Row& sbv = bleedRow(s.bleedvel, lowRecord);
    const Row& sbf = bleedRow(s.bleedforce, lowRecord);

    // The clicks by the size of their force grid (0, 1, ... the reference curve's last force).
    std::map<std::size_t, std::vector<std::size_t>> groups;
    for (std::size_t j = 0; j < clicks.size(); ++j) {
        // The record is at most recordsAvailable, so the index lies within both of the valve's
        // lists.
        const auto k = static_cast<std::size_t>(clicks[j].record) - 1;
        const Row& refForce = forceTable[v - 1][k];
        try {
            // Raised inside the try so that refuseData names the click.
            if (refForce.empty()) throw std::invalid_argument("The reference curve holds no forces");
            groups[model::forceGrid(refForce.back()).size()].push_back(j);
        } catch (const std::invalid_argument& e) {
            w.refuseData(clicks[j], e);
        }
    }
    // Index 0 is the reference bleed, used for the shim velocities; index 1 is the set-up's
    // selected bleed, used for each curve.
    std::vector<std::pair<const Row*, const Row*>> curves = {{&rbv, &rbf}, {&sbv, &sbf}};
    std::vector<std::vector<double>> bleeds;
    model::BleedBatch batch;
    std::vector<double> shim;
    // Groups are visited by grid length, but rows are written by click index, so the result keeps
    // pop-up order.
    for (const auto& [size, members] : groups) {
        const Click& first = clicks[members.front()];
        const std::vector<double> grid = model::forceGrid(static_cast<double>(size) - 1);
        // Both bleeds are resampled once per group, and the batch's buffers are reused across
        // groups.
        model::bleedVelocitiesMany(curves, grid, bleeds, batch);
        for (std::size_t b = 0; b < 2; ++b) {
            if (bleeds[b].size() == grid.size()) continue;
            try {
                model::bleedVelocities(*curves[b].first, *curves[b].second, grid);
            } catch (const std::invalid_argument& e) {
                w.refuseData(first, e);
            }
            w.refuseData(first, std::invalid_argument("a bleed curve cannot be resampled"));
        }
        // Display forces are computed once for the group's grid.
        const std::vector<double> force = w.displayForces(grid);
        for (std::size_t j : members) {
            const auto k = static_cast<std::size_t>(clicks[j].record) - 1;
            try {
                // Each click's own reference curve gives its shim velocities on the group's grid,
                // written into the reused shim buffer.
                model::shimVelocityOnGrid(velTable[v - 1][k], forceTable[v - 1][k], grid,
                                          bleeds[0], shim);
            } catch (const std::invalid_argument& e) {
                w.refuseData(clicks[j], e);
            }
            // Every click uses the same selected bleed and slope, because the low-speed setting
            // does not change.
            rows[j].force = w.forces(clicks[j], shim, bleeds[1], slope, force);
        }
    }
}

}  // namespace

// Maps each adjuster to its list in the set-up's pop-ups.
const std::vector<std::string>& adjusterItems(const model::ItemLists& lists, ScanAdjuster a) {
    switch (a) {
        case ScanAdjuster::LSC:
            return lists.lsc;
        case ScanAdjuster::HSC:
            return lists.hsc;
        case ScanAdjuster::LSR:
            return lists.lsr;
        case ScanAdjuster::HSR:
            return lists.hsr;
    }
    // Reached only for a value outside the four adjusters.
    return lists.lsc;
}

// Lowercases each adjuster's name and compares it with the input unchanged, so the input must
// already be lowercase: "lsc" matches and "LSC" does not.
std::optional<ScanAdjuster> adjusterNamed(const std::string& name) {
    for (ScanAdjuster a : {ScanAdjuster::LSC, ScanAdjuster::HSC, ScanAdjuster::LSR,
                           ScanAdjuster::HSR}) {
        std::string n = model::scanName(a);
        for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (n == name) return a;
    }
    return std::nullopt;
}

ClickSweep clickSweep(const CheckedDamper& d, model::Units units, const model::ValvingData& s,
                      const std::vector<std::string>& items, ScanAdjuster a,
                      const std::vector<double>& speeds, model::ResampleMemo& memo) {
    const char* velocityUnit = model::isSI(units) ? "m/s" : "inches/s";
    // With no speeds every row would be empty, so the sweep refuses them.
    if (speeds.empty()) {
        throw Error(std::string("The click sweep needs at least one speed point (") +
                    velocityUnit + ").");
    }
    for (double x : speeds) {
        // Zero is allowed; NaN, infinities and negative speeds are refused before any curve work.
        if (!std::isfinite(x) || x < 0) {
            throw Error("The speed point " + num(x) + " is not a number of 0 " + velocityUnit +
                        " or more.");
        }
    }

    // Items that are not whole numbers or whose record is beyond the data are skipped: with items
    // "0", "1", "2", "x" and 2 records, only "0" (record 1) and "1" (record 2) are swept.
    const std::size_t available = recordsAvailable(d, s, a);
    std::vector<Click> clicks;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::optional<double> record = recordOf(items[i]);
        if (record && *record <= static_cast<double>(available)) {
            clicks.push_back({static_cast<double>(i + 1), &items[i], *record});
        }
    }
    // Everything but the swept click is checked as Plot checks it, with the first click served
    // (or the set-up's own, which then says why no click is served): the other branch and the
    // fixed records must compute for any click's curve to exist.
    CheckedDamper probe = d;
    // With no served click the set-up keeps its own setting, so computeCurve reports why, for
    // example a valve with no data.
    if (!clicks.empty()) setClick(probe, a, clicks.front());
    // The curve itself is discarded; only the checks matter, and they make the unchecked indexing
    // in the sweep functions valid.
    computeCurve(probe, units, s, memo, 1);
    // Reached only when the probe passed with the set-up's own setting, yet no item is served.
    if (clicks.empty()) {
        throw Error(std::string("The valving data set serves no click of the pop-up ") +
                    model::scanName(a) + ".");
    }

    ClickSweep out;
    out.adjuster = a;
    out.units = units;
    out.speeds = speeds;
    out.rows.resize(clicks.size());
    // Matched by item number, so `own` stays empty when the set-up's click is not served.
    const double own = ownItem(d, a);
    for (std::size_t j = 0; j < clicks.size(); ++j) {
        out.rows[j].item = clicks[j].item;
        out.rows[j].text = *clicks[j].text;
        out.rows[j].record = clicks[j].record;
        if (clicks[j].item == own) out.own = j;
    }
    // Built from out.speeds, which lives in the result for the whole sweep.
    Sweeper w(d, units, s, a, out.speeds);
    // LSC and LSR scan bleed records; HSC and HSR scan high-speed records of the valve.
    if (model::scansBleed(a)) {
        sweepLowSpeed(w, clicks, memo, out.rows);
    } else {
        sweepHighSpeed(w, clicks, out.rows);
    }
    return out;
}

ClickSweep clickSweep(core::App& app, const core::Setup& setup, ScanAdjuster a,
                      const std::vector<double>& speeds) {
    // Throws when the set-up's pop-ups, boxes or geometry are refused, before any table is read.
    const CheckedDamper d = checkedDamper(setup);
    const core::State& s = app.state;
    // Shared with the program's plots, so resampled curves carry over between sweeps and Plots.
    model::ResampleMemo& memo = plotMemoryOf(app).resampling();
    const std::vector<std::string>& items = adjusterItems(s.popups, a);
    // Plot takes the bleed tables of the bleed data file; they are the program's own unless
    // the file has changed since.
    BleedTables bleed = readBleedTables(app);
    // When the file's tables equal the program's, the program's data set is used as it stands.
    if (bleed.bleedvel == s.bleedvel && bleed.bleedforce == s.bleedforce) {
        return clickSweep(d, setup.units, s, items, a, speeds, memo);
    }
    // Valve tables from the program's state with the bleed tables just read from the file.
    model::ValvingData data{s.compvel, s.compforce, s.rebvel, s.rebforce,
                            std::move(bleed.bleedvel), std::move(bleed.bleedforce)};
    return clickSweep(d, setup.units, data, items, a, speeds, memo);
}

}  // namespace kelmodex::synthesis
