// The "Track data" window on a hand-made log, offscreen: it opens from the chart menu, guesses
// the corners, shows the zones and velocities worked out by hand, weights the chart's curves
// with the logged velocities and follows every action of the main window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "core/windows.h"
#include "model/units.h"
#include "plot/measuredlist.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "tests/support/folders.h"
#include "tests/support/session.h"
#include "tests/support/tabtext.h"
#include "track/trackwindow.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using testing::Session;

constexpr int kSamples = 101;  // 0 to 1 s at 100 Hz

// A logger export: a metadata line, the header, a units row, then the numbers (positions in
// mm). position(c, t) gives channel c's position at time t.
template <class F>
void writeLog(const fs::path& file, const std::vector<std::string>& channels, F position) {
    std::ofstream out(file, std::ios::binary);
    out << "\"Format\",\"Logger export\"\n";
    out << "\"Time\"";
    for (const std::string& c : channels) out << ",\"" << c << "\"";
    out << "\n\"s\"";
    for (std::size_t c = 0; c < channels.size(); ++c) out << ",\"mm\"";
    out << "\n";
    for (int i = 0; i < kSamples; ++i) {
        char t[32];
        std::snprintf(t, sizeof t, "%.2f", i / 100.0);
        out << t;
        for (std::size_t c = 0; c < channels.size(); ++c) {
            char x[32];
            std::snprintf(x, sizeof x, "%.6f", position(c, i / 100.0));
            out << "," << x;
        }
        out << "\n";
    }
}

// The hand-made log, velocities in m/s as central differences give them:
//   LF ("Damper FL") rises at 0.105 (every sample compression-high, in the bin 0.10..0.11);
//   RF ("Damper FR") at 0.025 (compression-low); LR ("Damper RL") at 0.035 (compression-low);
//   RR ("Damper RR") falls at 0.105 up to 0.5 s and stands still after: samples 0..49 are
//   -0.105, sample 50 straddles the stop at -0.0525 (still rebound-high), 51..100 are still.
//   "Speed" is no damper and is not guessed.
const std::vector<std::string> kChannels{"Speed", "Damper FL", "Damper FR", "Damper RL",
                                         "Damper RR"};
double handMade(std::size_t c, double t) {
    switch (c) {
        case 0: return 1000 * t;
        case 1: return 105 * t;
        case 2: return 25 * t;
        case 3: return 35 * t;
        default: return -105 * std::min(t, 0.5);
    }
}

using testing::cells;

class TrackWindow : public ::testing::Test, public Session {
  protected:
    TrackWindow() : logs("trackwindow") {}

