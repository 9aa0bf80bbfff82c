// kelmodex-cli balance: the front/rear shares that the turn windows draw for
// four damper files, as the Balance button computes them.
#include <cstdio>
#include <optional>

#include "balance/forcebalance.h"
#include "synthesis/view.h"
#include "tools/cli/cli_common.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

struct BalanceArgs {
    std::vector<fs::path> dampers;
    fs::path data;
    bool us = false;
};

// --damper is given four times, so the shared option parser (one value per
// option) does not serve here.
BalanceArgs parseBalanceArgs(const std::vector<std::string>& args) {
    std::vector<std::string> dampers;
    std::optional<std::string> data, units;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a != "--damper" && a != "--data" && a != "--units") {
            throw UsageError("unknown option '" + a + "' (see kelmodex-cli --help)");
        }
        if (i + 1 >= args.size()) throw UsageError("option " + a + " needs a value");
        const std::string& value = args[++i];
        if (a == "--damper") {
            dampers.push_back(value);
            continue;
        }
        std::optional<std::string>& slot = a == "--data" ? data : units;
        if (slot) throw UsageError("option " + a + " is given twice");
        slot = value;
    }
    if (dampers.size() != 4) {
        throw UsageError("balance needs --damper four times (LF, RF, LR, RR), got " +
                         std::to_string(dampers.size()));
    }
    if (!data) throw UsageError("missing option --data (see kelmodex-cli --help)");
    if (!units) throw UsageError("missing option --units (see kelmodex-cli --help)");
    BalanceArgs out;
    out.us = parseUnits(*units);
    out.data = requireFolder(*data, "data folder");
    static const char* const corners[] = {"LF", "RF", "LR", "RR"};
    for (std::size_t k = 0; k < 4; ++k) {
        out.dampers.push_back(
            requireFile(dampers[k], (std::string(corners[k]) + " damper file").c_str()));
    }
    return out;
}

int balanceCommand(const std::vector<std::string>& args) {
    const BalanceArgs a = parseBalanceArgs(args);
    Session session(a.data);
    // Each corner is loaded and plotted in turn, as curves 1 to 4 (a file's 'counter' moves it
    // as it moves Plot; the balance then names what is missing).
    for (const fs::path& damper : a.dampers) {
        synthesis::storeCurve(session.app, session.loadDamper(damper, a.us));
    }
    const model::BalanceShares s = balance::forceBalance(
        session.app.state.plotdata, a.us ? model::Units::US : model::Units::SI);

    // The shares the Balance button draws into the turn windows: black, then green.
    const std::vector<const std::vector<double>*> columns = {
        &s.CompBalanceLHT, &s.RebBalanceLHT, &s.CompBalanceRHT, &s.RebBalanceRHT};
    std::puts("velocity\tCompBalanceLHT\tRebBalanceLHT\tCompBalanceRHT\tRebBalanceRHT");
    for (std::size_t i = 0; i < s.x.size(); ++i) {
        std::printf("%.17g", s.x[i]);
        for (const auto* c : columns) std::printf("\t%.17g", c->at(i));
        std::putchar('\n');
    }
    return 0;
}

}  // namespace

std::vector<Command> balanceCommands() {
    return {{"balance", balanceCommand,
             R"(balance     The front/rear force balance of four damper files (as written by the
            Save button), as the Balance button draws it in the turn windows.
            Each file is plotted in turn, as curves 1 to 4, in the unit system asked.
  --damper FILE.mat  four times, in the order LF, RF, LR, RR
  --data DIR         the program's data folder
  --units si|us      si: grid 0 to 0.249 m/s; us: grid 0 to 9.96 inches/s (167 points)
            Prints a header line "velocity<TAB>CompBalanceLHT<TAB>RebBalanceLHT<TAB>
            CompBalanceRHT<TAB>RebBalanceRHT", then one line per speed point
            (17 significant digits): percent of the force carried by the front axle.

)"}};
}

}  // namespace kelmodex::cli
