// The main window's "Dyno run…" button and the "Dyno runs" window on the shipped data,
// offscreen. Raw runs are written by the test: a sine sweep of a linear damper with a gas force,
// so every speed's peak velocity v, force c·v (gas-corrected) and energy π·c·v·A are known. The
// damper, gas force and stroke are random (the seed is printed on failure).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/setup.h"
#include "core/windows.h"
#include "dyno/dynoruns.h"
#include "model/units.h"
#include "plot/chart.h"
#include "plot/curvenumberswindow.h"
#include "plot/measuredlist.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "tests/support/folders.h"
#include "tests/support/session.h"
#include "tests/support/tabtext.h"
#include "car/ridewindow.h"

namespace kelmodex {
namespace {

using testing::Session;

// Local value of π, used for the sweep periods and the expected cycle energies.
constexpr double kPi = 3.14159265358979323846;

// A raw run of a linear damper: force = gas + c·velocity, position = A·sin(ωt) per speed.
struct SineRun {
    // Damping coefficient: the written force is gas + c × velocity, so each speed's gas-corrected
    // peak force is c × v.
    double c = 1500;      // N s/m
    double gas = 150;     // N
    double amplitude = 0.025;  // m
    std::vector<double> speeds{0.025, 0.05, 0.1, 0.2};  // peak velocities, m/s
    int cycles = 4;       // per speed, the first settles
    double dt = 0.002;    // s
    // Switches both the units line of the header and the units of every written number.
    bool inches = false;  // "Units: in, lbs"
    char sep = ',';
};

// Writes the header, then each speed's samples one after the other, with time running on across
// speeds.
void writeRun(const std::filesystem::path& file, const SineRun& r) {
    std::ofstream out(file);
    out << "Test: window check\n";
    out << (r.inches ? "Units: in, lbs\n" : "Units: mm, N\n");
    out << "Time" << r.sep << "Position" << r.sep << "Force\n";
    // Written units from SI: millimetres (× 1000) or inches; newtons or pounds, through the
    // model's conversion constants.
    const double toLength = r.inches ? 1 / model::kMetresPerInch : 1000;
    const double toForce = r.inches ? 1 / model::kNewtonsPerPound : 1;
    double t0 = 0;
    char buf[128];
    for (double v : r.speeds) {
        // ω = v / A makes the peak velocity A·ω equal to v: v 0.1 m/s with A 0.025 m gives ω 4
        // rad/s.
        const double w = v / r.amplitude;
        // Samples for the given number of whole periods: 4 cycles at ω 4 last 2π s, which at 2 ms
        // is lround(3141.6) = 3142 samples.
        const int n = static_cast<int>(std::lround(r.cycles * 2 * kPi / w / r.dt));
        for (int k = 0; k < n; ++k) {
            const double tau = k * r.dt;
            const double x = r.amplitude * std::sin(w * tau);
            // The velocity is dx/dt = A·ω·cos(ωt), so the force swings between gas − c·v and gas +
            // c·v.
            const double f = r.gas + r.c * r.amplitude * w * std::cos(w * tau);
            // Time and position with six decimals and force with five, in the chosen separator;
            // 128 bytes is ample for one line.
            std::snprintf(buf, sizeof buf, "%.6f%c%.6f%c%.5f\n", t0 + tau, r.sep, x * toLength,
                          r.sep, f * toForce);
            out << buf;
        }
        // The next speed starts where this one ended in time.
        t0 += n * r.dt;
    }
}

using testing::cells;

// Each test gets its own scratch folder and its own random seed.
class DynoRuns : public ::testing::Test, public Session {
  protected:
    DynoRuns() : folder("dynoruns") {
        // A new seed per test draws new dampers each run; tests put it in a SCOPED_TRACE so a
        // failure can be reproduced.
        seed = std::random_device{}();
        rng.seed(seed);
    }
    // A random damper and gas force on the default speeds.
    SineRun randomRun() {
        SineRun r;
        r.c = std::uniform_real_distribution<double>(800, 3000)(rng);
        r.gas = std::uniform_real_distribution<double>(80, 400)(rng);
        r.amplitude = std::uniform_real_distribution<double>(0.019, 0.032)(rng);
        return r;
    }
    std::filesystem::path write(const std::string& name, const SineRun& r) {
        const std::filesystem::path p = folder.path() / name;
        writeRun(p, r);
        return p;
    }
    std::filesystem::path writeText(const std::string& name, const std::string& text) {
        const std::filesystem::path p = folder.path() / name;
        std::ofstream(p) << text;
        return p;
    }
    // "Dyno run…" in the main window, choosing these files in its dialog.
    void clickDynoRun(const std::vector<std::filesystem::path>& files) {
        std::vector<graphics::FileChoice> chosen;
        for (const auto& f : files) {
            graphics::FileChoice c;
            c.cancelled = false;
            c.file = f.filename().string();
            // The folder carries a trailing slash, in the form the tests give the dialog's folder.
            c.folder = f.parent_path().string() + "/";
            chosen.push_back(c);
        }
        services.nextOpenFiles = chosen;
        graphics::Control& button = control("dynorun");
        // The button must have an action before it can be clicked.
        ASSERT_TRUE(button.onClick);
        button.onClick();
    }
    int window() const { return app.state.dynoRunsWindow; }
    // A window number of 0 means the window was never opened; isOpen also covers one opened and
    // then closed.
    bool windowOpen() const { return window() != 0 && app.gfx.isOpen(window()); }
    graphics::Control& in(const std::string& tag) {
        graphics::Control* c = app.gfx.findControl(window(), tag);
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    const graphics::Axes& axes(const std::string& tag) {
        return app.gfx.axes(app.gfx.findOne(window(), tag));
    }
    void chooseRun(int i) {
        in("run").value = i;
        in("run").onClick();
    }
    void typeGas(const std::string& text) {
        in("gas").string = text;
        in("gas").onClick();
    }
    std::vector<std::vector<std::string>> table() { return cells(dyno::dynoRunsText(app)); }
    // The first header cell starting with the text matches, so "Compression force" finds a header
    // with its unit appended; throws when no column matches.
    std::size_t column(const std::string& start) {
        const auto head = table()[0];
        for (std::size_t i = 0; i < head.size(); ++i) {
            if (head[i].rfind(start, 0) == 0) return i;
        }
        throw std::runtime_error("no column " + start);
    }
    double number(std::size_t row, const std::string& col) {
        // Rebuilds and parses the window's whole text on each call.
        return std::stod(table()[row][column(col)]);
    }
    bool si() const { return model::isSI(core::unitsOf(app.gfx)); }
    // In US units velocities are multiplied by kUsVelocityFactor and forces divided by
    // kUsForceDivisor.
    double shownV(double ms) const { return si() ? ms : ms * model::kUsVelocityFactor; }
    double shownF(double n) const { return si() ? n : n / model::kUsForceDivisor; }
    std::vector<const core::MeasuredCurve*> dynoCurves() const {
        std::vector<const core::MeasuredCurve*> out;
        for (const core::MeasuredCurve& c : app.state.measured) {
            if (c.kind == core::MeasuredKind::DynoRun) out.push_back(&c);
        }
        return out;
    }
    // Every speed's row against the run's truth: peak velocity, forces and energy.
    void expectTable(const SineRun& r) {
        // Tolerances per speed: peak velocity 1 %, forces 2 % plus one newton's worth, energy 3 %.
        const auto t = table();
        ASSERT_EQ(t.size(), r.speeds.size() + 1) << dyno::dynoRunsText(app);
        for (std::size_t i = 0; i < r.speeds.size(); ++i) {
            SCOPED_TRACE("speed " + std::to_string(i + 1));
            const double v = r.speeds[i];
            const std::size_t row = i + 1;
            EXPECT_NEAR(number(row, "Peak velocity"), shownV(v), 0.01 * shownV(v));
            EXPECT_NEAR(number(row, "Compression force"), shownF(r.c * v),
                        0.02 * shownF(r.c * v) + shownF(1));
            EXPECT_NEAR(number(row, "Rebound force"), -shownF(r.c * v),
                        0.02 * shownF(r.c * v) + shownF(1));
            // A linear damper's work per cycle is π·c·ω·A² = π·c·v·A, and a constant gas force
            // does none over a closed cycle: c 1500, v 0.1 and A 0.025 give π × 3.75 ≈ 11.8 J.
            const double energy = kPi * r.c * v * r.amplitude;
            EXPECT_NEAR(number(row, "Energy (J)"), energy, 0.03 * energy);
        }
    }

    testing::ScratchFolder folder;
    unsigned seed = 0;
    std::mt19937 rng;
};

TEST_F(DynoRuns, SeveralRunsAtOnceBesideOtherWindowsAddACurveEachAndFillTheWindow) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    plot();
    // Curve-numbers and ride windows opened first must still be open after the dyno run is read.
    const int numbers = plot::openCurveNumbers(app);
    const int ride = car::openRideWindow(app);
    const SineRun a = randomRun(), b = randomRun();
    const std::filesystem::path fa = write("first.csv", a), fb = write("second.csv", b);
    clickDynoRun({fa, fb});
    EXPECT_TRUE(app.gfx.isOpen(numbers));
    EXPECT_TRUE(app.gfx.isOpen(ride));
    ASSERT_TRUE(windowOpen());
    const graphics::Figure& f = app.gfx.figure(window());
    EXPECT_EQ(f.name, "Dyno runs");
    EXPECT_EQ(f.openBeside, core::kChartWindow);
    EXPECT_LE(f.position.width + 16, 1366);
    EXPECT_LE(f.position.height + 40, 768);

