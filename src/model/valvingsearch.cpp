// Valving search: every valve x high-speed x low-speed set-up of a branch, its curve computed as
// Plot computes it, ranked by how well it meets a measured curve.
#include "model/valvingsearch.h"

#include "model/dampergeometry.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

#include "model/interpolation.h"
#include "model/synthesis.h"

namespace kelmodex::model {
namespace {

std::string number(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const char* branchName(BranchKind kind) {
    return kind == BranchKind::Compression ? "compression" : "rebound";
}
const char* velocityUnit(bool si) {
    return si ? "m/s" : "inches/s";
}

double slopeFactor(BranchKind kind, double lowSpeedRecord) {
    return kind == BranchKind::Compression ? compressionSlopeFactor(lowSpeedRecord)
                                           : reboundSlopeFactor(lowSpeedRecord);
}

// The display conversion of one branch, as Plot applies it.
struct Conversion {
    double sitousVel, sitousForce, scale, motionratio, gas;
    double velocity(double v) const { return displayVelocityOf(v, sitousVel, scale, motionratio); }
    double force(double gridForce) const {
        return displayForceOf(gridForce, scale, sitousForce, gas, motionratio);
    }
};

Conversion conversionOf(BranchKind kind, const SearchGeometry& g) {
    const double shaft = kind == BranchKind::Compression ? g.internalshaft : g.externalshaft;
    const UnitFactors u = unitFactors(g.si);
    const double gasforce = 0;
    return {u.velocity, u.force, workingArea(g.piston, shaft) / kReferenceArea, g.motionratio,
            gasforce / u.force};
}

[[noreturn]] void refuseGeometry(const SearchGeometry& g, BranchKind kind) {
    throw std::invalid_argument("The piston diameter " + number(g.piston) + " mm, the shafts " +
                                number(g.internalshaft) + " and " + number(g.externalshaft) +
                                " mm and the motion ratio " + number(g.motionratio) + " give " +
                                branchName(kind) +
                                " curves that are not finite numbers; type dimensions and a motion "
                                "ratio of a real damper.");
}

// The geometry check Plot makes, so that the search ranks exactly what Plot would draw.
void checkGeometry(const SearchGeometry& g) {
    const UnitFactors u = unitFactors(g.si);
    checkedGeometry(g.piston, g.internalshaft, g.externalshaft, g.motionratio, u.velocity, u.force);
}

void checkRange(double from, double to, bool si) {
    if (std::isnan(from) || std::isnan(to) || !std::isfinite(from) || from < 0) {
        throw std::invalid_argument("The velocity range must start at a number of 0 " +
                                    std::string(velocityUnit(si)) + " or more, not " +
                                    number(from) + ".");
    }
    if (!(from <= to)) {
        throw std::invalid_argument("The velocity range " + number(from) + " to " + number(to) +
                                    " " + velocityUnit(si) +
                                    " is empty: its end must not lie below its start.");
    }
}

// The target's samples inside the range, by ascending velocity (stable: equal velocities keep
// their order, so the sum runs the same way every time), thinned to kMaxTargetSamples.
struct Samples {
    std::vector<double> velocity, force;
    std::size_t inRange = 0;  // before thinning
};

Samples samplesInRange(const BranchQuery& q, const SearchSettings& s) {
    const TargetCurve& t = q.target;
    const bool si = s.geometry.si;
    if (t.velocity.size() != t.force.size()) {
        throw std::invalid_argument(std::string("The ") + branchName(q.kind) + " target has " +
                                    std::to_string(t.velocity.size()) + " velocities but " +
                                    std::to_string(t.force.size()) + " forces.");
    }
    for (std::size_t i = 0; i < t.velocity.size(); ++i) {
        if (!std::isfinite(t.velocity[i]) || !std::isfinite(t.force[i])) {
            throw std::invalid_argument(
                std::string("Sample ") + std::to_string(i + 1) + " of the " + branchName(q.kind) +
                " target is not a finite number (velocity " + number(t.velocity[i]) + ", force " +
                number(t.force[i]) + ").");
        }
        if (std::fabs(t.force[i]) > kLargestTargetForce) {
            throw std::invalid_argument(
                std::string("Sample ") + std::to_string(i + 1) + " of the " + branchName(q.kind) +
                " target has a force of " + number(t.force[i]) +
                ", too large to compare: target forces must lie within " +
                number(kLargestTargetForce) + " " + (si ? "N" : "lbs") +
                " for the error sums to stay finite.");
        }
    }
    std::vector<std::size_t> order;
    bool sorted = true;
    for (std::size_t i = 0; i < t.velocity.size(); ++i) {
        if (t.velocity[i] >= s.from && t.velocity[i] <= s.to) {
            if (!order.empty() && t.velocity[i] < t.velocity[order.back()]) sorted = false;
            order.push_back(i);
        }
    }
    if (order.empty()) {
        const std::string range =
            s.to == std::numeric_limits<double>::infinity()
                ? number(s.from) + " " + velocityUnit(si) + " and above"
                : number(s.from) + " to " + number(s.to) + " " + velocityUnit(si);
        throw std::invalid_argument(std::string("The ") + branchName(q.kind) +
                                    " target has no sample in the velocity range " + range +
                                    "; widen the range or choose another curve.");
    }
    if (!sorted) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return t.velocity[a] < t.velocity[b];
        });
    }
    Samples out;
    out.inRange = order.size();
    const std::size_t n = order.size();
    const std::size_t kept = std::min(n, kMaxTargetSamples);
    out.velocity.reserve(kept);
    out.force.reserve(kept);
    for (std::size_t j = 0; j < kept; ++j) {
        // Even thinning: position floor(j (n - 1) / (kept - 1)), every position when n == kept.
        const std::size_t at = n == kept ? j : j * (n - 1) / (kept - 1);
        out.velocity.push_back(t.velocity[order[at]]);
        out.force.push_back(t.force[order[at]]);
    }
    return out;
}

