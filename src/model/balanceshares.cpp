// Front/rear force balance: corner forces on a fixed speed grid and the front shares.
#include "model/balanceshares.h"

#include <cmath>
#include <stdexcept>

#include "model/synthesis.h"

namespace kelmodex::model {

// The point count is the whole part of end / step + 1. For the metric grid, 0.25 / 0.0015 is about
// 166.7, plus 1 gives 167.7, so there are 167 points from 0 to 0.249 m/s. The imperial grid works
// the same way and gives 167 points up to 9.96 inches/s.
std::vector<double> balanceSpeeds(const BalanceGrid& grid) {
    const auto n = static_cast<std::size_t>(std::floor(grid.end / grid.step + 1));
    std::vector<double> x(n);
    // Each point is computed as i * step rather than by adding step to the previous point, so
    // rounding does not pile up along the grid.
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>(i) * grid.step;
    return x;
}

const char* cornerName(CarCorner corner) {
    switch (corner) {
        case CarCorner::LF:
            return "LF";
        case CarCorner::RF:
            return "RF";
        case CarCorner::LR:
            return "LR";
        case CarCorner::RR:
            return "RR";
    }
    // This is reached only for a value outside the four enumerators, such as an integer cast to
    // CarCorner.
    return "?";
}

namespace {

struct Lookup {
    CarCorner corner;
    BranchKind branch;
    // This pointer to member picks which of the eight force vectors a lookup fills, so one loop in
    // computeBalance serves every corner and branch.
    std::vector<double> BalanceShares::*target;
};

// The order in which the force vectors are filled; the first failure is reported.
constexpr std::array<Lookup, 8> kLookups = {{
    {CarCorner::RF, BranchKind::Compression, &BalanceShares::RFCompForce},
    {CarCorner::RR, BranchKind::Compression, &BalanceShares::RRCompForce},
    {CarCorner::LF, BranchKind::Rebound, &BalanceShares::LFRebForce},
    {CarCorner::LR, BranchKind::Rebound, &BalanceShares::LRRebForce},
    {CarCorner::LF, BranchKind::Compression, &BalanceShares::LFCompForce},
    {CarCorner::LR, BranchKind::Compression, &BalanceShares::LRCompForce},
    {CarCorner::RF, BranchKind::Rebound, &BalanceShares::RFRebForce},
    {CarCorner::RR, BranchKind::Rebound, &BalanceShares::RRRebForce},
}};

std::vector<double> frontShare(const std::vector<double>& front, const std::vector<double>& rear) {
    std::vector<double> share(front.size());
    for (std::size_t i = 0; i < front.size(); ++i) {
        // The share is the front force as a percent of front plus rear. For example, 300 front and
        // 100 rear give 75. The rear vector must be at least as long as the front one;
        // computeBalance gives both the grid's length.
        share[i] = 100 * front[i] / (front[i] + rear[i]);
    }
    return share;
}

}  // namespace

std::variant<BalanceShares, MissingSample> computeBalance(const std::array<CornerCurve, 4>& corners,
                                                          const BalanceGrid& grid) {
    BalanceShares out;
    out.x = balanceSpeeds(grid);
    for (const Lookup& l : kLookups) {
        // The enum value is used as the array index, so the corners array must be ordered LF, RF,
        // LR, RR to match CarCorner.
        const CornerCurve& c = corners[static_cast<std::size_t>(l.corner)];
        const bool comp = l.branch == BranchKind::Compression;
        const std::vector<double>& v = comp ? c.compressionVelocity : c.reboundVelocity;
        const std::vector<double>& f = comp ? c.compressionForce : c.reboundForce;
        std::vector<double>& forces = out.*l.target;
        // Each vector gets one slot per speed point before the samples are looked up.
        forces.resize(out.x.size());
        for (std::size_t i = 0; i < out.x.size(); ++i) {
            const std::optional<double> force = firstSampleAbove(v, f, out.x[i]);
            // The first speed point without a sample ends the whole computation. The partly filled
            // result is dropped, and every later lookup in kLookups goes unchecked.
            if (!force) return MissingSample{l.corner, l.branch, out.x[i]};
            forces[i] = *force;
        }
    }
    // Each share passes the front corner's force first and the rear corner's second, both from the
    // same side and branch.
    out.CompBalanceLHT = frontShare(out.RFCompForce, out.RRCompForce);
    out.RebBalanceLHT = frontShare(out.LFRebForce, out.LRRebForce);
    out.CompBalanceRHT = frontShare(out.LFCompForce, out.LRCompForce);
    out.RebBalanceRHT = frontShare(out.RFRebForce, out.RRRebForce);
    return out;
}

}  // namespace kelmodex::model
