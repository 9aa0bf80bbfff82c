// kelmodex-cli: the program's curve computation and data-set check for other
// programs, without windows on screen.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/kelmodex_interface_v22.h"
#include "core/kelmodex_processor.h"
#include "files/damperfile.h"
#include "files/exportblock.h"
#include "model/datacheck.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "windows/resources.h"

namespace fs = std::filesystem;
using kelmodex::Error;

namespace {

// This text is printed to stdout for --help, -h or help, and the program exits with 0.
constexpr const char* kHelp = R"(usage:
  kelmodex-cli curve --damper FILE.mat --data DIR --units si|us --format full|export
  kelmodex-cli check-data DIR
  kelmodex-cli --help

curve       Computes the curve of a damper file (as written by the Save button)
            with the valving data set in DIR, as the Plot button would with that
            set-up in the main window and that unit selection, as curve number 1.
  --damper FILE.mat  the damper file: the twelve variables cvalvevalue ... pistonstr;
                     pop-up item numbers are resolved through the item lists of
                     DIR's kelmodex_interface_v22
  --data DIR         the program's data folder (valving data set, bleed data,
                     window resources, logos)
  --units si|us      si: m/s and N; us: inches/s and lbs
  --format full      "# compression", one line "velocity<TAB>force" per sample
                     (17 significant digits), then "# rebound" and its samples
  --format export    the 24-line block that the Export # button appends to
                     export.txt for that curve
check-data  Checks that the valving data set in DIR serves every selection the
            main window's pop-up menus and the clicker scans can reach; prints
            each violation. Exit status 0 when the data set holds, 1 when not.

Exit status 2: bad arguments or files (a one-line message says what is wrong).
)";

// UsageError derives from Error and adds nothing, so either kind reaches main's std::exception
// handler and exits with 2.
struct UsageError : Error {
    using Error::Error;
};

// Each argument must be an allowed option followed by its value, and every allowed option is
// required. Order is free, but a repeat is refused: "--units si --units us" throws "given twice".
// A trailing option with no value throws "needs a value".
std::map<std::string, std::string> parseOptions(const std::vector<std::string>& args,
                                                const std::vector<std::string>& allowed) {
    std::map<std::string, std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool known = false;
        for (const auto& k : allowed) known = known || a == k;
        if (!known) throw UsageError("unknown option '" + a + "' (see kelmodex-cli --help)");
        if (i + 1 >= args.size()) throw UsageError("option " + a + " needs a value");
        if (out.count(a)) throw UsageError("option " + a + " is given twice");
        out[a] = args[++i];
    }
    for (const auto& k : allowed) {
        if (!out.count(k)) throw UsageError("missing option " + k + " (see kelmodex-cli --help)");
    }
    return out;
}

// Printing stops at the shorter of the two vectors, so 5 velocities with 4 forces give 4 lines.
void printRows(const std::vector<double>& v, const std::vector<double>& f) {
    for (std::size_t i = 0; i < v.size() && i < f.size(); ++i) {
        std::printf("%.17g\t%.17g\n", v[i], f[i]);
    }
}

// All arguments are checked before any program state is built, so a bad option or path exits with
// 2 without touching the data folder.
int curve(const std::vector<std::string>& args) {
    const auto opt = parseOptions(args, {"--damper", "--data", "--units", "--format"});
    const std::string units = opt.at("--units");
    const std::string format = opt.at("--format");
    if (units != "si" && units != "us") {
        throw UsageError("--units must be si or us, not '" + units + "'");
    }
    if (format != "full" && format != "export") {
        throw UsageError("--format must be full or export, not '" + format + "'");
    }
    // The data folder is made absolute and becomes the app's working directory. The damper path is
    // kept as given.
    const fs::path dir = fs::absolute(opt.at("--data"));
    if (!fs::is_directory(dir)) throw UsageError("data folder '" + dir.string() + "' not found");
    const fs::path damper = opt.at("--damper");
    if (!fs::is_regular_file(damper)) {
        throw UsageError("damper file '" + damper.string() + "' not found");
    }

    // This sets up the main window with no screen. The handlers are installed first, then
    // kelmodex_interface_v22 builds the controls that selectFigure, applyDamperVariables and
    // findControl rely on below.
    kelmodex::graphics::ScriptedServices services;
    kelmodex::core::App app;
    app.services = &services;
    app.workingDirectoryOverride = dir;
    kelmodex::core::installHandlers(app);
    kelmodex::core::kelmodex_interface_v22(app);

    // The damper file is read through the variable list that damperLoadList gives, and the result
    // is applied to figure 1's controls, as loading that file into the main window would do.
    const auto vars =
        kelmodex::datafile::readVariables(damper, kelmodex::files::damperLoadList());
    app.gfx.selectFigure(1);
    kelmodex::files::applyDamperVariables(app, vars, damper.string());
    const bool us = units == "us";
    // Both unit buttons are set, one to 1 and the other to 0, so that exactly one unit selection
    // is active when the Plot runs.
    app.gfx.findControl("SIUnits")->value = us ? 0 : 1;
    app.gfx.findControl("USUnits")->value = us ? 1 : 0;

    // "view" runs the Plot. Success is taken to be a counter of 2 together with stored plot data,
    // and the first stored record is the curve that gets printed.
    kelmodex::core::kelmodex_processor(app, "view");
    const auto& s = app.state;
    if (s.counter != 2 || s.plotdata.empty()) throw Error("the curve was not computed");
    const auto& r = s.plotdata.front();
    if (format == "export") {
        // The export block converts units using the state's SI-to-US velocity and force factors.
        std::fputs(kelmodex::files::exportBlock(r, *s.sitous_vel, *s.sitous_force, us).c_str(),
                   stdout);
    } else {
        std::puts("# compression");
        printRows(r.compression_velocity, r.compression_force);
        std::puts("# rebound");
        printRows(r.rebound_velocity, r.rebound_force);
    }
    return 0;
}