// Choices of one pop-up, one per data record (the first item that selects it), by record.
std::vector<Choice> distinctRecords(const std::vector<Choice>& choices) {
    std::vector<Choice> out;
    for (const Choice& c : choices) {
        if (c.record == 0) continue;
        const bool seen = std::any_of(out.begin(), out.end(),
                                      [&](const Choice& o) { return o.record == c.record; });
        if (!seen) out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Choice& a, const Choice& b) { return a.record < b.record; });
    return out;
}

bool nonDecreasing(const std::vector<double>& v) {
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (!(v[i - 1] <= v[i])) return false;
    }
    return true;
}

// A scored set-up, kept by the indices of its choices.
struct Scored {
    double rms, sse, max;
    std::size_t valve, highSpeed, lowSpeed;  // indices into the distinct choices
};

// The best `top` set-ups of one worker, best first: lower RMS, then lower records (the choice
// lists are in record order, so their indices order like the records).
class Leaders {
  public:
    explicit Leaders(std::size_t top) : top_(top) {}
    static bool better(const Scored& a, const Scored& b) {
        if (a.rms != b.rms) return a.rms < b.rms;
        return std::tie(a.valve, a.highSpeed, a.lowSpeed) <
               std::tie(b.valve, b.highSpeed, b.lowSpeed);
    }
    void offer(const Scored& s) {
        if (top_ == 0) return;
        if (list_.size() == top_ && !better(s, list_.back())) return;
        list_.insert(std::upper_bound(list_.begin(), list_.end(), s, better), s);
        if (list_.size() > top_) list_.pop_back();
    }
    // A partial sum of squares beyond this cannot reach the list any more. The margin keeps a
    // candidate whose RMS might still round to the last one's (and win on its records).
    double bound() const {
        if (top_ == 0) return -1;
        if (list_.size() < top_) return std::numeric_limits<double>::infinity();
        return list_.back().sse * (1 + 1e-9) + 1e-300;
    }
    const std::vector<Scored>& list() const { return list_; }

  private:
    std::size_t top_;
    std::vector<Scored> list_;
};

// Everything one branch search shares between its workers.
struct BranchWork {
    const BranchQuery* query;
    const SearchGeometry* geometry;
    std::vector<Choice> valves, highSpeed, lowSpeed;
    Samples samples;
    Conversion conv;
    std::vector<double> displayForce;  // display force of grid force i
    const std::vector<double>* refBleedVel;
    const std::vector<double>* refBleedForce;
    const BleedTableData* bleedvel;
    const BleedTableData* bleedforce;
    // Set-ups sharing one force grid share every resampled bleed: one group per grid size.
    struct Member {
        std::size_t valve, highSpeed;  // indices into valves, highSpeed
    };
    std::map<std::size_t, std::vector<Member>> groups;  // grid size -> members
};

