// A simulated crank-dynamometer run with its known truth.
#include "model/dynosim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "model/units.h"

namespace kelmodex::model {

namespace {

// The phase advances by 2 * kPi per cycle; a sample at a whole multiple of it sits at mid-stroke
// with the velocity rising.
constexpr double kPi = 3.14159265358979323846;

// The crank's phase over time: steady stretches (a settling cycle and the whole cycles of one
// speed) joined by one-cycle ramps of the angular velocity.
struct Segment {
    // t0 is the segment's start time and phase0 the crank phase there; since w runs linearly, the
    // phase inside the segment is the integral of w.
    double t0, duration, phase0, w0, w1;  // w linear from w0 to w1 over the segment
    double a0, a1;                        // amplitude, linear from a0 to a1
};

// Segments lie back to back in time order; end is the time the last one finishes.
struct Crank {
    std::vector<Segment> segments;
    double end = 0;
    // Phase and angular velocity at time t.
    // Position about the centre and velocity at time t.
    void at(double t, std::size_t& hint, double& x, double& v) const {
        while (hint + 1 < segments.size() && t >= segments[hint + 1].t0) ++hint;
        const Segment& s = segments[hint];
        // Times before or after the segment are clamped to its ends, so a sample slightly past the
        // last segment keeps the final state.
        const double tau = std::min(std::max(t - s.t0, 0.0), s.duration);
        const double dw = (s.w1 - s.w0) / s.duration;
        const double da = (s.a1 - s.a0) / s.duration;
        const double phase = s.phase0 + s.w0 * tau + 0.5 * dw * tau * tau;
        const double w = s.w0 + dw * tau;
        const double a = s.a0 + da * tau;
        x = a * std::sin(phase);
        // Derivative of a * sin(phase): a * w * cos(phase) from the phase and da * sin(phase) from
        // the amplitude ramp.
        v = a * w * std::cos(phase) + da * std::sin(phase);
    }
};

// At v == 0 the friction term is zero rather than a full push either way.
double sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// One step of the lagged damping force towards the law over h seconds.
double lagStep(double fd, double target, double h, double lag) {
    // Exact decay of a first-order lag towards a target held for h; for h == lag, fd closes about
    // 63 % of the gap.
    if (lag <= 0) return target;
    return fd + (target - fd) * (1 - std::exp(-h / lag));
}

// Steps the lag through three settling cycles and one measured cycle of m steps each. With V = 1
// m/s and A = 0.025 m, w = 40 rad/s and T is about 0.157 s.
DynoTruth steadyTruth(const DynoSimulation& sim, double V, double A) {
    const double w = V / A, T = 2 * kPi / w;
    DynoTruth truth;
    truth.peakVelocity = V;
    truth.period = T;
    truth.lawCompressionForce = sim.law(V) + sim.friction;
    truth.lawReboundForce = sim.law(-V) - sim.friction;
    const int m = 20000, settle = 3;
    const double h = T / m;
    double fd = sim.law(0);
    double energy = 0;
    for (int c = 0; c <= settle; ++c) {
        for (int j = 0; j < m; ++j) {
            // Read before the step's update: j == 0 is peak compression velocity (phase 0) and j
            // == m/2 is peak rebound velocity.
            if (c == settle && j == 0) truth.compressionForce = fd + sim.friction;
            if (c == settle && j == m / 2) truth.reboundForce = fd - sim.friction;
            const double ph = w * h * (j + 0.5);
            const double before = fd;
            fd = lagStep(fd, sim.law(V * std::cos(ph)), h, sim.lag);
            if (c == settle) {
                // Exact position change over the step; trapezoidal force times dx sums the damping
                // work.
                const double dx = A * (std::sin(w * h * (j + 1)) - std::sin(w * h * j));
                energy += 0.5 * (before + fd) * dx;
            }
        }
    }
    // Friction adds its force over a travel of 4A per cycle.
    truth.energy = energy + 4 * sim.friction * A;
    return truth;
}

}  // namespace

SimulatedRun simulateDynoRun(const DynoSimulation& sim) {
    SimulatedRun out;
    const auto amplitude = [&](std::size_t i) {
        return 0.5 * (i < sim.strokes.size() ? sim.strokes[i] : sim.stroke);
    };
    Crank crank;
    double t = 0, phase = 0;
    for (std::size_t i = 0; i < sim.speeds.size(); ++i) {
        const double A = amplitude(i);
        // Peak velocity is A * w, so w = V / A.
        const double w = sim.speeds[i] / A;
        if (i > 0) {
            const double A0 = amplitude(i - 1);
            const double w0 = sim.speeds[i - 1] / A0;
            // Since w runs linearly, the mean rate is (w0 + w) / 2, so the phase gains exactly one
            // cycle; w0 = 20 and w = 40 rad/s give d = 4 * kPi / 60, about 0.209 s.
            const double d = 4 * kPi / (w0 + w);
            crank.segments.push_back({t, d, phase, w0, w, A0, A});
            t += d;
            // Each segment starts at a whole multiple of 2 * kPi, that is at an upward zero
            // crossing.
            phase += 2 * kPi;
        }
        // One settling cycle plus sim.cycles whole cycles, so cycles = 3 gives four cycles.
        const double d = (1 + sim.cycles) * 2 * kPi / w;
        crank.segments.push_back({t, d, phase, w, w, A, A});
        t += d;
        phase += (1 + sim.cycles) * 2 * kPi;
        out.truth.push_back(steadyTruth(sim, sim.speeds[i], A));
    }
    crank.end = t;
    // Samples at k / sampleRate up to the last one not past crank.end; temperature stays empty.
    const auto n = static_cast<std::size_t>(std::floor(crank.end * sim.sampleRate)) + 1;
    RawRun& run = out.run;
    run.time.resize(n);
    run.position.resize(n);
    run.force.resize(n);
    std::mt19937_64 rng(sim.seed);
    // The deviation must be positive, so 1 stands in when noise is off; no value is drawn then.
    std::normal_distribution<double> noise(0, sim.noise > 0 ? sim.noise : 1);
    const double dt = 1 / sim.sampleRate;
    // Sub-steps of at most lag / 10: dt = 0.5 ms and lag = 2 ms give ceil(2.5) = 3.
    const int sub = sim.lag > 0 ? std::max(1, static_cast<int>(std::ceil(dt / (sim.lag / 10)))) : 1;
    std::size_t hint = 0;
    double fd = sim.law(0);
    double x = 0, v = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double tk = static_cast<double>(k) * dt;
        if (k > 0 && sim.lag > 0) {
            // The lag from the last sample to this one in sub-steps.
            const double h = dt / sub;
            // A copy starting from the previous sample's segment, so the sub-step midpoints look
            // up their own segment.
            std::size_t hint2 = hint;
            for (int s = 0; s < sub; ++s) {
                double xs = 0, vs = 0;
                crank.at(tk - dt + h * (s + 0.5), hint2, xs, vs);
                fd = lagStep(fd, sim.law(vs), h, sim.lag);
            }
        }
        crank.at(tk, hint, x, v);
        // Without lag the force follows the law at the sample's velocity.
        if (sim.lag <= 0) fd = sim.law(v);
        run.time[k] = tk;
        run.position[k] = sim.centre + x;
        run.force[k] = sim.gas + fd + sim.friction * sign(v) + (sim.noise > 0 ? noise(rng) : 0.0);
    }
    return out;
}

