// The analysis of raw dynamometer runs: a noise-free sine run with a linear damper against the
// closed forms, realistic simulated runs against their known truth, and the runs it refuses.
#include "model/dynorun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/dynosim.h"
#include "tests/support/dynoruns.h"

namespace kelmodex::model {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(DynoRunAnalysis, LinearDamperSineRunMatchesTheClosedForms) {
    // F = G + c v exactly: the forces at peak velocity are +-c V, each cycle dissipates
    // pi c w A^2, and the gas is G. Three speeds of different periods, a ramp between them.
    const double c = 2500, G = 150, A = 0.025;
    DynoSimulation sim;
    sim.speeds = {0.04, 0.09, 0.25};
    sim.stroke = 2 * A;
    sim.centre = 0.012;
    sim.sampleRate = 5000;
    sim.gas = G;
    sim.cycles = 3;
    sim.law = [c](double v) { return c * v; };
    const SimulatedRun s = simulateDynoRun(sim);
    const DynoAnalysis a = analyseDynoRun(s.run);
    ASSERT_EQ(a.speeds.size(), 3u);
    EXPECT_NEAR(a.gasEstimated, G, 1e-3 * G);
    EXPECT_EQ(a.gas, a.gasEstimated);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const DynoSpeed& sp = a.speeds[i];
        const double V = sim.speeds[i], w = V / A;
        EXPECT_GE(sp.cycles.size(), 2u);
        EXPECT_NEAR(sp.peakVelocity, V, 1e-4 * V);
        EXPECT_NEAR(sp.period, 2 * kPi / w, 1e-4 * 2 * kPi / w);
        EXPECT_NEAR(sp.stroke, 2 * A, 1e-4 * A);
        EXPECT_NEAR(sp.compressionForce, c * V, 1e-3 * c * V);
        EXPECT_NEAR(sp.reboundForce, -c * V, 1e-3 * c * V);
        EXPECT_NEAR(sp.energy, kPi * c * w * A * A, 1e-3 * kPi * c * w * A * A);
        EXPECT_FALSE(sp.temperature);
        for (const DynoCycle& cy : sp.cycles) {
            EXPECT_NEAR(cy.peakVelocity, V, 1e-4 * V);
            EXPECT_NEAR(cy.energy, kPi * c * w * A * A, 1e-3 * kPi * c * w * A * A);
            EXPECT_GT(cy.end, cy.begin);
        }
    }
    // The ramps between speeds are single cycles: named, not refused.
    EXPECT_GE(a.dropped.size(), 2u);

    // Uneven sampling (every seventh sample missing) gives the same numbers.
    RawRun uneven;
    for (std::size_t i = 0; i < s.run.time.size(); ++i) {
        if (i % 7 == 3) continue;
        uneven.time.push_back(s.run.time[i]);
        uneven.position.push_back(s.run.position[i]);
        uneven.force.push_back(s.run.force[i]);
    }
    const DynoAnalysis u = analyseDynoRun(uneven);
    ASSERT_EQ(u.speeds.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(u.speeds[i].peakVelocity, a.speeds[i].peakVelocity, 1e-4 * sim.speeds[i]);
        EXPECT_NEAR(u.speeds[i].compressionForce, a.speeds[i].compressionForce, 2e-3 * c * sim.speeds[i]);
        EXPECT_NEAR(u.speeds[i].energy, a.speeds[i].energy, 1e-3 * a.speeds[i].energy);
    }

    // The override replaces the gas the forces are corrected by; the estimate stays.
    const DynoAnalysis o = analyseDynoRun(s.run, 100.0);
    EXPECT_EQ(o.gas, 100.0);
    EXPECT_NEAR(o.gasEstimated, G, 1e-3 * G);
    EXPECT_NEAR(o.speeds[0].compressionForce, a.speeds[0].compressionForce + 50, 1e-6);
    EXPECT_NEAR(o.speeds[0].reboundForce, a.speeds[0].reboundForce + 50, 1e-6);