// A worker's view of one set-up's curve: velocity i is computed on demand from the shared
// shim velocity and the low-speed position's resampled bleed, with Plot's operations.
struct CurveView {
    const double* shim;
    const double* bleed;
    const double* force;  // display forces of the grid
    std::size_t n;
    double slope;
    const Conversion* conv;
    double velocity(std::size_t i) const {
        return conv->velocity(branchVelocity(shim[i], bleed[i], slope));
    }
};

enum class Outcome { Unreached, Pruned, Scored };

// The first index below hi whose approximate value w(i) is wt or more (hi when none), by
// galloping down from hi: targets come fastest first, so each search ends below the last.
template <class W>
std::size_t gallopDown(const W& w, std::size_t hi, double wt) {
    if (hi == 0 || w(hi - 1) < wt) return hi;
    std::size_t top = hi - 1, step = 1;  // w(top) >= wt
    while (top >= step && w(top - step) >= wt) {
        top -= step;
        step *= 2;
    }
    std::size_t left = top >= step ? top - step + 1 : 0, right = top;
    while (left < right) {
        const std::size_t mid = left + (right - left) / 2;
        if (w(mid) < wt) {
            left = mid + 1;
        } else {
            right = mid;
        }
    }
    return left;
}

// Scores a curve whose summed shim and bleed velocity does not fall with the grid force (its
// velocities then do not fall either: each operation after the sum keeps the order). The
// samples are taken fastest first, where forces and so differences are largest, so that a
// poor set-up is dropped early. The first curve sample at or above each target velocity is
// found in that sum, against the target velocity carried back through the operations, then
// settled with the exact velocities. The caller has made sure the curve reaches the fastest.
Outcome scoreMonotone(const CurveView& c, const Samples& s, double bound, double& sse,
                      double& maxDiff) {
    const std::size_t n = c.n;
    const double inverse = c.conv->scale / (c.conv->sitousVel * c.conv->motionratio) * c.slope;
    auto w = [&c](std::size_t i) { return c.shim[i] + c.bleed[i]; };
    sse = 0;
    maxDiff = 0;
    std::size_t hi = n;
    for (std::size_t k = s.velocity.size(); k-- > 0;) {
        const double target = s.velocity[k];
        std::size_t i = gallopDown(w, hi, target * inverse);
        if (i >= n) i = n - 1;
        double vi = c.velocity(i), before = 0;
        bool hasBefore = false;
        if (vi >= target) {
            while (i > 0) {
                const double v = c.velocity(i - 1);
                if (!(v >= target)) {
                    before = v;
                    hasBefore = true;
                    break;
                }
                --i;
                vi = v;
            }
        } else {
            do {
                before = vi;
                vi = c.velocity(++i);
            } while (!(vi >= target));
            hasBefore = true;
        }
        double f;
        if (vi == target) {
            f = c.force[i];
        } else if (!hasBefore) {
            return Outcome::Unreached;  // the curve starts above the target velocity
        } else {
            f = c.force[i - 1] +
                (c.force[i] - c.force[i - 1]) * ((target - before) / (vi - before));
        }
        const double d = f - s.force[k];
        sse += d * d;
        maxDiff = std::max(maxDiff, std::fabs(d));
        if (sse > bound) return Outcome::Pruned;
        hi = i + 1;
    }
    return Outcome::Scored;
}

// The general case: every velocity computed, the first one at or above t found through the
// running maximum, which rises where the velocities do not.
Outcome scoreAny(const CurveView& c, const Samples& s, double bound, std::vector<double>& v,
                 std::vector<double>& peak, double& sse, double& maxDiff) {
    const std::size_t n = c.n;
    v.resize(n);
    peak.resize(n);
    double running = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = c.velocity(i);
        if (v[i] > running) running = v[i];
        peak[i] = running;
    }
    sse = 0;
    maxDiff = 0;
    for (std::size_t k = s.velocity.size(); k-- > 0;) {
        const double target = s.velocity[k];
        const std::size_t i = static_cast<std::size_t>(
            std::lower_bound(peak.begin(), peak.end(), target) - peak.begin());
        if (i == n) return Outcome::Unreached;
        double f;
        if (v[i] == target) {
            f = c.force[i];
        } else if (i == 0) {
            return Outcome::Unreached;
        } else {
            const double a = v[i - 1];
            f = c.force[i - 1] + (c.force[i] - c.force[i - 1]) * ((target - a) / (v[i] - a));
        }
        const double d = f - s.force[k];
        sse += d * d;
        maxDiff = std::max(maxDiff, std::fabs(d));
        if (sse > bound) return Outcome::Pruned;
    }
    return Outcome::Scored;
}