    fs::path handMadeLog() {
        const fs::path f = logs.path() / "laps.csv";
        if (!fs::exists(f)) writeLog(f, kChannels, handMade);
        return f;
    }
    // The chart menu's entry, as a right click on the chart offers it.
    void menu(const std::string& label) {
        for (graphics::MenuEntry& e : app.gfx.axes(app.state.plothandle).contextMenu) {
            if (e.label == label) {
                if (e.enabled) {
                    ASSERT_TRUE(e.enabled());
                }
                e.run();
                return;
            }
        }
        FAIL() << "the chart menu has no entry " << label;
    }
    int open() {
        menu("Track data\u2026");
        return window = app.state.trackWindow;
    }
    void openLog(const fs::path& file) {
        services.nextOpen = {false, file.filename().string(), file.parent_path().string() + "/"};
        click("openlog");
    }
    graphics::Control& in(const std::string& tag) {
        graphics::Control* c = app.gfx.findControl(window, tag);
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    void click(const std::string& tag) { in(tag).onClick(); }
    void typeIn(const std::string& tag, const std::string& text) {
        in(tag).string = text;
        click(tag);
    }
    void pick(const std::string& tag, const std::string& item) {
        graphics::Control& c = in(tag);
        const auto it = std::find(c.items.begin(), c.items.end(), item);
        if (it == c.items.end()) throw std::runtime_error(tag + " has no item " + item);
        c.value = static_cast<double>(it - c.items.begin() + 1);
        c.onClick();
    }
    void tickIn(const std::string& tag, bool on) {
        in(tag).value = on ? 1 : 0;
        click(tag);
    }
    // The copied table's line whose first cell is name, as numbers (empty cells: NaN).
    std::vector<double> numbers(const std::string& name) {
        for (const auto& row : cells(track::trackDataText(app))) {
            if (row.empty() || row[0] != name) continue;
            std::vector<double> out;
            for (std::size_t i = 1; i < row.size(); ++i) {
                out.push_back(row[i].empty() ? std::nan("") : std::stod(row[i]));
            }
            return out;
        }
        throw std::runtime_error("no line " + name);
    }
    // The weighted curves' lines (after the "Curve" heading), as text cells.
    std::vector<std::vector<std::string>> curveLines() {
        const auto all = cells(track::trackDataText(app));
        std::vector<std::vector<std::string>> out;
        bool after = false;
        for (const auto& row : all) {
            if (after) out.push_back(row);
            if (!row.empty() && row[0] == "Curve") after = true;
        }
        return out;
    }
    // The force the chart draws for overlay i at chart velocity v, read off its line
    // (compression: the line above the axis, rebound: below), linear between its points.
    double drawnForce(int i, bool compression, double v) {
        for (const graphics::Line& l : chart().lines) {
            if (!(l.color == plot::overlayColor(i)) || l.x.size() < 2) continue;
            const double mid = l.y[l.y.size() / 2];
            if ((mid > 0) != compression) continue;
            for (std::size_t k = 1; k < l.x.size(); ++k) {
                if (l.x[k - 1] <= v && v <= l.x[k]) {
                    return l.y[k - 1] + (l.y[k] - l.y[k - 1]) * (v - l.x[k - 1]) / (l.x[k] - l.x[k - 1]);
                }
            }
        }
        throw std::runtime_error("no line of curve " + std::to_string(i) + " reaches " +
                                 std::to_string(v));
    }

    testing::ScratchFolder logs;
    int window = 0;
};

// ---- opening ----

TEST_F(TrackWindow, OpensFromTheChartMenuBesideOtherWindowsAndDrawsOnlyInItself) {
    plot();
    const int numbers = plot::openCurveNumbers(app);
    const std::vector<graphics::Line> chartBefore = chart().lines;
    open();
    ASSERT_NE(window, 0);
    EXPECT_TRUE(app.gfx.isOpen(window));
    EXPECT_EQ(app.gfx.figure(window).tag, track::kTrackWindowTag);
    EXPECT_NE(window, numbers);
    EXPECT_TRUE(app.gfx.isOpen(numbers));
    // Fits a 1366 x 768 screen with its frame and title bar.
    EXPECT_LE(app.gfx.figure(window).position.width + 16, 1366);
    EXPECT_LE(app.gfx.figure(window).position.height + 40, 768);

    openLog(handMadeLog());
    // The log went into the window's own histograms, not into the chart (the window that
    // was current before).
    EXPECT_EQ(chart().lines.size(), chartBefore.size());
    for (int c = 1; c <= 4; ++c) {
        const graphics::ObjectId h = app.gfx.findOne(window, "hist" + std::to_string(c));
        ASSERT_NE(h, 0u);
        EXPECT_FALSE(app.gfx.axes(h).lines.empty()) << "corner " << c;
    }
    // The menu raises the open window rather than opening another.
    const std::size_t figures = app.gfx.openFigures().size();
    open();
    EXPECT_EQ(app.gfx.openFigures().size(), figures);
}

// A laptop's screen less a panel at the bottom.
class LaptopScreen : public testing::CheckedServices {
  public:
    std::optional<graphics::ScreenArea> screenArea() override {
        return graphics::ScreenArea{1, 31, 1366, 738};
    }
};

TEST(TrackWindowPlace, FitsALaptopScreenWithItsFrameAndOpensBesideTheChart) {
    LaptopScreen screen;
    Session s(screen);
    const int n = track::openTrackWindow(s.app);
    const graphics::Figure& f = s.app.gfx.figure(n);
    const graphics::ScreenArea a = *screen.screenArea();
    constexpr double frame = 8, title = 32;
    EXPECT_GE(f.position.left - frame, a.left);
    EXPECT_LE(f.position.left + f.position.width + frame, a.left + a.width);
    EXPECT_GE(f.position.bottom - frame, a.bottom);
    EXPECT_LE(f.position.bottom + f.position.height + title, a.bottom + a.height);
    EXPECT_EQ(f.openBeside, core::kChartWindow);
}

TEST_F(TrackWindow, OpeningALogGuessesTheCornersAndAPopUpCorrectsOne) {
    clickRadio("SIUnits", "si");
    open();
    openLog(handMadeLog());
    const std::array<const char*, 4> guessed{"Damper FL", "Damper FR", "Damper RL", "Damper RR"};
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(in("corner" + std::to_string(c + 1)).selectedItem(), guessed[c]) << c;
        EXPECT_EQ(app.state.cornerChannels[c], guessed[c]);
    }
    // The pop-ups list the log's channels, never its Time column.
    const auto& items = in("corner1").items;
    EXPECT_EQ(std::count(items.begin(), items.end(), "Time"), 0);
    EXPECT_EQ(std::count(items.begin(), items.end(), "Speed"), 1);
    EXPECT_NE(in("logfile").string.find("laps.csv"), std::string::npos);

