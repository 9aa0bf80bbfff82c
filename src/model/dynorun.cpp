// Raw dynamometer runs: speeds, cycles, peak-velocity forces, energy and the gas force.
//
// The run is cut into cycles at the upward zero crossings of the position about its mean. The
// mean is taken per stretch, not over the whole run: strokes and centres may differ from speed
// to speed. First the turning points are found (with a hysteresis of a tenth of the whole range,
// so noise on the position makes no extra ones); a rough crossing lies halfway between each
// trough and the next peak. Each rough cycle's own mean over time then gives the level
// its start and end crossings are found at again, so every cycle starts and ends at the same
// position and its force-position loop closes.
//
// Per cycle, a least-squares sine at the cycle's frequency gives the amplitude A, the peak
// velocity 2 pi A / T and the phase of the mid-stroke crossings (position at its mean: moving up
// is peak compression velocity, moving down peak rebound velocity). The force there is a
// quadratic least-squares fit of the force over a short window (+-4 % of the period) around the
// crossing, taken at its centre: the plain window mean would read the force a little below the
// peak (the velocity falls off as the cosine on both sides), the quadratic does not, and it
// averages the noise nearly as well.
#include "model/dynorun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kelmodex::model {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSamePeriod = 0.05;      // consecutive cycles of one speed: periods within 5 %
constexpr double kWindow = 0.04;          // half the force window, as a fraction of the period
constexpr double kIrregular = 0.2;        // a cycle whose sine fit misses by more (rms / A)
constexpr std::size_t kMinWindowSamples = 7;

struct Turn {
    std::size_t index;
    bool peak;
};

// Alternating troughs and peaks of x, each the extreme of its swing; a swing counts once x has
// come back from the extreme by more than h.
std::vector<Turn> turningPoints(const std::vector<double>& x, double h) {
    std::vector<Turn> turns;
    const std::size_t n = x.size();
    if (n == 0) return turns;
    std::size_t hi = 0, lo = 0;
    int state = 0;  // 0: not yet known, 1: rising (looking for a peak), -1: falling
    for (std::size_t i = 1; i < n; ++i) {
        const double v = x[i];
        if (state == 0) {
            if (v > x[hi]) hi = i;
            if (v < x[lo]) lo = i;
            if (x[hi] - x[lo] > h) {
                if (hi > lo) {  // rose from the low
                    turns.push_back({lo, false});
                    state = 1;
                    // keep hi
                } else {
                    turns.push_back({hi, true});
                    state = -1;
                }
            }
        } else if (state == 1) {
            if (v > x[hi]) {
                hi = i;
            } else if (x[hi] - v > h) {
                turns.push_back({hi, true});
                state = -1;
                lo = i;
            }
        } else {
            if (v < x[lo]) {
                lo = i;
            } else if (v - x[lo] > h) {
                turns.push_back({lo, false});
                state = 1;
                hi = i;
            }
        }
    }
    // A run that ends rising: its last peak, so the last cycle's end crossing is found.
    if (state == 1 && x[hi] - x[lo] > h) turns.push_back({hi, true});
    return turns;
}

// The time at which x first rises through level between samples a and b (a trough, b the
// following peak), interpolated linearly; negative when it does not.
double upwardCrossing(const RawRun& run, std::size_t a, std::size_t b, double level) {
    const std::vector<double>& x = run.position;
    const std::vector<double>& t = run.time;
    for (std::size_t k = a; k < b; ++k) {
        if (x[k] <= level && x[k + 1] > level) {
            const double f = (level - x[k]) / (x[k + 1] - x[k]);
            return t[k] + f * (t[k + 1] - t[k]);
        }
    }
    return -1;
}

// Linear interpolation of y at time tt (t[0] <= tt <= t.back()).
double at(const std::vector<double>& t, const std::vector<double>& y, double tt) {
    std::size_t k = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), tt) - t.begin());
    k = std::min(std::max<std::size_t>(k, 1), t.size() - 1) - 1;
    const double f = (tt - t[k]) / (t[k + 1] - t[k]);
    return y[k] + f * (y[k + 1] - y[k]);
}

// Solves the symmetric 3x3 system m p = r by Gaussian elimination with pivoting; false when
// singular.
bool solve3(double m[3][3], double r[3], double p[3]) {
    for (int c = 0; c < 3; ++c) {
        int piv = c;
        for (int i = c + 1; i < 3; ++i) {
            if (std::abs(m[i][c]) > std::abs(m[piv][c])) piv = i;
        }
        if (std::abs(m[piv][c]) < 1e-300) return false;
        if (piv != c) {
            std::swap(m[piv], m[c]);
            std::swap(r[piv], r[c]);
        }
        for (int i = c + 1; i < 3; ++i) {
            const double f = m[i][c] / m[c][c];
            for (int j = c; j < 3; ++j) m[i][j] -= f * m[c][j];
            r[i] -= f * r[c];
        }
    }
    for (int c = 2; c >= 0; --c) {
        double s = r[c];
        for (int j = c + 1; j < 3; ++j) s -= m[c][j] * p[j];
        p[c] = s / m[c][c];
    }
    return true;
}

