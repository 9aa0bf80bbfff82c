// The sample data logger export: a quarter car per corner driven over a lap.
//
// The lap is a list of straights, braking zones and corners. Its speed profile gives the
// longitudinal and lateral accelerations; their load transfer and the aerodynamic load press on
// each corner's sprung mass. Each wheel rolls over its side's road (random roughness plus kerbs),
// the rear wheels a wheelbase later. The damper force at the wheel is the curve of the sample
// damper as the chart draws it in SI units. Integration: semi-implicit Euler at 5 kHz, every
// tenth state logged (500 Hz).
#include "tracksample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace kelmodex::samples {

namespace {

constexpr double kG = 9.81;
constexpr double kLogRate = 500;     // Hz
constexpr int kSubsteps = 10;        // integration steps per logged sample
constexpr double kDuration = 60;     // s
constexpr double kWheelbase = 2.8;   // m
constexpr double kTrackWidth = 1.6;  // m
constexpr double kCgHeight = 0.30;   // m
constexpr double kLiftArea = 3.0;    // m², downforce coefficient × area
constexpr double kAirDensity = 1.2;  // kg/m³
constexpr double kRoadStep = 0.02;   // m, grid of the road profile
constexpr double kLead = 5;          // m of road behind the rear wheels at the start

struct Corner {
    double sprungMass, unsprungMass, wheelRate, tyreRate, tyreDamping;
};
// Per corner: front, rear.
constexpr Corner kFrontCorner = {300, 40, 120e3, 300e3, 250};
constexpr Corner kRearCorner = {280, 40, 120e3, 300e3, 250};

// Uniform in [0, 1) from the generator's bits, so the text does not depend on the standard
// library's distributions.
double uniform(std::mt19937_64& rng) {
    return static_cast<double>(rng() >> 11) * 0x1.0p-53;
}

// One corner of the lap: the straight before it (accelerating), the braking down to the corner
// speed, then the corner itself.
struct LapCorner {
    double straight;  // s of acceleration before the braking point
    double speed;     // m/s through the corner
    double duration;  // s in the corner
    int direction;    // +1 right-hand, -1 left-hand
    double lateralG;  // through the corner
    bool apexKerb, exitKerb;
};
constexpr std::array<LapCorner, 9> kLap = {{
    {6.0, 26, 2.4, +1, 2.0, true, true},
    {3.0, 36, 2.0, -1, 2.2, true, false},
    {4.0, 20, 3.0, +1, 1.7, true, true},
    {2.5, 42, 1.8, +1, 2.3, false, true},
    {5.0, 22, 2.6, -1, 1.8, true, true},
    {3.0, 31, 2.0, -1, 2.1, false, true},
    {4.5, 18, 3.0, +1, 1.6, true, true},
    {3.5, 46, 1.8, -1, 2.4, true, false},
    {2.0, 28, 2.2, +1, 2.0, true, true},
}};
constexpr double kAccelMax = 9.0;   // m/s² at standstill, falling with speed
constexpr double kTopSpeed = 85.0;  // m/s
constexpr double kBraking = 22.0;   // m/s²

// The car's motion at every integration step.
struct Motion {
    std::vector<double> distance, speed, ax, ay;  // ax: + accelerating; ay: + turning right
    std::vector<double> brake;                    // bar
};

struct Kerb {
    double start, end;  // m along the road
    int side;           // 0 left, 1 right
    double height;      // m
};

Motion lapMotion(double dt, std::size_t steps, std::vector<Kerb>& kerbs) {
    Motion m;
    m.distance.reserve(steps);
    m.speed.reserve(steps);
    m.ax.reserve(steps);
    m.ay.reserve(steps);
    m.brake.reserve(steps);
    double s = 0, u = kLap.back().speed;
    std::size_t corner = 0;
    enum class Phase { Straight, Braking, Corner } phase = Phase::Straight;
    double phaseTime = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        const LapCorner& c = kLap[corner % kLap.size()];
        double ax = 0, ay = 0, brake = 0;
        switch (phase) {
            case Phase::Straight:
                ax = kAccelMax * (1 - (u / kTopSpeed) * (u / kTopSpeed));
                if (phaseTime >= c.straight) {
                    phase = Phase::Braking;
                    phaseTime = 0;
                }
                break;
            case Phase::Braking:
                ax = -kBraking;
                brake = 90;
                if (u + ax * dt <= c.speed) {
                    ax = (c.speed - u) / dt;
                    phase = Phase::Corner;
                    phaseTime = 0;
                    // Kerbs of this corner: the inner one around the apex, the outer one at the
                    // exit, by distance along the road.
                    const double length = c.speed * c.duration;
                    const int inner = c.direction > 0 ? 1 : 0;
                    if (c.apexKerb)
                        kerbs.push_back(
                            {kLead + s + 0.4 * length, kLead + s + 0.4 * length + 9, inner, 0.020});
                    if (c.exitKerb)
                        kerbs.push_back(
                            {kLead + s + length - 4, kLead + s + length + 8, 1 - inner, 0.022});
                }
                break;
            case Phase::Corner:
                ay = c.direction * c.lateralG * kG;
                if (phaseTime >= c.duration) {
                    phase = Phase::Straight;
                    phaseTime = 0;
                    ++corner;
                }
                break;
        }
        m.distance.push_back(s);
        m.speed.push_back(u);
        m.ax.push_back(ax);
        m.ay.push_back(ay);
        m.brake.push_back(brake);
        u += ax * dt;
        s += u * dt;
        phaseTime += dt;
    }
    return m;
}