    // The user puts RR's channel on LF: LF now shows RR's histogram; a channel that was not
    // read before is read from the file.
    pick("corner1", "Speed");
    EXPECT_EQ(app.state.cornerChannels[0], "Speed");
    EXPECT_NEAR(numbers("Mean compression (m/s)")[0], 1.0, 1e-9)
        << "Speed rises at 1000 mm/s" << track::trackDataText(app);
    pick("corner1", "(none)");
    EXPECT_TRUE(app.state.cornerChannels[0].empty());
    EXPECT_TRUE(std::isnan(numbers("Still (%)")[0]));
}

// ---- the numbers ----

TEST_F(TrackWindow, TheCornerTableShowsTheHandWorkedZonesVelocitiesAndBalance) {
    clickRadio("SIUnits", "si");
    open();
    openLog(handMadeLog());
    const double n = kSamples;
    struct Case {
        const char* line;
        std::array<double, 4> lf_rf_lr_rr;
    };
    const double rrMean = (50 * 0.105 + 0.0525) / 51;
    const Case whole[] = {
        {"Samples", {n, n, n, n}},
        {"Rate (Hz)", {100, 100, 100, 100}},
        {"Still (%)", {0, 0, 0, 50 / n * 100}},
        {"Compression low (%)", {0, 100, 100, 0}},
        {"Compression high (%)", {100, 0, 0, 0}},
        {"Rebound low (%)", {0, 0, 0, 0}},
        {"Rebound high (%)", {0, 0, 0, 51 / n * 100}},
        {"Below the range (%)", {0, 0, 0, 0}},
        {"Above the range (%)", {0, 0, 0, 0}},
        {"Mean compression (m/s)", {0.105, 0.025, 0.035, 0}},
        {"Mean rebound speed (m/s)", {0, 0, 0, rrMean}},
    };
    for (const Case& c : whole) {
        const std::vector<double> got = numbers(c.line);
        ASSERT_EQ(got.size(), 4u) << c.line;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k], c.lf_rf_lr_rr[k], 1e-6 * std::max(1.0, c.lf_rf_lr_rr[k]))
                << c.line << ", corner " << k;
        }
    }
    // Front ÷ rear mean |v|: compression (0.105 + 0.025) / 2 over (0.035 + 0) / 2; rebound
    // 0 over a rear mean of rrMean / 2.
    EXPECT_NEAR(numbers("Front/rear balance compression")[0], 0.13 / 0.035, 1e-6);
    EXPECT_NEAR(numbers("Front/rear balance rebound")[0], 0, 1e-12);
    EXPECT_NE(in("balance").string.find("3.714"), std::string::npos) << in("balance").string;

    // LF's histogram: all of it in the bin from 0.10 to 0.11, knee lines at +-0.05.
    const graphics::Axes& lf = app.gfx.axes(app.gfx.findOne(window, "hist1"));
    ASSERT_GE(lf.lines.size(), 3u);
    const graphics::Line& bars = lf.lines[0];
    const auto top = std::max_element(bars.y.begin(), bars.y.end());
    EXPECT_NEAR(*top, 100, 1e-9);
    const std::size_t at = static_cast<std::size_t>(top - bars.y.begin());
    EXPECT_NEAR(bars.x[at], 0.10, 1e-9);
    EXPECT_NEAR(bars.x[at + 1], 0.11, 1e-9);
    EXPECT_NEAR(std::abs(lf.lines[1].x[0]), 0.05, 1e-12);
    EXPECT_NEAR(std::abs(lf.lines[2].x[0]), 0.05, 1e-12);

    // A window of the first 0.305 s: RR only falls there; Invert makes it compression.
    typeIn("to", "0.305");
    EXPECT_NEAR(numbers("Samples")[3], 31, 0);
    EXPECT_NEAR(numbers("Rebound high (%)")[3], 100, 1e-9);
    EXPECT_NEAR(numbers("Mean rebound speed (m/s)")[3], 0.105, 1e-9);
    tickIn("invert", true);
    EXPECT_NEAR(numbers("Compression high (%)")[3], 100, 1e-9);
    EXPECT_NEAR(numbers("Rebound high (%)")[0], 100, 1e-9) << "LF falls when inverted";
    tickIn("invert", false);
    typeIn("to", "");
    EXPECT_NEAR(numbers("Samples")[3], n, 0);

    // US: the same samples in inches/s with the US knee of 2 inches/s (0.0508 m/s), so the
    // zones stay; the velocities are converted.
    clickRadio("USUnits", "us");
    const double perUs = model::unitFactors(model::Units::US).velocity;
    EXPECT_NEAR(numbers("Mean compression (inches/s)")[0], 0.105 * perUs, 1e-6);
    EXPECT_NEAR(numbers("Rebound high (%)")[3], 51 / n * 100, 1e-9);
    EXPECT_NE(in("binLabel").string.find("inches/s"), std::string::npos);
    EXPECT_EQ(in("bin").string, "0.5");
    EXPECT_EQ(in("knee").string, "2");
    EXPECT_EQ(in("range").string, "10");
}

