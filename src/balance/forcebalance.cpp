// The force balance shared by its two unit variants: corner curves from the
// stored records, the checks, and the drawing of both turns.
#include "balance/forcebalance.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <variant>

#include "core/controls.h"
#include "platform/error.h"

namespace kelmodex::balance {

namespace {

using graphics::Graphics;
using graphics::ObjectId;
using model::BalanceShares;
using model::CarCorner;

// Italic Times at size 10, used by drawTurn for every title and axis label of the force and
// balance axes.
graphics::Font labelFont() {
    return {"times", 10, "normal", "italic"};
}

// Formats with "%g": at most six significant digits and no trailing zeros, so 9.96 prints as
// "9.96" and 10.0 as "10". A 32-byte buffer holds any such result.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Record numbers are 1-based, so record 1 names the corner whose CarCorner value is 0. The result
// is, for example, "curve 3 (" plus that corner's name plus ")".
std::string curveName(int record) {
    return "curve " + std::to_string(record) + " (" +
           model::cornerName(static_cast<CarCorner>(record - 1)) + ")";
}

// A record counts as plotted only when all four of its optional fields are set. convertBranch
// dereferences them, so checkedBalance calls this for every record first.
bool plotted(const core::OverlayRecord& r) {
    return r.compscale && r.rebscale && r.gasforce && r.motionratio;
}

// The velocities and forces of one branch at the wheel, as the chart draws them.
void convertBranch(const core::Row& velocity, const core::Row& force, double scale,
                   const core::OverlayRecord& r, const model::UnitFactors& units,
                   const std::string& what, int record, std::vector<double>& v,
                   std::vector<double>& f) {
    // The lengths are checked before any conversion, so the converted velocities and forces stay
    // paired sample by sample. For example, 12 velocities against 11 forces throw here.
    if (velocity.size() != force.size()) {
        throw Error("The force balance cannot use " + curveName(record) + ": its " + what +
                    " branch has " + std::to_string(velocity.size()) + " velocities but " +
                    std::to_string(force.size()) + " forces. Plot that corner again.");
    }
    // Both output rows are overwritten. motionratio and gasforce are dereferenced without a check,
    // which holds only because plotted() passed for this record.
    v = model::displayVelocity(velocity, units.velocity, scale, *r.motionratio);
    f = model::displayForce(force, scale, units.force, *r.gasforce, *r.motionratio);
}

// One turn's drawing job: the force, balance and legend axes, plus the six rows to plot. The rows
// are references into a BalanceShares, so a Turn must not outlive the shares it was built from.
struct Turn {
    std::string title;
    ObjectId force, balance, id;
    const std::vector<double>& frontComp;
    const std::vector<double>& rearComp;
    const std::vector<double>& frontReb;
    const std::vector<double>& rearReb;
    const std::vector<double>& compShare;
    const std::vector<double>& rebShare;
    std::array<const char*, 4> cornerLabels;  // the four force rows of the legend
};

// Six legend rows, from the top down at heights 0.98 to 0.73 in steps of 0.05. Each row is a
// square marker at x 0.05 and its label at x 0.1. The colours match drawTurn: front corners blue,
// rear corners red, compression share black, rebound share green.
void drawLegend(Graphics& g, ObjectId id, const std::array<const char*, 4>& cornerLabels) {
    struct Row {
        double height;
        graphics::Color color;
        std::string label;
    };
    const graphics::Color blue{0, 0, 1}, red{1, 0, 0}, green{0, 1, 0};
    const std::array<Row, 6> rows = {{{0.98, blue, cornerLabels[0]},
                                      {0.93, red, cornerLabels[1]},
                                      {0.88, blue, cornerLabels[2]},
                                      {0.83, red, cornerLabels[3]},
                                      {0.78, graphics::kBlack, "Compression Balance"},
                                      {0.73, green, "Rebound Balance"}}};
    const graphics::Font font{"times", 7};
    g.setCurrentAxes(id);
    // Hold is off for the first marker only, so it replaces the previous legend. Hold turns on
    // after each row, so the later rows add to it.
    g.hold(false);
    for (const Row& row : rows) {
        graphics::Line marker;
        marker.style = graphics::LineStyle::None;
        marker.marker = graphics::Marker::Square;
        marker.color = marker.markerFace = marker.markerEdge = row.color;
        g.plot({0.05}, {row.height}, marker);
        g.text(0.1, row.height, row.label, font);
        g.hold(true);
    }
    // The limits are fixed to 0..1, so the row heights and x positions above are fractions of the
    // axes box.
    g.setLimits({0, 1}, {0, 1});
    g.axes(id).visible = false;  // the markers and labels stay visible
}

// Draws the force axes, then the balance axes, then the legend. On both charts all curves share x
// as abscissa, so each row must be as long as x.
void drawTurn(Graphics& g, const Turn& t, const std::vector<double>& x,
              const BalanceVariant& variant, graphics::Limits forceLimits) {
    using graphics::parseLineSpec;
    const graphics::Font font = labelFont();

    g.selectFigure(g.figureOf(t.force));
    g.setCurrentAxes(t.force);
    g.hold(false);
    g.plot(x, t.frontComp, parseLineSpec("b"));
    // The first curve replaces everything, the texts of the reset included.
    g.setTitle("", font);
    g.setXLabel("", font);
    g.setYLabel("", font);
    g.hold(true);
    g.grid(true);
    g.plot(x, t.rearComp, parseLineSpec("r"));
    g.plot(x, t.frontReb, parseLineSpec("b"));
    g.plot(x, t.rearReb, parseLineSpec("r"));
    g.setTitle(t.title, font);
    g.setYLabel(variant.forceLabel, font);  // the balance axes below carry the speed label
    // The speed range runs from 0 to the grid end, whatever was typed in the main window. The
    // force range comes from checkedForceLimits.
    g.setLimits({0, variant.grid.end}, forceLimits);
    g.setZoom(true);

    g.setCurrentAxes(t.balance);
    g.hold(false);
    g.plot(x, t.compShare, parseLineSpec("k"));
    g.setTitle("", font);
    g.hold(true);
    g.grid(true);
    g.plot(x, t.rebShare, parseLineSpec("g"));
    g.setYLabel("% Front", font);
    g.setXLabel(variant.velocityLabel, font);
    // The share axes scale to their data, unlike the force axes above.
    g.setLimitsAuto();
    g.setZoom(true);

    drawLegend(g, t.id, t.cornerLabels);
}

}  // namespace

// The variant is a function-local static, built once on the first call. The returned reference
// stays valid for the rest of the program.
const BalanceVariant& metricVariant() {
    static const BalanceVariant v{model::kMetricBalanceGrid, model::unitFactors(true), "Force (N)",
                                  "Velocity (m/s)", "m/s"};
    return v;
}

const BalanceVariant& imperialVariant() {
    static const BalanceVariant v{model::kImperialBalanceGrid, model::unitFactors(false),
                                  "Force (lbs)", "Velocity (inches/s)", "inches/s"};
    return v;
}

// Works in three stages: every missing record is reported in one error, the four records are
// converted, and the shares are computed. If the computation finds a gap, the error names the
// first corner and speed it reports.
model::BalanceShares checkedBalance(const std::vector<core::OverlayRecord>& plotdata,
                                    const BalanceVariant& variant) {
    std::string missing;
    int missingCount = 0;
    // Indices past the end of plotdata count as missing, so a short vector gives a message instead
    // of an out-of-range read. For example, two plotted records yield "These curves are missing:
    // curve 3 (…), curve 4 (…)".
    for (int record = 1; record <= 4; ++record) {
        const auto i = static_cast<std::size_t>(record - 1);
        if (i < plotdata.size() && plotted(plotdata[i])) continue;
        missing += (missing.empty() ? "" : ", ") + curveName(record);
        ++missingCount;
    }
    if (missingCount > 0) {
        throw Error(
            "The force balance compares four curves: curves 1 to 4 are the corners LF, "
            "RF, LR and RR, in the order they were plotted. " +
            std::string(missingCount == 1 ? "This curve is" : "These curves are") +
            " missing: " + missing + ". Plot " + (missingCount == 1 ? "it" : "them") +
            " and press Balance again.");
    }

    // Indexing plotdata directly is valid here because the loop above proved that records 1 to 4
    // exist and are plotted.
    std::array<model::CornerCurve, 4> corners;
    for (int record = 1; record <= 4; ++record) {
        const core::OverlayRecord& r = plotdata[static_cast<std::size_t>(record - 1)];
        model::CornerCurve& c = corners[static_cast<std::size_t>(record - 1)];
        convertBranch(r.cmpvelocity, r.cmpforce, *r.compscale, r, variant.units, "compression",
                      record, c.compressionVelocity, c.compressionForce);
        convertBranch(r.rebvelocity, r.rebforce, *r.rebscale, r, variant.units, "rebound", record,
                      c.reboundVelocity, c.reboundForce);
    }

    auto result = model::computeBalance(corners, variant.grid);
    // The gap's corner index is turned back into a 1-based record number for curveName.
    if (const auto* gap = std::get_if<model::MissingSample>(&result)) {
        const int record = static_cast<int>(gap->corner) + 1;
        const std::string branch =
            gap->branch == model::BranchKind::Compression ? "compression" : "rebound";
        throw Error("The force balance cannot read " + curveName(record) + " at " +
                    number(gap->speed) + " " + variant.velocityUnit + ": its " + branch +
                    " branch has no sample faster than that. The balance reads every corner up "
                    "to " +
                    number(variant.grid.end) + " " + variant.velocityUnit +
                    "; plot that corner again with a curve that reaches beyond it and press "
                    "Balance again.");
    }
    // This is reached only when the result is not a MissingSample.
    return std::get<model::BalanceShares>(std::move(result));
}

// Both boxes are checked before either error is raised. A missing or non-finite value in both
// gives "fmin and fmax", whose length above 4 selects "do"; one bad box selects "does".
graphics::Limits checkedForceLimits(const std::optional<double>& ymin,
                                    const std::optional<double>& ymax) {
    std::string bad;
    if (!ymin || !std::isfinite(*ymin)) bad = "fmin";
    if (!ymax || !std::isfinite(*ymax)) bad += bad.empty() ? "fmax" : " and fmax";
    if (!bad.empty()) {
        throw Error("The force balance takes its force limits from the boxes fmin and fmax: " +
                    bad + (bad.size() > 4 ? " do" : " does") +
                    " not hold a number. Type a number there and press Balance again.");
    }
    // Written as !(a < b), so equal limits such as 100 and 100 also throw.
    if (!(*ymin < *ymax)) {
        throw Error("The force balance cannot show forces from " + number(*ymin) + " to " +
                    number(*ymax) +
                    ": fmin must be below fmax. Correct the boxes and press Balance again.");
    }
    return {*ymin, *ymax};
}

// A zero handle, or a handle that no longer names an axes, throws. The input is returned
// unchanged, so a caller can check and bind in one initialisation.
TurnAxes checkedTurnAxes(const graphics::Graphics& g, const TurnAxes& axes) {
    for (ObjectId id : {axes.plothandle_lht, axes.balance_lht, axes.ID_lht, axes.plothandle_rht,
                        axes.balance_rht, axes.ID_rht}) {
        if (id == 0 || !g.isAxes(id)) {
            throw Error(
                "The turn windows are not there to draw the force balance into. Start "
                "kelmodex again.");
        }
    }
    return axes;
}

// Any unit system for which isSI is false gets the imperial variant.
const BalanceVariant& balanceVariant(model::Units units) {
    return model::isSI(units) ? metricVariant() : imperialVariant();
}

// Only computes: no window is selected or drawn.
model::BalanceShares forceBalance(const std::vector<core::OverlayRecord>& curves,
                                  model::Units units) {
    return checkedBalance(curves, balanceVariant(units));
}

// Every check, including the share computation, runs before drawForceBalance, so a failure leaves
// both turn windows as they were.
void forcebalance(core::App& app, const BalanceVariant& variant,
                  const std::vector<core::OverlayRecord>& plotdata, const TurnAxes& axes,
                  const std::optional<double>& ymin, const std::optional<double>& ymax) {
    checkedTurnAxes(app.gfx, axes);
    const graphics::Limits forceLimits = checkedForceLimits(ymin, ymax);
    drawForceBalance(app, variant, checkedBalance(plotdata, variant), axes, forceLimits);
}

// The left-hand turn plots the RF/RR compression and LF/LR rebound forces; the right-hand turn
// plots the mirrored corners. Both turns use the same speed row s.x.
void drawForceBalance(core::App& app, const BalanceVariant& variant,
                      const model::BalanceShares& s, const TurnAxes& axes,
                      graphics::Limits forceLimits) {
    Graphics& g = app.gfx;

    drawTurn(g,
             {"Left Hand Turn",
              axes.plothandle_lht,
              axes.balance_lht,
              axes.ID_lht,
              s.RFCompForce,
              s.RRCompForce,
              s.LFRebForce,
              s.LRRebForce,
              s.CompBalanceLHT,
              s.RebBalanceLHT,
              {"RF Compression", "RR Compression", "LF Rebound", "LR Rebound"}},
             s.x, variant, forceLimits);
    drawTurn(g,
             {"Right Hand Turn",
              axes.plothandle_rht,
              axes.balance_rht,
              axes.ID_rht,
              s.LFCompForce,
              s.LRCompForce,
              s.RFRebForce,
              s.RRRebForce,
              s.CompBalanceRHT,
              s.RebBalanceRHT,
              {"LF Compression", "LR Compression", "RF Rebound", "RR Rebound"}},
             s.x, variant, forceLimits);
    // Drawing selects each turn's figure, so the main window is selected again for the caller.
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::balance