// The bleed curves resampled onto one force grid: every low-speed record either branch
// searches and the reference bleed (one bleed table serves both branches).
struct GridBleeds {
    std::vector<double> grid;
    std::vector<std::size_t> records;            // the record of each resampled curve, ascending
    std::vector<std::vector<double>> resampled;  // empty where it cannot be resampled
    std::vector<char> rises;
    std::size_t indexOf(std::size_t record) const {
        return static_cast<std::size_t>(std::lower_bound(records.begin(), records.end(), record) -
                                        records.begin());
    }
    const std::vector<double>& reference() const {
        return resampled[indexOf(static_cast<std::size_t>(kReferenceBleedRecord))];
    }
};

// What a worker keeps from one task to the next: its leaders per branch, its counts and the
// storage of resampled curves, so that large vectors are not made anew for every grid.
struct WorkerState {
    explicit WorkerState(std::size_t branches, std::size_t top)
        : leaders(branches, Leaders(top)), candidates(branches, 0), reaching(branches, 0) {}
    std::vector<Leaders> leaders;
    std::vector<std::size_t> candidates, reaching;
    GridBleeds bleeds;
    BleedBatch batch;
    std::vector<double> shim;
    std::vector<std::size_t> falls;
    std::vector<double> scratchVelocity, scratchPeak;
};

// records: ascending, the reference bleed's among them.
void resampleBleeds(const BranchWork& any, std::size_t gridSize,
                    const std::vector<std::size_t>& records, WorkerState& ws) {
    GridBleeds& b = ws.bleeds;
    b.grid = forceGrid(static_cast<double>(gridSize - 1));
    b.records = records;
    std::vector<std::pair<const std::vector<double>*, const std::vector<double>*>> curves;
    for (std::size_t record : records) {
        curves.push_back({&(*any.bleedvel)[record - 1], &(*any.bleedforce)[record - 1]});
    }
    bleedVelocitiesMany(curves, b.grid, b.resampled, ws.batch);
    if (b.reference().size() != gridSize) {
        // No set-up can be computed: bleedVelocities says why.
        bleedVelocities(*any.refBleedVel, *any.refBleedForce, b.grid);
    }
    b.rises.resize(b.resampled.size());
    for (std::size_t i = 0; i < b.resampled.size(); ++i) b.rises[i] = nonDecreasing(b.resampled[i]);
}

// What the workers of one search share to report progress and to stop early.
struct SearchControl {
    std::atomic<bool> stop{false};      // a failure or a cancel: leave before the next set-up
    std::atomic<bool> cancelled{false};
    std::atomic<std::size_t> done{0};   // set-ups searched
};

