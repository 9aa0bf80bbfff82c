// Raw crank-dynamometer runs: the trace (time, position, force, temperature) split into its
// test speeds and cycles, and each speed's peak-velocity numbers, the energy per cycle and the
// gas force. Everything here is SI: seconds, metres, newtons, joules; position rises in
// compression and compression force is positive.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelmodex::model {

// A raw run, samples in time order. temperature is empty when the run holds none.
struct RawRun {
    std::vector<double> time;         // s, strictly rising
    std::vector<double> position;     // m, rising in compression
    std::vector<double> force;        // N, compression positive
    std::vector<double> temperature;  // degrees as logged, or empty
};

// One whole cycle: from one upward zero crossing of the position about its speed's mean to the
// next. Forces are gas-corrected (the seal friction stays in).
struct DynoCycle {
    std::size_t begin = 0, end = 0;   // sample range [begin, end)
    double period = 0;                // s
    double amplitude = 0;             // m
    double peakVelocity = 0;          // m/s
    double compressionForce = 0;      // N at peak compression velocity, > 0 for a damper
    double reboundForce = 0;          // N at peak rebound velocity, negative for a damper
    double energy = 0;                // J dissipated over the cycle
};

// One test speed: the cycles after its settling cycle and their means.
struct DynoSpeed {
    std::vector<DynoCycle> cycles;    // at least two
    double period = 0;
    double stroke = 0;                // m, twice the amplitude
    double peakVelocity = 0;          // m/s
    double compressionForce = 0;      // N
    double reboundForce = 0;          // N, negative
    double energy = 0;                // J per cycle
    std::optional<double> temperature;
};

struct DynoAnalysis {
    double gasEstimated = 0;          // N, from the two slowest speeds
    double gas = 0;                   // N, the one the forces are corrected by (override or estimate)
    std::vector<DynoSpeed> speeds;    // rising peak velocity
    std::vector<std::string> dropped; // a line per dropped transition, for stderr / the window
};

// A run that cannot be analysed (no speed with two whole cycles after its settling cycle).
class DynoRunError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Splits the run into its speeds and analyses them. gasOverride (N) replaces the estimate.
DynoAnalysis analyseDynoRun(const RawRun& run, std::optional<double> gasOverride = std::nullopt);

// The peak-velocity curve of an analysis: per speed, rising, the peak velocity (m/s) and the
// compression and rebound forces (N, rebound negative).
struct PeakVelocityCurve {
    std::vector<double> velocity, compressionForce, reboundForce;
};
PeakVelocityCurve peakVelocityCurve(const DynoAnalysis& analysis);

}  // namespace kelmodex::model
