// The % differences at the speed points on the chart.
#include "plot/speedlabels.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/controls.h"
#include "model/curvenumbers.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "plot/measuredlist.h"

namespace kelmodex::plot {

namespace {

// Labels compare each curve's force with a baseline's at the speed points. labelledBranches
// gathers the branches on the chart: overlays that are not hidden, then shown and held measured
// curves. speedDifferences pairs each branch with the baseline's branch of the same kind, reads
// both forces by model::forceAt on magnitudes, and keeps only points where both reads and the
// percentage exist. percentText formats them, and drawSpeedLabels draws them as tagged texts in
// the curve's colour. baselineChoices reads the same branch list, so every choice offered is one
// that can be labelled.
std::vector<double> magnitudes(std::vector<double> v) {
    for (double& x : v) x = std::abs(x);
    return v;
}

std::optional<double> forceAt(const ChartBranch& b, double v) {
    const std::vector<double> vel = magnitudes(b.velocity), f = magnitudes(b.force);
    try {
        // A read that fails with CurveNumbersError gives no value, so that point is skipped
        // instead of stopping the redraw.
        return model::forceAt(model::BranchSamples{vel, f, b.curve, b.branch, ""}, v);
    } catch (const model::CurveNumbersError&) {
        return std::nullopt;
    }
}

}  // namespace

std::vector<ChartBranch> labelledBranches(const core::State& s, bool si, bool holdimport,
                                          bool holdroehrig) {
    // The overlays as Curve numbers reads them, without the held measured curves, which come
    // from the list below whatever the identification list names now.
    core::Overlays overlaysOnly = s;
    // With no notes and an empty measured list, chartBranches returns overlay branches only; the
    // measured curves are added below from s.measured.
    overlaysOnly.chartNotes.clear();
    core::MeasuredCurves none;
    std::vector<ChartBranch> out;
    for (ChartBranch& b : chartBranches(overlaysOnly, none, si)) {
        // Branches with overlay 0 are not overlays and are dropped here.
        if (b.overlay == 0) continue;
        if (std::find(s.hiddenCurves.begin(), s.hiddenCurves.end(), b.overlay) !=
            s.hiddenCurves.end()) {
            continue;
        }
        out.push_back(std::move(b));
    }
    for (const core::MeasuredCurve& c : s.measured) {
        if (!c.show || !measuredHeld(c, holdimport, holdroehrig)) continue;
        const std::string name = measuredRowName(s, c);
        // Each measured curve gives two branches under its row name, overlay 0.
        out.push_back({name, 0, "Comp: " + c.label, "compression", c.compressionVelocity,
                       c.compressionForce, c.id});
        out.push_back(
            {name, 0, "Reb: " + c.label, "rebound", c.reboundVelocity, c.reboundForce, c.id});
    }
    return out;
}

std::vector<SpeedDifference> speedDifferences(const std::vector<ChartBranch>& branches,
                                              const std::string& baseline,
                                              const std::vector<double>& points) {
    std::vector<SpeedDifference> out;
    for (const ChartBranch& b : branches) {
        // The baseline is not compared with itself, and each branch is compared with the baseline
        // branch of the same kind.
        if (b.curve == baseline) continue;
        const auto base = std::find_if(branches.begin(), branches.end(), [&](const ChartBranch& x) {
            return x.curve == baseline && x.branch == b.branch;
        });
        if (base == branches.end()) continue;
        // Rebound is drawn negative, so its label sits at the negated force magnitude.
        const double sign = b.branch == "rebound" ? -1 : 1;
        for (double v : points) {
            const std::optional<double> f = forceAt(b, v);
            const std::optional<double> fb = forceAt(*base, v);
            if (!f || !fb) continue;
            const std::optional<double> p = model::percentChange(*f, *fb);
            if (!p) continue;
            out.push_back({b.curve, b.branch, v, sign * *f, *p});
        }
    }
    return out;
}

std::string percentText(double percent) {
    char buf[32];
    // Below 9.95 rounds to a tenth, else to a whole: 9.94 gives "+9.9%", 9.96 gives "+10%", and
    // -0.04 rounds to -0, caught below as "0%" rather than "-0.0%".
    const double shown = std::abs(percent) < 9.95 ? std::round(percent * 10) / 10 : std::round(percent);
    if (shown == 0) return "0%";
    std::snprintf(buf, sizeof buf, std::abs(shown) < 10 ? "%+.1f%%" : "%+.0f%%", shown);
    return buf;
}

std::vector<std::string> baselineChoices(const core::State& s, bool si, bool holdimport,
                                         bool holdroehrig) {
    std::vector<std::string> out;
    for (const ChartBranch& b : labelledBranches(s, si, holdimport, holdroehrig)) {
        // Keeps the first appearance of each curve, so its two branches give one choice in chart
        // order.
        if (std::find(out.begin(), out.end(), b.curve) == out.end()) out.push_back(b.curve);
    }
    return out;
}

void drawSpeedLabels(core::App& app, bool si, bool holdimport, bool holdroehrig) {
    core::State& s = app.state;
    if (!s.differenceLabels || s.differenceBaseline.empty()) return;
    graphics::Graphics& g = app.gfx;
    if (s.plothandle == 0 || !g.isAxes(s.plothandle)) return;
    const std::vector<ChartBranch> branches = labelledBranches(s, si, holdimport, holdroehrig);
    const std::vector<SpeedDifference> diffs =
        speedDifferences(branches, s.differenceBaseline, speedPoints(app, si));
    // With nothing to label no figure is selected, so the current one stays.
    if (diffs.empty()) return;
    g.selectFigure(core::kChartWindow);
    g.setCurrentAxes(s.plothandle);
    graphics::Font font;
    font.name = "helvetica";
    font.size = 7;
    for (const SpeedDifference& d : diffs) {
        g.text(d.velocity, d.force, percentText(d.percent), font);
        // The text just drawn is the last of the axes' texts; the tag marks it as a difference
        // label.
        graphics::TextItem& t = g.axes(s.plothandle).texts.back();
        t.tag = "speeddifference";
        // In the colour of the curve it belongs to.
        for (const core::MeasuredCurve& c : s.measured) {
            if (measuredRowName(s, c) == d.curve) t.color = measuredLine(c).color;
        }
        // A row name beginning with a digit is an overlay number, whose colour overrides any
        // measured match above.
        if (!d.curve.empty() && std::isdigit(static_cast<unsigned char>(d.curve[0]))) {
            t.color = overlayColor(std::stoi(d.curve));
        }
    }
}

}  // namespace kelmodex::plot
