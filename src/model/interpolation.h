// Resampling of measured curves onto the 1 N force grid: curve, bleed and correction.
#pragma once

#include <utility>
#include <vector>

#include "model/spline.h"

namespace kelmodex::model {

// The largest force a damper curve may reach: no damper takes a meganewton, and the grid of a
// larger force would take gigabytes.
inline constexpr double kLargestCurveForce = 1e6;  // N

// 0, 1, 2, ... floor(largestForce); empty when largestForce is below 0. A force that is not
// finite or beyond kLargestCurveForce throws std::invalid_argument before anything is allocated.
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
// The same into out, reusing its storage.
void curveVelocities(const std::vector<double>& xmeasured, const std::vector<double>& ymeasured,
                     const std::vector<double>& ystep, std::vector<double>& out);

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

// Storage that repeated calls of bleedVelocitiesMany reuse.
struct BleedBatch {
    std::vector<std::vector<double>> steps, resampled;
    Spline::Batch inverse;
};
// out[k] = bleedVelocities of curve k (xmeasured, ymeasured) on the grid ystep, bit for bit,
// with the inverse splines fitted side by side (Spline::fitMany); empty where bleedVelocities
// would throw. out's vectors and the batch's storage are reused.
void bleedVelocitiesMany(
    const std::vector<std::pair<const std::vector<double>*, const std::vector<double>*>>& curves,
    const std::vector<double>& ystep, std::vector<std::vector<double>>& out, BleedBatch& batch);

// out[k] = bleedVelocities(*curves[k].x, *curves[k].y, *curves[k].grid) for every k, bit for
// bit, empty where that throws; every inverse spline of the call is fitted in one batch, so
// that those of two grids (the two branches of a Plot) overlap. Storage is reused.
struct BleedOnGrid {
    const std::vector<double>* x;
    const std::vector<double>* y;
    const std::vector<double>* grid;
};
void bleedVelocitiesOnGrids(const std::vector<BleedOnGrid>& curves,
                            std::vector<std::vector<double>>& out, BleedBatch& batch);

// Replaces the part of var up to the element after its smallest value past element 99 by a
// straight line from zero. Needs at least 100 elements, else std::invalid_argument.
std::vector<double> correction(std::vector<double> var);

}  // namespace kelmodex::model
