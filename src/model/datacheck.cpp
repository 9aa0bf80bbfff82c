// Checks a valving data set against everything the curve synthesis and the scans need of it.
#include "model/datacheck.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <optional>

#include "model/interpolation.h"
#include "model/spline.h"
#include "model/synthesis.h"

namespace kelmodex::model {
namespace {

constexpr double kMinimumLargestForce = 99.0;  // N: the bleed and correction read grid point 100
constexpr double kMinimumTopVelocity = 0.3;    // m/s: the third element's last grid point
constexpr long long kScanLowerBound = 6;
constexpr long long kHighSpeedScanUpper = 46;
constexpr long long kLowSpeedScanUpper = 35;
constexpr long long kScanWidth = 5;

std::string number(double value) {
    char buffer[32];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return std::string(buffer, result.ptr);
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// An optional sign and digits, nothing else: "3.5", "1e2", " 3" and "" are not whole numbers.
// Magnitudes beyond 10^12 are held at 10^12: they index outside every table all the same.
std::optional<long long> parseWholeNumber(const std::string& text) {
    constexpr long long kHuge = 1'000'000'000'000;
    const std::size_t digits = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (digits == text.size()) return std::nullopt;
    for (std::size_t i = digits; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    long long value = kHuge;
    auto [end, ec] = std::from_chars(text.data() + digits, text.data() + text.size(), value);
    if (ec != std::errc() || value > kHuge) value = kHuge;
    return text[0] == '-' ? -value : value;
}

// Records a scan draws around the record `centre`, in no particular order.
std::vector<long long> scanPositions(long long centre, long long upper) {
    std::vector<long long> positions;
    for (long long d = 1; d <= kScanWidth; ++d) {
        if (centre > kScanLowerBound) positions.push_back(centre - d);
        if (centre <= upper) positions.push_back(centre + d);
    }
    return positions;
}

// A record a menu reaches, with why (for the report); ordered by record.
using Reach = std::map<long long, std::string>;

struct Menu {
    std::vector<long long> selected;  // item number + 1, one per readable item
    Reach reach;                      // selected records and everything their scans draw
};

Menu readMenu(const char* name, const std::vector<std::string>& items, long long scanUpper,
              std::vector<Violation>& out) {
    Menu menu;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::optional<long long> value = parseWholeNumber(items[i]);
        if (!value) {
            out.push_back({std::string(name) + " item " + std::to_string(i + 1) + " (" +
                               quoted(items[i]) + ")",
                           kRequirementWholeItems, "does not read as a whole number"});
            continue;
        }
        menu.selected.push_back(*value + 1);
        menu.reach.emplace(*value + 1,
                           "selected by " + std::string(name) + " item " + quoted(items[i]));
    }
    for (long long centre : menu.selected) {
        for (long long p : scanPositions(centre, scanUpper)) {
            menu.reach.emplace(p, "reached by the " + std::string(name) + " scan from record " +
                                      std::to_string(centre));
        }
    }
    return menu;
}

bool hasRepeat(std::vector<double> values, double& repeated) {
    std::sort(values.begin(), values.end());
    const auto it = std::adjacent_find(values.begin(), values.end());
    if (it == values.end()) return false;
    repeated = *it;
    return true;
}

bool allFinite(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
}

// Requirements 1 and 2 for one reference curve; true when the synthesis can use it.
bool checkCurve(const std::vector<double>& vel, const std::vector<double>& force,
                const std::string& where, std::vector<Violation>& out) {
    const auto fail = [&](int requirement, const std::string& detail) {
        out.push_back({where, requirement, detail});
        return false;
    };
    if (vel.size() != force.size()) {
        return fail(kRequirementDistinctCurve, std::to_string(vel.size()) + " velocities but " +
                                                   std::to_string(force.size()) + " forces");
    }
    if (vel.size() < 2) return fail(kRequirementDistinctCurve, "fewer than two samples");
    if (!allFinite(vel) || !allFinite(force)) {
        return fail(kRequirementDistinctCurve, "holds a value that is not a finite number");
    }
    bool ok = true;
    double repeated = 0;
    if (hasRepeat(vel, repeated)) {
        ok = fail(kRequirementDistinctCurve, "velocity " + number(repeated) + " m/s repeats");
    }
    if (hasRepeat(force, repeated)) {
        ok = fail(kRequirementDistinctCurve, "force " + number(repeated) + " N repeats");
    }
    if (force.back() < kMinimumLargestForce) {
        ok = fail(kRequirementLargestForce,
                  "largest force " + number(force.back()) + " N is below 99 N");
    }
    // The synthesis grid has one point per newton up to the largest force: beyond what any
    // damper takes, the data are no forces in newtons (and no grid could be built).
    if (force.back() > kLargestCurveForce) {
        ok = fail(kRequirementLargestForce, "largest force " + number(force.back()) +
                                                " N is beyond the 1000000" +
                                                " N that any damper can take");
    }
    return ok;
}

struct Curve {
    const std::vector<double>* vel;
    const std::vector<double>* force;
};

// One reference curve that passed requirements 1 and 2, waiting for its synthesis.
struct Job {
    int branch;
    std::size_t valve;  // 1-based position
    long long record;
    Curve curve;
};

struct BranchTables {
    const char* name;
    const char* velName;
    const char* forceName;
    const CurveTable& vel;
    const CurveTable& force;
    const std::vector<std::string>& valves;
    const Menu& highSpeed;
    const Menu& lowSpeed;
    const char* lowSpeedName;
    double (*slopeFactor)(double);

    std::string valveText(std::size_t position) const {
        return std::string(name) + " valve " + std::to_string(position) + " (" +
               valves[position - 1] + ")";
    }
};

// Requirement 4 for the rows and records of one branch; collects the usable curves.
void checkBranch(const BranchTables& b, int index, std::vector<Job>& jobs,
                 std::vector<Violation>& out) {
    for (std::size_t p = 1; p <= b.valves.size(); ++p) {
        bool rows = true;
        for (const auto& [table, tableName] :
             {std::pair{&b.vel, b.velName}, std::pair{&b.force, b.forceName}}) {
            if (p > table->size()) {
                out.push_back(
                    {b.valveText(p), kRequirementReachable,
                     std::string(tableName) + " has " + std::to_string(table->size()) + " rows"});
                rows = false;
            }
        }
        if (!rows) continue;
        const auto& velRow = b.vel[p - 1];
        const auto& forceRow = b.force[p - 1];
        for (const auto& [record, reason] : b.highSpeed.reach) {
            const std::string where = b.valveText(p) + ", record " + std::to_string(record);
            bool present = true;
            for (const auto& [size, tableName] :
                 {std::pair{velRow.size(), b.velName}, std::pair{forceRow.size(), b.forceName}}) {
                if (record < 1 || static_cast<std::size_t>(record) > size) {
                    out.push_back({where, kRequirementReachable,
                                   std::string(tableName) + " row " + std::to_string(p) +
                                       " holds " + std::to_string(size) + " records; record " +
                                       std::to_string(record) + " is " + reason});
                    present = false;
                }
            }
            if (!present) continue;
            const auto& vel = velRow[record - 1];
            const auto& force = forceRow[record - 1];
            if (checkCurve(vel, force, where, out)) {
                jobs.push_back({index, p, record, {&vel, &force}});
            }
        }
    }
}

// Why a bleed cannot be resampled on the grid of a curve ending at `largest` N.
std::string bleedGridFailure(const Curve& bleedCurve, double largest, const std::exception& e) {
    const std::vector<double> step = velocityGrid(bleedCurve.vel->back(), std::floor(largest));
    const std::string grid = "the evenly spaced velocity grid of a curve ending at " +
                             number(std::floor(largest)) + " N (" + std::to_string(step.size()) +
                             " points up to " + number(bleedCurve.vel->back()) + " m/s)";
    double repeated = 0;
    try {
        if (hasRepeat(Spline(*bleedCurve.vel, *bleedCurve.force)(step), repeated)) {
            return "the force " + number(repeated) + " N repeats on " + grid;
        }
    } catch (const std::exception&) {
    }
    return "cannot be resampled on " + grid + ": " + e.what();
}

// The worst slope factor each bleed record is combined with: its own as a selection, and that
// of every centre whose low-speed scan draws it.
std::map<long long, std::pair<double, long long>> bleedUses(const BranchTables& b) {
    std::map<long long, std::pair<double, long long>> uses;
    const auto use = [&](long long record, long long centre) {
        const double factor = b.slopeFactor(static_cast<double>(centre));
        auto [it, fresh] = uses.emplace(record, std::pair{factor, centre});
        if (!fresh && factor > it->second.first) it->second = {factor, centre};
    };
    for (long long centre : b.lowSpeed.selected) {
        use(centre, centre);
        for (long long p : scanPositions(centre, kLowSpeedScanUpper)) use(p, centre);
    }
    return uses;
}

// Requirements 4 and 3 (distinct velocities) for every bleed record the menus reach; returns
// the records the synthesis can use.
std::map<long long, Curve> checkBleeds(const ValvingData& data, const Reach& reach,
                                       std::vector<Violation>& out) {
    std::map<long long, Curve> bleeds;
    for (const auto& [record, reason] : reach) {
        const std::string where = "bleed record " + std::to_string(record);
        bool present = true;
        for (const auto& [table, tableName] :
             {std::pair{&data.bleedvel, "bleedvel"}, std::pair{&data.bleedforce, "bleedforce"}}) {
            if (record < 1 || static_cast<std::size_t>(record) > table->size()) {
                out.push_back({where, kRequirementReachable,
                               std::string(tableName) + " holds " + std::to_string(table->size()) +
                                   " records; record " + std::to_string(record) + " is " + reason});
                present = false;
            }
        }
        if (!present) continue;
        const auto& vel = data.bleedvel[record - 1];
        const auto& force = data.bleedforce[record - 1];
        std::string problem;
        double repeated = 0;
        if (vel.size() != force.size()) {
            problem = std::to_string(vel.size()) + " velocities but " +
                      std::to_string(force.size()) + " forces";
        } else if (vel.size() < 2) {
            problem = "fewer than two samples";
        } else if (!allFinite(vel) || !allFinite(force)) {
            problem = "holds a value that is not a finite number";
        } else if (hasRepeat(vel, repeated)) {
            problem = "velocity " + number(repeated) + " m/s repeats";
        }
        if (problem.empty()) {
            bleeds.emplace(record, Curve{&vel, &force});
        } else {
            out.push_back({where, kRequirementBleed, problem});
        }
    }
    return bleeds;
}

// Requirement 3 on every force grid in use, then requirement 6 for every curve. Curves sharing
// a largest whole force share their grid, so each bleed is resampled once per grid and each
// reference curve is reduced to its shim-stack part once.
void checkSynthesis(const std::vector<Job>& jobs, const std::map<long long, Curve>& bleeds,
                    const BranchTables (&branches)[2], std::vector<Violation>& out) {
    std::map<long long, std::vector<const Job*>> byGrid;
    for (const Job& job : jobs) {
        // checkCurve passed only curves whose largest force lies within 99 N .. 10^6 N, so the
        // whole newtons fit a long long.
        const double largest = job.curve.force->back();
        if (!(largest >= 0 && largest <= kLargestCurveForce)) continue;
        byGrid[static_cast<long long>(std::floor(largest))].push_back(&job);
    }
    const auto reference = bleeds.find(kReferenceBleedRecord);
    const std::map<long long, std::pair<double, long long>> uses[2] = {bleedUses(branches[0]),
                                                                       bleedUses(branches[1])};
    std::map<long long, bool> bleedFailed;
    for (const auto& [largest, group] : byGrid) {
        const std::vector<double> grid = forceGrid(static_cast<double>(largest));
        std::map<long long, std::vector<double>> resampled;
        for (const auto& [record, curve] : bleeds) {
            try {
                resampled[record] = bleedVelocities(*curve.vel, *curve.force, grid);
            } catch (const std::exception& e) {
                if (!bleedFailed[record]) {
                    out.push_back({"bleed record " + std::to_string(record), kRequirementBleed,
                                   bleedGridFailure(curve, static_cast<double>(largest), e)});
                    bleedFailed[record] = true;
                }
            }
        }
        if (reference == bleeds.end() || !resampled.count(kReferenceBleedRecord)) continue;
        for (const Job* job : group) {
            const BranchTables& b = branches[job->branch];
            const std::string where =
                b.valveText(job->valve) + ", record " + std::to_string(job->record);
            BranchBase base;
            try {
                base = makeBranchBase(*job->curve.vel, *job->curve.force, *reference->second.vel,
                                      *reference->second.force);
            } catch (const std::exception& e) {
                out.push_back({where, kRequirementTopVelocity,
                               std::string("the curve synthesis fails: ") + e.what()});
                continue;
            }
            // (shim + bleed) / slope factor, as the synthesis computes it; its fastest sample
            // is the fastest sum over the largest slope factor the record is used with.
            for (const auto& [record, use] : uses[job->branch]) {
                const auto selected = resampled.find(record);
                if (selected == resampled.end()) continue;  // reported above
                double fastest = -std::numeric_limits<double>::infinity();
                for (std::size_t i = 0; i < base.shimVelocity.size(); ++i) {
                    fastest = std::max(fastest, base.shimVelocity[i] + selected->second[i]);
                }
                const double top = fastest / use.first;
                if (top > kMinimumTopVelocity) continue;
                out.push_back(
                    {where + ", bleed record " + std::to_string(record), kRequirementTopVelocity,
                     "the computed curve reaches only " + number(top) + " m/s (slope factor " +
                         number(use.first) + " of " + b.lowSpeedName + " record " +
                         std::to_string(use.second) + "); it needs a sample beyond 0.3 m/s"});
            }
        }
    }
}

}  // namespace

std::vector<Violation> checkValvingData(const ValvingData& data, const ItemLists& items) {
    std::vector<Violation> out;
    const Menu hsc = readMenu("HSC", items.hsc, kHighSpeedScanUpper, out);
    const Menu lsc = readMenu("LSC", items.lsc, kLowSpeedScanUpper, out);
    const Menu lsr = readMenu("LSR", items.lsr, kLowSpeedScanUpper, out);
    const Menu hsr = readMenu("HSR", items.hsr, kHighSpeedScanUpper, out);

    const BranchTables branches[2] = {
        {"compression", "compvel", "compforce", data.compvel, data.compforce,
         items.compressionValves, hsc, lsc, "LSC", &compressionSlopeFactor},
        {"rebound", "rebvel", "rebforce", data.rebvel, data.rebforce, items.reboundValves, hsr, lsr,
         "LSR", &reboundSlopeFactor},
    };
    std::vector<Job> jobs;
    for (int i = 0; i < 2; ++i) checkBranch(branches[i], i, jobs, out);

    // Bleed records: both low-speed menus, their scans and the reference bleed.
    Reach bleedReach = lsc.reach;
    bleedReach.insert(lsr.reach.begin(), lsr.reach.end());
    bleedReach.emplace(kReferenceBleedRecord, "the reference bleed");
    const std::map<long long, Curve> bleeds = checkBleeds(data, bleedReach, out);

    checkSynthesis(jobs, bleeds, branches, out);
    return out;
}

}  // namespace kelmodex::model