// The command takes exactly one argument, the folder. Each data file is located from its base name
// inside it, and only the variables that the check needs are read.
int checkData(const std::vector<std::string>& args) {
    if (args.size() != 1) throw UsageError("check-data takes one folder (see kelmodex-cli --help)");
    const fs::path dir = args[0];
    if (!fs::is_directory(dir)) throw UsageError("data folder '" + dir.string() + "' not found");
    namespace df = kelmodex::datafile;
    const auto matrixFile = df::locateDataFile(dir / "kelmodex_matrix_2008_v22");
    const auto bleedFile = df::locateDataFile(dir / "kelmo_bleed_2007_v1");
    const auto interfaceFile = df::locateDataFile(dir / "kelmodex_interface_v22");
    const auto matrix = df::readVariables(matrixFile, {"compvel", "compforce", "rebvel", "rebforce"});
    const auto bleed = df::readVariables(bleedFile, {"bleedvel", "bleedforce"});
    const auto ui = df::readVariables(interfaceFile, {"mat2", "mat3", "mat4", "mat5", "mat14", "mat15"});

    // A required variable that is missing throws an Error naming both the file and the variable.
    auto need = [](const auto& vars, const std::string& name, const fs::path& file) {
        auto it = vars.find(name);
        if (it == vars.end()) throw Error("'" + file.string() + "' has no variable '" + name + "'");
        return it->second;
    };
    kelmodex::model::ValvingData data;
    using kelmodex::core::toBleedTable;
    using kelmodex::core::toCurveTable;
    data.compvel = toCurveTable(need(matrix, "compvel", matrixFile), "compvel", matrixFile.string());
    data.compforce =
        toCurveTable(need(matrix, "compforce", matrixFile), "compforce", matrixFile.string());
    data.rebvel = toCurveTable(need(matrix, "rebvel", matrixFile), "rebvel", matrixFile.string());
    data.rebforce =
        toCurveTable(need(matrix, "rebforce", matrixFile), "rebforce", matrixFile.string());
    data.bleedvel = toBleedTable(need(bleed, "bleedvel", bleedFile), "bleedvel", bleedFile.string());
    data.bleedforce =
        toBleedTable(need(bleed, "bleedforce", bleedFile), "bleedforce", bleedFile.string());

    // The mat numbers are not in HSC, LSC order: mat2 holds the high-speed compression items and
    // mat3 the low-speed ones, and the same layout is written by the data generator.
    kelmodex::model::ItemLists items;
    const kelmodex::windows::ResourceReader lists("'" + interfaceFile.string() + "'", ui);
    items.hsc = lists.items("mat2", "the high-speed compression items");
    items.lsc = lists.items("mat3", "the low-speed compression items");
    items.lsr = lists.items("mat4", "the low-speed rebound items");
    items.hsr = lists.items("mat5", "the high-speed rebound items");
    items.compressionValves = lists.items("mat14", "the compression valve items");
    items.reboundValves = lists.items("mat15", "the rebound valve items");

    // Each violation is printed with its place, requirement number and detail. The exit status is
    // 0 when there are none and 1 otherwise, while exceptions exit with 2 through main.
    const auto violations = kelmodex::model::checkValvingData(data, items);
    for (const auto& v : violations) {
        std::printf("%s: requirement %d: %s\n", v.where.c_str(), v.requirement, v.detail.c_str());
    }
    if (violations.empty()) {
        std::printf("The valving data set in %s holds for every reachable selection.\n",
                    dir.string().c_str());
        return 0;
    }
    std::printf("%zu violations.\n", violations.size());
    return 1;
}

}  // namespace

// An empty command line exits with 2, and help exits with 0. Any exception's message has its
// newlines replaced with spaces, so the error stays on the one line that the help text promises.
int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) {
        std::cerr << "kelmodex-cli: no command given (see kelmodex-cli --help)\n";
        return 2;
    }
    if (all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    try {
        if (all[0] == "curve") return curve(rest);
        if (all[0] == "check-data") return checkData(rest);
        std::cerr << "kelmodex-cli: unknown command '" << all[0] << "' (see kelmodex-cli --help)\n";
        return 2;
    } catch (const std::exception& e) {
        std::string msg = e.what();
        for (char& c : msg) {
            if (c == '\n') c = ' ';
        }
        std::cerr << "kelmodex-cli: " << msg << '\n';
        return 2;
    }
}