struct SineFit {
    double mean = 0, a = 0, b = 0;  // x = mean + a sin(w tau) + b cos(w tau)
    double rms = 0;                 // of the residual
    bool ok = false;
};

// Least-squares sine of angular frequency w over samples [begin, end), tau = t - t0.
SineFit fitSine(const RawRun& run, std::size_t begin, std::size_t end, double t0, double w) {
    SineFit fit;
    if (end < begin + 4) return fit;
    double m[3][3] = {}, r[3] = {};
    double xx = 0;
    // sin and cos of w (t - t0) by rotation from sample to sample (a sampling interval seen
    // before reuses its rotation), computed afresh every 64 samples and wherever the interval
    // changes, so rounding never builds up.
    double s = 0, c = 1, stepDt = -1, stepSin = 0, stepCos = 1;
    for (std::size_t i = begin; i < end; ++i) {
        if ((i - begin) % 64 == 0 || stepDt < 0) {
            const double angle = w * (run.time[i] - t0);
            s = std::sin(angle);
            c = std::cos(angle);
        }
        const double x = run.position[i];
        m[0][1] += s;
        m[0][2] += c;
        m[1][1] += s * s;
        m[1][2] += s * c;
        m[2][2] += c * c;
        r[0] += x;
        r[1] += s * x;
        r[2] += c * x;
        xx += x * x;
        if (i + 1 < end) {
            const double dt = run.time[i + 1] - run.time[i];
            if (std::abs(dt - stepDt) > 1e-9 * dt) {
                if (stepDt >= 0) {
                    // A new interval: the next sample's angle afresh.
                    stepDt = -1;
                    continue;
                }
                stepDt = dt;
                stepSin = std::sin(w * dt);
                stepCos = std::cos(w * dt);
            }
            const double sn = s * stepCos + c * stepSin;
            c = c * stepCos - s * stepSin;
            s = sn;
        }
    }
    m[0][0] = static_cast<double>(end - begin);
    m[1][0] = m[0][1];
    m[2][0] = m[0][2];
    m[2][1] = m[1][2];
    const double r0[3] = {r[0], r[1], r[2]};
    double p[3];
    if (!solve3(m, r, p)) return fit;
    fit.mean = p[0];
    fit.a = p[1];
    fit.b = p[2];
    // The least-squares residual: sum of x^2 less p . (A^T x).
    const double ss = xx - (p[0] * r0[0] + p[1] * r0[1] + p[2] * r0[2]);
    fit.rms = std::sqrt(std::max(ss, 0.0) / static_cast<double>(end - begin));
    fit.ok = true;
    return fit;
}

// The force at time tc: a quadratic least-squares fit of the force over the samples within
// +-half of tc, taken at tc (at least kMinWindowSamples samples, the nearest ones).
double forceAt(const RawRun& run, double tc, double half) {
    const std::vector<double>& t = run.time;
    const std::size_t n = t.size();
    auto lo = static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), tc - half) - t.begin());
    auto hi = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), tc + half) - t.begin());
    while (hi - lo < kMinWindowSamples && (lo > 0 || hi < n)) {
        if (lo > 0) --lo;
        if (hi < n && hi - lo < kMinWindowSamples) ++hi;
    }
    double scale = 0;
    for (std::size_t i = lo; i < hi; ++i) scale = std::max(scale, std::abs(t[i] - tc));
    if (scale <= 0) scale = 1;
    double m[3][3] = {}, r[3] = {};
    double sum = 0;
    for (std::size_t i = lo; i < hi; ++i) {
        const double s = (t[i] - tc) / scale, f = run.force[i];
        m[0][0] += 1;
        m[0][1] += s;
        m[0][2] += s * s;
        m[1][2] += s * s * s;
        m[2][2] += s * s * s * s;
        r[0] += f;
        r[1] += s * f;
        r[2] += s * s * f;
        sum += f;
    }
    m[1][0] = m[0][1];
    m[1][1] = m[0][2];
    m[2][0] = m[0][2];
    m[2][1] = m[1][2];
    double p[3];
    if (hi - lo >= 3 && solve3(m, r, p) && std::isfinite(p[0])) return p[0];
    return hi > lo ? sum / static_cast<double>(hi - lo) : 0;
}

