// Velocities, histogram, zones and the weighted curve of a logged damper channel.
#include "model/trackdata.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace kelmodex::model {

namespace {

std::string num(double v) {
    char buf[32];
    // %.10g keeps at most ten significant digits for the error messages, e.g. 0.1 prints as "0.1".
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// The !isfinite test also rejects NaN and the infinities, besides zero and negatives.
bool positiveNumber(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

std::vector<double> centralVelocity(const std::vector<double>& t, const std::vector<double>& x) {
    // Only the shorter of the two lengths is used. The ends use one-sided differences and the
    // interior points span two steps: t {0,1,2}, x {0,1,4} give {1, 2, 3}.
    const std::size_t n = std::min(t.size(), x.size());
    if (n < 2) throw TrackDataError("Velocities need at least two samples.");
    std::vector<double> v(n);
    v[0] = (x[1] - x[0]) / (t[1] - t[0]);
    for (std::size_t i = 1; i + 1 < n; ++i) v[i] = (x[i + 1] - x[i - 1]) / (t[i + 1] - t[i - 1]);
    v[n - 1] = (x[n - 1] - x[n - 2]) / (t[n - 1] - t[n - 2]);
    return v;
}

void centralVelocityInPlace(const std::vector<double>& t, std::vector<double>& x) {
    // This gives the same values as centralVelocity but overwrites the first n positions; entries
    // of x past n stay as they were.
    const std::size_t n = std::min(t.size(), x.size());
    if (n < 2) throw TrackDataError("Velocities need at least two samples.");
    double before = x[0];  // the position at i - 1, before it was overwritten
    x[0] = (x[1] - x[0]) / (t[1] - t[0]);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // The position at i is saved before it is overwritten, because the next step needs it as
        // its i - 1 neighbour.
        const double here = x[i];
        x[i] = (x[i + 1] - before) / (t[i + 1] - t[i - 1]);
        before = here;
    }
    // Here before holds the old x[n - 2], also when n is 2 and the loop never ran.
    x[n - 1] = (x[n - 1] - before) / (t[n - 1] - t[n - 2]);
}

HistogramSettings defaultHistogramSettings(Units units) {
    if (units == Units::SI) return {0.01, 0.05, 0.25};
    return {0.5, 2, 10};
}

// This returns the bin count on each side of zero: bin 0.01 and range 0.25 give 25, so 50 bins in
// all.
int checkedHalfBins(const HistogramSettings& s) {
    if (!positiveNumber(s.bin)) {
        throw TrackDataError("The bin width must be a positive number, not " + num(s.bin) + ".");
    }
    if (!positiveNumber(s.knee)) {
        throw TrackDataError("The knee must be a positive velocity, not " + num(s.knee) + ".");
    }
    if (!positiveNumber(s.range)) {
        throw TrackDataError("The range must be a positive velocity, not " + num(s.range) + ".");
    }
    const double n = std::round(s.range / s.bin);
    if (n < 1) {
        throw TrackDataError("The range " + num(s.range) + " is narrower than one bin of " +
                             num(s.bin) + ": make the range a whole number of bins.");
    }
    if (2 * n > kMaxHistogramBins) {
        throw TrackDataError("A range of " + num(s.range) + " in bins of " + num(s.bin) +
                             " makes " + num(2 * n) + " bins; at most " +
                             std::to_string(kMaxHistogramBins) +
                             " are drawn: widen the bins or narrow the range.");
    }
    // The check uses a relative tolerance, because range / bin is rarely exact in binary: 0.25
    // against 25 * 0.01 passes.
    if (std::abs(s.range - n * s.bin) > 1e-9 * s.range) {
        throw TrackDataError("The range " + num(s.range) + " is not a whole number of bins of " +
                             num(s.bin) + ": make it " + num(n * s.bin) + ".");
    }
    return static_cast<int>(n);
}

TrackHistogram trackHistogram(const std::vector<double>& v, const std::vector<double>& time,
                              const HistogramSettings& s) {
    // An empty time vector means no sample rate is wanted; otherwise there must be one time per
    // velocity.
    if (!time.empty() && time.size() != v.size()) {
        throw TrackDataError("The histogram needs one time per velocity.");
    }
    TrackHistogram h = trackHistogram(v.data(), time.empty() ? nullptr : time.data(), v.size(), 1, s);
    return h;
}

namespace {

// floor(q) for the bin index without a library call: exact below 2^52, where a double
// holds every integer; beyond, q is a whole number already (or not a number at all).
inline double floorOf(double q) {
    if (!(std::abs(q) < 4503599627370496.0)) return q;
    // Truncation rounds toward zero, so negatives are stepped down one: -2.5 truncates to -2,
    // which is above -2.5, so the result is -3.
    const double k = static_cast<double>(static_cast<long long>(q));
    return k > q ? k - 1 : k;
}

// The median of the steps between n rising times (the mean of the two middle ones for an even
// count of steps). A logger's clock gives few distinct steps: they are counted in a small table
// in one pass; a log with many distinct steps takes the general way.
double medianStep(const double* time, std::size_t n) {
    // Callers pass n of at least 2, so steps is at least 1.
    const std::size_t steps = n - 1;
    constexpr std::size_t kDistinct = 64;
    std::array<double, kDistinct> value{};
    std::array<std::size_t, kDistinct> count{};
    std::size_t distinct = 0;
    bool few = true;
    std::size_t k = 0;  // the step before's entry: most steps repeat it
    for (std::size_t i = 0; i + 1 < n && few; ++i) {
        const double d = time[i + 1] - time[i];
        // The previous step's entry is tried first; a linear search follows only when it does not
        // match.
        if (k >= distinct || value[k] != d) {
            k = 0;
            while (k < distinct && value[k] != d) ++k;
        }
        if (k == distinct) {
            // A 65th distinct step abandons the table; its partial counts are then never read.
            if (distinct == kDistinct) {
                few = false;
                break;
            }
            value[distinct++] = d;
        }
        ++count[k];
    }
    // The k-th smallest step (0-based).
    std::array<std::size_t, kDistinct> order{};
    std::vector<double> all;
    if (few) {
        for (std::size_t k = 0; k < distinct; ++k) order[k] = k;
        // Indices are sorted by step value, so that adding up counts in this order walks the steps
        // from smallest to largest.
        std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(distinct),
                  [&](std::size_t a, std::size_t b) { return value[a] < value[b]; });
    } else {
        all.resize(steps);
        for (std::size_t i = 0; i < steps; ++i) all[i] = time[i + 1] - time[i];
    }
    const auto kth = [&](std::size_t want) {
        if (!few) {
            // Each call runs nth_element over the whole vector, so the second call for m - 1 is
            // still correct after the first has reordered it.
            std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(want),
                             all.end());
            return all[want];
        }
        // Counts are added up until they pass want. For steps 0.01 three times and 0.02 once,
        // kth(2) and kth(1) are both 0.01, so the median is 0.01.
        std::size_t seen = 0;
        for (std::size_t j = 0; j < distinct; ++j) {
            seen += count[order[j]];
            if (want < seen) return value[order[j]];
        }
        return value[order[distinct - 1]];
    };
    const std::size_t m = steps / 2;
    const double upper = kth(m);
    if (steps % 2 == 1) return upper;
    return (upper + kth(m - 1)) / 2;
}

}  // namespace