TEST_F(TrackWindow, CurvesAreWeightedWithTheCornerAsTheChartDrawsThem) {
    clickRadio("SIUnits", "si");
    type("motionratio", "1.5");
    plot();
    choose("CompressionValve", "D35");
    plot();
    open();
    openLog(handMadeLog());
    const double mr = 1.5, v = 0.105 * mr;  // every LF sample, on the chart's velocity axis

    // LF: every sample in compression-high at chart velocity 0.1575 m/s.
    auto lines = curveLines();
    ASSERT_EQ(lines.size(), 2u) << track::trackDataText(app);
    for (int i = 1; i <= 2; ++i) {
        const auto& row = lines[static_cast<std::size_t>(i - 1)];
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(row[0], std::to_string(i));
        const double f = drawnForce(i, true, v);
        EXPECT_NEAR(std::stod(row[2]), 0, 1e-12) << "no compression-low sample";
        EXPECT_NEAR(std::stod(row[3]), f, 1e-6 * f) << "curve " << i;
        EXPECT_NEAR(std::stod(row[4]), 0, 1e-12);
        EXPECT_NEAR(std::stod(row[5]), 0, 1e-12);
        EXPECT_NEAR(std::stod(row[6]), f * v, 1e-6 * f * v) << "power in W";
    }

    // RR over its first 0.305 s: every sample rebound-high; the rebound branch's force is
    // negative, so the power is positive again.
    pick("weightcorner", "RR");
    typeIn("to", "0.305");
    lines = curveLines();
    ASSERT_EQ(lines.size(), 2u);
    const double reb = drawnForce(1, false, v);
    ASSERT_LT(reb, 0);
    EXPECT_NEAR(std::stod(lines[0][5]), -reb, 1e-6 * -reb);
    EXPECT_NEAR(std::stod(lines[0][3]), 0, 1e-12);
    EXPECT_NEAR(std::stod(lines[0][6]), -reb * v, 1e-6 * -reb * v);
    const double siPower = std::stod(lines[0][6]), siForce = std::stod(lines[0][5]);

    // A baseline: curve 2's numbers get their change against curve 1's.
    pick("baseline", "Curve 1");
    // Each number is followed by its change: rebound-high in cells 8 and 9, the power in 10.
    lines = curveLines();
    ASSERT_EQ(lines[1].size(), 12u);
    EXPECT_TRUE(lines[0][9].empty()) << "the baseline has no change against itself";
    const double f1 = std::stod(lines[0][8]), f2 = std::stod(lines[1][8]);
    EXPECT_NEAR(std::stod(lines[1][9]), (f2 - f1) / f1 * 100, 1e-6);
    EXPECT_NE(in("curverow2").string.find("%)"), std::string::npos) << in("curverow2").string;

    // US: forces in lbs, the power still in watts.
    clickRadio("USUnits", "us");
    lines = curveLines();
    const double perUs = model::unitFactors(model::Units::US).force;
    EXPECT_NEAR(std::stod(lines[0][8]), siForce / perUs, 1e-6 * siForce / perUs);
    EXPECT_NEAR(std::stod(lines[0][10]), siPower, 1e-6 * siPower);
}

