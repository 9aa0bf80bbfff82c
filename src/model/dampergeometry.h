// The damper's geometry as the main window holds it: checked and converted in
// one place, so that the valving search ranks exactly what Plot draws.
#pragma once

#include <stdexcept>
#include <string>

namespace kelmodex::model {

struct DamperGeometry {
    double piston = 40, internalshaft = 12, externalshaft = 12, motionratio = 1;
    // Working areas over the reference damper's: compression works on the
    // piston less the internal shaft, rebound on the piston less the external one.
    double compscale = 1, rebscale = 1;
};

// A refused geometry: the message says what to type, box() names the box at fault
// (the tag of its edit box in the main window).
class GeometryError : public std::invalid_argument {
  public:
    GeometryError(std::string box, const std::string& message)
        : std::invalid_argument(message), box_(std::move(box)) {}
    const std::string& box() const { return box_; }

  private:
    std::string box_;
};

// The fastest shaft speed (m/s) a curve may reach; with the largest force
// (kLargestCurveForce) it must convert to finite numbers other than zero.
inline constexpr double kFastestCurveVelocity = 100;
// The working area a damper may have, as a ratio to the reference damper's.
inline constexpr double kSmallestAreaRatio = 1e-6;
inline constexpr double kLargestAreaRatio = 1e6;

// Checks the typed dimensions: finite non-negative diameters, shafts smaller
// than the piston, a positive finite ratio, and a curve of this geometry that
// stays finite (and apart from zero) in the chart's units (velocityFactor,
// forceFactor: 1 and 1 for SI). Throws GeometryError.
DamperGeometry checkedGeometry(double piston, double internalshaft, double externalshaft,
                               double motionratio, double velocityFactor, double forceFactor);

}  // namespace kelmodex::model
