// kelmodex-cli readout: the numbers the "Curve numbers" window shows for a damper file's
// curve (knee, low- and high-speed coefficients, forces at chosen velocities, damping ratios).
#include <cmath>
#include <cstdio>
#include <optional>

#include "model/curvenumbers.h"
#include "platform/text/textutil.h"
#include "tools/cli/cli_common.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

// Converts the text with text::toNumber and turns a failed conversion into a UsageError that names
// both the option and the offending text. The result is not yet checked for sign or finiteness, so
// each caller adds its own range test.
double parseNumber(const std::string& text, const std::string& option) {
    const std::optional<double> v = text::toNumber(text);
    if (!v) throw UsageError(option + " must be a number, not '" + text + "'");
    return *v;
}

// Written as !(v > 0) so that NaN fails too, along with 0 and negatives; isfinite rules out the
// infinities. For example, "0" and "-0.1" are refused, while "0.3" returns 0.3.
double positiveFinite(const std::string& text, const std::string& option) {
    const double v = parseNumber(text, option);
    if (!std::isfinite(v) || !(v > 0)) {
        throw UsageError(option + " must be a positive finite number, not '" + text + "'");
    }
    return v;
}

// Both bounds are inclusive, and the negated comparisons also refuse NaN. The range text is only
// used in the message, so each caller must keep it in step with lo and hi.
double inRange(const std::string& text, const std::string& option, double lo, double hi,
               const char* range) {
    const double v = parseNumber(text, option);
    if (!std::isfinite(v) || !(v >= lo) || !(v <= hi)) {
        throw UsageError(option + " must be a number from " + range + ", not '" + text + "'");
    }
    return v;
}

// Splits the --at list on commas and keeps every item in the given order, including duplicates.
// Each item must be finite and 0 or more. For "0.1,0.5", the first pass finds the comma at 3 and
// parses "0.1". The next start is 4, find returns npos, and the loop ends after "0.5".
std::vector<double> velocityList(const std::string& text) {
    std::vector<double> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // When no comma is left, comma is npos, so the count comma - start is huge and substr
        // takes the rest of the text.
        const std::string item = text.substr(start, comma - start);
        const double v = parseNumber(item, "--at");
        if (!std::isfinite(v) || v < 0) {
            throw UsageError("--at velocities must be finite numbers of 0 or more, not '" +
                             item + "'");
        }
        // Zero is accepted here, unlike --to, so a force can be read at a standstill.
        out.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// The two damping ratios are either both set or both empty, because readBranch assigns them
// together. printBranch relies on this when it tests only zetaLow.
struct BranchReadout {
    model::TwoSlopeFit fit;
    std::vector<double> forces;
    std::optional<double> zetaLow, zetaHigh;
};

// Fits the two slopes up to end and reads the force at each requested velocity, keeping forces
// index-parallel to at. It computes damping ratios only when a corner is given. Only after all of
// that does it refuse a branch whose fit or forces are not finite.
BranchReadout readBranch(const model::BranchSamples& b, double end,
                         const std::vector<double>& at, const std::optional<model::Corner>& corner,
                         bool si) {
    BranchReadout out;
    out.fit = model::fitTwoSlopes(b, end);
    for (double v : at) out.forces.push_back(model::forceAt(b, v));
    if (corner) {
        out.zetaLow = model::dampingRatio(out.fit.lowSpeed, *corner, si);
        out.zetaHigh = model::dampingRatio(out.fit.highSpeed, *corner, si);
    }
    // The finiteness check covers the knee, the slopes, the rms and every force, but not the
    // damping ratios.
    std::vector<double> all = {out.fit.kneeVelocity, out.fit.kneeForce, out.fit.lowSpeed,
                               out.fit.highSpeed, out.fit.rms};
    all.insert(all.end(), out.forces.begin(), out.forces.end());
    for (double x : all) {
        if (!std::isfinite(x)) {
            throw model::CurveNumbersError(b.name + " (" + b.branch +
                                           ") gives a number that is not finite.");
        }
    }
    return out;
}

// %.17g prints enough significant digits for each double to read back exactly. forces[i] is safe
// for every i because readBranch pushes one force per entry of at.
void printBranch(const char* header, const BranchReadout& r, const std::vector<double>& at) {
    std::printf("# %s\n", header);
    std::printf("knee\t%.17g\t%.17g\n", r.fit.kneeVelocity, r.fit.kneeForce);
    std::printf("slopes\t%.17g\t%.17g\t%.17g\n", r.fit.lowSpeed, r.fit.highSpeed, r.fit.rms);
    for (std::size_t i = 0; i < at.size(); ++i) {
        std::printf("force\t%.17g\t%.17g\n", at[i], r.forces[i]);
    }
    if (r.zetaLow) std::printf("damping-ratio\t%.17g\t%.17g\n", *r.zetaLow, *r.zetaHigh);
}

// The steps run in order: option parsing, unit choice, validation of every numeric option, the
// folder and file checks, computing the curve, then output.
int readout(const std::vector<std::string>& args) {
    const auto opt = parseOptions(args, {"--damper", "--data", "--units"},
                                  {"--to", "--at", "--mass", "--rate"});
    // The result is the US-units flag; si is its inverse and selects the defaults, the unit label
    // and the damping-ratio conversion.
    const bool us = parseUnits(opt.at("--units"));
    const bool si = !us;
    // Every argument is checked before the curve is computed.
    const double end =
        opt.count("--to") ? positiveFinite(opt.at("--to"), "--to") : model::defaultRangeEnd(si);
    const std::vector<double> at =
        opt.count("--at") ? velocityList(opt.at("--at")) : model::defaultVelocities(si);
    // Giving only one of --mass and --rate is refused here, before either value is parsed.
    if (opt.count("--mass") != opt.count("--rate")) {
        throw UsageError("--mass and --rate go together: give both or neither");
    }
    std::optional<model::Corner> corner;
    if (opt.count("--mass")) {
        // The Corner is built as mass then rate. The range words passed in must match the
        // kMin/kMax constants they describe.
        corner = model::Corner{inRange(opt.at("--mass"), "--mass", model::kMinCornerMass,
                                       model::kMaxCornerMass, "1 to 10000"),
                               inRange(opt.at("--rate"), "--rate", model::kMinWheelRate,
                                       model::kMaxWheelRate, "1 to 1000000")};
    }
    const fs::path dir = requireFolder(opt.at("--data"), "data folder");
    const fs::path damper = requireFile(opt.at("--damper"), "damper file");

    Session session(dir);
    // The reference r points into data reached through session, which lives until this function
    // returns.
    const core::OverlayRecord& r = damperCurve(session, damper, us);
    const std::string unit = si ? "m/s" : "inches/s";
    const std::string name = "The curve of '" + damper.filename().string() + "'";
    // Everything is computed before anything is printed: a refusal prints no half readout.
    try {
        const BranchReadout compression =
            readBranch({r.compression_velocity, r.compression_force, name, "compression", unit},
                       end, at, corner, si);
        const BranchReadout rebound =
            readBranch({r.rebound_velocity, r.rebound_force, name, "rebound", unit}, end, at,
                       corner, si);
        // Both branches are printed only once both have been computed.
        printBranch("compression", compression, at);
        printBranch("rebound", rebound, at);
    } catch (const model::CurveNumbersError& e) {
        throw UsageError(e.what());
    }
    return 0;
}

}  // namespace