    // One curve each in the measured list, named after its file, as the run's numbers.
    const auto curves = dynoCurves();
    ASSERT_EQ(curves.size(), 2u);
    // Each curve is labelled with its file's name without the extension.
    EXPECT_EQ(curves[0]->label, "first");
    EXPECT_EQ(curves[1]->label, "second");
    EXPECT_EQ(curves[1]->source, fb.string());
    EXPECT_NE(curves[0]->id, curves[1]->id);
    ASSERT_EQ(app.state.dynoRuns.size(), 2u);
    // Each run keeps the id of its measured curve, linking the window's run to the chart entry.
    EXPECT_EQ(app.state.dynoRuns[0].measuredId, curves[0]->id);
    EXPECT_EQ(in("run").items, (std::vector<std::string>{"first", "second"}));

    // The last run read is shown; the chart is in US units (its start-up choice).
    ASSERT_FALSE(si());
    // The run pop-up's value 2 is the second file, the last one read.
    EXPECT_EQ(in("run").value, 2);
    expectTable(b);
    // The estimated gas is checked to five newtons' worth plus 3 %.
    EXPECT_NEAR(std::stod(in("gas").string), shownF(b.gas), shownF(5) + 0.03 * shownF(b.gas));
    chooseRun(1);
    expectTable(a);

