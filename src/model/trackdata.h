// Where the car uses the damper: velocities from a logged damper position, their histogram
// and zones, and a force-velocity curve weighted by them. Pure numerics; velocities are
// positive in compression (the position rising).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/units.h"

namespace kelmodex::model {

// Settings or data the track computations refuse; the message says what to change.
class TrackDataError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Velocities (m/s) of positions (metres) at strictly rising times (s): central differences
// v_i = (x_{i+1} - x_{i-1}) / (t_{i+1} - t_{i-1}), one-sided at both ends. Needs at least two
// samples.
std::vector<double> centralVelocity(const std::vector<double>& time,
                                    const std::vector<double>& position);
// The same in place: the positions become the velocities (no second array for a long log).
void centralVelocityInPlace(const std::vector<double>& time, std::vector<double>& position);

// The histogram's bin width, knee and range, in the logged velocity unit (m/s or inches/s).
struct HistogramSettings {
    double bin = 0.01, knee = 0.05, range = 0.25;
};
// SI 0.01, 0.05, 0.25 m/s; US 0.5, 2, 10 inches/s.
HistogramSettings defaultHistogramSettings(Units units);
// The bins on each side, n = round(range / bin). Throws TrackDataError for a bin or knee that is
// not a positive number, a range further than 1e-9 relative from n × bin, or more than 10,000
// bins (2n).
int checkedHalfBins(const HistogramSettings& s);
inline constexpr int kMaxHistogramBins = 10000;

// Shares of the samples in percent.
struct ZoneShares {
    double still = 0;            // v == 0
    double compressionLow = 0;   // 0 < v < knee
    double compressionHigh = 0;  // v >= knee
    double reboundLow = 0;       // -knee < v < 0
    double reboundHigh = 0;      // v <= -knee
};
inline constexpr std::array<const char*, 5> kZoneNames{
    "still", "compression-low", "compression-high", "rebound-low", "rebound-high"};

struct TrackHistogram {
    std::size_t samples = 0;
    double rate = 0;  // Hz: 1 / the median time step of the samples
    double bin = 0;
    int halfBins = 0;              // n: bins k = -n .. n-1, bin k from k × bin to (k + 1) × bin
    std::vector<double> percent;   // 2n shares, bin -n first
    double below = 0, above = 0;   // k < -n, k >= n
    ZoneShares zones;
    double meanCompression = 0;  // mean v of the samples with v > 0 (0 when none)
    double meanRebound = 0;      // mean |v| of the samples with v < 0 (0 when none)
    double lower(int i) const { return (i - halfBins) * bin; }  // i: index into percent
    double upper(int i) const { return (i - halfBins + 1) * bin; }
};

// The histogram of velocities v (in the unit of the settings) sampled at times (same length,
// used for the rate only). Throws TrackDataError for settings checkedHalfBins refuses or no
// samples.
TrackHistogram trackHistogram(const std::vector<double>& v, const std::vector<double>& time,
                              const HistogramSettings& s);
// The same over n velocities and n times in place (a window of a log without a copy); the
// velocities are multiplied by scale first (1, -1, the US factor or its negative).
TrackHistogram trackHistogram(const double* v, const double* time, std::size_t n, double scale,
                              const HistogramSettings& s);

// One branch of a chart curve: velocities >= 0 as drawn, forces as drawn (rebound negative).
struct CurveBranch {
    std::vector<double> velocity, force;
};
// The force at velocity v >= 0: linear between the samples, from the origin where the first
// sample is not at 0, the last segment's slope continued past the end. An empty branch is 0.
double branchForce(const CurveBranch& b, double v);

// A curve weighted by the track: the mean |F| of each zone's samples (0 for an empty zone) in
// the chart's units, and the mean power F × chart velocity in watts.
struct WeightedCurve {
    double compressionLow = 0, compressionHigh = 0, reboundLow = 0, reboundHigh = 0;
    double power = 0;
};
// v: logged velocities in the units' velocity unit; the chart velocity is v × motionRatio; the
// compression branch serves v >= 0, the rebound branch (at |chart velocity|) v < 0. In US units
// F and the velocity are converted to N and m/s for the power.
WeightedCurve weightCurve(const std::vector<double>& v, double knee, double motionRatio,
                          const CurveBranch& compression, const CurveBranch& rebound,
                          Units units);

// The four corners, in the order LF, RF, LR, RR.
inline constexpr std::array<const char*, 4> kCornerNames{"LF", "RF", "LR", "RR"};
// Guesses each corner's damper position channel from the channel names (FL/FR/RL/RR,
// LF/RF/LR/RR, "front left", ... as words of the name); a name that looks like a velocity or
// another quantity loses against one that says position or damper. Nothing for a corner no
// name fits, and never the same channel for two corners.
std::array<std::optional<std::size_t>, 4> guessCorners(const std::vector<std::string>& names);

}  // namespace kelmodex::model