// A measured curve the chart shows is weighted too, at the logged velocities as they are: it
// was measured on the damper itself. LF's every sample is at 0.105 m/s.
TEST_F(TrackWindow, AHeldMeasuredCurveIsWeightedAtTheDamperVelocity) {
    clickRadio("SIUnits", "si");
    type("motionratio", "1.5");
    tick("holdroehrig", true);
    plot();
    core::MeasuredCurve run;
    run.kind = core::MeasuredKind::DynoRun;
    run.label = "Rig run";
    run.units = model::Units::SI;
    run.compressionVelocity = run.reboundVelocity = {0, 0.1, 0.2};
    run.compressionForce = {0, 100, 300};
    run.reboundForce = {0, -80, -200};
    plot::addMeasuredCurve(app, run);
    act("rescale");
    open();
    openLog(handMadeLog());
    const auto lines = curveLines();
    ASSERT_EQ(lines.size(), 2u) << track::trackDataText(app);
    EXPECT_EQ(lines[0][0], "1");
    EXPECT_EQ(lines[1][0], "Run");
    const double f = 100 + (0.105 - 0.1) / 0.1 * 200;  // 110 N, between the samples
    EXPECT_NEAR(std::stod(lines[1][3]), f, 1e-9 * f);
    EXPECT_NEAR(std::stod(lines[1][2]), 0, 1e-12);
    EXPECT_NEAR(std::stod(lines[1][6]), f * 0.105, 1e-9 * f);

    // Unticked Hold takes it off the chart and out of the weighting.
    tick("holdroehrig", false);
    act("rescale");
    EXPECT_EQ(curveLines().size(), 1u);
}

// ---- following the main window ----