    // The loops of every speed: force against position within ±A, against velocity within ±v,
    // forces up to c·v, each speed in the colour of its tick's swatch.
    const auto& fp = axes("forceposition");
    const auto& fv = axes("forcevelocity");
    ASSERT_EQ(fp.lines.size(), a.speeds.size());
    ASSERT_EQ(fv.lines.size(), a.speeds.size());
    for (std::size_t i = 0; i < a.speeds.size(); ++i) {
        SCOPED_TRACE("loop " + std::to_string(i + 1));
        // Force-position loops span ±A in the shown length unit, millimetres or inches.
        const auto [xmin, xmax] = std::minmax_element(fp.lines[i].x.begin(), fp.lines[i].x.end());
        const double stroke = si() ? a.amplitude * 1000 : a.amplitude / model::kMetresPerInch;
        EXPECT_NEAR(*xmax, stroke, 0.02 * stroke);
        EXPECT_NEAR(*xmin, -stroke, 0.02 * stroke);
        const auto [vmin, vmax] = std::minmax_element(fv.lines[i].x.begin(), fv.lines[i].x.end());
        EXPECT_NEAR(*vmax, shownV(a.speeds[i]), 0.02 * shownV(a.speeds[i]));
        EXPECT_NEAR(*vmin, -shownV(a.speeds[i]), 0.02 * shownV(a.speeds[i]));
        const auto [fmin, fmax] = std::minmax_element(fv.lines[i].y.begin(), fv.lines[i].y.end());
        const double force = shownF(a.c * a.speeds[i]);
        EXPECT_NEAR(*fmax, force, 0.03 * force + shownF(2));
        EXPECT_NEAR(*fmin, -force, 0.03 * force + shownF(2));
        // Each loop takes its speed's swatch colour, and the force-velocity loop shares it.
        EXPECT_EQ(fp.lines[i].color, in("speedswatch" + std::to_string(i + 1)).background);
        EXPECT_EQ(fv.lines[i].color, fp.lines[i].color);
        EXPECT_TRUE(in("speed" + std::to_string(i + 1)).visible);
    }
    // Only four speeds exist, so the fifth speed's tick box is hidden.
    EXPECT_FALSE(in("speed5").visible);

