// The logged velocity histogram behind the curves of the comparison chart: bars scaled to the
// plot height, rebound mirrored to |v|, the motion ratio and the unit system applied, and the
// chart actions drawing it afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "core/tracklog.h"
#include "model/units.h"
#include "plot/chart.h"
#include "plot/chartmenu.h"
#include "plot/curvenumberswindow.h"
#include "plot/trackhistogram.h"
#include "platform/text/textutil.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using testing::Session;

// A log of one or two damper channels whose velocities (m/s) are given.
core::TrackLog makeLog(const std::vector<double>& front, const std::vector<double>& right = {}) {
    core::TrackLog log;
    log.file = "hand-made.csv";
    log.names = {"Time", "Damper Pos FL", "Damper Pos FR"};
    for (std::size_t i = 0; i < front.size(); ++i) log.time.push_back(0.002 * i);
    log.channels.push_back({"Damper Pos FL", "mm", front});
    if (!right.empty()) log.channels.push_back({"Damper Pos FR", "mm", right});
    return log;
}

// 10 samples: bin 1 (0.01..0.02 m/s) holds 30 %, bins 0, 3 and 7 10 % each, one sample
// above the range; rebound bin -2 holds 20 %, bin -9 10 %.
const std::vector<double> kVelocities = {0.012, 0.012, 0.012, 0.034, 0.07,
                                         0.3,   -0.015, -0.015, -0.085, 0};

class TrackChartTest : public ::testing::Test, public Session {
  protected:
    void holdLog(core::TrackLog log) {
        app.state.log = std::move(log);
        app.state.cornerChannels = {"Damper Pos FL", "Damper Pos FR", "", ""};
        app.state.chartCorner = 0;
        app.state.showOnChart = true;
    }
    void limits(const char* xmax, const char* ymin, const char* ymax) {
        type("xmin", "0");
        type("xmax", xmax);
        type("ymin", ymin);
        type("ymax", ymax);
    }
    bool si() { return control("SIUnits").value != 0; }
    std::vector<const graphics::Line*> bars() {
        std::vector<const graphics::Line*> out;
        for (const graphics::Line& l : chart().lines) {
            if (l.fill) out.push_back(&l);
        }
        return out;
    }
    std::vector<const graphics::Line*> knees() {
        std::vector<const graphics::Line*> out;
        for (const graphics::Line& l : chart().lines) {
            if (plot::isTrackLine(l) && !l.fill) out.push_back(&l);
        }
        return out;
    }
    // The upward and the hanging bars.
    const graphics::Line* side(bool up) {
        for (const graphics::Line* l : bars()) {
            const bool any = std::any_of(l->y.begin(), l->y.end(),
                                         [up](double y) { return up ? y > 0 : y < 0; });
            if (any) return l;
        }
        return nullptr;
    }
    std::vector<std::string> trackRows() {
        std::vector<std::string> out;
        for (const graphics::TextItem& t : ids().texts) {
            if (t.string.rfind("Track ", 0) == 0) out.push_back(t.string);
        }
        return out;
    }
};

// The height of a staircase at x (strictly inside a bar), 0 where no bar stands.
double heightAt(const graphics::Line& l, double x) {
    for (std::size_t i = 0; i + 1 < l.x.size(); ++i) {
        if (l.x[i] < x && x < l.x[i + 1]) {
            EXPECT_EQ(l.y[i], l.y[i + 1]) << "not a flat bar top at " << x;
            return l.y[i];
        }
    }
    return 0;
}

