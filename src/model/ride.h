// What a damper curve does to the car: one corner as a quarter car (sprung mass on the spring
// and damper, unsprung mass on the tyre), its linear modes and frequency responses with the
// curve's low-speed damping, and a kerb strike with the curve itself. Everything in SI: kg, N/mm
// for the rates as engineers quote them, metres, seconds, newtons. The damper curve is taken at
// the wheel, as the chart draws it in SI: compression forces positive, rebound negative.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/trackdata.h"

namespace kelmodex::model {

// A corner or kerb the ride model refuses; the message names the value and what to change.
class RideError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

struct QuarterCar {
    double sprungMass = 0;    // m_s, kg: the corner's share of the body
    double unsprungMass = 0;  // m_u, kg: wheel, upright, brake
    double springRate = 0;    // k_s, N/mm at the wheel
    double tyreRate = 0;      // k_t, N/mm
};

// Throws RideError naming the first value that is not a finite positive number ("sprung mass",
// "unsprung mass", "spring rate", "tyre rate").
void checkQuarterCar(const QuarterCar& car);

// The linear damping coefficient c (N s/m) of a chart curve in SI: the mean of the compression
// and rebound branches' low-speed coefficients of Curve numbers' two-slope fit over 0 to
// 0.254 m/s. Throws RideError when a branch ends below 0.254 m/s (the fit needs that range).
double lowSpeedDamping(const CurveBranch& compression, const CurveBranch& rebound);

// The body and wheel modes of the linear quarter car with damping c (N s/m): the eigenvalues of
// its 4x4 state matrix sorted by magnitude, body first. f = |lambda| / 2 pi, zeta = -Re lambda /
// |lambda|. Overdamped when any eigenvalue is real; the frequencies and ratios are then 0.
struct RideModes {
    bool overdamped = false;
    double bodyFrequency = 0, bodyDamping = 0;    // Hz, zeta
    double wheelFrequency = 0, wheelDamping = 0;  // Hz, zeta
};
RideModes rideModes(const QuarterCar& car, double c);

// The linear responses to road height at frequency f (Hz): |body acceleration| per metre of road,
// (m/s^2)/m, and |tyre-load change| per metre of road, N/m.
struct RideResponse {
    double frequency = 0;
    double bodyGain = 0;
    double tyreGain = 0;
};
std::vector<RideResponse> rideResponses(const QuarterCar& car, double c,
                                        const std::vector<double>& frequencies);

// A kerb: the road rises by height over a half-cosine ramp of the given length, driven over at
// speed (ramp time tau = length / speed), and stays up; simulated for duration from rest.
struct Kerb {
    double height = 0.020;   // m
    double length = 1.0;     // m
    double speed = 15.0;     // m/s
    double duration = 2.0;   // s
};
// Throws RideError naming a value that is not a finite positive number, or a duration above
// 60 s.
void checkKerb(const Kerb& kerb);
inline constexpr double kMaxKerbDuration = 60;
inline constexpr double kKerbSampleStep = 0.001;  // s

// The kerb strike with the curve itself (linear between its samples, from the origin, the last
// slope continued; compression for v = z_u' - z_s' >= 0), the tyre unable to pull
// (tyre load W + k_t (z_r - z_u) >= 0, W = (m_s + m_u) g), sampled every millisecond from 0 to the
// duration.
struct KerbStrike {
    std::vector<double> time;              // s
    std::vector<double> bodyAcceleration;  // m/s^2, z_s'' from the equations
    std::vector<double> tyreLoad;          // % of the static load W
    std::vector<double> compression;       // z_u - z_s, mm
    std::vector<double> velocity;          // v = z_u' - z_s', m/s
    // The figures, over the samples.
    double peakBodyAcceleration = 0;     // max |z_s''|, m/s^2
    double minTyreLoad = 0;              // min tyre load, % of W
    double maxCompression = 0;           // max z_u - z_s, mm
    double peakCompressionVelocity = 0;  // max v, m/s
    double peakReboundVelocity = 0;      // max -v, m/s
};
KerbStrike kerbStrike(const QuarterCar& car, const CurveBranch& compression,
                      const CurveBranch& rebound, const Kerb& kerb);

// The kerb figures' names as the command-line tool prints them, in the order above.
inline constexpr const char* kKerbFigureNames[5] = {
    "peak-body-acceleration", "min-tyre-load", "max-compression", "peak-compression-velocity",
    "peak-rebound-velocity"};

// Everything the ride view and the tools show for one curve on one corner.
struct RideNumbers {
    double damping = 0;  // c, N s/m
    RideModes modes;
    std::vector<RideResponse> responses;
    KerbStrike kerb;
};
RideNumbers rideNumbers(const QuarterCar& car, const CurveBranch& compression,
                        const CurveBranch& rebound, const std::vector<double>& frequencies,
                        const Kerb& kerb);

// The ride numbers of several curves on one corner, computed side by side on the machine's
// cores; a curve the model refuses gets its message instead (in its place).
struct RideCurve {
    const CurveBranch* compression = nullptr;
    const CurveBranch* rebound = nullptr;
};
struct RideResult {
    std::optional<RideNumbers> numbers;
    std::string error;
};
std::vector<RideResult> rideNumbersOfCurves(const QuarterCar& car,
                                            const std::vector<RideCurve>& curves,
                                            const std::vector<double>& frequencies,
                                            const Kerb& kerb);

// The default frequencies of the command-line tool, and the ride view's sweep: 200 points
// spaced evenly in log from 0.5 to 30 Hz.
std::vector<double> defaultRideFrequencies();  // 1, 2, 4, 8, 12, 16, 20
std::vector<double> rideSweepFrequencies();
// Throws RideError for an empty list, more than 200 values or one outside (0, 1000] Hz.
void checkFrequencies(const std::vector<double>& frequencies);
inline constexpr std::size_t kMaxRideFrequencies = 200;

}  // namespace kelmodex::model
