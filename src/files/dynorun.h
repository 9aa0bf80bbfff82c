// Raw crank-dynamometer runs: reading the trace a dynamometer exports (time, position, force,
// optionally velocity and temperature) and writing a run's peak-velocity curve as the text
// export the Roehrig button reads.
#pragma once

#include <filesystem>
#include <string>

#include "core/measured.h"
#include "model/dynorun.h"

namespace kelmodex::files {

// Reads a raw run:
// - optional lines "key: value" before the column row; "Units: mm, N" or "Units: in, lbs" give
//   the position and force units (mm and N without one);
// - a column row naming Time, Position (or Displacement) and Force; Velocity and Temperature are
//   optional (the velocity column is not needed: velocities come from the position);
// - rows of numbers separated by commas, tabs or semicolons.
// Returns SI (s, m, N), position rising in compression, compression force positive. Throws
// kelmodex::Error naming the file and the row or column: no Force or Position column, text in a
// number cell, time not strictly rising, an unknown unit, fewer than three samples.
model::RawRun readDynoRun(const std::filesystem::path& file);

// The peak-velocity curve of an analysed run as an entry for the list of measured curves: kind
// DynoRun, SI units (m/s and N), both branches at positive velocity, rebound forces negative.
core::MeasuredCurve dynoRunCurve(const model::DynoAnalysis& analysis, const std::string& label,
                                 const std::string& source);

// Writes a peak-velocity curve in the dynamometer text export the Roehrig button reads: a title
// line, a "Units:" line (mm/s and N when si, else in/s and lbs), the column names, the zero row,
// then a row per speed
// (compression velocity negative, compression force, rebound velocity, rebound force). The file
// is replaced atomically (written beside it, then renamed); the caller asks before replacing.
// Throws kelmodex::Error naming the file when it cannot be written; the old file stays whole.
void writeRoehrigCurve(const std::filesystem::path& file, const model::PeakVelocityCurve& curve,
                       bool si);

}  // namespace kelmodex::files
