// Reading the two curve text files: the import file (velocity, compression
// force, rebound force) and the text export of a Roehrig dynamometer. Pure
// functions of the file's bytes; a file they refuse gives a kelmodex::Error
// that names the file and says what is wrong.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/state.h"

namespace kelmodex::files {

// The numeric matrix of an import file: at least three columns, one row per
// sample. file names the file in messages.
core::NumberMatrix readImportText(std::string_view bytes, const std::string& file);
core::NumberMatrix readImportFile(const std::filesystem::path& file);

// A dynamometer curve in the units shown on the chart: compression at
// positive velocity and force, rebound at positive velocity, negative force.
struct DynoCurve {
    core::Row Cvel, Cforce, Rvel, Rforce;
};

// The text from the first "0, 0, 0, 0" on, read as a four-column matrix:
// compression velocity (negative in the file), compression force, rebound
// velocity, rebound force. mmPerSecond: velocities in mm/s, turned into m/s
// (SI selected); otherwise inches/s, taken as they stand.
DynoCurve readRoehrigText(std::string_view bytes, bool mmPerSecond, const std::string& file);
DynoCurve readRoehrigFile(const std::filesystem::path& file, bool mmPerSecond);

}  // namespace kelmodex::files
