// Damper curve synthesis: one branch from reference and bleed curves, and its display units.
#include "model/synthesis.h"

#include <algorithm>
#include <cstddef>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "model/interpolation.h"

namespace kelmodex::model {

// Each later condition overwrites the earlier ones, so the highest matching band wins: LSC 10
// gives 0.9 + 0.013 * 9 = 1.017, and LSC 25 gives 0.9 + 0.01 * 24 = 1.14. A NaN matches no band
// and returns 0.
double compressionSlopeFactor(double LSC) {
    double factor = 0.0;
    if (LSC <= 20) factor = 0.9 + 0.013 * (LSC - 1);
    if (LSC > 20) factor = 0.9 + 0.011 * (LSC - 1);
    if (LSC >= 25) factor = 0.9 + 0.01 * (LSC - 1);
    if (LSC >= 30) factor = 0.9 + 0.01 * (LSC - 1);
    if (LSC >= 35) factor = 0.9 + 0.009 * (LSC - 1);
    return factor;
}

// This uses the same override order as the compression bands but with gentler steps above 30: LSR
// 30 gives 0.9 + 0.008 * 29 = 1.132.
double reboundSlopeFactor(double LSR) {
    double factor = 0.0;
    if (LSR <= 20) factor = 0.9 + 0.015 * (LSR - 1);
    if (LSR > 20) factor = 0.9 + 0.012 * (LSR - 1);
    if (LSR >= 25) factor = 0.9 + 0.01 * (LSR - 1);
    if (LSR >= 30) factor = 0.9 + 0.008 * (LSR - 1);
    if (LSR >= 35) factor = 0.9 + 0.006 * (LSR - 1);
    return factor;
}

// For piston 40 and shaft 12 this gives kReferenceArea, about 1143.54 mm².
double workingArea(double piston, double shaft) {
    return piston * piston * std::numbers::pi / 4 - shaft * shaft * std::numbers::pi / 4;
}

BranchBase makeBranchBase(const std::vector<double>& refVel, const std::vector<double>& refForce,
                          const std::vector<double>& refBleedVel,
                          const std::vector<double>& refBleedForce) {
    // Checked before back() is read, since an empty vector has no last force to build the grid
    // from.
    if (refForce.empty()) {
        throw std::invalid_argument("The reference curve holds no forces");
    }
    std::vector<double> grid = forceGrid(refForce.back());
    // The reference bleed is resampled onto the same grid as the reference curve, so the two can
    // be subtracted element by element.
    const std::vector<double> refBleed = bleedVelocities(refBleedVel, refBleedForce, grid);
    return makeBranchBaseOnGrid(refVel, refForce, std::move(grid), refBleed);
}

BranchBase makeBranchBaseOnGrid(const std::vector<double>& refVel,
                                const std::vector<double>& refForce, std::vector<double> forceGrid,
                                const std::vector<double>& refBleedVelocities) {
    BranchBase base;
    // The shim velocity is computed while forceGrid is still a named argument, before it is moved
    // into base.
    shimVelocityOnGrid(refVel, refForce, forceGrid, refBleedVelocities, base.shimVelocity);
    base.forceGrid = std::move(forceGrid);
    return base;
}

void shimVelocityOnGrid(const std::vector<double>& refVel, const std::vector<double>& refForce,
                        const std::vector<double>& forceGrid,
                        const std::vector<double>& refBleedVelocities, std::vector<double>& shim) {
    // The subtraction below indexes refBleedVelocities by grid position, so both must have one
    // value per grid force.
    if (refBleedVelocities.size() != forceGrid.size()) {
        throw std::invalid_argument(
            "The reference bleed is resampled on " + std::to_string(refBleedVelocities.size()) +
            " grid forces, the reference curve on " + std::to_string(forceGrid.size()));
    }
    // The reference curve is resampled into shim, reusing the caller's storage.
    curveVelocities(refVel, refForce, forceGrid, shim);
    // The shim stack passes what the reference damper flows beyond its own bleed.
    for (std::size_t i = 0; i < shim.size(); ++i) shim[i] -= refBleedVelocities[i];
    // The correction applies to the difference, after the reference bleed has been removed, and
    // its result replaces shim.
    shim = correction(std::move(shim));
}

Branch synthesizeFromBase(const BranchBase& base, const std::vector<double>& selBleedVel,
                          const std::vector<double>& selBleedForce, double slopefactor) {
    // The selected bleed is resampled onto the base's own grid, so that its values line up with
    // shimVelocity.
    return synthesizeFromBase(base, bleedVelocities(selBleedVel, selBleedForce, base.forceGrid),
                              slopefactor);
}

Branch synthesizeFromBase(const BranchBase& base, const std::vector<double>& selBleedVelocities,
                          double slopefactor) {
    // The loop below pairs the two vectors by index.
    if (selBleedVelocities.size() != base.shimVelocity.size()) {
        throw std::invalid_argument(
            "The selected bleed is resampled on " + std::to_string(selBleedVelocities.size()) +
            " grid forces, the reference curve on " + std::to_string(base.shimVelocity.size()));
    }
    Branch branch;
    // The grid is copied rather than moved, so one BranchBase can serve any number of selected
    // bleeds.
    branch.forceGrid = base.forceGrid;
    branch.velocity.resize(base.shimVelocity.size());
    for (std::size_t i = 0; i < branch.velocity.size(); ++i) {
        // For example, shim 0.2, selected bleed 0.05 and slope factor 1.25 give (0.2 + 0.05) /
        // 1.25 = 0.2 m/s.
        branch.velocity[i] =
            branchVelocity(base.shimVelocity[i], selBleedVelocities[i], slopefactor);
    }
    return branch;
}

Branch synthesizeBranch(const std::vector<double>& refVel, const std::vector<double>& refForce,
                        const std::vector<double>& refBleedVel,
                        const std::vector<double>& refBleedForce,
                        const std::vector<double>& selBleedVel,
                        const std::vector<double>& selBleedForce, double slopefactor) {
    // This builds a fresh base on every call; a scan over bleeds should build it once with
    // makeBranchBase instead.
    return synthesizeFromBase(makeBranchBase(refVel, refForce, refBleedVel, refBleedForce),
                              selBleedVel, selBleedForce, slopefactor);
}

// Multiplying or dividing by exactly 1 gives its operand back bit for bit, so those steps are
// left out where a factor is 1 (SI units, the reference area, a motion ratio of 1): the same
// numbers, fewer divisions.
std::vector<double> displayVelocity(const std::vector<double>& v, double sitousVel, double scale,
                                    double motionratio) {
    std::vector<double> out(v.size());
    // Each fast path gives the same bits as displayVelocityOf, because multiplying or dividing by
    // exactly 1 returns its operand unchanged.
    if (sitousVel == 1 && scale == 1 && motionratio == 1) {
        std::copy(v.begin(), v.end(), out.begin());
    } else if (motionratio == 1 && scale == 1) {
        for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i] * sitousVel;
    } else if (motionratio == 1) {
        for (std::size_t i = 0; i < v.size(); ++i) out[i] = (v[i] * sitousVel) / scale;
    } else {
        for (std::size_t i = 0; i < v.size(); ++i) {
            out[i] = displayVelocityOf(v[i], sitousVel, scale, motionratio);
        }
    }
    return out;
}

