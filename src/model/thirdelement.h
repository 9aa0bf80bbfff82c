// Third damping element: the main damper's force plus half the third element's, read on a
// fixed speed grid by the first sample above each grid speed.
#pragma once

#include <cstddef>
#include <variant>
#include <vector>

namespace kelmodex::model {

inline constexpr std::size_t kThirdElementPoints = 300;
inline constexpr double kThirdElementStepSI = 0.001;  // m/s
inline constexpr double kThirdElementStepUS = 0.04;   // inches/s

// i * step for i = 1 .. 300: the grid starts one step above zero.
std::vector<double> thirdElementGrid(bool us);

// Forces of the first sample whose velocity is strictly greater than each grid speed (the grid
// rising). Stops at the first grid speed without such a sample: the result is then shorter
// than the grid, and every later speed has none either.
std::vector<double> forcesAboveGrid(const std::vector<double>& velocity,
                                    const std::vector<double>& force,
                                    const std::vector<double>& grid);

// One branch of a stored curve in display units: velocities and forces, equally long.
struct SampledBranch {
    std::vector<double> velocity, force;
};
struct CurvePair {
    SampledBranch compression, rebound;
};

struct ThirdElementTotals {
    std::vector<double> velocity;     // the grid, shared by both branches
    std::vector<double> compression;  // main + third / 2
    std::vector<double> rebound;      // negative where the stored forces are
};

// The first lookup that found no sample, in the order the grid is read: for each speed the
// third element's rebound, the main damper's rebound, then the same for compression.
struct MissingGridSample {
    bool third;    // the third element (else the main damper)
    bool rebound;  // the rebound branch (else compression)
    double velocity;
};

// The totals, or the first grid speed at which a branch has no sample above it. Unequal
// velocity and force lengths throw std::invalid_argument.
std::variant<ThirdElementTotals, MissingGridSample> thirdElementTotals(const CurvePair& main,
                                                                       const CurvePair& third,
                                                                       bool us);

}  // namespace kelmodex::model