TrackHistogram trackHistogram(const double* v, const double* time, std::size_t size, double scale,
                              const HistogramSettings& s) {
    // The settings are validated before the sample count, so a bad setting is reported even for an
    // empty log.
    const int n = checkedHalfBins(s);
    if (size == 0) throw TrackDataError("The histogram has no samples.");
    TrackHistogram h;
    h.samples = size;
    h.bin = s.bin;
    h.halfBins = n;
    // Index k + n holds bin [k*bin, (k+1)*bin) for k from -n to n-1. With bin 0.01 and n 25,
    // -0.003 lands in index 24 and 0.003 in index 25.
    std::vector<std::size_t> counts(static_cast<std::size_t>(2 * n), 0);
    std::size_t below = 0, above = 0, still = 0, cLow = 0, cHigh = 0, rLow = 0, rHigh = 0;
    double cSum = 0, rSum = 0;
    const double bin = s.bin, knee = s.knee, dn = n;
    for (std::size_t i = 0; i < size; ++i) {
        const double x = scale == 1 ? v[i] : v[i] * scale;
        const double k = floorOf(x / bin);
        if (k < -dn) {
            ++below;
        } else if (k >= dn) {
            ++above;
        } else {
            ++counts[static_cast<std::size_t>(k + dn)];
        }
        // A velocity equal to the knee counts as high speed, on either side; an exact 0 counts as
        // still.
        if (x > 0) {
            cSum += x;
            if (x < knee) ++cLow; else ++cHigh;
        } else if (x < 0) {
            rSum -= x;
            if (x > -knee) ++rLow; else ++rHigh;
        } else {
            ++still;
        }
    }
    // Percentages are taken of all samples, so the bins together with below and above add up to
    // 100.
    const double total = static_cast<double>(size);
    const auto pct = [total](std::size_t c) { return 100.0 * static_cast<double>(c) / total; };
    h.percent.resize(counts.size());
    std::transform(counts.begin(), counts.end(), h.percent.begin(), pct);
    h.below = pct(below);
    h.above = pct(above);
    h.zones = {pct(still), pct(cLow), pct(cHigh), pct(rLow), pct(rHigh)};
    // A direction with no samples reports a mean of 0 instead of dividing by zero.
    h.meanCompression = cLow + cHigh ? cSum / static_cast<double>(cLow + cHigh) : 0;
    h.meanRebound = rLow + rHigh ? rSum / static_cast<double>(rLow + rHigh) : 0;
    if (time && size >= 2) {
        const double median = medianStep(time, size);
        // A median step of zero or less gives a rate of 0.
        h.rate = median > 0 ? 1 / median : 0;
    }
    return h;
}

