// The chart's two unit systems and every factor between them, defined here once.
#pragma once

namespace kelmodex::model {

// The unit system the chart shows: SI (m/s, N) or US (inches/s, lbs).
enum class Units { SI, US };

// Velocity: inches/s per m/s.
inline constexpr double kUsVelocityFactor = 39.37007874015748;
// Force: newtons per pound, the program's pound (not 4.44822): every unit switch of the chart,
// every US curve and every file read in lbs uses it.
inline constexpr double kUsForceDivisor = 4.45374;
inline constexpr double kNewtonsPerPound = kUsForceDivisor;
// Length: one inch, in metres and in millimetres.
inline constexpr double kMetresPerInch = 0.0254;
inline constexpr double kMillimetresPerInch = 25.4;
// Force: newtons per kilogram-force (standard gravity).
inline constexpr double kNewtonsPerKilogramForce = 9.80665;
// Mass: kilograms per pound (pound mass), for the car's masses shown in lb.
inline constexpr double kKilogramsPerPound = 0.45359237;
// Rate: N/mm per lbs/inch, with the program's pound.
inline constexpr double kNewtonsPerMmPerLbsPerInch = kNewtonsPerPound / kMillimetresPerInch;
// Pounds-mass per lbf*s^2/inch (standard gravity in inches/s^2).
inline constexpr double kInchesPerSecondSquared = 386.0886;

// What converts an SI curve into the units shown: velocity multiplied, force divided.
struct UnitFactors {
    double velocity;
    double force;
};
// {1, 1} for SI, {kUsVelocityFactor, kUsForceDivisor} for US.
constexpr UnitFactors unitFactors(Units units) {
    if (units == Units::SI) return {1.0, 1.0};
    return {kUsVelocityFactor, kUsForceDivisor};
}
// The same, from "is it SI".
constexpr UnitFactors unitFactors(bool si) { return unitFactors(si ? Units::SI : Units::US); }

constexpr bool isSI(Units units) { return units == Units::SI; }

}  // namespace kelmodex::model
