// The text block that "export" appends for one stored curve: two
// identification lines and the curve sampled at twenty velocities.
#pragma once

#include <array>
#include <string>

#include "core/state.h"

namespace kelmodex::files {

// The sampling velocities: m/s in SI units, inches/s in US units.
const std::array<double, 20>& exportVelocities(bool us);

// The 24-line block (line feeds only), forces in the display units given by
// the factors. A velocity that no sample of a branch exceeds has no force
// there and is written as NaN.
std::string exportBlock(const core::OverlayRecord& record, double sitous_vel, double sitous_force,
                        bool us);

}  // namespace kelmodex::files