double branchForce(const CurveBranch& b, double v) {
    const std::size_t n = std::min(b.velocity.size(), b.force.size());
    if (n == 0) return 0;
    // The samples, from the origin where the first is not at 0.
    const bool origin = b.velocity[0] != 0;
    const auto vel = [&](std::size_t i) { return origin ? (i == 0 ? 0.0 : b.velocity[i - 1]) : b.velocity[i]; };
    const auto frc = [&](std::size_t i) { return origin ? (i == 0 ? 0.0 : b.force[i - 1]) : b.force[i]; };
    const std::size_t m = n + (origin ? 1 : 0);
    // A branch with a single sample at velocity 0 has no segment and returns that sample's force.
    if (m == 1) return frc(0);
    // The segment holding v: the first sample above v ends it; past the end, the last segment.
    std::size_t lo = 0, hi = m;  // first index with vel > v
    // This binary search assumes velocities that rise with index.
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (vel(mid) > v) hi = mid; else lo = mid + 1;
    }
    // Clamping makes speeds past either end extrapolate along the nearest segment. For samples
    // (0.1, 100) and (0.2, 300) after the origin, 0.05 gives 50 and 0.3 gives 500.
    std::size_t j = std::clamp<std::size_t>(lo, 1, m - 1);
    const double v0 = vel(j - 1), v1 = vel(j), f0 = frc(j - 1), f1 = frc(j);
    // Two equal velocities (or a NaN) return the segment's end force instead of dividing by zero.
    if (!(v1 != v0)) return f1;
    return f0 + (f1 - f0) * (v - v0) / (v1 - v0);
}

WeightedCurve weightCurve(const std::vector<double>& v, double knee, double motionRatio,
                          const CurveBranch& compression, const CurveBranch& rebound,
                          Units units) {
    WeightedCurve w;
    double sum[4] = {0, 0, 0, 0};
    std::size_t count[4] = {0, 0, 0, 0};
    double power = 0;
    const bool si = units == Units::SI;
    for (const double x : v) {
        // Zones use the logged velocity x, while the curves are read at x scaled by the motion
        // ratio.
        const double chart = x * motionRatio;
        // Rebound is read at the positive chart speed; its force keeps whatever sign the stored
        // branch has.
        const double f = x >= 0 ? branchForce(compression, chart) : branchForce(rebound, -chart);
        int zone = -1;
        if (x > 0) zone = x < knee ? 0 : 1;
        else if (x < 0) zone = x > -knee ? 2 : 3;
        if (zone >= 0) {
            // The magnitude is used, so a rebound branch stored with negative forces still gives
            // positive means.
            sum[zone] += std::abs(f);
            ++count[zone];
        }
        // In US units both force and velocity are converted by the library constants before the
        // product; zero velocities add to the power but belong to no zone.
        power += si ? f * chart : (f * kNewtonsPerPound) * (chart / kUsVelocityFactor);
    }
    const auto mean = [&](int z) { return count[z] ? sum[z] / static_cast<double>(count[z]) : 0.0; };
    w.compressionLow = mean(0);
    w.compressionHigh = mean(1);
    w.reboundLow = mean(2);
    w.reboundHigh = mean(3);
    // Power is averaged over every sample, zeros included.
    w.power = v.empty() ? 0 : power / static_cast<double>(v.size());
    return w;
}