TEST_F(TrackChartTest, BarsStandBehindTheCurvesScaledMirroredAndAtTheMotionRatio) {
    clickRadio("SIUnits", "si");
    limits("0.5", "-1000", "2000");
    type("motionratio", "1.5");
    holdLog(makeLog(kVelocities));
    plot();
    plot();

    // Behind every curve: the track's lines come first.
    const auto& lines = chart().lines;
    std::size_t lastTrack = 0, firstCurve = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (plot::isTrackLine(lines[i])) lastTrack = i;
        if (lines[i].color == plot::overlayColor(1) || lines[i].color == plot::overlayColor(2)) {
            firstCurve = std::min(firstCurve, i);
        }
    }
    ASSERT_EQ(bars().size(), 2u);
    ASSERT_LT(firstCurve, lines.size());
    EXPECT_LT(lastTrack, firstCurve);

    // Chart velocity = logged velocity × 1.5; the tallest bin (30 %) reaches 0.9 × ymax and
    // 0.9 × |ymin| hanging down.
    const graphics::Line* up = side(true);
    const graphics::Line* down = side(false);
    ASSERT_TRUE(up && down);
    struct Bar {
        double logged;  // the bin's middle, m/s
        double up, down;
    };
    const Bar expected[] = {
        {0.005, 600, 0},    {0.015, 1800, -600}, {0.025, 0, 0},
        {0.035, 600, 0},    {0.075, 600, 0},     {0.085, 0, -300},
        {0.245, 0, 0},
    };
    for (const Bar& b : expected) {
        SCOPED_TRACE(b.logged);
        EXPECT_NEAR(heightAt(*up, b.logged * 1.5), b.up, 1e-9);
        EXPECT_NEAR(heightAt(*down, b.logged * 1.5), b.down, 1e-9);
    }
    // Nothing beyond the range's last bin, nothing left of zero.
    EXPECT_NEAR(*std::max_element(up->x.begin(), up->x.end()), 0.25 * 1.5, 1e-12);
    EXPECT_GE(*std::min_element(down->x.begin(), down->x.end()), 0);

    // The knee, 0.05 m/s logged, across the plot.
    ASSERT_EQ(knees().size(), 1u);
    EXPECT_NEAR(knees()[0]->x[0], 0.075, 1e-12);
    EXPECT_EQ(knees()[0]->x[1], knees()[0]->x[0]);
    EXPECT_EQ(knees()[0]->y, (std::vector<double>{-1000, 2000}));

    // The zone shares in the identification list, once.
    EXPECT_EQ(trackRows(), (std::vector<std::string>{
                               "Track LF (Damper Pos FL): compression low 40.0 %, high 20.0 %",
                               "Track LF (Damper Pos FL): rebound low 20.0 %, high 10.0 %"}));

    // Narrower velocity limits cut the bars at the limit.
    limits("0.06", "-1000", "2000");
    act("rescale");
    for (const graphics::Line* l : bars()) {
        EXPECT_LE(*std::max_element(l->x.begin(), l->x.end()), 0.06);
    }
    EXPECT_TRUE(knees().empty());  // the knee (0.075) lies beyond the limit
}

// Each unit system has its own settings, in its own velocity unit; the bars follow the switch.
TEST_F(TrackChartTest, EachUnitSystemDrawsWithItsOwnSettings) {
    type("motionratio", "0.8");
    holdLog(makeLog(kVelocities));
    app.state.us = {1, 3, 20};  // inches/s
    app.state.si = {0.02, 0.04, 0.2};  // m/s
    plot();
    struct Case {
        const char* radio;  // "" : as started (US)
        double bin, knee, range;
    };
    const Case cases[] = {{"", 1, 3, 20}, {"si", 0.02, 0.04, 0.2}, {"us", 1, 3, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("units ") + c.radio);
        if (std::string(c.radio) == "si") clickRadio("SIUnits", "si");
        if (std::string(c.radio) == "us") clickRadio("USUnits", "us");
        const double factor = si() ? 1 : model::kUsVelocityFactor;
        ASSERT_EQ(knees().size(), 1u);
        EXPECT_NEAR(knees()[0]->x[0], c.knee * 0.8, 1e-12);
        // Every bar edge lies on a multiple of the bin × the motion ratio.
        for (const graphics::Line* l : bars()) {
            for (double x : l->x) {
                if (x >= chart().xlim->max) continue;  // cut at the limit
                const double bins = x / (c.bin * 0.8);
                EXPECT_NEAR(bins, std::round(bins), 1e-9) << x;
            }
        }
        // The 0.012 m/s samples (30 %, the tallest) stand in their bin of this unit system.
        const double v = 0.012 * factor;
        const double mid = (std::floor(v / c.bin) + 0.5) * c.bin * 0.8;
        ASSERT_TRUE(side(true));
        EXPECT_NEAR(heightAt(*side(true), mid), 0.9 * chart().ylim->max, 1e-9);
    }
}