// First-order lag: the chassis and tyres build load up over a short time.
std::vector<double> lagged(const std::vector<double>& x, double dt, double tau) {
    std::vector<double> y(x.size());
    double state = x.empty() ? 0 : x.front();
    const double k = dt / (tau + dt);
    for (std::size_t i = 0; i < x.size(); ++i) {
        state += k * (x[i] - state);
        y[i] = state;
    }
    return y;
}

// The road height of one side on a grid of kRoadStep: a sum of sinusoids whose amplitudes follow
// a displacement spectrum G(n) = G0 (n / n0)^-2 (a smooth circuit), plus the kerbs of that side.
std::vector<double> roadProfile(double length, int side, const std::vector<Kerb>& kerbs,
                                std::mt19937_64& rng) {
    const std::size_t points = static_cast<std::size_t>(length / kRoadStep) + 2;
    std::vector<double> road(points, 0.0);
    constexpr int kWaves = 60;
    constexpr double kNMin = 0.05, kNMax = 5.0, kG0 = 3e-6, kN0 = 0.1;
    const double logStep = std::log(kNMax / kNMin) / (kWaves - 1);
    for (int w = 0; w < kWaves; ++w) {
        const double n = kNMin * std::exp(w * logStep);
        const double amplitude = std::sqrt(2 * kG0 * (kN0 / n) * (kN0 / n) * n * logStep);
        const double phase = 2 * std::numbers::pi * uniform(rng);
        const double k = 2 * std::numbers::pi * n * kRoadStep;
        for (std::size_t i = 0; i < points; ++i)
            road[i] += amplitude * std::cos(k * static_cast<double>(i) + phase);
    }
    constexpr double kRamp = 1.4;    // m, raised-cosine run-up onto the kerb
    constexpr double kRidge = 0.75;  // m between the kerb's ridges
    for (const Kerb& kerb : kerbs) {
        if (kerb.side != side) continue;
        for (std::size_t i = 0; i < points; ++i) {
            const double s = static_cast<double>(i) * kRoadStep;
            if (s < kerb.start || s > kerb.end) continue;
            const double in = std::min(s - kerb.start, kerb.end - s);
            const double rise =
                in >= kRamp ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * in / kRamp);
            const double ridge =
                0.004 * std::abs(std::sin(std::numbers::pi * (s - kerb.start) / kRidge));
            road[i] += rise * (kerb.height + ridge);
        }
    }
    return road;
}

double roadAt(const std::vector<double>& road, double s) {
    const double x = std::max(0.0, s) / kRoadStep;
    const std::size_t i = std::min(static_cast<std::size_t>(x), road.size() - 2);
    const double t = x - static_cast<double>(i);
    return road[i] + t * (road[i + 1] - road[i]);
}

double damperForce(const CornerDamper& d, double v) {
    return v >= 0 ? model::branchForce(d.compression, v) : model::branchForce(d.rebound, -v);
}

}  // namespace