    // Unticking a speed takes its loops away; another run brings every speed back.
    in("speed2").value = 0;
    in("speed2").onClick();
    EXPECT_EQ(axes("forceposition").lines.size(), a.speeds.size() - 1);
    EXPECT_EQ(axes("forcevelocity").lines.size(), a.speeds.size() - 1);
    // Choosing another run shows all of its speeds again.
    chooseRun(2);
    EXPECT_EQ(axes("forceposition").lines.size(), b.speeds.size());
}

TEST_F(DynoRuns, FollowsTheUnitSwitchInTableGasBoxLoopsAndCurve) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SineRun r = randomRun();
    clickDynoRun({write("run.csv", r)});
    ASSERT_FALSE(si());
    const auto us = table();
    const std::string usGas = in("gas").string;
    // A sample of loop 4 and the curve's last force are kept in US units to compare after the
    // switch.
    const double usLoopForce = axes("forcevelocity").lines[3].y[10];
    const double usCurve = dynoCurves()[0]->compressionForce.back();
    clickRadio("SIUnits", "si");
    ASSERT_TRUE(si());
    const auto metric = table();
    expectTable(r);
    EXPECT_NE(table()[0][column("Peak velocity")].find("(m/s)"), std::string::npos);
    EXPECT_NE(table()[0][column("Compression force")].find("(N)"), std::string::npos);
    // A 1e-9 tolerance means the SI and US texts must convert into each other to nearly full
    // double precision.
    for (std::size_t row = 1; row < us.size(); ++row) {
        EXPECT_NEAR(std::stod(metric[row][column("Peak velocity")]) * model::kUsVelocityFactor,
                    std::stod(us[row][column("Peak velocity")]), 1e-9);
        EXPECT_NEAR(std::stod(metric[row][column("Compression force")]) / model::kUsForceDivisor,
                    std::stod(us[row][column("Compression force")]), 1e-9);
        // Energy stays in joules.
        EXPECT_EQ(metric[row][column("Energy (J)")], us[row][column("Energy (J)")]);
    }
    // The gas box is only compared to 0.1 after converting back.
    EXPECT_NEAR(std::stod(in("gas").string) / model::kUsForceDivisor, std::stod(usGas), 0.1);
    EXPECT_NEAR(axes("forcevelocity").lines[3].y[10] / model::kUsForceDivisor, usLoopForce, 1e-9);
    EXPECT_NEAR(dynoCurves()[0]->compressionForce.back() / model::kUsForceDivisor, usCurve, 1e-6);
    // The gas label follows the unit switch too.
    EXPECT_EQ(in("gaslabel").string, "Gas force (N):");
}

TEST_F(DynoRuns, ABadFileIsRefusedByNameWhileTheOthersLoad) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SineRun good = randomRun(), other = randomRun();
    struct Bad {
        const char* name;
        std::string text;
    };
    // Three files that must be refused: no force column, a text cell, and one too short to
    // analyse.
    const std::vector<Bad> bads = {
        {"noforce.csv", "Units: mm, N\nTime,Position\n0,1\n0.1,2\n0.2,3\n"},
        {"textcell.csv", "Units: mm, N\nTime,Position,Force\n0,1,2\n0.1,abc,3\n0.2,3,4\n"},
        {"tooshort.csv", "Units: mm, N\nTime,Position,Force\n0,0,0\n0.1,1,1\n0.2,0,0\n"},
    };
    for (const Bad& bad : bads) {
        SCOPED_TRACE(bad.name);
        const auto before = app.state.measured.size();
        const auto runsBefore = app.state.dynoRuns.size();
        // The bad file sits between two good ones, so its refusal must neither stop the later file
        // nor blame the earlier one.
        clickDynoRun({write("good.csv", good), writeText(bad.name, bad.text),
                      write("other.csv", other)});
        const std::string message = services.takeError();
        EXPECT_NE(message.find(bad.name), std::string::npos) << message;
        EXPECT_EQ(message.find("good.csv"), std::string::npos) << message;
        // Two of the three files load, each adding one measured curve and one run.
        EXPECT_EQ(app.state.measured.size(), before + 2);
        ASSERT_EQ(app.state.dynoRuns.size(), runsBefore + 2);
        // The last run is other.csv, the last file read, and it is the one shown.
        EXPECT_EQ(app.state.dynoRuns.back().source, (folder.path() / "other.csv").string());
        expectTable(other);
    }
    // Run labels stay apart when the same file is read again.
    EXPECT_EQ(in("run").items[2], "good (2)");
}