// Plot, Rescale, Clear (all or keeping curve 1) and the unit switch each draw the bars afresh
// for the limits they leave, with another window open and current.
TEST_F(TrackChartTest, TheBarsFollowEveryChartAction) {
    type("motionratio", "1.2");
    holdLog(makeLog(kVelocities));
    plot();
    plot();
    plot::openCurveNumbers(app);
    struct Case {
        const char* name;
        std::function<void(TrackChartTest&)> run;
        std::size_t curves;  // overlay lines drawn after the action
    };
    const Case cases[] = {
        {"plot", [](TrackChartTest& t) { t.plot(); }, 6},
        {"rescale", [](TrackChartTest& t) { t.type("ymax", "800"); t.act("rescale"); }, 6},
        {"metric", [](TrackChartTest& t) { t.clickRadio("SIUnits", "si"); }, 6},
        {"clear keeping curve 1", [](TrackChartTest& t) { t.tick("clearall", false); t.act("clear"); }, 2},
        {"imperial", [](TrackChartTest& t) { t.clickRadio("USUnits", "us"); }, 2},
        {"clear all", [](TrackChartTest& t) { t.tick("clearall", true); t.act("clear"); }, 0},
        {"plot after clear", [](TrackChartTest& t) { t.plot(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plot::openCurveNumbers(app);
        c.run(*this);
        ASSERT_EQ(bars().size(), 2u);
        const graphics::Limits y = *chart().ylim;
        double reach = 0;
        for (const graphics::Line* l : bars()) {
            for (double h : l->y) reach = std::max(reach, h > 0 ? h / y.max : h / y.min);
        }
        EXPECT_NEAR(reach, 0.9, 1e-9);
        const double knee = app.state.settings(si() ? model::Units::SI : model::Units::US).knee;
        ASSERT_EQ(knees().size(), 1u);
        EXPECT_NEAR(knees()[0]->x[0], knee * 1.2, 1e-12);
        EXPECT_EQ(knees()[0]->y, (std::vector<double>{y.min, y.max}));
        EXPECT_EQ(trackRows().size(), 2u);
        std::size_t curves = 0, lastTrack = 0, firstCurve = chart().lines.size();
        for (std::size_t i = 0; i < chart().lines.size(); ++i) {
            const graphics::Line& l = chart().lines[i];
            if (plot::isTrackLine(l)) lastTrack = i;
            if (!plot::isTrackLine(l) && l.color != graphics::kWhite) {
                ++curves;
                firstCurve = std::min(firstCurve, i);
            }
        }
        EXPECT_EQ(curves, c.curves);
        if (curves > 0) {
            EXPECT_LT(lastTrack, firstCurve);
        }
    }
}

// What the chart cannot draw of the track leaves it out, says nothing and never stops the
// redraw of the curves.
TEST_F(TrackChartTest, ARefusedSettingOrMotionRatioDrawsNoTrackAndNoError) {
    struct Case {
        const char* name;
        std::function<void(TrackChartTest&)> spoil;
    };
    const Case cases[] = {
        {"bin 0", [](TrackChartTest& t) { t.app.state.us.bin = 0; }},
        {"negative knee", [](TrackChartTest& t) { t.app.state.us.knee = -1; }},
        {"range off the bins", [](TrackChartTest& t) { t.app.state.us.range = 10.2; }},
        {"too many bins", [](TrackChartTest& t) { t.app.state.us = {1e-4, 2, 10}; }},
        {"window without samples", [](TrackChartTest& t) { t.app.state.from = 100.0; }},
        {"motion ratio 0", [](TrackChartTest& t) { t.type("motionratio", "0"); }},
        {"motion ratio text", [](TrackChartTest& t) { t.type("motionratio", "abc"); }},
        {"unknown channel", [](TrackChartTest& t) { t.app.state.cornerChannels[0] = "Gone"; }},
        {"corner without channel", [](TrackChartTest& t) { t.app.state.chartCorner = 2; }},
        {"tick off", [](TrackChartTest& t) { t.app.state.showOnChart = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holdLog(makeLog(kVelocities));
        plot();
        ASSERT_EQ(bars().size(), 2u);
        c.spoil(*this);
        act("rescale");  // the CheckedServices fail the test on any error shown
        EXPECT_TRUE(bars().empty());
        EXPECT_TRUE(knees().empty());
        EXPECT_TRUE(trackRows().empty());
        std::size_t curves = 0;
        for (const graphics::Line& l : chart().lines) curves += l.color == plot::overlayColor(1);
        EXPECT_EQ(curves, 2u);
        // Mended, the bars come back.
        app.state.us = model::defaultHistogramSettings(model::Units::US);
        app.state.from.reset();
        app.state.cornerChannels[0] = "Damper Pos FL";
        app.state.chartCorner = 0;
        app.state.showOnChart = true;
        type("motionratio", "1");
        act("rescale");
        EXPECT_EQ(bars().size(), 2u);
    }
}

// The histogram is kept between redraws; every change it depends on is seen.
TEST_F(TrackChartTest, AKeptHistogramFollowsEveryChangeOfWhatItIsMadeOf) {
    struct Case {
        const char* name;
        std::function<void(TrackChartTest&)> change;
    };
    const std::vector<double> other = {0.04, 0.04, -0.03, 0.11, -0.2, 0.05, 0.0, 0.01, 0.02, 0.3};
    const Case cases[] = {
        {"invert", [](TrackChartTest& t) { t.app.state.invert = true; }},
        {"window", [](TrackChartTest& t) { t.app.state.from = 0.007; }},
        {"window end", [](TrackChartTest& t) { t.app.state.to = 0.009; }},
        {"bin", [](TrackChartTest& t) { t.app.state.us.bin = 1; }},
        {"knee", [](TrackChartTest& t) { t.app.state.us.knee = 1; }},
        {"corner", [](TrackChartTest& t) { t.app.state.chartCorner = 1; }},
        {"corner channel", [](TrackChartTest& t) { t.app.state.cornerChannels[0] = "Damper Pos FR"; }},
        {"another log", [&other](TrackChartTest& t) { t.app.state.log = makeLog(other); }},
        {"units", [](TrackChartTest& t) { t.clickRadio("SIUnits", "si"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.state.showOnChart = false;
        holdLog(makeLog(kVelocities, other));
        app.state.invert = false;
        app.state.from.reset();
        app.state.to.reset();
        app.state.us = model::defaultHistogramSettings(model::Units::US);
        control("SIUnits").value = 0;
        control("USUnits").value = 1;
        limits("10", "-500", "500");
        plot();
        const auto before = chart().lines;
        c.change(*this);
        act("rescale");
        const auto kept = chart().lines;
        app.state.chartHistogram.reset();
        act("rescale");
        const auto fresh = chart().lines;
        ASSERT_EQ(kept.size(), fresh.size());
        bool changed = kept.size() != before.size();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].x, fresh[i].x) << "line " << i;
            EXPECT_EQ(kept[i].y, fresh[i].y) << "line " << i;
            if (!changed && (kept[i].x != before[i].x || kept[i].y != before[i].y)) changed = true;
        }
        EXPECT_TRUE(changed) << "the change did not show";
    }
}

// Random logs: every bar stands as high as its bin's count, the tallest at 0.9 of the limit,
// compression up and rebound mirrored at |v| × the motion ratio.
TEST_F(TrackChartTest, BarsMatchTheBinCountsOfRandomLogs) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    clickRadio("SIUnits", "si");
    for (int round = 0; round < 5; ++round) {
        std::normal_distribution<double> speed(std::uniform_real_distribution<>(-0.02, 0.02)(rng),
                                               std::uniform_real_distribution<>(0.01, 0.15)(rng));
        std::vector<double> v(std::uniform_int_distribution<>(3, 3000)(rng));
        for (double& x : v) x = speed(rng);
        const double mr = std::uniform_real_distribution<>(0.4, 1.6)(rng);
        const double ymax = std::uniform_real_distribution<>(100, 5000)(rng);
        const double ymin = -std::uniform_real_distribution<>(100, 5000)(rng);
        limits("0.5", text::format("%.6g", {ymin}).c_str(), text::format("%.6g", {ymax}).c_str());
        type("motionratio", text::format("%.17g", {mr}));
        holdLog(makeLog(v));
        plot();

        const double bin = 0.01;
        const int n = 25;
        std::vector<double> count(2 * n, 0);
        for (double x : v) {
            const double k = std::floor(x / bin);
            if (k >= -n && k < n) count[static_cast<std::size_t>(k + n)] += 1;
        }
        const double tallest = *std::max_element(count.begin(), count.end());
        const double yTop = chart().ylim->max, yBottom = chart().ylim->min;
        ASSERT_TRUE(tallest > 0);
        ASSERT_EQ(bars().size(), 2u);
        for (int k = -n; k < n; ++k) {
            const double h = count[static_cast<std::size_t>(k + n)] / tallest;
            const double mid = std::abs((k + 0.5) * bin) * mr;
            const bool up = k >= 0;
            const graphics::Line* l = side(up);
            const double drawn = l ? heightAt(*l, mid) : 0;
            EXPECT_NEAR(drawn, up ? 0.9 * h * yTop : 0.9 * h * yBottom, 1e-9 * std::abs(yTop - yBottom))
                << "bin " << k << " round " << round;
        }
    }
}

TEST_F(TrackChartTest, FitAllCurvesPassesOverTheBarsAndKnee) {
    type("motionratio", "3");  // bars out to 30 inches/s, far past the curves
    holdLog(makeLog(kVelocities));
    limits("40", "-5000", "5000");
    plot();
    ASSERT_EQ(bars().size(), 2u);
    graphics::Axes curvesOnly = chart();
    std::erase_if(curvesOnly.lines, [](const graphics::Line& l) { return plot::isTrackLine(l); });
    const plot::ChartLimits withTrack = plot::fittingLimits(chart());
    const plot::ChartLimits without = plot::fittingLimits(curvesOnly);
    EXPECT_EQ(withTrack.xmax, without.xmax);
    EXPECT_EQ(withTrack.ymin, without.ymin);
    EXPECT_EQ(withTrack.ymax, without.ymax);
    plot::fitAllCurves(app);
    EXPECT_EQ(chart().xlim->max, without.xmax);
    EXPECT_EQ(bars().size(), 2u);  // the bars are drawn again for the fitted limits
    // No curve colour is taken for a track line.
    for (int i = 1; i <= 14; ++i) {
        graphics::Line curve;
        curve.color = plot::overlayColor(i);
        EXPECT_FALSE(plot::isTrackLine(curve)) << i;
    }
}

}  // namespace
}  // namespace kelmodex