std::string trackSampleLog(const CornerDamper& front, const CornerDamper& rear) {
    const double dt = 1 / (kLogRate * kSubsteps);
    const std::size_t rows = static_cast<std::size_t>(kDuration * kLogRate);
    const std::size_t steps = rows * kSubsteps;

    std::vector<Kerb> kerbs;
    const Motion motion = lapMotion(dt, steps, kerbs);
    const std::vector<double> ax = lagged(motion.ax, dt, 0.12);
    const std::vector<double> ay = lagged(motion.ay, dt, 0.15);
    const std::vector<double> brake = lagged(motion.brake, dt, 0.05);

    std::mt19937_64 rng(20261217);
    const double length = motion.distance.back() + kLead + 10;
    const std::array<std::vector<double>, 2> road = {roadProfile(length, 0, kerbs, rng),
                                                     roadProfile(length, 1, kerbs, rng)};

    const double totalMass = 2 * (kFrontCorner.sprungMass + kRearCorner.sprungMass) +
                             2 * (kFrontCorner.unsprungMass + kRearCorner.unsprungMass);
    // Corners in the order FL, FR, RL, RR; positions from the static ride height at rest.
    struct State {
        double zs = 0, vs = 0, zu = 0, vu = 0;
    };
    std::array<State, 4> state{};
    std::array<std::vector<double>, 4> position;
    for (auto& p : position) p.reserve(rows);
    const std::array<double, 4> sensorOffset = {31.5, 30.8, 36.2, 35.4};  // mm at rest

    // Where wheel c is on its side's road at step i: the front wheels lead by the wheelbase.
    auto wheelAt = [&](int c, std::size_t i) {
        return motion.distance[i] + kLead - (c < 2 ? 0 : kWheelbase);
    };
    auto cornerLoad = [&](int c, std::size_t i) {
        const bool isFront = c < 2, isLeft = c % 2 == 0;
        const double u = motion.speed[i];
        const double aero = 0.5 * kAirDensity * kLiftArea * u * u / 4;
        const double pitch = -totalMass * ax[i] * kCgHeight / kWheelbase / 2;  // + on the front
        const double roll = totalMass * ay[i] * kCgHeight / kTrackWidth / 2;   // + on the left
        return aero + (isFront ? pitch : -pitch) + (isLeft ? roll : -roll);
    };
    // Start in equilibrium under the first step's load, the wheels on the road.
    for (int c = 0; c < 4; ++c) {
        const Corner& k = c < 2 ? kFrontCorner : kRearCorner;
        const double load = cornerLoad(c, 0);
        const double roadHeight = roadAt(road[c % 2], wheelAt(c, 0));
        state[c].zu = roadHeight - load / k.tyreRate;
        state[c].zs = state[c].zu - load / k.wheelRate;
    }

    std::array<double, 4> roadBefore{};
    for (int c = 0; c < 4; ++c) roadBefore[c] = roadAt(road[c % 2], wheelAt(c, 0));
    for (std::size_t i = 0; i < steps; ++i) {
        for (int c = 0; c < 4; ++c) {
            const Corner& k = c < 2 ? kFrontCorner : kRearCorner;
            const CornerDamper& d = c < 2 ? front : rear;
            State& st = state[c];
            const double r = roadAt(road[c % 2], wheelAt(c, i));
            const double roadSpeed = (r - roadBefore[c]) / dt;
            roadBefore[c] = r;
            // Static spring and tyre loads are taken out: forces relative to rest.
            const double staticTyre = (k.sprungMass + k.unsprungMass) * kG;
            const double spring = k.wheelRate * (st.zu - st.zs);
            const double damper = damperForce(d, st.vu - st.vs);
            const double tyre = std::max(
                -staticTyre, k.tyreRate * (r - st.zu) + k.tyreDamping * (roadSpeed - st.vu));
            const double as = (spring + damper - cornerLoad(c, i)) / k.sprungMass;
            const double au = (-spring - damper + tyre) / k.unsprungMass;
            st.vs += as * dt;
            st.vu += au * dt;
            st.zs += st.vs * dt;
            st.zu += st.vu * dt;
            if ((i + 1) % kSubsteps == 0)
                position[c].push_back(1000 * (st.zu - st.zs) / d.motionRatio + sensorOffset[c]);
        }
    }

    std::string out =
        "\"Format\",\"Data logger CSV export\"\n"
        "\"Venue\",\"Sample circuit\"\n"
        "\"Vehicle\",\"Sample formula car\"\n"
        "\"Driver\",\"Sample driver\"\n"
        "\"Comment\",\"Simulated lap: quarter car per corner, dampers damper_front.mat and "
        "damper_rear.mat\"\n"
        "\"Sample Rate\",\"500\",\"Hz\"\n"
        "\"Duration\",\"60.000\",\"s\"\n"
        "\"Time\",\"Damper Pos FL\",\"Damper Pos FR\",\"Damper Pos RL\",\"Damper Pos RR\","
        "\"Speed\",\"Brake Pres\"\n"
        "\"s\",\"mm\",\"mm\",\"mm\",\"mm\",\"km/h\",\"bar\"\n";
    out.reserve(out.size() + rows * 64);
    char line[160];
    for (std::size_t row = 0; row < rows; ++row) {
        const std::size_t i = (row + 1) * kSubsteps - 1;
        const int n =
            std::snprintf(line, sizeof line, "%.3f,%.4f,%.4f,%.4f,%.4f,%.1f,%.1f\n",
                          static_cast<double>(row) / kLogRate, position[0][row], position[1][row],
                          position[2][row], position[3][row], motion.speed[i] * 3.6, brake[i]);
        out.append(line, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace kelmodex::samples