std::string formatDynoRun(const RawRun& run, bool inches, char sep) {
    std::string text = "Dynamometer: simulated run\n";
    text += inches ? "Units: in, lbs\n" : "Units: mm, N\n";
    const bool temperature = !run.temperature.empty();
    text += std::string("Time") + sep + "Position" + sep + "Force" +
            (temperature ? std::string(1, sep) + "Temperature" : std::string()) + "\n";
    // Positions go to inches or millimetres and forces to pounds or stay in newtons; time stays in
    // seconds.
    const double px = inches ? 1 / kMetresPerInch : 1000.0;
    const double pf = inches ? 1 / kNewtonsPerPound : 1.0;
    text.reserve(run.time.size() * 40);
    char line[160];
    for (std::size_t i = 0; i < run.time.size(); ++i) {
        // Fixed decimals per unit system; snprintf returns the characters written into the
        // 160-byte line.
        int len = std::snprintf(line, sizeof line, inches ? "%.8g%c%.6f%c%.3f" : "%.8g%c%.4f%c%.2f",
                                run.time[i], sep, run.position[i] * px, sep, run.force[i] * pf);
        if (temperature) {
            len += std::snprintf(line + len, sizeof line - static_cast<std::size_t>(len), "%c%.1f",
                                 sep, run.temperature[i]);
        }
        text.append(line, static_cast<std::size_t>(len));
        text += '\n';
    }
    return text;
}

}  // namespace kelmodex::model
