// Valving search: the set-ups of the valving data set whose curves best match a measured curve.
#pragma once

#include <cstddef>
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
};

// One ranked set-up: its three choices and its force errors in the units shown.
struct Match {
    Choice valve, highSpeed, lowSpeed;
    double rms = 0;  // root mean square of the force differences at the target's velocities
    double max = 0;  // the largest of their magnitudes
};

struct BranchResult {
    std::vector<Match> matches;  // best first; equal errors by lowest valve, HS, LS record
    std::size_t samples = 0;     // target samples inside the velocity range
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
// not one, a target without a sample in the range, and a branch whose every curve ends below
// the target's fastest sample; nothing is searched then.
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
