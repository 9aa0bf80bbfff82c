// kelmodex-cli histogram: where a logged damper channel spends its time, and a damper file's
// curve weighted by it.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/tracklog.h"
#include "model/trackdata.h"
#include "platform/text/textutil.h"
#include "tools/cli/cli_common.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

// An absent option yields the fallback. A present one must read as a finite number, so "--bin
// abc", "--bin nan" and "--bin inf" all throw a UsageError that names the option and the text
// given.
double numberOption(const std::map<std::string, std::string>& opt, const std::string& name,
                    double fallback) {
    const auto it = opt.find(name);
    if (it == opt.end()) return fallback;
    const std::optional<double> v = text::toNumber(it->second);
    if (!v || !std::isfinite(*v)) {
        throw UsageError(name + " must be a finite number, not '" + it->second + "'");
    }
    return *v;
}

// An absent option gives nullopt, which leaves that end of the time window open. The 0 fallback is
// never used, because numberOption is reached only when the option is present.
std::optional<double> timeOption(const std::map<std::string, std::string>& opt,
                                 const std::string& name) {
    if (!opt.count(name)) return std::nullopt;
    return numberOption(opt, name, 0);
}

// --invert takes no value, so it is taken out here before parseOptions sees the rest of the
// arguments. Giving it a second time is refused, just as a repeated option with a value is.
int histogram(const std::vector<std::string>& given) {
    std::vector<std::string> args;
    bool invert = false;
    for (const std::string& a : given) {
        if (a == "--invert") {
            if (invert) throw UsageError("option --invert is given twice");
            invert = true;
        } else {
            args.push_back(a);
        }
    }
    // The first list holds the options that must be given. The second holds the ones that may be
    // left out, which the code below tests with count or find before reading them.
    const auto opt = parseOptions(args, {"--log", "--channel", "--units"},
                                  {"--bin", "--knee", "--range", "--from", "--to", "--damper",
                                   "--data"});
    const bool us = parseUnits(opt.at("--units"));
    const model::Units units = us ? model::Units::US : model::Units::SI;
    // The two options are compared by count, so giving both or neither passes, while giving only
    // one is a usage error.
    if (opt.count("--damper") != opt.count("--data")) {
        throw UsageError("--damper and --data go together: the damper file's curve needs the "
                         "data folder");
    }
    // Each setting starts from the unit's default and is replaced only when its option is given.
    // For example, us with no --bin keeps the inches/s bin width.
    const model::HistogramSettings defaults = model::defaultHistogramSettings(units);
    model::HistogramSettings settings{numberOption(opt, "--bin", defaults.bin),
                                      numberOption(opt, "--knee", defaults.knee),
                                      numberOption(opt, "--range", defaults.range)};
    const std::optional<double> from = timeOption(opt, "--from"), to = timeOption(opt, "--to");
    const fs::path logFile = requireFile(opt.at("--log"), "log");
    // The settings are validated before the log is read, so bad bin settings fail without parsing
    // a possibly long file. The model's TrackDataError is rethrown as the command's Error.
    try {
        model::checkedHalfBins(settings);
    } catch (const model::TrackDataError& e) {
        throw Error(e.what());
    }

    // Only the named channel is read, so channels[0] below is that channel.
    const core::TrackLog log = core::readTrackLog(logFile, {opt.at("--channel")});
    // The histogram reads the window in place: a long log is not copied.
    const core::SampleRange window = core::windowRange(log, from, to);
    model::TrackHistogram h;
    try {
        // The window's first index and sample count are passed, with last exclusive, and the
        // velocity scale folds in the inversion and the units.
        h = model::trackHistogram(log.channels[0].velocity.data() + window.first,
                                  log.time.data() + window.first, window.last - window.first,
                                  core::velocityScale(invert, units), settings);
    } catch (const model::TrackDataError& e) {
        throw Error(e.what());
    }

    std::optional<model::WeightedCurve> weighted;
    if (opt.count("--damper")) {
        const fs::path dir = requireFolder(opt.at("--data"), "data folder");
        const fs::path damper = requireFile(opt.at("--damper"), "damper file");
        Session session(dir);
        // The curve comes from the same computation as the curve command. A record with no motion
        // ratio is weighted with a ratio of 1.
        const core::OverlayRecord& r = damperCurve(session, damper, us);
        // The weighting uses velocities for channel 0 over the same from/to window and the same
        // inversion as the histogram.
        const core::WindowedVelocity w = core::windowedVelocity(log, 0, from, to, invert, units);
        weighted = model::weightCurve(w.velocity, settings.knee, r.motionratio.value_or(1),
                                      {r.compression_velocity, r.compression_force},
                                      {r.rebound_velocity, r.rebound_force}, units);
    }

    std::printf("samples\t%zu\n", h.samples);
    std::printf("rate\t%.17g\n", h.rate);
    // This order has to match kZoneNames, because each zone's name is looked up by its index z.
    const double zones[5] = {h.zones.still, h.zones.compressionLow, h.zones.compressionHigh,
                             h.zones.reboundLow, h.zones.reboundHigh};
    for (std::size_t z = 0; z < 5; ++z) {
        std::printf("zone\t%s\t%.17g\n", model::kZoneNames[z], zones[z]);
    }
    std::printf("mean\tcompression\t%.17g\n", h.meanCompression);
    std::printf("mean\trebound\t%.17g\n", h.meanRebound);
    std::printf("below\t%.17g\n", h.below);
    std::printf("above\t%.17g\n", h.above);
    // Each bin prints the bounds given by lower(k) and upper(k), then its share in percent.
    for (std::size_t i = 0; i < h.percent.size(); ++i) {
        const int k = static_cast<int>(i);
        std::printf("bin\t%.17g\t%.17g\t%.17g\n", h.lower(k), h.upper(k), h.percent[i]);
    }
    if (weighted) {
        const double forces[4] = {weighted->compressionLow, weighted->compressionHigh,
                                  weighted->reboundLow, weighted->reboundHigh};
        // The forces leave out the still zone, so force z is labelled with kZoneNames[z + 1].
        for (std::size_t z = 0; z < 4; ++z) {
            std::printf("force\t%s\t%.17g\n", model::kZoneNames[z + 1], forces[z]);
        }
        std::printf("power\t%.17g\n", weighted->power);
    }
    return 0;
}

}  // namespace

