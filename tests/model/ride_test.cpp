// The quarter car: its modes and responses against closed forms and a hand-worked solve, the
// kerb strike with a straight-line curve against the exact linear solution, and what more
// damping and a high kerb must do, on random corners.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include <Eigen/Dense>
#include <unsupported/Eigen/MatrixFunctions>

#include "model/ride.h"

namespace kelmodex::model {
namespace {

constexpr double kPi = std::numbers::pi;

QuarterCar randomCar(std::mt19937& rng) {
    std::uniform_real_distribution<double> ms(150, 450), mu(25, 70), ks(30, 300), kt(200, 450);
    return {ms(rng), mu(rng), ks(rng), kt(rng)};
}

// The undamped natural frequencies (Hz), body first: the roots in w^2 of
// m_s m_u w^4 - (m_s (k_s + k_t) + m_u k_s) w^2 + k_s k_t = 0.
std::pair<double, double> undamped(const QuarterCar& car) {
    const double ms = car.sprungMass, mu = car.unsprungMass;
    const double ks = car.springRate * 1000, kt = car.tyreRate * 1000;
    const double a = ms * mu, b = ms * (ks + kt) + mu * ks, c = ks * kt;
    const double root = std::sqrt(b * b - 4 * a * c);
    return {std::sqrt((b - root) / (2 * a)) / (2 * kPi), std::sqrt((b + root) / (2 * a)) / (2 * kPi)};
}

// A straight-line damper: F = c v in both directions, sampled only at 0 and 10 m/s.
std::pair<CurveBranch, CurveBranch> straightLine(double c) {
    return {CurveBranch{{0, 10}, {0, 10 * c}}, CurveBranch{{0, 10}, {0, -10 * c}}};
}

TEST(RideModes, WithoutDampingTheyAreTheUndampedFrequencies) {
    std::mt19937 rng(20261217);
    for (int trial = 0; trial < 50; ++trial) {
        const QuarterCar car = randomCar(rng);
        const RideModes m = rideModes(car, 0);
        const auto [body, wheel] = undamped(car);
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_FALSE(m.overdamped);
        EXPECT_NEAR(m.bodyFrequency, body, 1e-9 * body);
        EXPECT_NEAR(m.wheelFrequency, wheel, 1e-9 * wheel);
        EXPECT_NEAR(m.bodyDamping, 0, 1e-9);
        EXPECT_NEAR(m.wheelDamping, 0, 1e-9);
    }
}

TEST(RideModes, MoreDampingRaisesBothRatiosUntilOverdamped) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 50; ++trial) {
        const QuarterCar car = randomCar(rng);
        double lastBody = 0, lastWheel = 0;
        bool wasOverdamped = false;
        for (double c = 250; c < 60000; c *= 1.3) {
            const RideModes m = rideModes(car, c);
            if (m.overdamped) {
                wasOverdamped = true;
                continue;
            }
            ASSERT_FALSE(wasOverdamped) << "trial " << trial << ": underdamped again at c " << c;
            EXPECT_GT(m.bodyDamping, lastBody) << "trial " << trial << " c " << c;
            EXPECT_GT(m.wheelDamping, lastWheel) << "trial " << trial << " c " << c;
            EXPECT_LT(m.bodyFrequency, m.wheelFrequency);
            lastBody = m.bodyDamping;
            lastWheel = m.wheelDamping;
        }
        EXPECT_TRUE(wasOverdamped) << "trial " << trial << ": never overdamped up to 60 kN s/m";
    }
}

TEST(RideResponses, EqualAHandWorkedComplexSolve) {
    // m_s 300 kg, m_u 45 kg, k_s 150 N/mm, k_t 350 N/mm, c 3000 N s/m: the 2x2 system
    // [m_s s^2 + cs + k_s, -(cs + k_s); -(cs + k_s), m_u s^2 + cs + k_s + k_t] Z = [0; k_t],
    // s = 2 pi i f, solved by hand (numpy.linalg.solve): |s^2 Z_s| and |k_t (1 - Z_u)|.
    const QuarterCar car{300, 45, 150, 350};
    const auto r = rideResponses(car, 3000, {1.0, 2.5, 17.0});
    const double body[] = {44.668739904395, 705.6177277915046, 1229.248110541534};
    const double tyre[] = {15254.48459294574, 229220.11442312738, 523248.0365677041};
    ASSERT_EQ(r.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r[i].bodyGain, body[i], 1e-12 * body[i]) << r[i].frequency << " Hz";
        EXPECT_NEAR(r[i].tyreGain, tyre[i], 1e-12 * tyre[i]) << r[i].frequency << " Hz";
    }
}