TEST_F(DynoRuns, OnlyBadFilesChangeNothingAndOpenNoWindow) {
    const auto before = app.state.measured.size();
    // Neither file yields a run: one has a text force, the other no force column.
    clickDynoRun({writeText("a.csv", "Time,Position,Force\n0,0,x\n"),
                  writeText("b.csv", "Time;Position\n0;0\n")});
    const std::string message = services.takeError();
    EXPECT_NE(message.find("a.csv"), std::string::npos) << message;
    EXPECT_NE(message.find("b.csv"), std::string::npos) << message;
    EXPECT_EQ(app.state.measured.size(), before);
    EXPECT_TRUE(app.state.dynoRuns.empty());
    EXPECT_FALSE(windowOpen());
    // A cancelled dialog does nothing either.
    clickDynoRun({});
    EXPECT_FALSE(windowOpen());
}

TEST_F(DynoRuns, AnEditedGasForceCorrectsTheForcesAndTheRunsCurveInPlace) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SineRun r = randomRun();
    // SI first, so the typed gas and the table's forces are both in newtons.
    clickRadio("SIUnits", "si");
    clickDynoRun({write("run.csv", r), write("second.csv", randomRun())});
    chooseRun(1);
    const auto before = table();
    const core::MeasuredCurve curveBefore = *dynoCurves()[0];
    const double estimate = app.state.dynoRuns[0].analysis.gasEstimated;
    // The estimated gas is within 5 N or 3 % of the true gas, whichever is larger.
    EXPECT_NEAR(estimate, r.gas, std::max(5.0, 0.03 * r.gas));

    // 50 N more gas takes 50 N off every gas-corrected force, both ways.
    const double typed = std::round(estimate) + 50;
    typeGas(text::numberToText(typed));
    // The typed gas is kept beside the estimate, which stays as it was.
    EXPECT_EQ(app.state.dynoRuns[0].gasOverride, typed);
    EXPECT_EQ(app.state.dynoRuns[0].analysis.gasEstimated, estimate);
    const auto after = table();
    const double shift = typed - estimate;
    // Every compression and rebound force of the table drops by exactly the shift.
    for (std::size_t row = 1; row < before.size(); ++row) {
        for (const char* col : {"Compression force", "Rebound force"}) {
            EXPECT_NEAR(std::stod(after[row][column(col)]),
                        std::stod(before[row][column(col)]) - shift, 1e-6)
                << col << " row " << row;
        }
    }
    // The curve on the chart is the same entry, its forces moved with it.
    const core::MeasuredCurve& curveAfter = *dynoCurves()[0];
    // The same id, colour and label: the chart entry is updated in place, not replaced.
    EXPECT_EQ(curveAfter.id, curveBefore.id);
    EXPECT_EQ(curveAfter.color, curveBefore.color);
    EXPECT_EQ(curveAfter.label, curveBefore.label);
    ASSERT_EQ(curveAfter.compressionForce.size(), curveBefore.compressionForce.size());
    for (std::size_t i = 0; i < curveAfter.compressionForce.size(); ++i) {
        EXPECT_NEAR(curveAfter.compressionForce[i], curveBefore.compressionForce[i] - shift, 1e-6);
        EXPECT_NEAR(curveAfter.reboundForce[i], curveBefore.reboundForce[i] - shift, 1e-6);
    }
    EXPECT_NE(in("gasnote").string.find("estimated"), std::string::npos);
    // The other run is untouched.
    EXPECT_FALSE(app.state.dynoRuns[1].gasOverride);

    // Refused: text, a negative force; the box goes back and nothing changes.
    for (const char* bad : {"abc", "-20", "1e999"}) {
        SCOPED_TRACE(bad);
        // Declares the message expected next, which quotes the refused text.
        services.expectError(std::string("'") + bad + "'");
        typeGas(bad);
        EXPECT_EQ(app.state.dynoRuns[0].gasOverride, typed);
        EXPECT_EQ(table(), after);
        EXPECT_EQ(std::stod(in("gas").string), typed);
    }
    // An empty box goes back to the estimate.
    typeGas("");
    EXPECT_FALSE(app.state.dynoRuns[0].gasOverride);
    EXPECT_EQ(table(), before);
    EXPECT_EQ(dynoCurves()[0]->compressionForce, curveBefore.compressionForce);
}

