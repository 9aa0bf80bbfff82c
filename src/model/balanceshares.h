// Front/rear force balance of four corner dampers for a left-hand and a
// right-hand turn: the speed grid, the corner forces and the front shares.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelmodex::model {

// The speed grid of one unit system: points 0, step, 2 step, ... below the end.
struct BalanceGrid {
    double step;
    double end;  // not itself a point; the speed limit of the force axes
};
inline constexpr BalanceGrid kMetricBalanceGrid{0.0015, 0.25};  // m/s
inline constexpr BalanceGrid kImperialBalanceGrid{0.06, 10};    // inches/s

// The whole part of (end / step + 1) points; point i (from 0) is i * step.
std::vector<double> balanceSpeeds(const BalanceGrid& grid);

// Corners in the order of the first four stored curves.
enum class CarCorner { LF, RF, LR, RR };
const char* cornerName(CarCorner corner);  // "LF", "RF", "LR", "RR"

enum class BranchKind { Compression, Rebound };

// One corner's curve at the wheel, in display units; rebound forces negative.
struct CornerCurve {
    std::vector<double> compressionVelocity, compressionForce;
    std::vector<double> reboundVelocity, reboundForce;
};

// What the turn windows draw, one value per speed point.
struct BalanceShares {
    std::vector<double> x;
    // Left-hand turn: compression of the right dampers, rebound of the left.
    std::vector<double> RFCompForce, RRCompForce, LFRebForce, LRRebForce;
    // Right-hand turn: the sides swap.
    std::vector<double> LFCompForce, LRCompForce, RFRebForce, RRRebForce;
    // Percent of the front axle; a zero sum gives NaN or infinity, passed on as it is.
    std::vector<double> CompBalanceLHT, RebBalanceLHT, CompBalanceRHT, RebBalanceRHT;
};

// The first lookup that finds no sample faster than the speed point.
struct MissingSample {
    CarCorner corner;
    BranchKind branch;
    double speed;
};

// Fills the eight force vectors in the order RFComp, RRComp, LFReb, LRReb,
// LFComp, LRComp, RFReb, RRReb, each point by the first stored sample whose
// velocity is strictly above it (no interpolation), then the four shares.
// corners: LF, RF, LR, RR. A branch whose velocity and force lengths differ
// throws std::invalid_argument.
std::variant<BalanceShares, MissingSample> computeBalance(const std::array<CornerCurve, 4>& corners,
                                                          const BalanceGrid& grid);

}  // namespace kelmodex::model
