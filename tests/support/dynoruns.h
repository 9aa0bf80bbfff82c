// Realistic simulated dynamometer runs with a known truth, drawn at random from a seed: gas
// 80-400 N, seal friction 5-40 N, a lag of 0.5-3 ms, two-slope damping laws bending at
// 30-80 mm/s, noise of 3 N, strokes of 38-64 mm, eight speeds from 6.35 mm/s to 0.508 m/s with
// three whole cycles each after a settling cycle and a one-cycle ramp between speeds.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "model/dynosim.h"

namespace kelmodex::testing {

// The eight test speeds, geometric from 6.35 mm/s (0.25 in/s) to 0.508 m/s (20 in/s).
inline std::vector<double> eightSpeeds() {
    std::vector<double> v;
    for (int i = 0; i < 8; ++i) v.push_back(0.00635 * std::pow(0.508 / 0.00635, i / 7.0));
    return v;
}

// Two slopes per direction: c1 up to the knee, c2 above it; rebound negative.
inline std::function<double(double)> twoSlopeLaw(double knee, double c1c, double c2c, double c1r,
                                                 double c2r) {
    return [=](double v) {
        const double s = std::abs(v);
        const bool comp = v >= 0;
        const double c1 = comp ? c1c : c1r, c2 = comp ? c2c : c2r;
        const double f = s <= knee ? c1 * s : c1 * knee + c2 * (s - knee);
        return comp ? f : -f;
    };
}

inline model::DynoSimulation randomDynoSimulation(std::uint64_t seed) {
    std::mt19937_64 rng(seed * 7919 + 17);
    auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    model::DynoSimulation sim;
    sim.speeds = eightSpeeds();
    sim.stroke = u(0.038, 0.064);
    sim.centre = u(-0.01, 0.04);
    sim.cycles = 3;
    sim.sampleRate = u(0, 1) < 0.5 ? 1000 : 2000;
    sim.gas = u(80, 400);
    sim.friction = u(5, 40);
    sim.lag = u(0.0005, 0.003);
    sim.noise = 3;
    sim.seed = seed;
    const double knee = u(0.03, 0.08);
    const double c1c = u(1500, 6000), c1r = u(3000, 12000);
    sim.law = twoSlopeLaw(knee, c1c, c1c * u(0.1, 0.6), c1r, c1r * u(0.1, 0.6));
    return sim;
}

// The run cut at a random point of its settling cycle and of its last cycle, as a recording
// started and stopped by hand would be: the first speed may lose its settling cycle, the last
// speed its last cycle; each keeps two whole cycles after the first one seen.
inline model::RawRun cutAtRandom(const model::RawRun& run, double firstPeriod, double lastPeriod,
                                 std::uint64_t seed) {
    std::mt19937_64 rng(seed * 104729 + 3);
    auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
    const double from = u(0, 0.95) * firstPeriod;
    const double to = run.time.back() - u(0, 0.95) * lastPeriod;
    model::RawRun out;
    for (std::size_t i = 0; i < run.time.size(); ++i) {
        if (run.time[i] < from || run.time[i] > to) continue;
        out.time.push_back(run.time[i]);
        out.position.push_back(run.position[i]);
        out.force.push_back(run.force[i]);
    }
    return out;
}

}  // namespace kelmodex::testing
