// Checking and converting the damper's typed geometry.
#include "model/dampergeometry.h"

#include <cmath>
#include <cstdio>

#include "model/interpolation.h"
#include "model/synthesis.h"

namespace kelmodex::model {

namespace {

std::string shortNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// A converted value the chart can draw: finite and not lost to zero.
bool drawable(double v) { return std::isfinite(v) && v > 0; }

}  // namespace

DamperGeometry checkedGeometry(double piston, double internalshaft, double externalshaft,
                               double motionratio, double velocityFactor, double forceFactor) {
    const auto dimension = [](double v, const char* box, const char* label) {
        if (!std::isfinite(v) || v < 0) {
            throw GeometryError(box, std::string("The ") + label + " " + shortNumber(v) +
                                         " is not a dimension in millimetres; type a number "
                                         "such as 12.");
        }
    };
    dimension(internalshaft, "internalshaft", "internal shaft");
    dimension(externalshaft, "externalshaft", "external shaft");
    dimension(piston, "piston", "piston diameter");
    if (!(piston > internalshaft) || !(piston > externalshaft)) {
        throw GeometryError("piston", "The piston diameter " + shortNumber(piston) +
                                          " must be larger than both shafts (internal " +
                                          shortNumber(internalshaft) + ", external " +
                                          shortNumber(externalshaft) +
                                          "); correct the dimensions in millimetres.");
    }
    if (!std::isfinite(motionratio) || !(motionratio > 0)) {
        throw GeometryError("motionratio", "The motion ratio " + shortNumber(motionratio) +
                                               " is not a positive number; type the "
                                               "wheel-to-damper ratio, such as 1.");
    }
    DamperGeometry g{piston, internalshaft, externalshaft, motionratio, 1, 1};
    g.compscale = workingArea(piston, internalshaft) / kReferenceArea;
    g.rebscale = workingArea(piston, externalshaft) / kReferenceArea;

    // The largest force and the fastest shaft of any curve, and the smallest
    // steps between samples (a thousandth of a newton, a micrometre per second),
    // must survive the conversion to the chart: beyond that the curve holds
    // infinities, or samples that fall together and give NaN slopes.
    for (const double scale : {g.compscale, g.rebscale}) {
        const bool areaDrawable = std::isfinite(scale) && scale > 0;
        const double fastest =
            displayVelocityOf(kFastestCurveVelocity, velocityFactor, scale, motionratio);
        const double slowest = displayVelocityOf(1e-6, velocityFactor, scale, motionratio);
        const double largest = displayForceOf(kLargestCurveForce, scale, forceFactor, 0, motionratio);
        const double smallest = displayForceOf(1e-3, scale, forceFactor, 0, motionratio);
        if (!areaDrawable || !drawable(fastest) || !drawable(slowest) || !drawable(largest) ||
            !drawable(smallest)) {
            // The piston sets the area; the ratio only divides and multiplies what it gives.
            const bool ratioAtFault = areaDrawable && scale < 1e6 && scale > 1e-6;
            if (ratioAtFault) {
                throw GeometryError(
                    "motionratio", "The motion ratio " + shortNumber(motionratio) +
                                       " gives a curve that is not a finite number; type the "
                                       "wheel-to-damper ratio of a real damper, such as 1.");
            }
            throw GeometryError("piston", "The piston diameter " + shortNumber(piston) +
                                              " mm gives a curve that is not a finite number; "
                                              "type the diameter of a real piston in "
                                              "millimetres, such as 40.");
        }
    }
    return g;
}

}  // namespace kelmodex::model
