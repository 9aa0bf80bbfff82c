// Checking and converting the damper's typed geometry.
#include "model/dampergeometry.h"

#include <cmath>
#include <charconv>

#include "model/interpolation.h"
#include "model/synthesis.h"

namespace kelmodex::model {

namespace {

// The shortest text that reads back as v ("1e-320", "999999999", "1e+201").
std::string shortNumber(double v) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    std::string out(buf, end);
    // "1e+201" rather than "1e201", as the other messages write exponents.
    const auto e = out.find('e');
    if (e != std::string::npos && out[e + 1] != '-' && out[e + 1] != '+') out.insert(e + 1, "+");
    return out;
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

    // The working area sets how far the reference curve is stretched: beyond
    // a million times the reference damper's (or below a millionth of it) the
    // curve squeezes into a sliver of the velocity axis and every speed the
    // chart and the export ask for lies past its end. The largest force and
    // the fastest shaft of any curve must then still convert to the chart.
    for (const double scale : {g.compscale, g.rebscale}) {
        const bool areaDrawable = std::isfinite(scale) && scale > kSmallestAreaRatio &&
                                  scale < kLargestAreaRatio;
        const double fastest =
            displayVelocityOf(kFastestCurveVelocity, velocityFactor, scale, motionratio);
        const double largest = displayForceOf(kLargestCurveForce, scale, forceFactor, 0, motionratio);
        if (!areaDrawable || !drawable(fastest) || !drawable(largest)) {
            // The piston sets the area; the ratio only divides and multiplies what it gives.
            if (areaDrawable) {
                throw GeometryError(
                    "motionratio", "The motion ratio " + shortNumber(motionratio) +
                                       " gives a curve that is not a finite number; type the "
                                       "wheel-to-damper ratio of a real damper, such as 1.");
            }
            throw GeometryError("piston", "The piston diameter " + shortNumber(piston) +
                                              " mm gives no curve the chart can show; type the "
                                              "diameter of a real piston in millimetres, such "
                                              "as 40.");
        }
    }
    return g;
}

}  // namespace kelmodex::model
