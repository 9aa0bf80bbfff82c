// kelmodex-cli third, scan and linear: what the Add 3rd, scan and Linear buttons draw, from
// the same code as the chart.
#include <cstdio>

#include <optional>

#include "synthesis/add3rd.h"
#include "synthesis/linear.h"
#include "synthesis/scans.h"
#include "synthesis/view.h"
#include "tools/cli/cli_common.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

// Loads a damper file and stores its curve as Plot does, in the units asked for; it must go to
// the next slot.
void plotDamper(Session& session, const fs::path& damper, bool us) {
    // The counter read before loading is the slot the new curve has to take. storeCurve's returned
    // slot is compared with it, so either no stored curve or a curve stored anywhere else becomes
    // an Error that carries whyNoCurve's explanation.
    const double before = session.app.state.counter;
    const core::Setup setup = session.loadDamper(damper, us);
    const std::optional<double> slot = synthesis::storeCurve(session.app, setup);
    if (!slot || *slot != before) throw Error(whyNoCurve(session.app.state, damper, before));
}

// The main damper is plotted first and the third element second. thirdElementTotals then reads
// both curves from the session state, so swapping the two plotDamper calls swaps which curve
// counts as the third element.
int thirdCommand(const std::vector<std::string>& args) {
    const auto opt = parseOptions(args, {"--damper", "--third", "--data", "--units"});
    const bool us = parseUnits(opt.at("--units"));
    const fs::path dir = requireFolder(opt.at("--data"), "data folder");
    const fs::path main = requireFile(opt.at("--damper"), "damper file");
    const fs::path third = requireFile(opt.at("--third"), "third element file");

    Session session(dir);
    plotDamper(session, main, us);
    plotDamper(session, third, us);
    // The second argument is the SI choice, which is the opposite of the us flag that parseUnits
    // returns.
    const model::ThirdElementTotals t = synthesis::thirdElementTotals(session.app.state, !us);
    std::puts("# compression");
    printRows(t.velocity, t.compression);
    std::puts("# rebound");
    printRows(t.velocity, t.rebound);
    return 0;
}

// Matching is exact and case-sensitive: "LSC", or an empty text, reaches the UsageError.
model::ScanAdjuster parseAdjuster(const std::string& text) {
    if (text == "lsc") return model::ScanAdjuster::LSC;
    if (text == "hsc") return model::ScanAdjuster::HSC;
    if (text == "lsr") return model::ScanAdjuster::LSR;
    if (text == "hsr") return model::ScanAdjuster::HSR;
    throw UsageError("--adjuster must be lsc, hsc, lsr or hsr, not '" + text + "'");
}

// The adjuster text is parsed before the folder and file checks, so a bad --adjuster is reported
// even when the paths are also wrong.
int scanCommand(const std::vector<std::string>& args) {
    const auto opt = parseOptions(args, {"--damper", "--data", "--units", "--adjuster"});
    const bool us = parseUnits(opt.at("--units"));
    const model::ScanAdjuster adjuster = parseAdjuster(opt.at("--adjuster"));
    const fs::path dir = requireFolder(opt.at("--data"), "data folder");
    const fs::path damper = requireFile(opt.at("--damper"), "damper file");

    Session session(dir);
    plotDamper(session, damper, us);
    const core::State& s = session.app.state;
    const auto units = us ? model::Units::US : model::Units::SI;
    // scanStart picks the scan's starting point for this adjuster from the state left by the Plot,
    // and scan returns the curves in drawing order. Each curve is printed under its own position
    // header.
    for (const synthesis::ScanCurve& c :
         synthesis::scan(synthesis::scanStart(s, adjuster), adjuster, s, units)) {
        std::printf("# position %d\n", c.position);
        printRows(c.velocity, c.force);
    }
    return 0;
}

// An Error from linearReferenceFor is rethrown as a UsageError with the same message, so slope
// text that it rejects is reported as a bad argument.
int linearCommand(const std::vector<std::string>& args) {
    const auto opt = parseOptions(args, {"--slope", "--units"});
    const bool us = parseUnits(opt.at("--units"));
    const std::string& slope = opt.at("--slope");
    model::LinearReference line;
    try {
        line = synthesis::linearReferenceFor(slope, !us);
    } catch (const Error& e) {
        throw UsageError(e.what());
    }
    printRows(line.velocity, line.force);
    // The label line comes after the points. It carries the label's velocity and force at full
    // precision, followed by the slope text exactly as given.
    std::printf("# label %.17g\t%.17g\t%s\n", line.labelVelocity, line.labelForce, slope.c_str());
    return 0;
}

}  // namespace

// Each entry is a name, its handler and its help text. printHelp joins the help texts unchanged,
// which is why each text starts with the name in its own column and ends with a newline.
std::vector<Command> synthesisCommands() {
    return {{"third", thirdCommand,
             R"(third       The totals that the Add 3rd button draws after a Plot of the main damper
            and then a Plot of the third element: the main damper's force plus half
            the third element's, read at 300 speeds (0.001 to 0.3 m/s, or 0.04 to
            12 inches/s) as the first stored sample faster than each speed.
  --damper MAIN.mat   the main damper, a damper file as the Save button writes it
  --third THIRD.mat   the third element, a damper file
  --data DIR          the program's data folder
  --units si|us       si: m/s and N; us: inches/s and lbs
  Prints "# compression", 300 lines "velocity<TAB>total force", then "# rebound"
  and its 300 lines.
)"},
            {"scan", scanCommand,
             R"(scan        The curves that a scan button draws right after a Plot of a damper: the
            branch the adjuster acts on, for up to five settings below and five
            above the damper's own, in drawing order.
  --damper FILE.mat   the damper, a damper file as the Save button writes it
  --data DIR          the program's data folder
  --units si|us       si: m/s and N; us: inches/s and lbs
  --adjuster lsc|hsc|lsr|hsr
                      low-/high-speed compression or rebound
  Prints, for each scanned curve, "# position P" (its record: the setting's
  number plus 1), then one line "velocity<TAB>force" per sample.
)"},
            {"linear", linearCommand,
             R"(linear      The reference line that the Linear button draws for a slope text.
  --slope TEXT        the slope as typed in the slope box: N per m/s (si) or lbs
                      per inch/s (us); at least 4 (si) or 0.1 (us)
  --units si|us       si: line to 1 m/s; us: line to 20 inches/s
  Prints one line "velocity<TAB>force" per point of the line (its mirror below
  zero is the same with the force negated), then "# label X<TAB>Y<TAB>TEXT",
  where the label is written.

)"}};
}

}  // namespace kelmodex::cli
