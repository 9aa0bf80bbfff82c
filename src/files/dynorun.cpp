// Reading raw dynamometer runs and writing their peak-velocity curves.
#include "files/dynorun.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <unistd.h>

#include "files/textfile.h"
#include "model/units.h"
#include "platform/datafile/delimitedtable.h"
#include "platform/error.h"

namespace kelmodex::files {

namespace {

// Each char is cast to unsigned char before tolower, because passing a negative char value to
// tolower is undefined.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Strips whitespace from both ends, using the same cast as lower for the same reason.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Factors that convert the file's values to metres and newtons by multiplication. The defaults are
// mm and N.
struct RunUnits {
    double metresPerPosition = 0.001;
    double newtonsPerForce = 1;
};

// The "Units: <position>, <force>" line among the metadata lines; mm and N without one.
RunUnits runUnits(const std::vector<std::string>& metadata, const std::string& name) {
    // The key before the colon is trimmed and compared without regard to case, so " UNITS : in,
    // lbs" matches. Lines without a colon, or with another key, are skipped.
    RunUnits u;
    for (const std::string& line : metadata) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || lower(trim(std::string_view(line).substr(0, colon))) != "units") {
            continue;
        }
        const std::string_view rest = trim(std::string_view(line).substr(colon + 1));
        // With no comma the force unit is empty, and it is then refused. For example, "Units: mm"
        // throws naming an empty force unit.
        const std::size_t comma = rest.find(',');
        const std::string p = lower(trim(rest.substr(0, comma)));
        const std::string f =
            comma == std::string_view::npos ? std::string() : lower(trim(rest.substr(comma + 1)));
        const std::string example = " Write \"Units: mm, N\" or \"Units: in, lbs\".";
        if (p == "mm") {
            u.metresPerPosition = 0.001;
        } else if (p == "m") {
            u.metresPerPosition = 1;
        } else if (p == "in" || p == "inch" || p == "inches") {
            u.metresPerPosition = model::kMetresPerInch;
        } else {
            // The message quotes the unit as written, trimmed but in its original letter case.
            throw Error(name + " names the position unit '" + printable(std::string(trim(rest.substr(0, comma)))) +
                        "' on its units line; positions are read in mm, m or in." + example);
        }
        if (f == "n") {
            u.newtonsPerForce = 1;
        } else if (f == "lbs" || f == "lb" || f == "lbf") {
            u.newtonsPerForce = model::kNewtonsPerPound;
        } else if (f == "kn") {
            u.newtonsPerForce = 1000;
        } else {
            throw Error(name + " names the force unit '" +
                        printable(comma == std::string_view::npos ? std::string()
                                                                  : std::string(trim(rest.substr(comma + 1)))) +
                        "' on its units line; forces are read in N, kN or lbs." + example);
        }
        // Stops at the first units line, so any later one is never read or checked.
        break;  // the first units line counts
    }
    return u;
}

// Quotes each name: ["Time","Pos"] gives "'Time', 'Pos'", and an empty list gives "none".
std::string columnList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "'" : ", '") + printable(n) + "'";
    return out.empty() ? "none" : out;
}

}  // namespace

model::RawRun readDynoRun(const std::filesystem::path& file) {
    datafile::DelimitedTable table(file, "Time", "dyno run");
    const std::string name = "The dyno run '" + file.string() + "'";
    const std::vector<std::string>& names = table.names();
    const std::size_t time = *table.find("Time");
    // Position is preferred; Displacement is looked for only when there is no Position column.
    std::optional<std::size_t> position = table.find("Position");
    if (!position) position = table.find("Displacement");
    const std::optional<std::size_t> force = table.find("Force");
    const std::optional<std::size_t> temperature = table.find("Temperature");
    const std::string row = "its column row (line " + std::to_string(table.headerLine()) + ")";
    // Force is checked before Position, so a file lacking both is reported for Force.
    if (!force) {
        throw Error(name + " has no Force column in " + row + "; its columns are " +
                    columnList(names) + ". Name the force column \"Force\".");
    }
    if (!position) {
        throw Error(name + " has no Position (or Displacement) column in " + row +
                    "; its columns are " + columnList(names) + ". Name the position column \"Position\".");
    }
    const RunUnits units = runUnits(table.metadata(), name);
    // The columns come back in the order of keep, so index 3 exists only when a Temperature column
    // was found.
    std::vector<std::size_t> keep{time, *position, *force};
    if (temperature) keep.push_back(*temperature);
    std::vector<std::vector<double>> columns = table.read(keep, 0);
    // A run with fewer than three rows is refused before any conversion.
    if (columns[0].size() < 3) {
        throw Error(name + " holds " + std::to_string(columns[0].size()) +
                    " rows of numbers; a run needs whole cycles of samples.");
    }
    model::RawRun run;
    run.time = std::move(columns[0]);
    run.position = std::move(columns[1]);
    run.force = std::move(columns[2]);
    // A factor of exactly 1 skips the loop, leaving the values untouched.
    if (units.metresPerPosition != 1) {
        for (double& x : run.position) x *= units.metresPerPosition;
    }
    if (units.newtonsPerForce != 1) {
        for (double& f : run.force) f *= units.newtonsPerForce;
    }
    if (temperature) run.temperature = std::move(columns[3]);
    return run;
}

