// Damper curve synthesis: one branch from reference and bleed curves, and its display units.
#pragma once

#include <optional>
#include <vector>

#include "model/units.h"

namespace kelmodex::model {

inline constexpr double kReferenceArea = 1143.5397259066847;  // mm², pi/4*(40^2-12^2)
inline constexpr int kReferenceBleedRecord = 11;              // 1-based
inline constexpr int kOverlayLimit = 14;

// Slope factors from the low-speed index (item number + 1); the last holding condition wins.
double compressionSlopeFactor(double LSC);
double reboundSlopeFactor(double LSR);

// piston^2*pi/4 - shaft^2*pi/4, mm², in that operation order.
double workingArea(double piston, double shaft);

// One branch at the reference area, m/s against N (forceGrid positive, also for rebound).
struct Branch {
    std::vector<double> velocity;
    std::vector<double> forceGrid;
};

// What a branch needs besides the selected bleed: the force grid of the reference curve and
// the corrected shim-stack velocity (reference minus reference bleed). A low-speed scan
// computes it once and varies only the selected bleed.
struct BranchBase {
    std::vector<double> forceGrid;
    std::vector<double> shimVelocity;
};
BranchBase makeBranchBase(const std::vector<double>& refVel, const std::vector<double>& refForce,
                          const std::vector<double>& refBleedVel,
                          const std::vector<double>& refBleedForce);
Branch synthesizeFromBase(const BranchBase& base, const std::vector<double>& selBleedVel,
                          const std::vector<double>& selBleedForce, double slopefactor);

// The same two steps from bleed curves already resampled onto the force grid (bleedVelocities
// of the reference bleed and of the selected one): a search over many set-ups, or a Plot that
// remembers its resamplings, shares them.
BranchBase makeBranchBaseOnGrid(const std::vector<double>& refVel,
                                const std::vector<double>& refForce, std::vector<double> forceGrid,
                                const std::vector<double>& refBleedVelocities);
Branch synthesizeFromBase(const BranchBase& base, const std::vector<double>& selBleedVelocities,
                          double slopefactor);
// The shim velocity of makeBranchBaseOnGrid alone, into shim, reusing its storage.
void shimVelocityOnGrid(const std::vector<double>& refVel, const std::vector<double>& refForce,
                        const std::vector<double>& forceGrid,
                        const std::vector<double>& refBleedVelocities, std::vector<double>& shim);

// The element operations of the synthesis and the display conversion, in one place so that
// every caller computes the same bits.
inline double branchVelocity(double shimVelocity, double selBleedVelocity, double slopefactor) {
    return (shimVelocity + selBleedVelocity) / slopefactor;
}
inline double displayVelocityOf(double v, double sitousVel, double scale, double motionratio) {
    return ((v * sitousVel) / scale) * motionratio;
}
// gas: gasforce / sitousForce, divided once.
inline double displayForceOf(double f, double scale, double sitousForce, double gas,
                             double motionratio) {
    return ((f * scale) / sitousForce + gas) / motionratio;
}

// refVel/refForce: the selected reference curve; refBleed*: bleed record 11; selBleed*: bleed
// record of the low-speed position.
Branch synthesizeBranch(const std::vector<double>& refVel, const std::vector<double>& refForce,
                        const std::vector<double>& refBleedVel,
                        const std::vector<double>& refBleedForce,
                        const std::vector<double>& selBleedVel,
                        const std::vector<double>& selBleedForce, double slopefactor);

// Wheel values in display units, operations in exactly this order:
//   velocity = ((v * sitousVel) / scale) * motionratio
//   force    = ((f * scale) / sitousForce + gasforce / sitousForce) / motionratio
std::vector<double> displayVelocity(const std::vector<double>& v, double sitousVel, double scale,
                                    double motionratio);
std::vector<double> displayForce(const std::vector<double>& f, double scale, double sitousForce,
                                 double gasforce, double motionratio);

// Force of the first sample, in stored order, whose velocity is strictly greater than v;
// nullopt when there is none. Velocity and force must be equally long.
std::optional<double> firstSampleAbove(const std::vector<double>& velocity,
                                       const std::vector<double>& force, double v);

}  // namespace kelmodex::model