TEST_F(TrackWindow, FollowsPlotUnitSwitchRescaleAndClear) {
    open();
    openLog(handMadeLog());
    EXPECT_NE(in("curverow1").string.find("Plot"), std::string::npos) << in("curverow1").string;
    plot();
    EXPECT_EQ(curveLines().size(), 1u);
    EXPECT_EQ(in("curverow1").string.rfind("1 ", 0), 0u) << in("curverow1").string;
    choose("CompressionValve", "D35");
    plot();
    EXPECT_EQ(curveLines().size(), 2u);
    EXPECT_FALSE(in("curverow2").string.empty());

    // The unit switch brings each system's own settings and units into the window.
    typeIn("bin", "0.25");
    EXPECT_EQ(app.state.us.bin, 0.25);
    clickRadio("SIUnits", "si");
    EXPECT_EQ(in("bin").string, "0.01");
    EXPECT_NE(in("kneeLabel").string.find("m/s"), std::string::npos);
    EXPECT_NE(in("curveunits").string.find(" N"), std::string::npos) << in("curveunits").string;
    const graphics::Axes& lf = app.gfx.axes(app.gfx.findOne(window, "hist1"));
    EXPECT_EQ(lf.xlim->max, 0.25);
    clickRadio("USUnits", "us");
    EXPECT_EQ(in("bin").string, "0.25");
    EXPECT_NE(in("curveunits").string.find("lbs"), std::string::npos);

    // Rescale leaves the curves and their weighting as they are.
    const std::string before = track::trackDataText(app);
    type("xmax", "5");
    act("rescale");
    EXPECT_EQ(track::trackDataText(app), before);

    tick("clearall", true);
    act("clear");
    EXPECT_TRUE(curveLines().empty());
    EXPECT_NE(in("curverow1").string.find("Plot"), std::string::npos);
    EXPECT_TRUE(in("curverow2").string.empty());
}

TEST_F(TrackWindow, ShowOnChartRedrawsTheChartWithTheChosenCorner) {
    plot();
    open();
    openLog(handMadeLog());
    // A line the chart's redraw does not keep: its going shows that the chart was drawn anew.
    const auto mark = [this] {
        graphics::Line l;
        l.x = {0, 1};
        l.y = {0, 1};
        l.color = {0.123, 0.456, 0.789};
        app.gfx.axes(app.state.plothandle).lines.push_back(l);
    };
    const auto marked = [this] {
        const auto& lines = chart().lines;
        return std::any_of(lines.begin(), lines.end(), [](const graphics::Line& l) {
            return l.color == graphics::Color{0.123, 0.456, 0.789};
        });
    };
    mark();
    pick("chartcorner", "RR");
    EXPECT_TRUE(marked()) << "nothing on the chart changes while the tick is off";
    EXPECT_EQ(app.state.chartCorner, 3);
    tickIn("showonchart", true);
    EXPECT_TRUE(app.state.showOnChart);
    EXPECT_FALSE(marked());
    // While shown, what the histogram is made of redraws the chart too.
    struct Change {
        const char* what;
        std::function<void()> act;
    };
    const Change changes[] = {
        {"corner", [&] { pick("chartcorner", "LF"); }},
        {"invert", [&] { tickIn("invert", true); }},
        {"window", [&] { typeIn("from", "0.2"); }},
        {"knee", [&] { typeIn("knee", "3"); }},
        {"channel", [&] { pick("corner1", "Speed"); }},
    };
    for (const Change& c : changes) {
        mark();
        c.act();
        EXPECT_FALSE(marked()) << c.what;
    }
    EXPECT_EQ(app.state.chartCorner, 0);
    mark();
    tickIn("showonchart", false);
    EXPECT_FALSE(app.state.showOnChart);
    EXPECT_FALSE(marked()) << "the histogram leaves the chart";
}

TEST_F(TrackWindow, TheSameFileOpenedAgainShowsWhatItHoldsNow) {
    clickRadio("SIUnits", "si");
    plot();
    open();
    openLog(handMadeLog());
    const std::string first = track::trackDataText(app);
    EXPECT_NEAR(numbers("Mean compression (m/s)")[0], 0.105, 1e-9);
    // The logger's export is written again under the same name, LF now twice as fast.
    writeLog(handMadeLog(), kChannels, [](std::size_t c, double t) {
        return c == 1 ? 210 * t : handMade(c, t);
    });
    openLog(handMadeLog());
    EXPECT_NEAR(numbers("Mean compression (m/s)")[0], 0.21, 1e-9);
    EXPECT_NE(track::trackDataText(app), first) << "the weighted curves follow LF too";
}

// ---- refusals ----