core::MeasuredCurve dynoRunCurve(const model::DynoAnalysis& analysis, const std::string& label,
                                 const std::string& source) {
    // Both branches share the same velocity list, stored positive, with SI units because the
    // peak-velocity curve's velocities are in m/s.
    const model::PeakVelocityCurve c = model::peakVelocityCurve(analysis);
    core::MeasuredCurve m;
    m.kind = core::MeasuredKind::DynoRun;
    m.label = label;
    m.source = source;
    m.units = model::Units::SI;
    m.compressionVelocity = c.velocity;
    m.compressionForce = c.compressionForce;
    m.reboundVelocity = c.velocity;
    m.reboundForce = c.reboundForce;
    return m;
}

void writeRoehrigCurve(const std::filesystem::path& file, const model::PeakVelocityCurve& curve,
                       bool si) {
    // Writes the layout readRoehrigText reads: a title, a Units line, a column line, the zero row,
    // then one row per sample.
    const std::size_t n = curve.velocity.size();
    if (curve.compressionForce.size() != n || curve.reboundForce.size() != n) {
        throw Error("The peak-velocity curve for '" + file.string() +
                    "' has branches of different lengths; nothing was written.");
    }
    // mm/s and N, or in/s and lbs; velocities in the curve are m/s.
    const double v = si ? 1000.0 : 1.0 / model::kMetresPerInch;
    // For example, in SI a point at 0.1 m/s with forces of 500 N and -300 N is written as "-100,
    // 500, 100, -300". In US units, 0.1 m/s becomes 3.937 in/s.
    const double f = si ? 1.0 : 1.0 / model::kNewtonsPerPound;
    std::string text = "Peak-velocity curve of a raw dynamometer run (kelmodex)\n";
    text += si ? "Units: mm/s, N\n" : "Units: in/s, lbs\n";
    text += "Comp Velocity, Comp Force, Reb Velocity, Reb Force\n";
    text += "0, 0, 0, 0\n";
    char line[160];
    for (std::size_t i = 0; i < n; ++i) {
        // %.17g keeps enough digits to read the same double back. Writing 0.0 - x rather than -x
        // turns a zero velocity into 0 instead of "-0".
        std::snprintf(line, sizeof line, "%.17g, %.17g, %.17g, %.17g\n", 0.0 - curve.velocity[i] * v,
                      curve.compressionForce[i] * f, curve.velocity[i] * v,
                      curve.reboundForce[i] * f);
        text += line;
    }
    // The text goes first to a temporary file in the same directory, named with the process id.
    // The final rename then replaces the target in one step, so a failure never leaves a
    // half-written file.
    const std::filesystem::path temp =
        file.parent_path() / (file.filename().string() + ".writing-" + std::to_string(::getpid()));
    // Removes the temporary file and builds the error. Each caller then throws what it returns.
    const auto fail = [&](const std::string& why) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        return Error("The curve could not be written to '" + file.string() + "': " + why +
                     ". Nothing was replaced.");
    };
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) throw fail(std::strerror(errno));
    const bool wrote = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const int flushed = std::fflush(out);
    // fsync runs only if the write and the flush both succeeded. errno is saved before fclose,
    // which may change it.
    const int synced = wrote && flushed == 0 ? ::fsync(fileno(out)) : 0;
    const int err = errno;
    const bool closed = std::fclose(out) == 0;
    // EIO stands in for the reason when errno is zero, for example after a short write that set no
    // error.
    if (!wrote || flushed != 0 || synced != 0 || !closed) throw fail(std::strerror(err ? err : EIO));
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) throw fail(ec.message());
}

}  // namespace kelmodex::files
