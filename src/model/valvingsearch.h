// Valving search: the set-ups of the valving data set whose curves best match a measured curve.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace kelmodex::model {

// [valve][high-speed record][sample] and [low-speed record][sample], all 0-based here.
using CurveTableData = std::vector<std::vector<std::vector<double>>>;
using BleedTableData = std::vector<std::vector<double>>;

// One position a pop-up menu offers: the data record it selects (1-based: the valve's row, or
// the adjuster item's number plus 1) and the item's place (1-based) and text.
struct Choice {
    std::size_t record = 0;
    std::size_t item = 0;
    std::string text;
};

// A measured branch in the units the chart shows: one force per velocity, in any order.
// Rebound forces are negative, as the chart draws them.
struct TargetCurve {
    std::vector<double> velocity, force;
};

enum class BranchKind { Compression, Rebound };

// The most target samples of one branch a search compares. A branch with more samples inside
// the velocity range is thinned evenly: of its n samples in the range, ordered by velocity
// (equal velocities in their given order), the search keeps the one at position
// floor(j * (n - 1) / 1999) (counting from 0) for j = 0 ... 1999, so the slowest and the
// fastest are always kept and exactly 2000 remain.
inline constexpr std::size_t kMaxTargetSamples = 2000;

// The largest force magnitude a target may hold, in the units shown. The error sums add at
// most kMaxTargetSamples squares of (candidate force - target force); candidate forces stay
// far below 1e10 in any unit, so with target forces within 1e150 each square stays below
// about 1e300 and their sum below 2e303, well inside a double (1.8e308).
inline constexpr double kLargestTargetForce = 1e150;

// What one branch is searched over and matched against.
struct BranchQuery {
    BranchKind kind = BranchKind::Compression;
    const CurveTableData* velocities = nullptr;  // compvel or rebvel
    const CurveTableData* forces = nullptr;      // compforce or rebforce
    std::vector<Choice> valves, highSpeed, lowSpeed;
    TargetCurve target;
};

// The damper geometry in millimetres, the wheel-to-damper motion ratio and the units shown.
struct SearchGeometry {
    double piston = 40, internalshaft = 12, externalshaft = 12, motionratio = 1;
    bool si = true;
};

struct SearchSettings {
    SearchGeometry geometry;
    // The velocity range, in the units shown, both ends included.
    double from = 0, to = std::numeric_limits<double>::infinity();
    std::size_t top = 10;
    unsigned threads = 0;  // 0: one per processor
    // When set, called now and then on the calling thread while the search runs (first before
    // any set-up is searched), with the set-ups searched so far and their total; the workers
    // then run on threads of their own. Returning false cancels the search: the workers stop
    // before their next set-up and searchValving throws SearchCancelled.
    std::function<bool(std::size_t done, std::size_t total)> progress;
};

// Thrown by a search that its progress callback cancelled.
class SearchCancelled : public std::exception {
  public:
    SearchCancelled(std::size_t searched, std::size_t total) : searched(searched), total(total) {}
    const char* what() const noexcept override { return "The valving search was cancelled."; }
    std::size_t searched, total;  // set-ups searched before the workers stopped, of all
};

// One ranked set-up: its three choices and its force errors in the units shown.
struct Match {
    Choice valve, highSpeed, lowSpeed;
    double rms = 0;  // root mean square of the force differences at the target's velocities
    double max = 0;  // the largest of their magnitudes
};

struct BranchResult {
    std::vector<Match> matches;  // best first; equal errors by lowest valve, HS, LS record
    std::size_t samples = 0;     // target samples compared (at most kMaxTargetSamples)
    std::size_t inRange = 0;     // target samples inside the velocity range, before thinning
    std::size_t candidates = 0;  // set-ups searched
    std::size_t reaching = 0;    // of those, set-ups whose curve reaches every sample
    double fastestSample = 0;    // the target's largest velocity inside the range
};

struct SearchResult {
    BranchResult compression, rebound;
};

// Searches both branches over every valve x high-speed x low-speed choice. The bleed table
// serves both branches (record 11 is the reference bleed). Throws std::invalid_argument with a
// message a user can act on for a geometry that gives no finite curve, a velocity range that is
// not one, a target without a sample in the range or with a force beyond kLargestTargetForce,
// and a branch whose every curve ends below the target's fastest sample; nothing is searched
// then. A target branch with more than kMaxTargetSamples samples in the range is thinned as
// kMaxTargetSamples says.
SearchResult searchValving(const BranchQuery& compression, const BranchQuery& rebound,
                           const BleedTableData& bleedvel, const BleedTableData& bleedforce,
                           const SearchSettings& settings);

// One branch alone.
BranchResult searchBranch(const BranchQuery& query, const BleedTableData& bleedvel,
                          const BleedTableData& bleedforce, const SearchSettings& settings);

// The curve of one set-up as the search sees it (display units, as Plot stores it), for checks.
struct CandidateCurve {
    std::vector<double> velocity, force;
};
CandidateCurve candidateCurve(const BranchQuery& query, const BleedTableData& bleedvel,
                              const BleedTableData& bleedforce, const SearchGeometry& geometry,
                              std::size_t valveRecord, std::size_t highSpeedRecord,
                              std::size_t lowSpeedRecord);

// The candidate's force at velocity t: linear interpolation between the first sample whose
// velocity is t or more and the sample before it; false when no sample reaches t or the first
// one lies above t.
bool forceAtVelocity(const std::vector<double>& velocity, const std::vector<double>& force,
                     double t, double& out);

}  // namespace kelmodex::model