TEST_F(DynoRuns, RepeatStatisticsGiveMeanAndSpreadOverTheRunsHoldingASpeed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    clickRadio("SIUnits", "si");
    // b is a with 10 % more damping; c keeps a's damper but sweeps other speeds.
    SineRun a = randomRun(), b = a, c = a;
    b.c = a.c * 1.1;
    // A run at other speeds takes no part, except where one of its speeds is within 5 %.
    c.speeds = {0.035, 0.102, 0.3};
    clickDynoRun({write("a.csv", a)});
    // With a single run there is no statistics column, so looking one up throws.
    EXPECT_THROW(column("Runs"), std::runtime_error) << "no statistics for one run";
    clickDynoRun({write("b.csv", b), write("c.csv", c)});
    chooseRun(1);
    const auto t = table();
    const auto& runs = app.state.dynoRuns;
    for (std::size_t i = 0; i < a.speeds.size(); ++i) {
        SCOPED_TRACE("speed " + std::to_string(i + 1));
        const std::size_t row = i + 1;
        // Runs 0 and 1 are a and b, in the order the files were read.
        std::vector<double> comp = {runs[0].analysis.speeds[i].compressionForce,
                                    runs[1].analysis.speeds[i].compressionForce};
        std::vector<double> energy = {runs[0].analysis.speeds[i].energy,
                                      runs[1].analysis.speeds[i].energy};
        // a's third speed (0.1 m/s) is joined by c's second (0.102 m/s).
        if (i == 2) {  // 0.102 m/s is within 5 % of 0.1 m/s
            comp.push_back(runs[2].analysis.speeds[1].compressionForce);
            energy.push_back(runs[2].analysis.speeds[1].energy);
        }
        const auto mean = [](const std::vector<double>& v) {
            double s = 0;
            for (double x : v) s += x;
            return s / static_cast<double>(v.size());
        };
        const auto sd = [&mean](const std::vector<double>& v) {
            const double m = mean(v);
            double s = 0;
            for (double x : v) s += (x - m) * (x - m);
            // Sample standard deviation, dividing by n − 1.
            return std::sqrt(s / static_cast<double>(v.size() - 1));
        };
        EXPECT_EQ(std::stoi(t[row][column("Runs")]), static_cast<int>(comp.size()));
        EXPECT_NEAR(std::stod(t[row][column("Compression mean")]), mean(comp), 1e-9 * mean(comp));
        EXPECT_NEAR(std::stod(t[row][column("Compression spread")]), sd(comp), 1e-9 * mean(comp));
        EXPECT_NEAR(std::stod(t[row][column("Energy mean")]), mean(energy), 1e-9 * mean(energy));
        EXPECT_NEAR(std::stod(t[row][column("Energy spread")]), sd(energy), 1e-9 * mean(energy));
        if (i != 2) {
            // Two runs, 10 % apart in damping: the spread is that difference over √2.
            EXPECT_NEAR(sd(comp), 0.1 * a.c * a.speeds[i] / std::sqrt(2.0),
                        0.03 * a.c * a.speeds[i]);
        }
    }
    // The third run's speeds: only the one near 0.1 m/s has company.
    chooseRun(3);
    const auto tc = table();
    EXPECT_EQ(tc[1][column("Runs")], "1");
    EXPECT_EQ(tc[1][column("Compression mean")], "");
    EXPECT_EQ(tc[2][column("Runs")], "3");
    EXPECT_EQ(tc[3][column("Runs")], "1");
}