namespace {

// The words of a channel name, lower case: split at anything not a letter or digit, at a lower
// case letter followed by an upper case one, and between letters and digits.
std::vector<std::string> words(const std::string& name) {
    std::vector<std::string> out;
    std::string cur;
    char prev = 0;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u)) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            // A split falls at a lower-to-upper case step or at a letter-digit boundary:
            // "DampPosFL2" gives damp, pos, fl and 2, while a run of capitals stays together, so
            // "FLDamp" gives the single word fldamp.
            const bool split = !cur.empty() &&
                               ((std::islower(static_cast<unsigned char>(prev)) && std::isupper(u)) ||
                                (std::isdigit(static_cast<unsigned char>(prev)) != 0) != (std::isdigit(u) != 0));
            if (split) {
                out.push_back(cur);
                cur.clear();
            }
            cur += static_cast<char>(std::tolower(u));
        }
        // prev keeps the original character, before lower-casing, so the case test above still
        // sees capitals.
        prev = c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

bool has(const std::vector<std::string>& w, const char* word) {
    return std::find(w.begin(), w.end(), word) != w.end();
}

bool startsWithAny(const std::vector<std::string>& w, std::initializer_list<const char*> stems) {
    for (const std::string& x : w) {
        for (const char* s : stems) {
            // rfind at position 0 matches only at the start, so this is a starts-with test.
            if (x.rfind(s, 0) == 0) return true;
        }
    }
    return false;
}

// Which corner a name names (0..3), or -1.
int cornerOf(const std::vector<std::string>& w) {
    // Corners are numbered 0 left front, 1 right front, 2 left rear, 3 right rear; "rr" is listed
    // twice only to fill its row.
    static const char* codes[4][2] = {{"lf", "fl"}, {"rf", "fr"}, {"lr", "rl"}, {"rr", "rr"}};
    for (int c = 0; c < 4; ++c) {
        if (has(w, codes[c][0]) || has(w, codes[c][1])) return c;
    }
    const bool front = has(w, "front") || has(w, "f");
    // A lone "r" counts as rear, never right, so "f" with "r" names a rear corner only when a left
    // or right word is present too.
    const bool rear = has(w, "rear") || has(w, "r") || has(w, "back");
    const bool left = has(w, "left") || has(w, "l") || has(w, "lh");
    const bool right = has(w, "right") || has(w, "rh");
    if (front && left) return 0;
    if (front && right) return 1;
    if (rear && left) return 2;
    if (rear && right) return 3;
    // A code glued to the end of a word: "dampfl", "shockrr".
    for (const std::string& x : w) {
        // Words of two letters or fewer were already matched whole by the code tests above.
        if (x.size() <= 2) continue;
        const std::string tail = x.substr(x.size() - 2);
        for (int c = 0; c < 4; ++c) {
            if (tail == codes[c][0] || tail == codes[c][1]) return c;
        }
    }
    return -1;
}

}  // namespace

// A name scores 1 for naming a corner, plus 4 for a position-like stem and minus 6 for a
// measured-quantity stem; a name with both gets -1 and is dropped. "DampPosFL" scores 5, while
// "VelocityFL" is skipped.
std::array<std::optional<std::size_t>, 4> guessCorners(const std::vector<std::string>& names) {
    std::array<std::optional<std::size_t>, 4> out;
    std::array<int, 4> best{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::vector<std::string> w = words(names[i]);
        const int corner = cornerOf(w);
        if (corner < 0) continue;
        int score = 1;
        if (startsWithAny(w, {"pos", "damp", "shock", "susp", "travel", "disp", "stroke", "pot",
                               "ride", "spring"})) {
            score += 4;
        }
        if (startsWithAny(w, {"vel", "speed", "force", "temp", "pres", "load", "acc", "brake",
                               "tyre", "tire", "rpm", "strain", "angle"})) {
            score -= 6;
        }
        if (score <= 0) continue;
        // The comparison is strict, so on equal scores the earliest name keeps the corner.
        if (!out[corner] || score > best[corner]) {
            out[corner] = i;
            best[corner] = score;
        }
    }
    return out;
}

}  // namespace kelmodex::model
