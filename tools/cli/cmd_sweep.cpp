// kelmodex-cli sweep: the force at a few speed points for every click of one adjuster of a
// damper file, as the Click sweep window lists them.
#include <cmath>
#include <cstdio>

#include "model/curvenumbers.h"
#include "platform/text/textutil.h"
#include "synthesis/clicksweep.h"
#include "tools/cli/cli_common.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

// A blank list is refused up front. Each item must be finite and 0 or more, so zero is allowed and
// there is no cap on the count. unit appears only in messages.
std::vector<double> speedList(const std::string& list, const char* unit) {
    if (list.find_first_not_of(" \t") == std::string::npos) {
        throw UsageError(std::string("--at is empty; give speeds in ") + unit +
                         " separated by commas");
    }
    std::vector<double> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        // On the last item, comma is npos, and substr takes the rest of the list.
        const std::string item = list.substr(start, comma - start);
        const std::optional<double> v = text::toNumber(item);
        if (!v || !std::isfinite(*v) || *v < 0) {
            throw UsageError(std::string("--at speeds must be numbers of 0 ") + unit +
                             " or more, not '" + item + "'");
        }
        out.push_back(*v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

int sweep(const std::vector<std::string>& args) {
    const auto opt =
        parseOptions(args, {"--damper", "--data", "--units", "--adjuster"}, {"--at"});
    const bool us = parseUnits(opt.at("--units"));
    const std::optional<model::ScanAdjuster> adjuster =
        synthesis::adjusterNamed(opt.at("--adjuster"));
    // adjusterNamed gives an empty optional for any other name, which is refused here.
    if (!adjuster) {
        throw UsageError("--adjuster must be lsc, hsc, lsr or hsr, not '" + opt.at("--adjuster") +
                         "'");
    }
    const char* unit = us ? "inches/s" : "m/s";
    const std::vector<double> speeds =
        opt.count("--at") ? speedList(opt.at("--at"), unit) : model::defaultVelocities(!us);
    const fs::path dir = requireFolder(opt.at("--data"), "data folder");
    const fs::path damper = requireFile(opt.at("--damper"), "damper file");
    Session session(dir);
    // The damper is loaded in the chosen units, and the sweep reads its curves in those units.
    const core::Setup setup = session.loadDamper(damper, us);
    // Every click is computed before anything is printed: a speed one click's curve does not
    // reach refuses the whole sweep.
    const synthesis::ClickSweep result = synthesis::clickSweep(session.app, setup, *adjuster, speeds);
    std::string out;
    char number[64];
    for (const synthesis::SweepRow& row : result.rows) {
        // Each row prints its own text after "click", then one tab-separated force per speed, in
        // the order the speeds were given.
        out += "click\t" + row.text;
        for (double f : row.force) {
            // The 64-byte buffer holds a tab plus a %.17g double with room to spare.
            std::snprintf(number, sizeof number, "\t%.17g", f);
            out += number;
        }
        out += '\n';
    }
    // The rows are written in one call, after the whole sweep has succeeded.
    std::fputs(out.c_str(), stdout);
    return 0;
}

}  // namespace

std::vector<Command> sweepCommands() {
    return {{"sweep", sweep,
             R"(sweep       The force at a few speed points of the curve Plot would draw with each
            click of one adjuster, everything else as in the damper file.
  --damper FILE.mat, --data DIR
                     the damper and the data folder
  --units si|us      the chart's units: m/s and N, or inches/s and lbs
  --adjuster lsc|hsc|lsr|hsr
                     the adjuster to sweep; lsc and hsc read the compression
                     branch, lsr and hsr the rebound branch
  --at LIST          speeds separated by commas, each a number of 0 or more in
                     the chosen units (default 0.025,0.05,0.125,0.25 m/s or
                     1,2,5,10 inches/s)
  Prints, for each item of the adjuster's pop-up that the data set serves, in
  pop-up order, "click ITEM F1 F2 ..." with the force magnitude at each speed,
  read off the curve as Curve numbers reads it. A speed beyond a click's curve
  refuses the whole sweep.
)"}};
}

}  // namespace kelmodex::cli