struct RawCycle {
    double tStart = 0, tEnd = 0, level = 0;
    DynoCycle c;                     // forces still raw (gas in)
    double temperatureSum = 0;
    std::size_t temperatureCount = 0;
    bool regular = true;
};

std::string fmt(const char* format, double a, double b = 0, double c = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, format, a, b, c);
    return buf;
}

}  // namespace

DynoAnalysis analyseDynoRun(const RawRun& run, std::optional<double> gasOverride) {
    const std::vector<double>& t = run.time;
    const std::vector<double>& x = run.position;
    const std::vector<double>& F = run.force;
    const std::size_t n = t.size();
    if (x.size() != n || F.size() != n || (!run.temperature.empty() && run.temperature.size() != n)) {
        throw DynoRunError("The run's columns hold different numbers of samples.");
    }
    const std::string none =
        "No test speed of the run holds two whole cycles after its settling cycle";
    if (n < 8) throw DynoRunError(none + ": it holds only " + std::to_string(n) + " samples.");
    const auto [mn, mx] = std::minmax_element(x.begin(), x.end());
    const double range = *mx - *mn;
    if (!(range > 0)) throw DynoRunError(none + ": the position never moves.");

    // Rough crossings, one per upward swing (trough to peak).
    const std::vector<Turn> turns = turningPoints(x, 0.1 * range);
    struct Rise {
        std::size_t trough, peak;
        double t;
    };
    std::vector<Rise> rises;
    for (std::size_t k = 0; k + 1 < turns.size(); ++k) {
        if (turns[k].peak || !turns[k + 1].peak) continue;
        const std::size_t a = turns[k].index, b = turns[k + 1].index;
        const double tc = upwardCrossing(run, a, b, 0.5 * (x[a] + x[b]));
        if (tc >= 0) rises.push_back({a, b, tc});
    }

    // Whole cycles between consecutive crossings, found again about their own mean.
    std::vector<RawCycle> cycles;
    for (std::size_t j = 0; j + 1 < rises.size(); ++j) {
        const Rise& r0 = rises[j];
        const Rise& r1 = rises[j + 1];
        RawCycle rc;
        double T = r1.t - r0.t;
        if (!(T > 0)) continue;
        auto b0 = static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), r0.t) - t.begin());
        auto e0 = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), r1.t) - t.begin());
        // The rough cycle's mean position over time (trapezoid rule).
        double area = 0;
        for (std::size_t i = b0; i + 1 < e0; ++i) area += 0.5 * (x[i] + x[i + 1]) * (t[i + 1] - t[i]);
        const double span = e0 > b0 + 1 ? t[e0 - 1] - t[b0] : 0;
        const double level = span > 0 ? area / span : 0.5 * (x[r0.trough] + x[r0.peak]);
        const double ts = upwardCrossing(run, r0.trough, r0.peak, level);
        const double te = upwardCrossing(run, r1.trough, r1.peak, level);
        // A run that begins or ends part-way up a rise has no crossing there: no whole cycle.
        if (ts < 0 || te <= ts) continue;
        T = te - ts;
        const double w = 2 * kPi / T;
        const auto begin = static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), ts) - t.begin());
        const auto end = static_cast<std::size_t>(std::upper_bound(t.begin(), t.end(), te) - t.begin());
        const SineFit fit = fitSine(run, begin, end, ts, w);
        if (!fit.ok) continue;
        const double A = std::hypot(fit.a, fit.b);
        rc.tStart = ts;
        rc.tEnd = te;
        rc.level = level;
        rc.regular = A > 0 && fit.rms <= kIrregular * A;
        DynoCycle& c = rc.c;
        c.begin = begin;
        c.end = end;
        c.period = T;
        c.amplitude = A;
        c.peakVelocity = w * A;
        // x - mean = A sin(w tau + phi): up through the mean at w tau = -phi, down at pi - phi.
        const double phi = std::atan2(fit.b, fit.a);
        const double tauUp = -phi / w;
        const double tauDown = (kPi - phi) / w;
        c.compressionForce = forceAt(run, ts + tauUp, kWindow * T);
        c.reboundForce = forceAt(run, ts + tauDown, kWindow * T);
        // Energy: the closed loop from (ts, level) through the samples to (te, level).
        double e = 0;
        double px = level, pf = at(t, F, ts);
        for (std::size_t i = begin; i < end; ++i) {
            e += 0.5 * (pf + F[i]) * (x[i] - px);
            px = x[i];
            pf = F[i];
        }
        e += 0.5 * (pf + at(t, F, te)) * (level - px);
        c.energy = e;
        if (!run.temperature.empty()) {
            for (std::size_t i = begin; i < end; ++i) rc.temperatureSum += run.temperature[i];
            rc.temperatureCount = end - begin;
        }
        cycles.push_back(rc);
    }

    // Speeds: runs of consecutive regular cycles, each period within 5 % of the one before.
    DynoAnalysis out;
    std::vector<std::vector<RawCycle>> groups;
    for (std::size_t j = 0; j < cycles.size();) {
        std::size_t k = j + 1;
        if (cycles[j].regular) {
            while (k < cycles.size() && cycles[k].regular &&
                   std::abs(cycles[k].tStart - cycles[k - 1].tEnd) <= 0.01 * cycles[k - 1].c.period &&
                   std::abs(cycles[k].c.period - cycles[k - 1].c.period) <=
                       kSamePeriod * cycles[k - 1].c.period) {
                ++k;
            }
        }
        std::vector<RawCycle> g(cycles.begin() + static_cast<std::ptrdiff_t>(j),
                                cycles.begin() + static_cast<std::ptrdiff_t>(k));
        if (g.size() >= 3) {
            g.erase(g.begin());  // the settling cycle
            groups.push_back(std::move(g));
        } else {
            const std::size_t left = g.size() - 1;
            double v = 0, T = 0;
            for (const RawCycle& rc : g) {
                v += rc.c.peakVelocity / static_cast<double>(g.size());
                T += rc.c.period / static_cast<double>(g.size());
            }
            out.dropped.push_back(
                fmt("The cycles from %.6g s to %.6g s are dropped: ", g.front().tStart, g.back().tEnd) +
                fmt("period %.4g s, peak velocity %.4g m/s, ", T, v) +
                std::to_string(left) + (left == 1 ? " whole cycle" : " whole cycles") +
                " after the settling cycle; a test speed needs two.");
        }
        j = k;
    }
    if (groups.empty()) {
        throw DynoRunError(none + " (" + std::to_string(cycles.size()) +
                           " whole cycles found). Record at least three whole cycles per speed, "
                           "the first one settling.");
    }

    for (const std::vector<RawCycle>& g : groups) {
        DynoSpeed s;
        double tsum = 0;
        std::size_t tcount = 0;
        for (const RawCycle& rc : g) {
            s.cycles.push_back(rc.c);
            tsum += rc.temperatureSum;
            tcount += rc.temperatureCount;
        }
        const double k = static_cast<double>(s.cycles.size());
        for (const DynoCycle& c : s.cycles) {
            s.period += c.period / k;
            s.stroke += 2 * c.amplitude / k;
            s.peakVelocity += c.peakVelocity / k;
            s.compressionForce += c.compressionForce / k;
            s.reboundForce += c.reboundForce / k;
            s.energy += c.energy / k;
        }
        if (tcount > 0) s.temperature = tsum / static_cast<double>(tcount);
        out.speeds.push_back(std::move(s));
    }
    std::stable_sort(out.speeds.begin(), out.speeds.end(),
                     [](const DynoSpeed& a, const DynoSpeed& b) { return a.peakVelocity < b.peakVelocity; });

    // Gas: the mid-stroke forces of the two slowest speeds (of different velocities) taken to
    // zero velocity on a straight line, each direction on its own; the mean of the two cancels
    // the seal friction, which pushes against the motion both ways. With a single speed the
    // mean of its two forces stands in.
    const DynoSpeed& s1 = out.speeds.front();
    const DynoSpeed* s2 = nullptr;
    for (const DynoSpeed& s : out.speeds) {
        if (s.peakVelocity > 1.05 * s1.peakVelocity) {
            s2 = &s;
            break;
        }
    }
    if (s2) {
        const double dv = s2->peakVelocity - s1.peakVelocity;
        const double c0 = s1.compressionForce -
                          s1.peakVelocity * (s2->compressionForce - s1.compressionForce) / dv;
        const double r0 =
            s1.reboundForce - s1.peakVelocity * (s2->reboundForce - s1.reboundForce) / dv;
        out.gasEstimated = 0.5 * (c0 + r0);
    } else {
        out.gasEstimated = 0.5 * (s1.compressionForce + s1.reboundForce);
    }
    out.gas = gasOverride ? *gasOverride : out.gasEstimated;
    for (DynoSpeed& s : out.speeds) {
        s.compressionForce -= out.gas;
        s.reboundForce -= out.gas;
        for (DynoCycle& c : s.cycles) {
            c.compressionForce -= out.gas;
            c.reboundForce -= out.gas;
        }
    }
    return out;
}

PeakVelocityCurve peakVelocityCurve(const DynoAnalysis& analysis) {
    PeakVelocityCurve c;
    for (const DynoSpeed& s : analysis.speeds) {
        c.velocity.push_back(s.peakVelocity);
        c.compressionForce.push_back(s.compressionForce);
        c.reboundForce.push_back(s.reboundForce);
    }
    return c;
}

}  // namespace kelmodex::model