std::vector<double> displayForce(const std::vector<double>& f, double scale, double sitousForce,
                                 double gasforce, double motionratio) {
    std::vector<double> out(f.size());
    // The gas term is divided once for the whole curve, matching the gas argument that
    // displayForceOf expects.
    const double gas = gasforce / sitousForce;
    if (motionratio == 1) {
        // With scale 1, sitousForce 1 and gasforce 150, a force of 1000 shows as 1150.
        for (std::size_t i = 0; i < f.size(); ++i) out[i] = (f[i] * scale) / sitousForce + gas;
    } else {
        for (std::size_t i = 0; i < f.size(); ++i) {
            out[i] = displayForceOf(f[i], scale, sitousForce, gas, motionratio);
        }
    }
    return out;
}

std::optional<double> firstSampleAbove(const std::vector<double>& velocity,
                                       const std::vector<double>& force, double v) {
    // The samples are scanned in stored order and are not required to be sorted.
    if (velocity.size() != force.size()) {
        throw std::invalid_argument("A curve needs one force per velocity, got " +
                                    std::to_string(velocity.size()) + " velocities and " +
                                    std::to_string(force.size()) + " forces");
    }
    for (std::size_t i = 0; i < velocity.size(); ++i) {
        // The comparison is strict, so a sample exactly at v is passed over.
        if (velocity[i] > v) return force[i];
    }
    return std::nullopt;
}

}  // namespace kelmodex::model
