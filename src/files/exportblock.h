// The text block that "export" appends for one stored curve: two
// identification lines and the curve sampled at twenty velocities.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/overlays.h"

namespace kelmodex::files {

// The sampling velocities: m/s in SI units, inches/s in US units.
const std::array<double, 20>& exportVelocities(bool us);

// A curve sampled at the twenty velocities: for each, the force of the first
// sample above it (NaN where no sample of that branch lies above).
struct ExportSamples {
    std::array<double, 20> velocity{}, comp{}, reb{};
};
ExportSamples sampleForExport(const core::OverlayRecord& record, double sitous_vel,
                              double sitous_force, bool us);

// The rows (1 to 20) that have a NaN force.
std::vector<int> undefinedRows(const ExportSamples& samples);

// The block of those samples with the record's identification lines.
std::string exportBlock(const core::OverlayRecord& record, const ExportSamples& samples);

// The 24-line block (line feeds only), forces in the display units given by
// the factors. A velocity that no sample of a branch exceeds has no force
// there and is written as NaN.
std::string exportBlock(const core::OverlayRecord& record, double sitous_vel, double sitous_force,
                        bool us);

}  // namespace kelmodex::files