std::vector<Command> trackCommands() {
    return {{"histogram", histogram,
             R"(histogram   Where a logged damper channel spends its time: the velocity histogram
            of a data logger's CSV export, its zones split at the knee, and with
            --damper the damper file's curve weighted by the logged velocities.
  --log FILE         the export: optional metadata lines, a row of channel names
                     with a Time column, an optional units row (position mm, m or
                     in, mm without one; time s or ms), then rows of numbers;
                     separator comma, semicolon (decimal commas read) or tab
  --channel NAME     the damper position channel (rising in compression)
  --units si|us      velocities in m/s or inches/s
  --bin W            bin width (default 0.01 m/s, 0.5 inches/s)
  --knee K           low/high-speed split (default 0.05 m/s, 2 inches/s)
  --range R          bins from -R to R, a whole number of bins (default 0.25
                     m/s, 10 inches/s); velocities beyond count as below/above
  --from S, --to S   the time window in seconds, inclusive (default: all)
  --invert           the position rises in rebound
  --damper FILE.mat, --data DIR
                     weight that damper's curve (as the curve command computes
                     it; chart velocity = logged velocity x its motion ratio)
  Prints samples, rate (Hz), zone NAME percent (still, compression-low,
  compression-high, rebound-low, rebound-high), mean compression velocity and
  mean rebound speed, below and above (percent), one "bin lower upper percent"
  line per bin, and with --damper "force ZONE mean|F|" per zone (chart units)
  and "power W" (mean F x chart velocity in watts).
)"}};
}

}  // namespace kelmodex::cli
