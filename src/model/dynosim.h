// A simulated crank-dynamometer run with its known truth: the sample raw run of the data folder
// is made with it, and the analysis is checked against it. A sinusoidal stroke swept through a
// list of test speeds (a settling cycle, then whole cycles at each, a one-cycle ramp of the crank
// speed between them), the damper force a law of velocity seen through a first-order lag (the
// compressibility of oil and gas), plus the gas force, Coulomb seal friction and Gaussian noise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/dynorun.h"

namespace kelmodex::model {

struct DynoSimulation {
    std::vector<double> speeds;       // peak velocities, m/s, in test order
    double stroke = 0.05;             // m (twice the amplitude)
    std::vector<double> strokes;      // m per speed, when they differ (else stroke for all)
    double centre = 0;                // m, the position at mid-stroke
    int cycles = 3;                   // whole cycles per speed after the settling cycle
    double sampleRate = 2000;         // Hz
    double gas = 0;                   // N, pushing in rebound's direction (positive reading)
    double friction = 0;              // N, Coulomb, against the motion
    double lag = 0;                   // s, time constant of the damping force
    double noise = 0;                 // N, standard deviation added to the force
    std::uint64_t seed = 1;
    // Damping force (N) of velocity (m/s): positive in compression (v > 0), negative in rebound.
    std::function<double(double)> law;
};

// What the analysis should find at one speed, gas taken off and seal friction kept in.
struct DynoTruth {
    double peakVelocity = 0;
    double period = 0;
    // The noise-free force at the instants of peak velocity once the lag has settled: the law at
    // the lagged velocity, plus friction. This is what the dynamometer measured at that instant.
    double compressionForce = 0, reboundForce = 0;
    // The law itself at the peak velocity, plus friction (no lag).
    double lawCompressionForce = 0, lawReboundForce = 0;
    double energy = 0;                // J per steady cycle
};

struct SimulatedRun {
    RawRun run;
    std::vector<DynoTruth> truth;     // per speed, in test order
};

SimulatedRun simulateDynoRun(const DynoSimulation& sim);

// The run as a raw-run text file: a header line, "Units: mm, N" or "Units: in, lbs", the column
// row Time, Position, Force (and Temperature when the run holds it), rows with separator sep.
std::string formatDynoRun(const RawRun& run, bool inches, char sep);

}  // namespace kelmodex::model