TEST_F(TrackWindow, ARefusedLogShowsItsMessageAndChangesNothing) {
    open();
    openLog(handMadeLog());
    const std::string table = track::trackDataText(app);
    const std::string file = in("logfile").string;
    const auto corners = app.state.cornerChannels;

    const fs::path noTime = logs.path() / "notime.csv";
    {
        std::ofstream out(noTime);
        out << "Clock,Damper FL\n0,1\n0.01,2\n0.02,3\n";
    }
    openLog(noTime);
    EXPECT_NE(services.takeError().find("Time"), std::string::npos);
    EXPECT_EQ(app.state.log->file, handMadeLog());
    EXPECT_EQ(app.state.cornerChannels, corners);
    EXPECT_EQ(in("logfile").string, file);
    EXPECT_EQ(track::trackDataText(app), table);

    // A cancelled dialog changes nothing and says nothing.
    services.nextOpen = {};
    click("openlog");
    EXPECT_EQ(track::trackDataText(app), table);
}

TEST_F(TrackWindow, RefusedBoxesKeepTheSettingsAndAcceptedOnesAreRemembered) {
    clickRadio("SIUnits", "si");
    open();
    openLog(handMadeLog());
    const model::HistogramSettings before = app.state.si;
    struct Case {
        const char* box;
        const char* typed;
        const char* says;
    };
    const Case refused[] = {
        {"bin", "0", "bin"},
        {"knee", "-1", "knee"},
        {"bin", "wide", "not a number"},
        {"range", "0.255", "range"},
        {"bin", "0.00001", "10000"},
    };
    for (const Case& c : refused) {
        typeIn(c.box, c.typed);
        std::string status = in("status").string;
        std::transform(status.begin(), status.end(), status.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        EXPECT_NE(status.find(c.says), std::string::npos) << c.box << " " << c.typed << ": "
                                                          << in("status").string;
        EXPECT_EQ(app.state.si.bin, before.bin);
        EXPECT_EQ(app.state.si.knee, before.knee);
        EXPECT_EQ(app.state.si.range, before.range);
        EXPECT_NE(services.readSetting(std::string("trackData/si/") + c.box), c.typed);
        typeIn(c.box, c.box == std::string("bin") ? "0.01" : c.box == std::string("knee") ? "0.05" : "0.25");
    }
    typeIn("from", "soon");
    EXPECT_NE(in("status").string.find("From"), std::string::npos);
    EXPECT_FALSE(app.state.from.has_value());
    typeIn("from", "");

    // Accepted: kept per unit system for the next window.
    typeIn("bin", "0.02");
    typeIn("range", "0.3");
    EXPECT_TRUE(in("status").string.empty()) << in("status").string;
    EXPECT_EQ(services.readSetting("trackData/si/bin"), "0.02");
    app.gfx.closeFigure(window);
    app.state.si = model::defaultHistogramSettings(model::Units::SI);
    open();
    EXPECT_EQ(in("bin").string, "0.02");
    EXPECT_EQ(in("range").string, "0.3");
    EXPECT_EQ(app.state.si.bin, 0.02);
    clickRadio("USUnits", "us");
    EXPECT_EQ(in("bin").string, "0.5");
}

// ---- Copy and CSV ----

TEST_F(TrackWindow, CopyAndCsvHoldTheTables) {
    clickRadio("SIUnits", "si");
    plot();
    open();
    openLog(handMadeLog());
    click("copytable");
    EXPECT_EQ(services.clipboard, track::trackDataText(app));
    EXPECT_NE(services.clipboard.find("Compression high (%)\t100"), std::string::npos);

    services.nextSave = {false, "track", logs.path().string() + "/"};
    click("savecsv");
    std::ifstream in(logs.path() / "track.csv");
    const std::string csv{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(csv.find("\nCompression high (%),100,0,0,0\n"), std::string::npos) << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'),
              std::count(services.clipboard.begin(), services.clipboard.end(), '\n'));
}

}  // namespace
}  // namespace kelmodex