    const PeakVelocityCurve curve = peakVelocityCurve(a);
    ASSERT_EQ(curve.velocity.size(), 3u);
    EXPECT_TRUE(std::is_sorted(curve.velocity.begin(), curve.velocity.end()));
    EXPECT_EQ(curve.reboundForce[2], a.speeds[2].reboundForce);
}

// Realistic runs against their truth, over many seeds. "Truth" for the force at peak velocity:
// the noise-free force the dynamometer sees at the instant of peak velocity once the lag has
// settled (the lagged damping force plus the seal friction, gas taken off). That is what the
// run measures; the force law at the peak velocity differs from it by the lag alone (well under
// a percent at these lags and speeds), and is held to the required tolerance as well.
TEST(DynoRunAnalysis, RealisticRunsMeetTheirTruth) {
    double worstGas = 0, worstV = 0, worstF = 0, worstLaw = 0, worstE = 0;
    for (std::uint64_t seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        DynoSimulation sim = testing::randomDynoSimulation(seed);
        // Every third run sweeps from the fastest speed down.
        if (seed % 3 == 0) std::reverse(sim.speeds.begin(), sim.speeds.end());
        SimulatedRun s = simulateDynoRun(sim);
        // Every other run is cut part-way into its first and last cycles.
        const DynoAnalysis a = analyseDynoRun(
            seed % 2 ? s.run
                     : testing::cutAtRandom(s.run, s.truth.front().period, s.truth.back().period, seed));
        ASSERT_EQ(a.speeds.size(), s.truth.size());
        // The analysis lists the speeds slowest first.
        std::sort(s.truth.begin(), s.truth.end(), [](const DynoTruth& x, const DynoTruth& y) {
            return x.peakVelocity < y.peakVelocity;
        });
        // Errors as fractions of the required tolerance; the required accuracy holds with
        // a margin of two.
        const double gasTol = std::max(0.03 * sim.gas, 5.0);
        worstGas = std::max(worstGas, std::abs(a.gasEstimated - sim.gas) / gasTol);
        EXPECT_LE(std::abs(a.gasEstimated - sim.gas), 0.5 * gasTol);
        for (std::size_t i = 0; i < s.truth.size(); ++i) {
            SCOPED_TRACE("speed " + std::to_string(i));
            const DynoTruth& t = s.truth[i];
            const DynoSpeed& sp = a.speeds[i];
            EXPECT_GE(sp.cycles.size(), 2u);
            const double ev = std::abs(sp.peakVelocity - t.peakVelocity) / (0.01 * t.peakVelocity);
            const auto ef = [](double got, double want) {
                return std::abs(got - want) / (0.02 * std::abs(want) + 5);
            };
            const double f = std::max(ef(sp.compressionForce, t.compressionForce),
                                      ef(sp.reboundForce, t.reboundForce));
            const double law = std::max(ef(sp.compressionForce, t.lawCompressionForce),
                                        ef(sp.reboundForce, t.lawReboundForce));
            const double ee = std::abs(sp.energy - t.energy) / (0.03 * t.energy);
            EXPECT_LE(ev, 0.5);
            EXPECT_LE(f, 0.5) << sp.compressionForce << " " << t.compressionForce << " "
                              << sp.reboundForce << " " << t.reboundForce;
            EXPECT_LE(law, 1.0);
            EXPECT_LE(ee, 0.5) << sp.energy << " " << t.energy;
            worstV = std::max(worstV, ev);
            worstF = std::max(worstF, f);
            worstLaw = std::max(worstLaw, law);
            worstE = std::max(worstE, ee);
        }
    }
    std::printf("worst errors as fractions of the tolerance: gas %.3f, peak velocity %.3f, "
                "force %.3f (against the law %.3f), energy %.3f\n",
                worstGas, worstV, worstF, worstLaw, worstE);
}

