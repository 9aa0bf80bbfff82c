// The physical model of the reference damper: a shim-stack valve in parallel with the bleed,
// and the sampling of its reference records (velocity at given force).
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "model/shimstack.h"

namespace kelmodex::model {

inline constexpr int kHighSpeedClicks = 51;  // records 1..51 = clicks 0..50, 0 fully closed
inline constexpr int kLowSpeedClicks = 40;   // records 1..40 = clicks 0..39, 0 smallest bleed
inline constexpr double kMaxAdjust = 5.0;    // mm, the largest "Adj." a valve takes

// A valve: its stack, its "Adj." (preload deflection, mm) and the piston it sits on ("D" stacks
// on the degressive piston, "L" stacks on the linear one). The stack is loaded on the piston's
// seat (both pistons: kSeatDiameter), whatever seat spec.stack names.
struct ValveSpec {
    ShimStack stack;
    double adjust = 0;
    bool degressive = false;
};

// One record as a data set holds it: velocities (m/s) at forces (N), both rising from 0.
struct Record {
    std::vector<double> velocity, force;
};

// A bleed: force F = linear v + quadratic v^2 (laminar drilling and turbulent needle).
struct Orifice {
    double linear;
    double quadratic;
    double force(double v) const { return linear * v + quadratic * v * v; }
    // The root of force(v) = F written without cancellation.
    double velocity(double F) const {
        return 2 * F / (linear + std::sqrt(linear * linear + 4 * quadratic * F));
    }
};
// The valve at one high-speed click of one branch, with its stack's plate stiffness.
class ValveModel {
  public:
    // Refuses (StackError, naming the entry) a stack outside the physical ranges or one that
    // does not cover the piston's seat (checkStack), an "Adj." outside 0 to 5 mm and a click
    // outside 0 to 50.
    ValveModel(const ValveSpec& spec, bool rebound, int click);

    double stackStiffness() const { return stackStiffness_; }  // N/m, the stack alone, at the seat
    double preload() const { return preload_; }                // N on the stack's edge
    // The damper force at which the stack starts to lift: the preload over the port area under
    // the face shim, times the working area.
    double crackForce() const;

    // Damper force (N) and shaft velocity of the shim-stack flow (m/s) at a pressure drop
    // across the curtain (Pa), and with the reference bleed (record 11) in parallel.
    struct FlowPoint {
        double force, velocity;
    };
    FlowPoint stackFlow(double curtainDrop) const;
    double velocityWithBleed(double curtainDrop) const;
    // The velocity of the valve with the reference bleed at damper force F (N).
    double velocityAtForce(double force) const;

    // The reference record: 60 samples from 0 to a little past 1 m/s: 0, 58 velocities shared
    // by every valve up to 1 m/s, and the next multiple of 250 N above the force at 1 m/s.
    // Refuses (StackError) a record that would not be finite and rising.
    Record referenceRecord() const;

  private:
    double stackStiffness_, stiffness_, preload_, spread_, faceArea_, portArea_, circumference_;
    Orifice bleed_;  // the reference bleed, record 11
};

// The reference record of a valve at a high-speed click (0..50) of one branch.
Record referenceRecord(const ValveSpec& spec, bool rebound, int click);

// The bleed at low-speed click 0..39.
Orifice bleedOrifice(int click);
// Its record, 30 samples from 0 up to force top (N).
Record bleedRecord(int click, double top);
// The force every bleed record reaches, from the largest force of the reference records.
double bleedTopForce(double largestReferenceForce);

}  // namespace kelmodex::model