TEST_F(DynoRuns, ExportWritesTheRoehrigTextThatRoehrigReadsBack) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SineRun r = randomRun();
    clickDynoRun({write("run.csv", r)});
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "SI" : "US");
        if (metric) clickRadio("SIUnits", "si");
        // The US name is typed without ".txt" and the file is expected with it appended; the SI
        // name is used as typed.
        const std::string name = metric ? "curve_si.txt" : "curve_us";
        // nextSave answers the save dialog: not cancelled, the name, the folder.
        services.nextSave = {false, name, folder.path().string() + "/"};
        in("export").onClick();
        const std::filesystem::path file = folder.path() / (metric ? name : name + ".txt");
        ASSERT_TRUE(std::filesystem::exists(file));
        // Roehrig in the main window reads it as the run's speeds and forces, in the units shown.
        services.nextOpen = {false, file.filename().string(), folder.path().string() + "/"};
        // The exported file is read back through the main window's import, whose velocities and
        // forces land in Cvel, Cforce, Rvel and Rforce.
        act("roehrig");
        const auto& s = app.state;
        const auto t = table();
        std::size_t found = 0;
        // For each table row, every imported point within 1e-4 of its velocity is matched and its
        // force compared.
        for (std::size_t row = 1; row < t.size(); ++row) {
            const double v = std::stod(t[row][column("Peak velocity")]);
            for (std::size_t k = 0; k < s.Cvel.size(); ++k) {
                if (std::abs(s.Cvel[k] - v) > 1e-4 * v) continue;
                ++found;
                EXPECT_NEAR(s.Cforce[k], std::stod(t[row][column("Compression force")]),
                            1e-4 * std::abs(s.Cforce[k]) + 1e-6);
            }
            for (std::size_t k = 0; k < s.Rvel.size(); ++k) {
                if (std::abs(s.Rvel[k] - v) > 1e-4 * v) continue;
                ++found;
                EXPECT_NEAR(s.Rforce[k], std::stod(t[row][column("Rebound force")]),
                            1e-4 * std::abs(s.Rforce[k]) + 1e-6);
            }
        }
        // One compression and one rebound point per speed.
        EXPECT_EQ(found, 2 * r.speeds.size());
    }

    // A name without ".txt" whose ".txt" file exists: replaced only when the user says so.
    const std::filesystem::path existing = folder.path() / "curve_us.txt";
    std::ofstream(existing) << "keep me\n";
    services.nextSave = {false, "curve_us", folder.path().string() + "/"};
    // Answer 1 to the replace question leaves the file as it was.
    services.nextChoice = 1;  // Cancel
    in("export").onClick();
    EXPECT_NE(services.lastQuestion.find("curve_us.txt"), std::string::npos);
    std::ifstream kept(existing);
    std::string line;
    std::getline(kept, line);
    EXPECT_EQ(line, "keep me");
    // Answer 0 replaces it.
    services.nextChoice = 0;  // Replace
    in("export").onClick();
    std::ifstream replaced(existing);
    std::getline(replaced, line);
    EXPECT_NE(line, "keep me");
}