void searchMembers(const BranchWork& work, std::size_t branch,
                   const std::vector<BranchWork::Member>& members, WorkerState& ws,
                   SearchControl& control) {
    const BranchQuery& q = *work.query;
    const GridBleeds& gb = ws.bleeds;
    const std::size_t gridSize = gb.grid.size();
    const std::size_t lowCount = work.lowSpeed.size();
    std::vector<const std::vector<double>*> bleeds(lowCount);
    std::vector<char> bleedRises(lowCount);
    std::vector<double> slopes(lowCount);
    for (std::size_t j = 0; j < lowCount; ++j) {
        const std::size_t record = work.lowSpeed[j].record;
        const std::size_t index = gb.indexOf(record);
        bleeds[j] = &gb.resampled[index];
        bleedRises[j] = gb.rises[index];
        slopes[j] = slopeFactor(q.kind, static_cast<double>(record));
    }
    const double fastest = work.samples.velocity.back();
    Leaders& leaders = ws.leaders[branch];
    std::vector<double>& shim = ws.shim;
    std::vector<std::size_t>& falls = ws.falls;
    for (const BranchWork::Member& member : members) {
        if (control.stop.load(std::memory_order_relaxed)) return;
        control.done.fetch_add(lowCount, std::memory_order_relaxed);
        const std::size_t v = work.valves[member.valve].record - 1;
        const std::size_t k = work.highSpeed[member.highSpeed].record - 1;
        try {
            shimVelocityOnGrid((*q.velocities)[v][k], (*q.forces)[v][k], gb.grid, gb.reference(),
                               shim);
        } catch (const std::invalid_argument&) {
            continue;  // a reference curve Plot cannot resample: no candidate
        }
        // Where the shim velocity falls (the straightened part falls when the reference bleed
        // outruns the reference curve), the sum with a rising bleed may still rise: only those
        // places need a look per low-speed position.
        falls.clear();
        for (std::size_t i = 1; i < shim.size(); ++i) {
            if (!(shim[i - 1] <= shim[i])) falls.push_back(i);
        }
        for (std::size_t j = 0; j < lowCount; ++j) {
            if (bleeds[j]->size() != gridSize) continue;
            if (control.stop.load(std::memory_order_relaxed)) return;
            ++ws.candidates[branch];
            const double* bl = bleeds[j]->data();
            const CurveView c{shim.data(), bl,        work.displayForce.data(),
                              gridSize,    slopes[j], &work.conv};
            bool rises = bleedRises[j];
            for (std::size_t f = 0; rises && f < falls.size(); ++f) {
                const std::size_t i = falls[f];
                rises = shim[i - 1] + bl[i - 1] <= shim[i] + bl[i];
            }
            if (rises) {
                const double first = c.velocity(0), last = c.velocity(gridSize - 1);
                if (!std::isfinite(first) || !std::isfinite(last)) {
                    refuseGeometry(*work.geometry, q.kind);
                }
                if (!(last >= fastest)) continue;
            } else {
                double peak = -std::numeric_limits<double>::infinity();
                for (std::size_t i = 0; i < gridSize; ++i) {
                    const double vi = c.velocity(i);
                    if (!std::isfinite(vi)) refuseGeometry(*work.geometry, q.kind);
                    peak = std::max(peak, vi);
                }
                if (!(peak >= fastest)) continue;
            }
            ++ws.reaching[branch];
            double sse = 0, maxDiff = 0;
            const double bound = leaders.bound();
            const Outcome o = rises ? scoreMonotone(c, work.samples, bound, sse, maxDiff)
                                    : scoreAny(c, work.samples, bound, ws.scratchVelocity,
                                               ws.scratchPeak, sse, maxDiff);
            if (o != Outcome::Scored) continue;
            const double rms = std::sqrt(sse / static_cast<double>(work.samples.velocity.size()));
            leaders.offer({rms, sse, maxDiff, member.valve, member.highSpeed, j});
        }
    }
}

// The record of a choice exists in the data (the valve's row, its high-speed record).
BranchWork prepare(const BranchQuery& q, const BleedTableData& bleedvel,
                   const BleedTableData& bleedforce, const SearchSettings& s) {
    if (!q.velocities || !q.forces) {
        throw std::invalid_argument(std::string("The ") + branchName(q.kind) +
                                    " reference curves are missing.");
    }
    BranchWork work;
    work.query = &q;
    work.geometry = &s.geometry;
    work.samples = samplesInRange(q, s);
    work.conv = conversionOf(q.kind, s.geometry);
    work.bleedvel = &bleedvel;
    work.bleedforce = &bleedforce;
    const std::size_t bleeds = std::min(bleedvel.size(), bleedforce.size());
    if (bleeds < static_cast<std::size_t>(kReferenceBleedRecord)) {
        throw std::invalid_argument("The bleed data hold " + std::to_string(bleeds) +
                                    " curves; the reference bleed is curve " +
                                    std::to_string(kReferenceBleedRecord) + ".");
    }
    work.refBleedVel = &bleedvel[kReferenceBleedRecord - 1];
    work.refBleedForce = &bleedforce[kReferenceBleedRecord - 1];

    for (const Choice& c : distinctRecords(q.lowSpeed)) {
        if (c.record <= bleeds) work.lowSpeed.push_back(c);
    }
    work.valves = distinctRecords(q.valves);
    work.highSpeed = distinctRecords(q.highSpeed);
    std::size_t largestGrid = 0;
    for (std::size_t vi = 0; vi < work.valves.size(); ++vi) {
        const std::size_t v = work.valves[vi].record - 1;
        if (v >= q.velocities->size() || v >= q.forces->size()) continue;
        for (std::size_t hi = 0; hi < work.highSpeed.size(); ++hi) {
            const std::size_t k = work.highSpeed[hi].record - 1;
            if (k >= (*q.velocities)[v].size() || k >= (*q.forces)[v].size()) continue;
            const std::vector<double>& force = (*q.forces)[v][k];
            if (force.empty()) continue;
            // Refuses a force beyond the physical bound before anything is allocated.
            const std::size_t size = forceGrid(force.back()).size();
            if (size < 100) continue;  // below 99 N: Plot cannot compute it either
            work.groups[size].push_back({vi, hi});
            largestGrid = std::max(largestGrid, size);
        }
    }
    work.displayForce.resize(largestGrid);
    const double sign = q.kind == BranchKind::Compression ? 1.0 : -1.0;
    for (std::size_t i = 0; i < largestGrid; ++i) {
        work.displayForce[i] = work.conv.force(sign * static_cast<double>(i));
        if (!std::isfinite(work.displayForce[i])) refuseGeometry(s.geometry, q.kind);
    }
    return work;
}

