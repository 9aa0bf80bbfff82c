// kelmodex-cli ride and car: what a damper's curve does to one corner of the car (linear modes
// and responses, a kerb strike with the curve itself), and the same for the four corners of a
// car file.
#include <cmath>
#include <cstdio>

#include "core/car.h"
#include "files/carfile.h"
#include "model/ride.h"
#include "platform/text/textutil.h"
#include "synthesis/view.h"
#include "tools/cli/cli_common.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

// Returns fallback when the option is absent. When it is present, it must convert to a finite
// number above 0, and NaN fails !(*v > 0).
double positiveOption(const std::map<std::string, std::string>& opt, const std::string& name,
                      double fallback) {
    const auto it = opt.find(name);
    if (it == opt.end()) return fallback;
    const std::optional<double> v = text::toNumber(it->second);
    if (!v || !std::isfinite(*v) || !(*v > 0)) {
        throw UsageError(name + " must be a finite positive number, not '" + it->second + "'");
    }
    return *v;
}

// Whitespace-only input is refused before splitting. Each item must lie in (0, 1000], and 1000
// itself is allowed. The list is refused as soon as it grows past model::kMaxRideFrequencies,
// without parsing the rest.
std::vector<double> frequencyList(const std::string& text) {
    std::vector<double> out;
    if (text.find_first_not_of(" \t") == std::string::npos) {
        throw UsageError("--at-hz is empty; give frequencies in Hz separated by commas");
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // On the last item, comma is npos, and substr clips the huge count to the rest of the
        // text.
        const std::string item = text.substr(start, comma - start);
        const std::optional<double> v = text::toNumber(item);
        if (!v || !std::isfinite(*v) || !(*v > 0) || *v > 1000) {
            throw UsageError("--at-hz frequencies must be numbers in (0, 1000] Hz, not '" + item +
                             "'");
        }
        out.push_back(*v);
        if (out.size() > model::kMaxRideFrequencies) {
            throw UsageError("--at-hz holds more than 200 frequencies");
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Starts from the model's defaults, and rideOptions overrides only the options that were given.
struct RideOptions {
    std::vector<double> frequencies = model::defaultRideFrequencies();
    model::Kerb kerb;
};

RideOptions rideOptions(const std::map<std::string, std::string>& opt) {
    RideOptions r;
    if (opt.count("--at-hz")) r.frequencies = frequencyList(opt.at("--at-hz"));
    // --kerb-height is given in mm but stored in metres, so the stored default is turned into mm
    // for the fallback and the result back into metres. For example, --kerb-height 20 stores 0.02.
    r.kerb.height = positiveOption(opt, "--kerb-height", r.kerb.height * 1000.0) / 1000.0;
    r.kerb.length = positiveOption(opt, "--kerb-length", r.kerb.length);
    r.kerb.speed = positiveOption(opt, "--speed", r.kerb.speed);
    r.kerb.duration = positiveOption(opt, "--duration", r.kerb.duration);
    // The 60 s cap is tested after the positive-number check, so a negative duration gets the
    // positive-number message instead.
    if (r.kerb.duration > model::kMaxKerbDuration) {
        throw UsageError("--duration " + opt.at("--duration") + " s is above 60 s");
    }
    return r;
}

// The ride lines of one curve (SI, at the wheel) on one corner, as text.
std::string rideLines(const model::QuarterCar& car, const core::OverlayRecord& r,
                      const RideOptions& options) {
    // Runs the ride model on both branches and turns a RideError into Error. It then builds all
    // the text in memory so that the caller decides when to print.
    model::RideNumbers n;
    try {
        n = model::rideNumbers(car, {r.compression_velocity, r.compression_force},
                               {r.rebound_velocity, r.rebound_force}, options.frequencies,
                               options.kerb);
    } catch (const model::RideError& e) {
        throw Error(e.what());
    }
    std::string out;
    char line[256];
    // Appends exactly the length snprintf reports; each line written here is far shorter than the
    // 256-byte buffer.
    const auto add = [&](int len) { out.append(line, static_cast<std::size_t>(len)); };
    add(std::snprintf(line, sizeof line, "damping\t%.17g\n", n.damping));
    // An overdamped result gives one "mode overdamped" line in place of the two frequency and
    // damping lines.
    if (n.modes.overdamped) {
        add(std::snprintf(line, sizeof line, "mode\toverdamped\n"));
    } else {
        add(std::snprintf(line, sizeof line, "mode\tbody\t%.17g\t%.17g\n", n.modes.bodyFrequency,
                          n.modes.bodyDamping));
        add(std::snprintf(line, sizeof line, "mode\twheel\t%.17g\t%.17g\n", n.modes.wheelFrequency,
                          n.modes.wheelDamping));
    }
    for (const model::RideResponse& x : n.responses) {
        add(std::snprintf(line, sizeof line, "response\t%.17g\t%.17g\t%.17g\n", x.frequency,
                          x.bodyGain, x.tyreGain));
    }
    // The five figures are paired with kKerbFigureNames by index, so the two orders must stay the
    // same.
    const double figures[5] = {n.kerb.peakBodyAcceleration, n.kerb.minTyreLoad,
                               n.kerb.maxCompression, n.kerb.peakCompressionVelocity,
                               n.kerb.peakReboundVelocity};
    for (int i = 0; i < 5; ++i) {
        add(std::snprintf(line, sizeof line, "kerb\t%s\t%.17g\n", model::kKerbFigureNames[i],
                          figures[i]));
    }
    return out;
}

// All options are validated before the folder and file checks and before the data set is loaded.
int ride(const std::vector<std::string>& args) {
    const auto opt = parseOptions(
        args, {"--damper", "--data", "--sprung", "--unsprung", "--spring", "--tyre"},
        {"--at-hz", "--kerb-height", "--kerb-length", "--speed", "--duration"});
    // The QuarterCar fields go in the order sprung mass, unsprung mass, spring rate and tyre rate.
    const model::QuarterCar car{positiveOption(opt, "--sprung", 0),
                                positiveOption(opt, "--unsprung", 0),
                                positiveOption(opt, "--spring", 0),
                                positiveOption(opt, "--tyre", 0)};
    const RideOptions options = rideOptions(opt);
    const fs::path dir = requireFolder(opt.at("--data"), "data folder");
    const fs::path damper = requireFile(opt.at("--damper"), "damper file");
    Session session(dir);
    // false asks damperCurve for the SI curve, whatever the user's habits, because rideLines works
    // in SI.
    const core::OverlayRecord& r = damperCurve(session, damper, false);
    std::fputs(rideLines(car, r, options).c_str(), stdout);
    return 0;
}

int car(const std::vector<std::string>& args) {
    // rfind("--", 0) == 0 is a starts-with test. It refuses a first argument that looks like an
    // option, since the car file must come first.
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        throw UsageError("car needs the car file first: kelmodex-cli car FILE --data DIR");
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const auto opt = parseOptions(rest, {"--data"});
    const fs::path file = requireFile(args[0], "car file");
    const fs::path dir = requireFolder(opt.at("--data"), "data folder");
    Session session(dir);
    // The car file is read with the session's pop-up state, the same state that storeCurve later
    // computes against.
    const core::Car c = files::readCarFile(file.string(), session.app.state.popups);
    // Every corner uses the default frequencies and kerb, because car takes no ride options.
    const RideOptions options;
    // Every corner is computed before anything is printed: a corner that cannot be computed
    // refuses the whole file.
    std::string out;
    for (std::size_t i = 0; i < c.corners.size(); ++i) {
        const std::string corner = std::string("the ") + model::kCornerNames[i] + " corner of '" +
                                   file.string() + "'";
        core::Setup setup = c.corners[i].setup;
        // Each corner's setup is forced to SI before its curve is stored, because rideLines
        // expects SI forces and velocities.
        setup.units = model::Units::SI;
        try {
            // storeCurve returns a 1-based slot into plotdata, hence the - 1 below. The size test
            // makes sure that slot exists before it is read.
            const std::optional<double> slot = synthesis::storeCurve(session.app, setup);
            const auto& s = session.app.state;
            if (!slot || s.plotdata.size() < *slot) throw Error("no curve was computed");
            out += std::string("# ") + model::kCornerNames[i] + "\n";
            out += rideLines(c.corners[i].ride, s.plotdata[static_cast<std::size_t>(*slot) - 1], options);
        } catch (const std::exception& e) {
            throw Error(corner + ": " + e.what());
        }
    }
    // Output is written only after every corner has succeeded.
    std::fputs(out.c_str(), stdout);
    return 0;
}

}  // namespace

std::vector<Command> rideCommands() {
    return {{"ride", ride,
             R"(ride        What a damper's curve does to one corner, a quarter car (always SI):
            its linear modes and responses with the curve's low-speed damping, and
            a kerb strike with the curve itself.
  --damper FILE.mat, --data DIR
                     the damper and the data folder (the curve as the curve
                     command computes it in SI, at the wheel)
  --sprung KG        sprung corner mass
  --unsprung KG      unsprung mass
  --spring N/MM      wheel spring rate
  --tyre N/MM        tyre rate
  --at-hz LIST       response frequencies in Hz, each in (0, 1000], at most 200
                     (default 1,2,4,8,12,16,20)
  --kerb-height MM   kerb height (default 20), reached over a half-cosine ramp
  --kerb-length M    ramp length (default 1)
  --speed M/S        speed over the kerb (default 15)
  --duration S       simulated time from rest, at most 60 (default 2)
  Prints "damping c" (N s/m: the mean of both branches' low-speed coefficients
  of the two-slope fit over 0 to 0.254 m/s), "mode body f zeta" and "mode wheel
  f zeta" (Hz; or "mode overdamped"), one "response f body-gain tyre-gain" line
  per frequency ((m/s^2)/m and N/m of road height) and "kerb NAME value" for
  peak-body-acceleration (m/s^2), min-tyre-load (% of the static load),
  max-compression (mm), peak-compression-velocity and peak-rebound-velocity
  (m/s), taken at 1 ms samples.
)"},
            {"car", car,
             R"(car FILE    The ride lines of each corner of a car file, in the order LF, RF, LR,
            RR: a line "# LF", then that corner's ride lines with the defaults.
  --data DIR         the data folder
)"}};
}

}  // namespace kelmodex::cli