TEST(RideResponses, MoreDampingLowersTheBodyPeakNearTheBodyMode) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> zeta(0.1, 0.35), more(1.1, 1.6);
    for (int trial = 0; trial < 100; ++trial) {
        const QuarterCar car = randomCar(rng);
        const double body = undamped(car).first;
        // c from a body damping ratio on the ride rate.
        const double ride = car.springRate * car.tyreRate / (car.springRate + car.tyreRate) * 1000;
        const double c = zeta(rng) * 2 * std::sqrt(ride * car.sprungMass);
        std::vector<double> hz;
        // Up to 1.1 times the body mode: higher up, more damping passes more on.
        for (int i = 0; i <= 100; ++i) hz.push_back(body * (0.5 + 0.6 * i / 100.0));
        const auto peak = [&](double damping) {
            double p = 0;
            for (const RideResponse& x : rideResponses(car, damping, hz)) p = std::max(p, x.bodyGain);
            return p;
        };
        const double factor = more(rng);
        EXPECT_LT(peak(c * factor), peak(c)) << "trial " << trial << " c " << c << " x " << factor;
    }
}

// The exact kerb strike of the linear quarter car while the tyre stays on the road: the
// half-cosine ramp is a constant plus a cosine, each with its steady solution, plus the free
// response through the matrix exponential; after the ramp, the free response about the new
// rest.
std::vector<double> exactBodyAcceleration(const QuarterCar& car, double c, const Kerb& kerb,
                                          std::vector<double>* compression) {
    using M4 = Eigen::Matrix4d;
    using V4 = Eigen::Vector4d;
    const double ms = car.sprungMass, mu = car.unsprungMass;
    const double ks = car.springRate * 1000, kt = car.tyreRate * 1000;
    M4 a;
    a << 0, 1, 0, 0, -ks / ms, -c / ms, ks / ms, c / ms, 0, 0, 0, 1, ks / mu, c / mu,
        -(ks + kt) / mu, -c / mu;
    const V4 b(0, 0, 0, kt / mu);
    const double h = kerb.height, tau = kerb.length / kerb.speed, wr = kPi / tau;
    const V4 centre = -a.inverse() * b * (h / 2);
    const Eigen::Matrix4cd shifted = std::complex<double>(0, wr) * Eigen::Matrix4cd::Identity() -
                                     a.cast<std::complex<double>>();
    const Eigen::Vector4cd wave = shifted.inverse() * b.cast<std::complex<double>>() * (-h / 2);
    const auto particular = [&](double t) -> V4 {
        return centre + (wave * std::exp(std::complex<double>(0, wr * t))).real();
    };
    const V4 start = -particular(0);
    const auto during = [&](double t) -> V4 { return (a * t).exp() * start + particular(t); };
    const V4 atTau = during(tau), rest = -a.inverse() * b * h;
    std::vector<double> out;
    for (int i = 0; i <= static_cast<int>(std::floor(kerb.duration / 0.001 + 1e-9)); ++i) {
        const double t = i * 0.001;
        const V4 x = t <= tau ? during(t) : V4((a * (t - tau)).exp() * (atTau - rest) + rest);
        out.push_back(a.row(1).dot(x));
        if (compression) compression->push_back((x[2] - x[0]) * 1000);
    }
    return out;
}

TEST(KerbStrike, WithAStraightLineItIsTheExactLinearSolution) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> cs(1000, 6000), len(0.3, 2), speed(5, 30);
    for (int trial = 0; trial < 10; ++trial) {
        const QuarterCar car = randomCar(rng);
        const double c = cs(rng);
        const Kerb kerb{0.005, len(rng), speed(rng), 1.0};
        const auto [comp, reb] = straightLine(c);
        const KerbStrike k = kerbStrike(car, comp, reb, kerb);
        std::vector<double> exactCompression;
        const std::vector<double> exact = exactBodyAcceleration(car, c, kerb, &exactCompression);
        ASSERT_EQ(k.bodyAcceleration.size(), exact.size());
        ASSERT_GT(k.minTyreLoad, 0) << "the exact solution holds only with the tyre on the road";
        double peak = 0, peakCompression = 0;
        for (std::size_t i = 0; i < exact.size(); ++i) {
            peak = std::max(peak, std::abs(exact[i]));
            peakCompression = std::max(peakCompression, exactCompression[i]);
        }
        for (std::size_t i = 0; i < exact.size(); ++i) {
            ASSERT_NEAR(k.bodyAcceleration[i], exact[i], 1e-7 * peak) << "trial " << trial << " t " << k.time[i];
            ASSERT_NEAR(k.compression[i], exactCompression[i], 1e-7 * peakCompression)
                << "trial " << trial << " t " << k.time[i];
        }
        EXPECT_NEAR(k.peakBodyAcceleration, peak, 1e-7 * peak);
        EXPECT_NEAR(k.maxCompression, peakCompression, 1e-7 * peakCompression);
    }
}

