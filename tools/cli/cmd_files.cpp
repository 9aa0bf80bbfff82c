// kelmodex-cli dyno and load: a dynamometer text export as "roehrig" reads
// it, and a damper file checked as the Load button checks it.
#include <cstdio>

#include "files/curvetext.h"
#include "files/damperfile.h"
#include "files/loadedglobals.h"
#include "files/valvelibrary.h"
#include "platform/datafile/matfile.h"
#include "tools/cli/cli_common.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

// FILE first, then the options.
std::pair<std::string, std::vector<std::string>> splitFile(const std::vector<std::string>& args,
                                                           const char* command) {
    // A missing file and a first argument that starts with "--" both count as no file given.
    if (args.empty() || args[0].rfind("--", 0) == 0) {
        throw UsageError(std::string(command) + " needs a file first (see kelmodex-cli --help)");
    }
    // Returns the file name and a copy of the arguments after it.
    return {args[0], std::vector<std::string>(args.begin() + 1, args.end())};
}

int dynoCommand(const std::vector<std::string>& args) {
    const auto [name, rest] = splitFile(args, "dyno");
    const auto opt = parseOptions(rest, {"--units"});
    const bool us = parseUnits(opt.at("--units"));
    const fs::path file = requireFile(name, "dynamometer file");
    // The second argument is true for si and false for us.
    const files::DynoCurve c = files::readRoehrigFile(file, !us);
    std::puts("# compression");
    printRows(c.Cvel, c.Cforce);
    std::puts("# rebound");
    printRows(c.Rvel, c.Rforce);
    return 0;
}

// Prints the name, a tab, then the value. Text is written byte for byte with fwrite, so blanks and
// any NUL bytes are kept; numbers are separated by blanks, for example {1, 2.5} gives "name\t1
// 2.5". A value that is neither text nor numbers prints nothing after the tab.
void printValue(const std::string& name, const datafile::Value& v) {
    std::fputs(name.c_str(), stdout);
    std::fputc('\t', stdout);
    if (v.isText()) {
        std::fwrite(v.text().data(), 1, v.text().size(), stdout);
    } else if (v.isNumbers()) {
        const auto& data = v.numbers().data;
        // i ? puts the blank only before the second number and those after it.
        for (std::size_t i = 0; i < data.size(); ++i) std::printf(i ? " %.17g" : "%.17g", data[i]);
    }
    std::fputc('\n', stdout);
}

int loadCommand(const std::vector<std::string>& args) {
    const auto [name, rest] = splitFile(args, "load");
    const auto opt = parseOptions(rest, {"--data"});
    const fs::path dir = requireFolder(opt.at("--data"), "data folder");
    const fs::path file = requireFile(name, "damper file");

    Session session(dir);
    core::App& app = session.app;
    // The valve library check uses the absolute path and runs before the file is read.
    if (files::isValveLibraryFile(app, fs::absolute(file))) {
        throw Error("'" + file.string() +
                    "' is the valve library, or is named like it, not a damper file: the "
                    "library is read when the program starts. Nothing was loaded.");
    }
    // The in-order reader keeps the file's variable order, which is the order of the printout.
    const datafile::NamedValues vars =
        datafile::readVariablesInOrder(file, files::damperLoadList());
    files::LoadContext context;
    context.current = &app.state;
    context.popups = app.state.popups;
    context.bleedData = [&app] { return files::bleedDataOf(app); };
    // Unlike Session::loadDamper, the checked state is not applied to the app. The check is used
    // for the error it throws on a refused file and for its list of set-up variables.
    const files::CheckedLoad checked = files::checkDamperLoad(vars, context, file.string());
    for (const auto& [variable, value] : vars) {
        bool print = variable == files::kCompressionValveName ||
                     variable == files::kReboundValveName;
        // A variable is printed when it is either valve-name variable or any of the set-up
        // variables the check reports.
        for (const auto& setupName : checked.setupVariables) print = print || variable == setupName;
        if (print) printValue(variable, value);
    }
    return 0;
}

}  // namespace

std::vector<Command> filesCommands() {
    return {{"dyno", dynoCommand,
             R"(dyno        Reads a Roehrig dynamometer text export as the Roehrig button does.
  FILE               the text export; its data begin at the first "0, 0, 0, 0"
                     that starts a line (blanks before it allowed)
  --units si|us      si: printed in m/s and N; us: printed in inches/s and lbs.
                     A header line "Units: <velocity>, <force>" (in/sec, in/s,
                     m/s, mm/s; lbs, lbf, N, kgf) gives the file's units, which
                     are converted (1 inch = 0.0254 m; 1 lb or lbf = 4.45374 N,
                     the pound of the chart's US units).
                     Without it: si reads the file in mm/s and N, us in
                     inches/s and lbs, as they stand.
            Prints "# compression", one line "velocity<TAB>force" per row
            (17 significant digits), then "# rebound" and its rows.

)"},
            {"load", loadCommand,
             R"(load        Checks a damper file as the Load button does and prints its set-up.
  FILE.mat           the damper file (as written by the Save button)
  --data DIR         the program's data folder; item numbers are checked against
                     the pop-up lists of its main window
            Prints one line "name<TAB>value" per set-up variable, in the file's
            order, with csavedvalve and rsavedvalve (the names of the saved
            valves the file selects) where the file holds them: numbers with
            17 significant digits, texts as stored (blanks kept), an empty
            matrix as nothing after the tab. A file the Load button refuses
            exits 2 with its message. A valve library the program refuses at
            start-up is reported on standard error, with the reason.

)"}};
}

}  // namespace kelmodex::cli
