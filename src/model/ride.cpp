/*
 * Derives a quarter car's ride figures from a damper curve. The checks throw RideError with a
 * message that names the bad value. lowSpeedDamping reduces the curve to one coefficient c, the
 * mean of the two branches' low-speed fit slopes. rideModes takes the eigenvalues of the linear
 * state matrix with that c, and rideResponses solves the two-mass equations at s = iω for each
 * frequency. kerbStrike integrates the nonlinear model with the curve itself, sampling every
 * kKerbSampleStep. Spring and tyre rates are converted from N/mm to N/m wherever they are used.
 */
#include "model/ride.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include <Eigen/Eigenvalues>
#include <boost/numeric/odeint.hpp>

#include "model/curvenumbers.h"

namespace kelmodex::model {

namespace {

constexpr double kGravity = 9.80665;  // m/s^2, the static tyre load W = (m_s + m_u) g

// %.6g keeps six significant digits, so 0.0254 prints as "0.0254" and 1234567 prints as
// "1.23457e+06".
std::string number(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", x);
    return buf;
}

// An empty unit also drops the space before it.
void checkPositive(double x, const char* name, const char* unit) {
    if (!std::isfinite(x) || !(x > 0)) {
        throw RideError(std::string("The ") + name + " " + number(x) + (*unit ? " " : "") + unit +
                        " is not a positive number.");
    }
}

// N/mm to N/m.
constexpr double kPerMetre = 1000.0;

}  // namespace

void checkQuarterCar(const QuarterCar& car) {
    checkPositive(car.sprungMass, "sprung mass", "kg");
    checkPositive(car.unsprungMass, "unsprung mass", "kg");
    checkPositive(car.springRate, "spring rate", "N/mm");
    checkPositive(car.tyreRate, "tyre rate", "N/mm");
}

void checkKerb(const Kerb& kerb) {
    checkPositive(kerb.height, "kerb height", "m");
    checkPositive(kerb.length, "kerb length", "m");
    checkPositive(kerb.speed, "speed", "m/s");
    checkPositive(kerb.duration, "duration", "s");
    // A duration exactly equal to kMaxKerbDuration is accepted.
    if (kerb.duration > kMaxKerbDuration) {
        throw RideError("The duration " + number(kerb.duration) +
                        " s is above 60 s; simulate at most 60 s.");
    }
}

void checkFrequencies(const std::vector<double>& frequencies) {
    if (frequencies.empty()) throw RideError("The frequency list is empty; give at least one.");
    if (frequencies.size() > kMaxRideFrequencies) {
        throw RideError("The frequency list holds " + std::to_string(frequencies.size()) +
                        " values; give at most 200.");
    }
    for (const double f : frequencies) {
        // The upper bound is inclusive: 1000 Hz passes, 1000.1 Hz does not.
        if (!std::isfinite(f) || !(f > 0) || f > 1000) {
            throw RideError("The frequency " + number(f) +
                            " Hz is outside (0, 1000] Hz.");
        }
    }
}

double lowSpeedDamping(const CurveBranch& compression, const CurveBranch& rebound) {
    const double end = defaultRangeEnd(true);
    double sum = 0;
    using Named = std::pair<const CurveBranch*, const char*>;
    for (const auto& [branch, name] : {Named{&compression, "compression"}, Named{&rebound, "rebound"}}) {
        const BranchSamples samples{branch->velocity, branch->force, "The curve", name, "m/s"};
        const double reach = branchEnd(samples);
        // Written as !(reach >= end) so that a NaN reach is refused too.
        if (!(reach >= end)) {
            throw RideError(std::string("The curve's ") + name + " branch ends at " +
                            number(reach) + " m/s, below 0.254 m/s: the low-speed damping is " +
                            "fitted from 0 to 0.254 m/s.");
        }
        try {
            sum += fitTwoSlopes(samples, end).lowSpeed;
        } catch (const CurveNumbersError& e) {
            // The fit's error is rethrown as RideError, so callers catch a single error type.
            throw RideError(e.what());
        }
    }
    // Example: compression slope 2000 and rebound slope 4000 give c = 3000 N s/m.
    return sum / 2;
}

namespace {

using Matrix4 = Eigen::Matrix<double, 4, 4>;

// The linear quarter car's state matrix, state (z_s, z_s', z_u, z_u'), road height 0.
Matrix4 stateMatrix(const QuarterCar& car, double c) {
    const double ms = car.sprungMass, mu = car.unsprungMass;
    const double ks = car.springRate * kPerMetre, kt = car.tyreRate * kPerMetre;
    Matrix4 a = Matrix4::Zero();
    a(0, 1) = 1;
    // Row 1 is the body's equation, (k_s (z_u - z_s) + c (z_u' - z_s')) / m_s. Row 3 is the
    // wheel's, the same force reversed, plus the tyre term -k_t z_u.
    a(1, 0) = -ks / ms;
    a(1, 1) = -c / ms;
    a(1, 2) = ks / ms;
    a(1, 3) = c / ms;
    a(2, 3) = 1;
    a(3, 0) = ks / mu;
    a(3, 1) = c / mu;
    a(3, 2) = -(ks + kt) / mu;
    a(3, 3) = -c / mu;
    return a;
}

}  // namespace

RideModes rideModes(const QuarterCar& car, double c) {
    checkQuarterCar(car);
    if (!std::isfinite(c) || c < 0) {
        throw RideError("The damping " + number(c) + " N s/m is not a number >= 0.");
    }
    // The false argument skips eigenvectors, since only eigenvalues are read.
    Eigen::EigenSolver<Matrix4> solver(stateMatrix(car, c), false);
    if (solver.info() != Eigen::Success) throw RideError("The ride modes could not be computed.");
    std::array<std::complex<double>, 4> lambda;
    for (int i = 0; i < 4; ++i) lambda[i] = solver.eigenvalues()[i];
    RideModes modes;
    for (const auto& l : lambda) {
        // The imaginary part is compared exactly to 0. When a real eigenvalue is found, the mode
        // fields are left at 0.
        if (l.imag() == 0) {
            modes.overdamped = true;
            return modes;
        }
    }
    // Two conjugate pairs; the smaller magnitude is the body's.
    std::stable_sort(lambda.begin(), lambda.end(),
                     [](const auto& x, const auto& y) { return std::abs(x) < std::abs(y); });
    const auto mode = [](const std::complex<double>& l, double& f, double& zeta) {
        const double m = std::abs(l);
        f = m / (2 * std::numbers::pi);
        // Example: λ = -1 + 10i gives |λ| ≈ 10.05, f ≈ 1.6 Hz and ζ ≈ 0.0995.
        zeta = -l.real() / m;
    };
    mode(lambda[0], modes.bodyFrequency, modes.bodyDamping);
    mode(lambda[2], modes.wheelFrequency, modes.wheelDamping);
    return modes;
}

// Neither c nor the frequencies are checked here. At f → 0, det → k_s k_t and Z_s = Z_u = 1, so
// both gains go to 0.
std::vector<RideResponse> rideResponses(const QuarterCar& car, double c,
                                        const std::vector<double>& frequencies) {
    checkQuarterCar(car);
    const double ms = car.sprungMass, mu = car.unsprungMass;
    const double ks = car.springRate * kPerMetre, kt = car.tyreRate * kPerMetre;
    std::vector<RideResponse> out;
    out.reserve(frequencies.size());
    for (const double f : frequencies) {
        const double w = 2 * std::numbers::pi * f;
        const std::complex<double> s(0, w);
        // (m_s s^2 + c s + k_s) Z_s - (c s + k_s) Z_u = 0
        // -(c s + k_s) Z_s + (m_u s^2 + c s + k_s + k_t) Z_u = k_t Z_r, with Z_r = 1
        const std::complex<double> link = c * s + ks;
        const std::complex<double> a11 = ms * s * s + link;
        const std::complex<double> a22 = mu * s * s + link + kt;
        const std::complex<double> det = a11 * a22 - link * link;
        // Cramer's rule on the 2x2 system, with Z_r = 1.
        const std::complex<double> zs = link * kt / det;
        const std::complex<double> zu = a11 * kt / det;
        out.push_back({f, std::abs(s * s * zs), std::abs(kt * (1.0 - zu))});
    }
    return out;
}

KerbStrike kerbStrike(const QuarterCar& car, const CurveBranch& compression,
                      const CurveBranch& rebound, const Kerb& kerb) {
    checkQuarterCar(car);
    checkKerb(kerb);
    const double ms = car.sprungMass, mu = car.unsprungMass;
    const double ks = car.springRate * kPerMetre, kt = car.tyreRate * kPerMetre;
    const double weight = (ms + mu) * kGravity;
    const double h = kerb.height, tau = kerb.length / kerb.speed;

    using State = std::array<double, 4>;  // z_s, z_s', z_u, z_u'
    const auto road = [&](double t) {
        // Example: a length of 1 m at 15 m/s gives τ ≈ 0.0667 s, and the road is at h/2 when t =
        // τ/2.
        return t < tau ? h * (1 - std::cos(std::numbers::pi * t / tau)) / 2 : h;
    };
    const auto damper = [&](double v) {
        // The rebound branch is looked up at the positive speed -v.
        return v >= 0 ? branchForce(compression, v) : branchForce(rebound, -v);
    };
    // The accelerations of body and wheel, and the tyre's load change T >= -W.
    struct Accel {
        double body, wheel, tyre;
    };
    const auto accelerations = [&](const State& x, double t) {
        const double spring = ks * (x[2] - x[0]);
        const double f = damper(x[3] - x[1]);
        // Clamping at -W holds the total tyre load W + T at 0 or above: once the wheel leaves the
        // road, the tyre neither pushes nor pulls.
        const double tyre = std::max(kt * (road(t) - x[2]), -weight);
        return Accel{(spring + f) / ms, (-spring - f + tyre) / mu, tyre};
    };
    const auto system = [&](const State& x, State& dxdt, double t) {
        const Accel a = accelerations(x, t);
        dxdt[0] = x[1];
        dxdt[1] = a.body;
        dxdt[2] = x[3];
        dxdt[3] = a.wheel;
    };

    // The 1e-9 stops a quotient such as 2.0 / 0.001 that falls just below 2000 from losing the
    // last sample. Two seconds give n = 2000 and 2001 times.
    const std::size_t n = static_cast<std::size_t>(std::floor(kerb.duration / kKerbSampleStep + 1e-9));
    std::vector<double> times(n + 1);
    for (std::size_t i = 0; i <= n; ++i) times[i] = static_cast<double>(i) * kKerbSampleStep;

    KerbStrike out;
    out.time = times;
    out.bodyAcceleration.reserve(n + 1);
    out.tyreLoad.reserve(n + 1);
    out.compression.reserve(n + 1);
    out.velocity.reserve(n + 1);

    namespace odeint = boost::numeric::odeint;
    using Stepper = odeint::runge_kutta_dopri5<State>;
    // Steps adaptively within absolute 1e-12 and relative 1e-10, and interpolates the state at
    // each sample time, so step control resolves the ramp's end at τ.
    auto stepper = odeint::make_dense_output(1e-12, 1e-10, tau / 20, Stepper());
    State x{0, 0, 0, 0};
    const auto observe = [&](const State& s, double t) {
        const Accel a = accelerations(s, t);
        out.bodyAcceleration.push_back(a.body);
        // A tyre load of 100 % means the static load and 0 % means lift-off.
        out.tyreLoad.push_back(100.0 * (weight + a.tyre) / weight);
        out.compression.push_back((s[2] - s[0]) * 1000.0);
        out.velocity.push_back(s[3] - s[1]);
    };
    odeint::integrate_times(stepper, system, x, times.begin(), times.end(),
                            std::min(tau / 1000, kKerbSampleStep / 10), observe);

    // The minimum and maximum start from the first sample. The peaks start from their 0 defaults,
    // so a velocity that never turns negative leaves peakReboundVelocity at 0.
    out.minTyreLoad = out.tyreLoad.empty() ? 100.0 : out.tyreLoad[0];
    out.maxCompression = out.compression.empty() ? 0.0 : out.compression[0];
    for (std::size_t i = 0; i < out.time.size() && i < out.bodyAcceleration.size(); ++i) {
        out.peakBodyAcceleration = std::max(out.peakBodyAcceleration, std::abs(out.bodyAcceleration[i]));
        out.minTyreLoad = std::min(out.minTyreLoad, out.tyreLoad[i]);
        out.maxCompression = std::max(out.maxCompression, out.compression[i]);
        out.peakCompressionVelocity = std::max(out.peakCompressionVelocity, out.velocity[i]);
        out.peakReboundVelocity = std::max(out.peakReboundVelocity, -out.velocity[i]);
    }
    return out;
}

RideNumbers rideNumbers(const QuarterCar& car, const CurveBranch& compression,
                        const CurveBranch& rebound, const std::vector<double>& frequencies,
                        const Kerb& kerb) {
    // All inputs are checked before the fits run, so a bad corner, kerb or frequency is reported
    // before a curve error.
    checkQuarterCar(car);
    checkKerb(kerb);
    checkFrequencies(frequencies);
    RideNumbers r;
    r.damping = lowSpeedDamping(compression, rebound);
    r.modes = rideModes(car, r.damping);
    r.responses = rideResponses(car, r.damping, frequencies);
    r.kerb = kerbStrike(car, compression, rebound, kerb);
    return r;
}

std::vector<double> defaultRideFrequencies() { return {1, 2, 4, 8, 12, 16, 20}; }

std::vector<double> rideSweepFrequencies() {
    std::vector<double> f(kMaxRideFrequencies);
    const double lo = std::log(0.5), hi = std::log(30.0);
    for (std::size_t i = 0; i < f.size(); ++i) {
        // Consecutive points differ by a factor of 60^(1/199) ≈ 1.0208.
        f[i] = std::exp(lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(f.size() - 1));
    }
    // The endpoints are set exactly, because exp(log(x)) can land a rounding step away from x.
    f.front() = 0.5;
    f.back() = 30.0;
    return f;
}

}  // namespace kelmodex::model
