// Resampling of measured curves onto the 1 N force grid: curve, bleed and correction.
#pragma once

#include <vector>

namespace kelmodex::model {

// 0, 1, 2, ... floor(largestForce); empty when largestForce is below 0.
std::vector<double> forceGrid(double largestForce);

// The range 0 : X/F : X (F + 1 values for a whole F), built symmetrically from both ends
// like an arithmetic range so that the last element is X itself.
std::vector<double> velocityGrid(double X, double F);

struct CurveResult {
    std::vector<double> xspline;  // velocity at each grid force of ystep
    std::vector<double> yspline;  // force at each velocity of step
    std::vector<double> step;     // the velocity grid 0 : X/F : X
};
// Resamples a measured (dynamometer) curve onto the force grid ystep.
CurveResult curve(const std::vector<double>& xmeasured, const std::vector<double>& ymeasured,
                  const std::vector<double>& ystep);
// xspline of curve() alone, without the velocity-grid resampling it does not need.
std::vector<double> curveVelocities(const std::vector<double>& xmeasured,
                                    const std::vector<double>& ymeasured,
                                    const std::vector<double>& ystep);

struct BleedResult {
    std::vector<double> xspline;  // velocity at each grid force, straight below 99 N
    std::vector<double> yspline;  // bleed force at evenly spaced velocities
};
// Resamples a bleed curve onto the force grid ystep (at least 100 elements, else
// std::invalid_argument) and straightens its first hundred grid points.
BleedResult bleed(const std::vector<double>& xmeasured, const std::vector<double>& ymeasured,
                  const std::vector<double>& ystep);
// xspline of bleed() alone.
std::vector<double> bleedVelocities(const std::vector<double>& xmeasured,
                                    const std::vector<double>& ymeasured,
                                    const std::vector<double>& ystep);

// Replaces the part of var up to the element after its smallest value past element 99 by a
// straight line from zero. Needs at least 100 elements, else std::invalid_argument.
std::vector<double> correction(std::vector<double> var);

}  // namespace kelmodex::model
