// The clicker scans: the last plotted branch for the neighbouring positions of one adjuster.
#include "synthesis/scans.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/synthesis.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "synthesis/chartunits.h"

namespace kelmodex::synthesis {

namespace {

using core::Row;
using model::ScanAdjuster;

// Scan curves use the same light grey as the reference lines, which keeps them apart from stored
// overlays.
const graphics::Color kScanGrey{0.7, 0.7, 0.7};

std::string num(double v) {
    return text::numberToText(v);
}

// Gives the adjuster's name in the words used by the user messages. The final empty string is
// returned only for a value outside the four enumerators.
const char* adjusterWords(ScanAdjuster a) {
    switch (a) {
        case ScanAdjuster::LSC:
            return "low-speed compression";
        case ScanAdjuster::HSC:
            return "high-speed compression";
        case ScanAdjuster::LSR:
            return "low-speed rebound";
        case ScanAdjuster::HSR:
            return "high-speed rebound";
    }
    return "";
}

}  // namespace

// The valve and both clicker records are read from the branch the adjuster belongs to. Together
// with a non-empty bleed table, these are present only after a Plot.
ScanStart scanStart(const core::State& s, ScanAdjuster a) {
    const bool rebound = model::scansRebound(a);
    const auto& valve = rebound ? s.ReboundValve : s.CompressionValve;
    const auto& high = rebound ? s.HSR : s.HSC;
    const auto& low = rebound ? s.LSR : s.LSC;
    const std::string plotFirst = std::string("press Plot first: the ") + model::scanName(a) +
                                  " scan turns the " + adjusterWords(a) +
                                  " adjuster of the last plotted damper.";
    if (!valve || !high || !low || s.bleedvel.empty()) {
        throw Error("No damper has been plotted yet; " + plotFirst);
    }
    // counter is the slot the next Plot takes, so the last stored curve is counter-1. For example,
    // counter 3 means curve 2, which is plotdata[1].
    const double last = s.counter - 1;
    // A negative value is clamped to 0 before the unsigned cast so that it cannot wrap. The check
    // on `last < 1` below then refuses it.
    const auto i = static_cast<std::size_t>(last >= 1 ? last : 0);
    if (last < 1 || i > s.plotdata.size() || s.plotdata[i - 1].isEmpty()) {
        throw Error("No curve is stored on the chart; " + plotFirst);
    }
    // Each record must be a whole number from 1 to 1e6, so the later casts to int and size_t keep
    // its value.
    for (double v : {*valve, *high, *low}) {
        if (!(v >= 1) || v > 1e6 || v != std::floor(v)) {
            throw Error("The last plotted damper has no valid " + std::string(model::scanName(a)) +
                        " set-up to scan from; " + plotFirst);
        }
    }
    // The geometry pointer points into s.plotdata. It stays valid only while that vector is not
    // resized.
    return {*valve, *high, *low, &s.plotdata[i - 1]};
}

namespace {

// The records the scan reaches must all be in the data set; checked before any work.
void requireRecords(ScanAdjuster a, const std::vector<int>& positions, std::size_t available,
                    const std::string& where) {
    // Positions are 1-based records, but the message shows settings, which are the record minus 1.
    // For example, with 21 records available, a position of 23 is reported as setting 22 against
    // settings 0 to 20.
    for (int p : positions) {
        if (p < 1 || static_cast<std::size_t>(p) > available) {
            const std::string last = std::to_string(static_cast<long>(available) - 1);
            throw Error(std::string("The ") + model::scanName(a) + " scan reaches setting " +
                        std::to_string(p - 1) + ", but " + where + " holds settings 0 to " + last +
                        " only; nothing was drawn. Plot a " + adjusterWords(a) +
                        " setting further from the end of its range, then scan again.");
        }
    }
}

// Turns a 1-based record into a row index. Callers pass only records that requireRecords has
// already accepted.
const Row& bleedRow(const core::BleedTable& table, double record) {
    return table[static_cast<std::size_t>(record) - 1];
}

}  // namespace

// The state itself serves as the valving data set.
std::vector<ScanCurve> scanCurves(const core::State& s, ScanAdjuster a, bool si) {
    return scan(scanStart(s, a), a, s, si ? model::Units::SI : model::Units::US);
}

std::vector<ScanCurve> scan(const ScanStart& start, ScanAdjuster a, const model::ValvingData& s,
                            model::Units units) {
    const bool si = model::isSI(units);
    const bool rebound = model::scansRebound(a);
    const core::CurveTable& velTable = rebound ? s.rebvel : s.compvel;
    const core::CurveTable& forceTable = rebound ? s.rebforce : s.compforce;
    const std::string branchName = rebound ? "rebound" : "compression";

    const auto v = static_cast<std::size_t>(start.valve);
    if (v > velTable.size() || v > forceTable.size()) {
        throw Error("The " + branchName + " valve of the last Plot (item " + num(start.valve) +
                    ") has no data in the valving data set; plot again before scanning.");
    }
    const auto& refVels = velTable[v - 1];
    const auto& refForces = forceTable[v - 1];
    // A record counts only if both its velocity row and its force row exist, hence the smaller of
    // the two sizes.
    const std::size_t referenceRecords = std::min(refVels.size(), refForces.size());
    const std::size_t bleedRecords = std::min(s.bleedvel.size(), s.bleedforce.size());
    const std::string referenceWhere = "the " + branchName + " valve's data";
    const std::string bleedWhere = std::string("the bleed data");

    // A bleed scan sweeps the low-speed record and any other scan sweeps the high-speed record.
    // scanPositions gives the records around that centre.
    const int centre = static_cast<int>(model::scansBleed(a) ? start.lowSpeed : start.highSpeed);
    const std::vector<int> positions = model::scanPositions(a, centre);
    // The swept records, the fixed record of the other adjuster and the reference bleed record are
    // all checked before any synthesis. A missing one therefore draws nothing.
    if (model::scansBleed(a)) {
        requireRecords(a, positions, bleedRecords, bleedWhere);
        requireRecords(a, {static_cast<int>(start.highSpeed)}, referenceRecords, referenceWhere);
    } else {
        requireRecords(a, positions, referenceRecords, referenceWhere);
        requireRecords(a, {static_cast<int>(start.lowSpeed)}, bleedRecords, bleedWhere);
    }
    requireRecords(a, {model::kReferenceBleedRecord}, bleedRecords, bleedWhere);

    // The slope factor is computed once from the plotted low-speed record and is used for every
    // position.
    const double slopefactor = rebound ? model::reboundSlopeFactor(start.lowSpeed)
                                       : model::compressionSlopeFactor(start.lowSpeed);
    const Row& refBleedVel = bleedRow(s.bleedvel, model::kReferenceBleedRecord);
    const Row& refBleedForce = bleedRow(s.bleedforce, model::kReferenceBleedRecord);

    const core::OverlayRecord& geo = *start.geometry;
    // The working-area scale of the stored curve's branch, so that scanned curves match the
    // plotted one.
    const double scale = rebound ? *geo.rebscale : *geo.compscale;
    std::vector<ScanCurve> out;
    out.reserve(positions.size());
    try {
        // A low-speed scan varies only the selected bleed: the reference part is shared.
        std::optional<model::BranchBase> base;
        if (model::scansBleed(a)) {
            const auto k = static_cast<std::size_t>(start.highSpeed) - 1;
            base = model::makeBranchBase(refVels[k], refForces[k], refBleedVel, refBleedForce);
        }
        for (int p : positions) {
            const std::size_t k = static_cast<std::size_t>(p) - 1;
            // A high-speed scan has no base: each position takes its own reference row, while the
            // bleed stays at the plotted low-speed record.
            model::Branch b =
                base ? model::synthesizeFromBase(*base, s.bleedvel[k], s.bleedforce[k], slopefactor)
                     : model::synthesizeBranch(refVels[k], refForces[k], refBleedVel, refBleedForce,
                                               bleedRow(s.bleedvel, start.lowSpeed),
                                               bleedRow(s.bleedforce, start.lowSpeed), slopefactor);
            if (rebound) {
                for (double& f : b.forceGrid) f = -1 * f;  // rebound forces are drawn negative
            }
            out.push_back({p, chartVelocity(b.velocity, scale, geo, si),
                           chartForce(b.forceGrid, scale, geo, si)});
        }
    } catch (const std::invalid_argument& e) {
        // A model refusal is turned into a user message. Because `out` is local, no partial set of
        // curves reaches the chart.
        throw Error(std::string("The ") + model::scanName(a) +
                    " scan cannot compute its curves from the valving data; nothing was drawn: " +
                    e.what());
    }
    return out;
}

// Each curve is drawn into the stored chart axes and then the main window is selected again, so
// the main window is current between and after curves.
void drawScan(core::App& app, const std::vector<ScanCurve>& curves) {
    graphics::Graphics& g = app.gfx;
    graphics::Line style;
    style.color = kScanGrey;
    for (const ScanCurve& c : curves) {
        g.selectFigure(core::kChartWindow);
        g.setCurrentAxes(app.state.plothandle);
        g.plot(c.velocity, c.force, style);
        g.hold(true);
        // The click number names the curve where it leaves the chart (or ends
        // inside it); the view moves it along when the limits change and
        // leaves out labels that would overlap.
        if (!c.velocity.empty()) {
            graphics::Font small;
            small.size = 7;
            // The label is the click number, which is the record minus 1. For example, record 6 is
            // labelled "5".
            g.labelLastLine(std::to_string(c.position - 1), small);
        }
        g.setZoom(true);
        g.selectFigure(core::kMainWindow);
    }
}

namespace {

void scanAndDraw(core::App& app, ScanAdjuster a) {
    drawScan(app, scanCurves(app.state, a, chartShowsSI(app)));
}

}  // namespace

// Each scan button fixes one adjuster and draws in the units the chart currently shows.
void lscscan(core::App& app) {
    scanAndDraw(app, ScanAdjuster::LSC);
}

void hscscan(core::App& app) {
    scanAndDraw(app, ScanAdjuster::HSC);
}

void lsrscan(core::App& app) {
    scanAndDraw(app, ScanAdjuster::LSR);
}

void hsrscan(core::App& app) {
    scanAndDraw(app, ScanAdjuster::HSR);
}

}  // namespace kelmodex::synthesis