// The set-ups of every branch that share one force grid, and so its resampled bleeds.
struct Task {
    std::size_t gridSize;
    std::vector<std::pair<std::size_t, const std::vector<BranchWork::Member>*>> members;
    double cost = 0;
};

BranchResult collect(const BranchWork& work, const std::vector<WorkerState>& states,
                     std::size_t branch, std::size_t top) {
    BranchResult r;
    r.samples = work.samples.velocity.size();
    r.inRange = work.samples.inRange;
    r.fastestSample = work.samples.velocity.back();
    Leaders all(top);
    for (const WorkerState& ws : states) {
        r.candidates += ws.candidates[branch];
        r.reaching += ws.reaching[branch];
        for (const Scored& sc : ws.leaders[branch].list()) all.offer(sc);
    }
    for (const Scored& sc : all.list()) {
        r.matches.push_back({work.valves[sc.valve], work.highSpeed[sc.highSpeed],
                             work.lowSpeed[sc.lowSpeed], sc.rms, sc.max});
    }
    return r;
}

std::vector<BranchResult> run(const std::vector<const BranchQuery*>& queries,
                              const BleedTableData& bleedvel, const BleedTableData& bleedforce,
                              const SearchSettings& s) {
    checkGeometry(s.geometry);
    checkRange(s.from, s.to, s.geometry.si);
    std::vector<BranchWork> works;
    for (const BranchQuery* q : queries) works.push_back(prepare(*q, bleedvel, bleedforce, s));

    std::map<std::size_t, Task> byGrid;
    for (std::size_t b = 0; b < works.size(); ++b) {
        for (const auto& [size, members] : works[b].groups) {
            Task& t = byGrid[size];
            t.gridSize = size;
            t.members.push_back({b, &members});
            t.cost += static_cast<double>(size) * 2.0 * static_cast<double>(members.size());
        }
    }
    // Largest tasks first, so that the workers finish together.
    std::vector<Task> tasks;
    for (auto& [size, t] : byGrid) {
        t.cost += static_cast<double>(size) * 41.0;
        tasks.push_back(std::move(t));
    }
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const Task& a, const Task& b) { return a.cost > b.cost; });

    std::size_t total = 0;
    for (const BranchWork& w : works) {
        for (const auto& [size, members] : w.groups) total += members.size() * w.lowSpeed.size();
    }

    unsigned threads = s.threads ? s.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(
        std::min<std::size_t>(threads, std::max<std::size_t>(1, tasks.size())));
    std::vector<WorkerState> states(threads, WorkerState(works.size(), s.top));
    std::atomic<std::size_t> next{0};
    SearchControl control;
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable finished;
    unsigned running = threads;
    auto worker = [&](unsigned id) {
        try {
            for (std::size_t t = next++; t < tasks.size() && !control.stop; t = next++) {
                const Task& task = tasks[t];
                std::vector<std::size_t> records = {
                    static_cast<std::size_t>(kReferenceBleedRecord)};
                for (const auto& [b, members] : task.members) {
                    for (const Choice& c : works[b].lowSpeed) records.push_back(c.record);
                }
                std::sort(records.begin(), records.end());
                records.erase(std::unique(records.begin(), records.end()), records.end());
                resampleBleeds(works[0], task.gridSize, records, states[id]);
                for (const auto& [b, members] : task.members) {
                    searchMembers(works[b], b, *members, states[id], control);
                }
            }
        } catch (...) {
            std::lock_guard<std::mutex> guard(lock);
            if (!failure) failure = std::current_exception();
            control.stop = true;
        }
        std::lock_guard<std::mutex> guard(lock);
        --running;
        finished.notify_all();
    };
    std::vector<std::thread> pool;
    if (!s.progress) {
        for (unsigned id = 1; id < threads; ++id) pool.emplace_back(worker, id);
        worker(0);
    } else {
        // Every worker on a thread of its own; this thread reports progress until they end.
        if (!s.progress(0, total)) throw SearchCancelled(0, total);
        for (unsigned id = 0; id < threads; ++id) pool.emplace_back(worker, id);
        for (;;) {
            {
                std::unique_lock<std::mutex> guard(lock);
                finished.wait_for(guard, std::chrono::milliseconds(50),
                                  [&] { return running == 0; });
                if (running == 0 || control.stop) break;
            }
            bool goOn = true;
            try {
                goOn = s.progress(std::min(control.done.load(), total), total);
            } catch (...) {
                std::lock_guard<std::mutex> guard(lock);
                if (!failure) failure = std::current_exception();
                control.stop = true;
                break;
            }
            if (!goOn) {
                control.cancelled = true;
                control.stop = true;
                break;
            }
        }
    }
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
    if (control.cancelled) throw SearchCancelled(std::min(control.done.load(), total), total);

    std::vector<BranchResult> results;
    for (std::size_t b = 0; b < works.size(); ++b) {
        results.push_back(collect(works[b], states, b, s.top));
        const BranchResult& r = results.back();
        if (r.reaching == 0) {
            const bool si = s.geometry.si;
            throw std::invalid_argument(std::string("No ") + branchName(queries[b]->kind) +
                                        " set-up of the valving data set reaches " +
                                        number(r.fastestSample) + " " + velocityUnit(si) +
                                        ", the fastest target sample in the velocity range (" +
                                        std::to_string(r.candidates) +
                                        " set-ups searched); end the range at a lower velocity.");
        }
    }
    return results;
}

}  // namespace

