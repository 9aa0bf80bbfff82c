// kelmodex-cli dyno-run: a raw dynamometer run (time, position, force) analysed into its test
// speeds: the gas force, then per speed the peak velocity, the forces at peak compression and
// rebound velocity (gas taken off, seal friction kept) and the energy per cycle.
#include <cmath>
#include <cstdio>
#include <optional>

#include "files/dynorun.h"
#include "model/dynorun.h"
#include "model/units.h"
#include "platform/text/textutil.h"
#include "tools/cli/cli_common.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

int dynoRunCommand(const std::vector<std::string>& args) {
    // rfind("--", 0) == 0 tests whether the first argument starts with "--", which means the file
    // is missing.
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        throw UsageError("dyno-run needs a file first (see kelmodex-cli --help)");
    }
    // The arguments after the file go to the shared parser: --units is required and --gas is
    // optional.
    const auto opt = parseOptions(std::vector<std::string>(args.begin() + 1, args.end()),
                                  {"--units"}, {"--gas"});
    const bool us = parseUnits(opt.at("--units"));
    // Both factors give SI units per printed unit. Inputs are multiplied and outputs divided; with
    // us, "--gas 10" becomes 10 * kNewtonsPerPound N internally and is printed back as 10.
    const double forceUnit = us ? model::kNewtonsPerPound : 1.0;      // N per printed unit
    const double velocityUnit = us ? model::kMetresPerInch : 1.0;     // m/s per printed unit
    std::optional<double> gas;
    if (const auto it = opt.find("--gas"); it != opt.end()) {
        const std::optional<double> v = text::toNumber(it->second);
        // Rejects text that is not a number, as well as NaN and infinities, naming the unit that
        // applies.
        if (!v || !std::isfinite(*v)) {
            throw UsageError(std::string("--gas must be a finite number (") + (us ? "lbs" : "N") +
                             "), not '" + it->second + "'");
        }
        gas = *v * forceUnit;
    }
    // The file is checked after the options, so option errors are reported first.
    const fs::path file = requireFile(args[0], "dyno run");
    const model::RawRun run = files::readDynoRun(file);
    const model::DynoAnalysis a = model::analyseDynoRun(run, gas);
    // Dropped speeds go to standard error one per line, which leaves standard output holding only
    // the result lines.
    for (const std::string& d : a.dropped) std::fprintf(stderr, "%s\n", d.c_str());
    std::printf("gas\t%.17g\n", a.gas / forceUnit);
    for (const model::DynoSpeed& s : a.speeds) {
        std::printf("speed\t%.17g\t%.17g\t%.17g\t%.17g\n", s.peakVelocity / velocityUnit,
                    s.compressionForce / forceUnit, s.reboundForce / forceUnit, s.energy);
    }
    return 0;
}

}  // namespace

std::vector<Command> dynoCommands() {
    return {{"dyno-run", dynoRunCommand,
             R"(dyno-run    Analyses a raw dynamometer run into its test speeds.
  FILE               the run: optional "key: value" lines ("Units: mm, N" or
                     "Units: in, lbs"; mm and N without one), a column row naming
                     Time, Position (or Displacement) and Force (Velocity and
                     Temperature optional), then rows of numbers separated by
                     commas, tabs or semicolons. Position rises in compression,
                     compression force is positive.
  --units si|us      si: m/s and N; us: inches/s and lbs (the program's own
                     inch and pound). Energy is in joules either way.
  --gas N            the gas force to take off (N, or lbs with us) instead of
                     the one estimated from the two slowest speeds
            Prints "gas<TAB>force", then per test speed, slowest first,
            "speed<TAB>peak velocity<TAB>force at peak compression velocity
            <TAB>force at peak rebound velocity, negative<TAB>energy per
            cycle in J" (17 significant digits). The first cycle of each speed
            settles and is left out; a speed with fewer than two whole cycles
            after it is dropped and named on standard error.

)"}};
}

}  // namespace kelmodex::cli
