// The record of an edited stack, anchored on the measured record of the stack it started from.
#pragma once

#include <vector>

#include "model/valvephysics.h"

namespace kelmodex::model {

// The base valve's measured record (baseVelocity at baseForce) moved by the model's change from
// the base valve to the edited one, in velocity at equal force, as a ratio:
//   v(F) = v_measured(F) * v_edited(F) / v_base(F)
// with both model velocities at the same force F. A ratio of two positive velocities never
// turns a velocity negative, and at F = 0 every record starts at 0 whatever the stacks; an
// added difference would, where the measurement lies below the model and the edit stiffens the
// stack. An unchanged valve gives the measured record back to the last bit, and a measured
// record that is the base model's own gives the edited model's record to the last bit.
// Where the edited valve is stiffer, the record goes on past the measured top force, with the
// ratio of the top, until it reaches the measured top velocity (the chart's range). Refuses
// (StackError) a record that would not rise with force.
Record anchoredRecord(const std::vector<double>& baseVelocity, const std::vector<double>& baseForce,
                      const ValveModel& base, const ValveModel& edited);

// One velocity of that record: the measured one where the model does not change
// (edited == base), the edited model's own where the measurement is the model's
// (measured == base), both to the last bit; else measured * edited / base.
double anchoredVelocity(double measured, double base, double edited);
Record anchoredRecord(const std::vector<double>& baseVelocity, const std::vector<double>& baseForce,
                      const ValveSpec& base, const ValveSpec& edited, bool rebound, int click);

}  // namespace kelmodex::model