TEST(DynoRunAnalysis, TemperatureIsTheMeanOverEachSpeedsCycles) {
    DynoSimulation sim;
    sim.speeds = {0.05, 0.2};
    sim.law = [](double v) { return 3000 * v; };
    SimulatedRun s = simulateDynoRun(sim);
    // 20 degrees in the first speed's stretch, 40 after it.
    const double split = s.run.time.back() * 0.5;
    for (double t : s.run.time) s.run.temperature.push_back(t < split ? 20.0 : 40.0);
    const DynoAnalysis a = analyseDynoRun(s.run);
    ASSERT_EQ(a.speeds.size(), 2u);
    ASSERT_TRUE(a.speeds[0].temperature && a.speeds[1].temperature);
    EXPECT_LT(*a.speeds[0].temperature, *a.speeds[1].temperature);
}

TEST(DynoRunAnalysis, RefusesARunWithoutASpeedOfTwoCyclesAfterSettling) {
    struct Case {
        const char* name;
        int cycles;        // whole cycles after the settling cycle
        bool still;        // the position never moves
    };
    for (const Case& c : {Case{"one cycle after settling", 1, false},
                          Case{"settling only", 0, false}, Case{"still", 3, true}}) {
        SCOPED_TRACE(c.name);
        DynoSimulation sim;
        sim.speeds = {0.05, 0.2};
        sim.cycles = c.cycles;
        sim.law = [](double v) { return 3000 * v; };
        SimulatedRun s = simulateDynoRun(sim);
        if (c.still) std::fill(s.run.position.begin(), s.run.position.end(), 0.01);
        try {
            analyseDynoRun(s.run);
            ADD_FAILURE() << "not refused";
        } catch (const DynoRunError& e) {
            EXPECT_NE(std::string(e.what()).find("No test speed of the run holds two whole cycles "
                                                 "after its settling cycle"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(DynoRunAnalysis, ASpeedWithTooFewCyclesIsDroppedAndNamed) {
    // Three speeds; the middle one runs a single cycle after settling.
    DynoSimulation full;
    full.speeds = {0.05, 0.12, 0.3};
    full.law = [](double v) { return 3000 * v; };
    const SimulatedRun s = simulateDynoRun(full);
    // Cut the middle speed short: two of its whole cycles taken out, times closed up.
    const double A = 0.5 * full.stroke;
    const double T1 = 2 * kPi * A / 0.12;
    // Start of the second speed's steady stretch: after the first (4 cycles) and the ramp.
    const double T0 = 2 * kPi * A / 0.05;
    const double ramp = 4 * kPi / (0.05 / A + 0.12 / A);
    const double cutFrom = 4 * T0 + ramp + 2 * T1, cutTo = cutFrom + 2 * T1;
    RawRun r;
    for (std::size_t i = 0; i < s.run.time.size(); ++i) {
        const double t = s.run.time[i];
        if (t >= cutFrom && t < cutTo) continue;
        r.time.push_back(t >= cutTo ? t - 2 * T1 : t);
        r.position.push_back(s.run.position[i]);
        r.force.push_back(s.run.force[i]);
    }
    const DynoAnalysis a = analyseDynoRun(r);
    ASSERT_EQ(a.speeds.size(), 2u);
    EXPECT_NEAR(a.speeds[0].peakVelocity, 0.05, 0.0005);
    EXPECT_NEAR(a.speeds[1].peakVelocity, 0.3, 0.003);
    bool named = false;
    for (const std::string& d : a.dropped) {
        if (d.find("1 whole cycle after the settling cycle") != std::string::npos &&
            d.find("0.12 m/s") != std::string::npos) {
            named = true;
        }
    }
    EXPECT_TRUE(named) << (a.dropped.empty() ? std::string("nothing dropped") : a.dropped[0]);
}

}  // namespace
}  // namespace kelmodex::model