TEST_F(DynoRuns, AClosedWindowFollowsNothingAndOpensAgainWithItsRuns) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SineRun r = randomRun();
    clickDynoRun({write("run.csv", r)});
    const int first = window();
    app.gfx.closeFigure(first);
    ASSERT_FALSE(windowOpen());
    // Actions run without the window and without a message.
    clickRadio("SIUnits", "si");
    plot();
    act("clear");
    // Asking for the text of a closed window throws Error.
    EXPECT_THROW(dyno::dynoRunsText(app), Error);
    // Opening it again shows the run read before, in the units now chosen.
    dyno::openDynoRuns(app);
    ASSERT_TRUE(windowOpen());
    expectTable(r);
    // The window raised, not built twice.
    const int again = dyno::openDynoRuns(app);
    EXPECT_EQ(again, window());
}

TEST_F(DynoRuns, ARemovedCurveCanBePutBackOnTheChart) {
    clickDynoRun({write("run.csv", randomRun())});
    const int id = app.state.dynoRuns[0].measuredId;
    // Add to chart is disabled while the run's curve is on the chart.
    EXPECT_FALSE(in("addtochart").enabled);
    plot::removeMeasuredCurve(app, id);
    // After the curve is removed elsewhere, the window is brought up to date by followDynoRuns.
    dyno::followDynoRuns(app);
    EXPECT_TRUE(dynoCurves().empty());
    EXPECT_TRUE(in("addtochart").enabled);
    EXPECT_NE(in("status").string.find("no longer on the chart"), std::string::npos);
    // A gas edit of a run whose curve is gone changes the run only.
    typeGas("123");
    EXPECT_TRUE(dynoCurves().empty());
    in("addtochart").onClick();
    ASSERT_EQ(dynoCurves().size(), 1u);
    // The curve put back gets a new id, and the run's measuredId follows it.
    EXPECT_NE(dynoCurves()[0]->id, id);
    EXPECT_EQ(app.state.dynoRuns[0].measuredId, dynoCurves()[0]->id);
    EXPECT_FALSE(in("addtochart").enabled);
    // Its forces are those of the gas typed.
    EXPECT_NEAR(dynoCurves()[0]->compressionForce.back(),
                shownF(app.state.dynoRuns[0].analysis.speeds.back().compressionForce), 1e-6);
}

TEST_F(DynoRuns, ServicesWithoutADialogForSeveralFilesOfferOne) {
    // Services that only know the one-file dialog (the default of openFiles) still read a run.
    const std::filesystem::path file = write("single.csv", randomRun());
    services.nextOpen = {false, file.filename().string(), folder.path().string() + "/"};
    // With no multi-file answer queued, the button must fall back to the single-file dialog.
    services.nextOpenFiles.reset();
    control("dynorun").onClick();
    ASSERT_EQ(app.state.dynoRuns.size(), 1u);
    EXPECT_EQ(app.state.dynoRuns[0].label, "single");
    // The single-file dialog offers CSV files.
    EXPECT_NE(services.lastOpenPattern.find("*.csv"), std::string::npos);
    // Cancelled: nothing more.
    services.nextOpen = {};
    control("dynorun").onClick();
    EXPECT_EQ(app.state.dynoRuns.size(), 1u);
}

}  // namespace
}  // namespace kelmodex