bool forceAtVelocity(const std::vector<double>& velocity, const std::vector<double>& force,
                     double t, double& out) {
    std::size_t i = 0;
    while (i < velocity.size() && !(velocity[i] >= t)) ++i;
    if (i == velocity.size() || i >= force.size()) return false;
    if (velocity[i] == t) {
        out = force[i];
        return true;
    }
    if (i == 0) return false;
    const double a = velocity[i - 1];
    out = force[i - 1] + (force[i] - force[i - 1]) * ((t - a) / (velocity[i] - a));
    return true;
}

SearchResult searchValving(const BranchQuery& compression, const BranchQuery& rebound,
                           const BleedTableData& bleedvel, const BleedTableData& bleedforce,
                           const SearchSettings& settings) {
    std::vector<BranchResult> r = run({&compression, &rebound}, bleedvel, bleedforce, settings);
    return {std::move(r[0]), std::move(r[1])};
}

BranchResult searchBranch(const BranchQuery& query, const BleedTableData& bleedvel,
                          const BleedTableData& bleedforce, const SearchSettings& settings) {
    return std::move(run({&query}, bleedvel, bleedforce, settings)[0]);
}

CandidateCurve candidateCurve(const BranchQuery& q, const BleedTableData& bleedvel,
                              const BleedTableData& bleedforce, const SearchGeometry& geometry,
                              std::size_t valveRecord, std::size_t highSpeedRecord,
                              std::size_t lowSpeedRecord) {
    const std::vector<double>& refVel = (*q.velocities).at(valveRecord - 1).at(highSpeedRecord - 1);
    const std::vector<double>& refForce = (*q.forces).at(valveRecord - 1).at(highSpeedRecord - 1);
    const std::size_t ref = kReferenceBleedRecord - 1, sel = lowSpeedRecord - 1;
    const BranchBase base = makeBranchBase(refVel, refForce, bleedvel.at(ref), bleedforce.at(ref));
    const Branch b = synthesizeFromBase(base, bleedvel.at(sel), bleedforce.at(sel),
                                        slopeFactor(q.kind, static_cast<double>(lowSpeedRecord)));
    const Conversion c = conversionOf(q.kind, geometry);
    const double sign = q.kind == BranchKind::Compression ? 1.0 : -1.0;
    CandidateCurve out;
    for (std::size_t i = 0; i < b.velocity.size(); ++i) {
        out.velocity.push_back(c.velocity(b.velocity[i]));
        out.force.push_back(c.force(sign * b.forceGrid[i]));
    }
    return out;
}

}  // namespace kelmodex::model