TEST(KerbStrike, AHighFastKerbLiftsTheTyreAndTheLoadReadsZero) {
    std::mt19937 rng(5);
    for (int trial = 0; trial < 20; ++trial) {
        const QuarterCar car = randomCar(rng);
        // A lightly damped wheel overshoots the kerb's top and leaves the road.
        const auto [comp, reb] = straightLine(1500);
        // 100 mm over 10 cm at 40 m/s: nearly a step.
        const KerbStrike k = kerbStrike(car, comp, reb, Kerb{0.1, 0.1, 40, 1.0});
        EXPECT_EQ(k.minTyreLoad, 0) << "trial " << trial;
        for (const double load : k.tyreLoad) ASSERT_GE(load, 0);
        // A low, long kerb keeps the tyre loaded.
        const KerbStrike gentle = kerbStrike(car, comp, reb, Kerb{0.005, 2, 5, 1.0});
        EXPECT_GT(gentle.minTyreLoad, 50) << "trial " << trial;
        EXPECT_LT(gentle.peakBodyAcceleration, k.peakBodyAcceleration);
    }
}

TEST(KerbStrike, SettlesOnTheKerbAndReportsPositiveSpeeds) {
    const QuarterCar car{300, 45, 150, 350};
    const auto [comp, reb] = straightLine(5000);
    const KerbStrike k = kerbStrike(car, comp, reb, Kerb{0.02, 1, 15, 2});
    ASSERT_EQ(k.time.size(), 2001u);
    EXPECT_DOUBLE_EQ(k.time.back(), 2.0);
    EXPECT_EQ(k.bodyAcceleration.front(), 0);
    EXPECT_EQ(k.tyreLoad.front(), 100);
    EXPECT_NEAR(k.compression.back(), 0, 0.01);
    EXPECT_NEAR(k.tyreLoad.back(), 100, 0.1);
    EXPECT_GT(k.peakCompressionVelocity, 0);
    EXPECT_GT(k.peakReboundVelocity, 0);
}

TEST(Ride, RefusalsNameWhatToChange) {
    const QuarterCar good{300, 45, 150, 350};
    const auto [comp, reb] = straightLine(4000);
    struct Case {
        const char* what;
        QuarterCar car;
        Kerb kerb;
        std::vector<double> hz;
        const char* message;
    };
    const std::vector<Case> cases{
        {"sprung", {0, 45, 150, 350}, {}, {1}, "sprung mass 0 kg is not a positive number"},
        {"unsprung", {300, -1, 150, 350}, {}, {1}, "unsprung mass -1 kg"},
        {"spring", {300, 45, NAN, 350}, {}, {1}, "spring rate nan N/mm"},
        {"tyre", {300, 45, 150, INFINITY}, {}, {1}, "tyre rate inf N/mm"},
        {"height", good, {0, 1, 15, 2}, {1}, "kerb height 0 m"},
        {"speed", good, {0.02, 1, -3, 2}, {1}, "speed -3 m/s"},
        {"duration", good, {0.02, 1, 15, 61}, {1}, "duration 61 s is above 60 s"},
        {"no frequencies", good, {}, {}, "frequency list is empty"},
        {"too many", good, {}, std::vector<double>(201, 1.0), "holds 201 values; give at most 200"},
        {"frequency", good, {}, {1, 1000.5}, "frequency 1000.5 Hz is outside (0, 1000] Hz"},
    };
    for (const Case& c : cases) {
        try {
            rideNumbers(c.car, comp, reb, c.hz, c.kerb);
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const RideError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
    const CurveBranch shortBranch{{0, 0.1, 0.2}, {0, -300, -500}};
    try {
        lowSpeedDamping(comp, shortBranch);
        ADD_FAILURE() << "a rebound branch ending at 0.2 m/s was not refused";
    } catch (const RideError& e) {
        EXPECT_STREQ(e.what(),
                     "The curve's rebound branch ends at 0.2 m/s, below 0.254 m/s: the low-speed "
                     "damping is fitted from 0 to 0.254 m/s.");
    }
}

TEST(Ride, LowSpeedDampingOfAStraightLineIsItsSlope) {
    const auto [comp, reb] = straightLine(3456);
    EXPECT_NEAR(lowSpeedDamping(comp, reb), 3456, 1e-9);
    // A stiffer rebound raises the mean.
    const CurveBranch stiff{{0, 10}, {0, -10 * 5000.0}};
    EXPECT_NEAR(lowSpeedDamping(comp, stiff), (3456 + 5000) / 2.0, 1e-9);
}

TEST(Ride, SweepFrequenciesSpanHalfToThirtyHertz) {
    const std::vector<double> f = rideSweepFrequencies();
    ASSERT_EQ(f.size(), 200u);
    EXPECT_EQ(f.front(), 0.5);
    EXPECT_EQ(f.back(), 30);
    for (std::size_t i = 1; i < f.size(); ++i) ASSERT_GT(f[i], f[i - 1]);
    EXPECT_NO_THROW(checkFrequencies(f));
}

}  // namespace
}  // namespace kelmodex::model
