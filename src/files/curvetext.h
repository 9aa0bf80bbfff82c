// Reading the two curve text files: the import file (velocity, compression
// force, rebound force) and the text export of a Roehrig dynamometer. Pure
// functions of the file's bytes; a file they refuse gives a kelmodex::Error
// that names the file and says what is wrong.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/measured.h"

namespace kelmodex::files {

// The numeric matrix of an import file: at least three columns, one row per
// sample. file names the file in messages. A file written with decimal commas is
// refused (refuseDecimalCommas).
core::NumberMatrix readImportText(std::string_view bytes, const std::string& file);
core::NumberMatrix readImportFile(const std::filesystem::path& file);

// A text whose every row holds a comma between two digits (no blank between), no dot, and also
// a tab or a semicolon is written with decimal commas ("0,05<TAB>120,5<TAB>-80,2"): read as a
// matrix, every number would split in two. A row with a dot ("0.05,120.5<TAB>-80.2") already
// writes its decimals with points, and its commas separate numbers. Such a text is refused with a kelmodex::Error that
// begins with subject (such as "The import file 'a.txt'"); any other text passes.
void refuseDecimalCommas(std::string_view bytes, const std::string& subject);

// A dynamometer curve in the units shown on the chart: compression at
// positive velocity and force, rebound at positive velocity, negative force.
struct DynoCurve {
    core::Row Cvel, Cforce, Rvel, Rforce;
};

// The text from the zero row "0, 0, 0, 0" on, read as a four-column matrix:
// compression velocity (negative in the file), compression force, rebound
// velocity, rebound force. The zero row is the first occurrence of those
// characters that begins a line or follows only blanks on its line, and is not
// followed by more of a number ("0, 0, 0, 0.5" is not it).
// si: the units selected (m/s and N; otherwise inches/s and lbs). A header line
// "Units: <velocity>, <force>" before the zero row gives the file's units:
// velocity "in/sec", "in/s", "inches/s", "ips", "m/s", "m/sec", "mm/s" or
// "mm/sec"; force "lbs", "lb", "lbf", "N" or "kgf"; any letter case. The values
// are converted from them into the units selected (1 inch = 0.0254 m, 1 lb or
// lbf = 4.45374 N, the pound of the chart's US units, 1 kgf = 9.80665 N); a unit not on these lists is refused,
// naming it. Without that line the file is taken in mm/s and
// N when SI is selected (velocities divided by 1000), else in inches/s and
// lbs, as they stand.
DynoCurve readRoehrigText(std::string_view bytes, bool si, const std::string& file);
DynoCurve readRoehrigFile(const std::filesystem::path& file, bool si);

}  // namespace kelmodex::files