std::vector<Command> readoutCommands() {
    return {{"readout", readout,
             R"(readout     The numbers of a damper file's curve (the curve that `curve` computes):
            for "# compression" and then "# rebound", both read as positive
            magnitudes in the chosen units:
              knee<TAB>v_knee<TAB>f_knee
              slopes<TAB>c_ls<TAB>c_hs<TAB>rms
              force<TAB>v<TAB>F                one line per --at velocity, in order
              damping-ratio<TAB>zeta_ls<TAB>zeta_hs    only with --mass and --rate
            The slopes are the least-squares fit of a line through the origin with
            one bend, over 101 points from 0 to the range end (forces interpolated
            linearly between samples); the bend is tried at points 2 to 98 and the
            best fit (the earlier point on a tie) is the knee; rms = sqrt(SSE/101).
  --damper FILE.mat  the damper file, as for curve
  --data DIR         the program's data folder
  --units si|us      si: m/s, N, kg, N/mm; us: inches/s, lbs, lb, lbs/inch
  --to V             the range end, a positive number (default 0.254 m/s or
                     10 inches/s); each branch must reach it
  --at V[,V...]      velocities to read the force at, each 0 or more and within
                     the branch (default 0.025,0.05,0.125,0.25 or 1,2,5,10)
  --mass M --rate K  corner (sprung) mass and wheel rate, both or neither: mass
                     1 to 10000 (kg or lb), rate 1 to 1000000 (N/mm or
                     lbs/inch); zeta = c / (2 sqrt(K m)), with K in N/m (si) or m
                     in lbf s^2/inch = lb / 386.0886 (us)
)"}};
}

}  // namespace kelmodex::cli
