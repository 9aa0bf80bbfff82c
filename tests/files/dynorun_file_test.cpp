// Raw dynamometer run files: what is read from them (units, column names, separators), the
// files refused by their message, realistic runs through files in every unit and separator
// against their truth, and peak-velocity curves written as Roehrig exports and read back.
#include "files/dynorun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "files/curvetext.h"
#include "model/dynosim.h"
#include "model/units.h"
#include "platform/error.h"
#include "tests/support/dynoruns.h"
#include "tests/support/folders.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string errorOf(const fs::path& p) {
    try {
        files::readDynoRun(p);
    } catch (const Error& e) {
        return e.what();
    }
    return "no error";
}

TEST(DynoRunFile, ReadsUnitsColumnNamesAndSeparators) {
    testing::ScratchFolder dir("dynorunfile-read");
    struct Case {
        const char* name;
        std::string text;
        double metres, newtons;  // of the second row's position and force
        bool temperature;
    };
    const Case cases[] = {
        {"mm and N by default, commas",
         "Time,Position,Force\n0,0,0\n0.001,2.5,-120.5\n0.002,3,4\n", 0.0025, -120.5, false},
        {"in and lbs, tabs, displacement, velocity and temperature",
         "Rig: crank 2\nUnits: in, lbs\nTime\tVelocity\tDisplacement\tForce\tTemperature\n"
         "0\t0\t0\t0\t30\n0.001\t1\t2\t-100\t31\n0.002\t1\t3\t4\t32\n",
         2 * model::kMetresPerInch, -100 * model::kNewtonsPerPound, true},
        {"mm and N named, semicolons, quoted names, a blank line",
         "Units: mm, N\n\"time\";\"force\";\"position\"\n0;0;0\n\n0.001;7;1\n0.002;1;1\n", 0.001, 7,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir.path() / "run.csv";
        write(p, c.text);
        const model::RawRun r = files::readDynoRun(p);
        ASSERT_EQ(r.time.size(), 3u);
        EXPECT_DOUBLE_EQ(r.time[1], 0.001);
        EXPECT_DOUBLE_EQ(r.position[1], c.metres);
        EXPECT_DOUBLE_EQ(r.force[1], c.newtons);
        EXPECT_EQ(r.temperature.size(), c.temperature ? 3u : 0u);
        if (c.temperature) {
            EXPECT_EQ(r.temperature[1], 31);
        }
    }
}

TEST(DynoRunFile, RefusalsNameTheRowOrColumn) {
    testing::ScratchFolder dir("dynorunfile-refuse");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"no Force column", "Time,Position,Load\n0,0,0\n0.001,1,1\n0.002,2,2\n",
         {"has no Force column", "line 1", "'Time', 'Position', 'Load'"}},
        {"no Position column", "Time,Force\n0,0\n0.001,1\n0.002,2\n",
         {"has no Position (or Displacement) column"}},
        {"text in a number cell", "Units: mm, N\nTime,Position,Force\n0,0,0\n0.001,1,abc\n0.002,2,2\n",
         {"row 4", "column 'Force'", "'abc'"}},
        {"time not rising", "Time,Position,Force\n0,0,0\n0.001,1,1\n0.001,2,2\n",
         {"row 4", "column 'Time'", "does not rise"}},
        {"an unknown position unit", "Units: cm, N\nTime,Position,Force\n0,0,0\n0.001,1,1\n0.002,2,2\n",
         {"position unit 'cm'", "Units: in, lbs"}},
        {"an unknown force unit", "Units: mm, kg\nTime,Position,Force\n0,0,0\n0.001,1,1\n0.002,2,2\n",
         {"force unit 'kg'"}},
        {"no column row", "0,0,0\n1,1,1\n", {"run.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir.path() / "run.csv";
        write(p, c.text);
        const std::string e = errorOf(p);
        EXPECT_NE(e.find("run.csv"), std::string::npos) << e;
        for (const std::string& w : c.words) EXPECT_NE(e.find(w), std::string::npos) << e;
    }
}

// Realistic runs written in mm/N or in/lbs with each separator, read back and analysed: the
// required accuracy (gas 3 % or 5 N, peak velocity 1 %, forces 2 % + 5 N, energy 3 %) holds with
// a margin of two against the truth of the simulation (see the analysis tests for what the truth
// of a force at peak velocity is).
TEST(DynoRunFile, RealisticRunsThroughFilesMeetTheirTruth) {
    testing::ScratchFolder dir("dynorunfile-truth");
    const char seps[] = {',', '\t', ';'};
    for (std::uint64_t seed = 101; seed <= 106; ++seed) {
        const bool inches = seed % 2 == 0;
        const char sep = seps[seed % 3];
        SCOPED_TRACE("seed " + std::to_string(seed) + (inches ? " in/lbs" : " mm/N") +
                     " separator " + std::to_string(int(sep)));
        const model::DynoSimulation sim = testing::randomDynoSimulation(seed);
        const model::SimulatedRun s = model::simulateDynoRun(sim);
        const fs::path p = dir.path() / "run.txt";
        write(p, model::formatDynoRun(s.run, inches, sep));
        const model::RawRun r = files::readDynoRun(p);
        ASSERT_EQ(r.time.size(), s.run.time.size());
        const model::DynoAnalysis a = model::analyseDynoRun(r);
        ASSERT_EQ(a.speeds.size(), 8u);
        EXPECT_LE(std::abs(a.gasEstimated - sim.gas), 0.5 * std::max(0.03 * sim.gas, 5.0));
        for (std::size_t i = 0; i < 8; ++i) {
            SCOPED_TRACE("speed " + std::to_string(i));
            const model::DynoTruth& t = s.truth[i];
            const model::DynoSpeed& sp = a.speeds[i];
            EXPECT_LE(std::abs(sp.peakVelocity - t.peakVelocity), 0.005 * t.peakVelocity);
            EXPECT_LE(std::abs(sp.compressionForce - t.compressionForce),
                      0.5 * (0.02 * std::abs(t.compressionForce) + 5));
            EXPECT_LE(std::abs(sp.reboundForce - t.reboundForce),
                      0.5 * (0.02 * std::abs(t.reboundForce) + 5));
            EXPECT_LE(std::abs(sp.energy - t.energy), 0.015 * t.energy);
        }
    }
}

TEST(DynoRunFile, PeakVelocityCurvesReadBackAsRoehrigExports) {
    testing::ScratchFolder dir("dynorunfile-roehrig");
    model::DynoAnalysis a;
    const double v[] = {0.00635, 0.05, 0.2, 0.508};
    for (int i = 0; i < 4; ++i) {
        model::DynoSpeed s;
        s.peakVelocity = v[i];
        s.compressionForce = 10 + 1234.5 * v[i];
        s.reboundForce = -20 - 2345.25 * v[i];
        a.speeds.push_back(s);
    }
    const model::PeakVelocityCurve curve = model::peakVelocityCurve(a);
    const fs::path p = dir.path() / "curve.txt";
    for (const bool si : {true, false}) {
        SCOPED_TRACE(si ? "si" : "us");
        files::writeRoehrigCurve(p, curve, si);
        // Read in the units written: m/s and N, or inches/s and lbs; the zero row first.
        const files::DynoCurve back = files::readRoehrigFile(p, si);
        const double vf = si ? 1 : 1 / model::kMetresPerInch;
        const double ff = si ? 1 : 1 / model::kNewtonsPerPound;
        ASSERT_EQ(back.Cvel.size(), 5u);
        EXPECT_EQ(back.Cvel[0], 0);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(back.Cvel[i + 1], curve.velocity[i] * vf, 1e-12 * vf);
            EXPECT_NEAR(back.Rvel[i + 1], curve.velocity[i] * vf, 1e-12 * vf);
            EXPECT_NEAR(back.Cforce[i + 1], curve.compressionForce[i] * ff, 1e-9);
            EXPECT_NEAR(back.Rforce[i + 1], curve.reboundForce[i] * ff, 1e-9);
        }
        // Read in the other units, the file's Units line converts.
        const files::DynoCurve other = files::readRoehrigFile(p, !si);
        EXPECT_NEAR(other.Cforce[4], curve.compressionForce[3] * (si ? 1 / model::kNewtonsPerPound : 1),
                    1e-9);
    }
    // Nothing is left beside it, and a folder that is not there is refused by name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    const fs::path missing = dir.path() / "no-such-folder" / "curve.txt";
    try {
        files::writeRoehrigCurve(missing, curve, true);
        ADD_FAILURE() << "not refused";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("could not be written"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }

    const core::MeasuredCurve m = files::dynoRunCurve(a, "Run 3", "/tmp/run3.csv");
    EXPECT_EQ(m.kind, core::MeasuredKind::DynoRun);
    EXPECT_EQ(m.units, model::Units::SI);
    EXPECT_EQ(m.label, "Run 3");
    EXPECT_EQ(m.source, "/tmp/run3.csv");
    EXPECT_EQ(m.compressionVelocity, curve.velocity);
    EXPECT_EQ(m.reboundVelocity, curve.velocity);
    EXPECT_EQ(m.compressionForce, curve.compressionForce);
    EXPECT_EQ(m.reboundForce, curve.reboundForce);
}

// The sample run of the data folder (made by kelmodex-samples from the rear sample damper): a
// sweep of eight speeds from 0.25 to 20 inches/s, 180 N of gas, a temperature channel.
TEST(DynoRunFile, TheSampleRunReadsIntoItsSweep) {
    const fs::path file = fs::path(KELMODEX_SOURCE_DATA) / "data" / "sample_dyno_run.csv";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_LT(fs::file_size(file), std::uintmax_t(2200000));
    const model::RawRun r = files::readDynoRun(file);
    EXPECT_EQ(r.temperature.size(), r.time.size());
    const model::DynoAnalysis a = model::analyseDynoRun(r);
    ASSERT_EQ(a.speeds.size(), 8u);
    EXPECT_NEAR(a.gasEstimated, 180, 5.4);
    for (int i = 0; i < 8; ++i) {
        const double inches = 0.25 * std::pow(80.0, i / 7.0);
        EXPECT_NEAR(a.speeds[i].peakVelocity / model::kMetresPerInch, inches, 0.01 * inches) << i;
        EXPECT_GT(a.speeds[i].compressionForce, 0) << i;
        EXPECT_LT(a.speeds[i].reboundForce, 0) << i;
        EXPECT_GT(a.speeds[i].energy, 0) << i;
        ASSERT_TRUE(a.speeds[i].temperature);
        EXPECT_GT(*a.speeds[i].temperature, 31.9);
        EXPECT_LT(*a.speeds[i].temperature, 38.1);
    }
}

}  // namespace
}  // namespace kelmodex
