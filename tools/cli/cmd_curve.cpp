// kelmodex-cli curve and check-data: a damper file's curve as Plot computes
// it, and the check of a valving data set.
#include <cstdio>
#include <optional>
#include <tuple>

#include "files/globaltable.h"
#include "files/bleedfile.h"
#include "files/exportblock.h"
#include "model/datacheck.h"
#include "model/synthesis.h"
#include "platform/datafile/matfile.h"
#include "platform/text/textutil.h"
#include "synthesis/view.h"
#include "tools/cli/cli_common.h"
#include "windows/resources.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

// The 'counter' the bleed data file sets, when it holds one: Plot reads that file and takes
// the curve slot from it.
std::optional<double> bleedCounter(const core::App& app, fs::path& file) {
    // The out parameter is set before the read, so the caller can name the bleed data file even
    // when the read fails.
    file = files::bleedFilePath(app.workingDirectory());
    try {
        const auto vars = datafile::readVariables(file, {"counter"});
        const auto it = vars.find("counter");
        // A missing 'counter', one that is not numeric, or one whose matrix does not hold exactly
        // one number (empty, or two values) counts as none set.
        if (it == vars.end() || !it->second.isNumbers()) return std::nullopt;
        const auto& m = it->second.numbers();
        if (m.data.size() != 1) return std::nullopt;
        return m.data[0];
    } catch (const Error&) {
        return std::nullopt;  // Plot itself says what is wrong with the file
    }
}

}  // namespace

// Loads the damper, then reads the bleed data file's 'counter' before storeCurve, to know in
// advance which slot Plot should fill. The returned reference points into the session state's
// plotdata, so it is only usable while that session lives.
const core::OverlayRecord& damperCurve(Session& session, const fs::path& damper, bool us) {
    const core::Setup setup = session.loadDamper(damper, us);
    const auto& s = session.app.state;
    fs::path bleedFile;
    const std::optional<double> fromBleed = bleedCounter(session.app, bleedFile);
    // 1, unless the damper file or the bleed data file sets 'counter' (the bleed data file
    // is read by Plot itself, after the damper file).
    const double slot = fromBleed ? *fromBleed : s.counter;
    const std::optional<double> stored = synthesis::storeCurve(session.app, setup);
    // This case is checked here because whyNoCurve only knows the state's counter, which comes
    // from the damper file, and so cannot blame the bleed data file.
    if (fromBleed && slot > model::kOverlayLimit) {
        throw Error("no curve was computed for '" + damper.string() + "': the bleed data file '" +
                    bleedFile.string() + "' sets 'counter' to " + text::numberToText(slot) +
                    ", so all " + std::to_string(model::kOverlayLimit) +
                    " curve slots are in use and Plot shows the overlay warning instead of a "
                    "curve. Remove 'counter' from the bleed data file");
    }
    // Fails when storeCurve stored nothing, when it stored into another slot than expected, or
    // when plotdata is too short to hold the slot about to be indexed.
    if (!stored || *stored != slot || s.plotdata.size() < slot) {
        throw Error(whyNoCurve(s, damper, slot));
    }
    // Converts the 1-based slot to an index, for example slot 2 gives plotdata[1].
    return s.plotdata[static_cast<std::size_t>(slot) - 1];
}

namespace {

int curve(const std::vector<std::string>& args) {
    // All four options are required and none is optional. They are validated in the order units,
    // format, data folder, damper file, and the first bad one is the one reported.
    const auto opt = parseOptions(args, {"--damper", "--data", "--units", "--format"});
    const bool us = parseUnits(opt.at("--units"));
    const std::string format = opt.at("--format");
    if (format != "full" && format != "export") {
        throw UsageError("--format must be full or export, not '" + format + "'");
    }
    const fs::path dir = requireFolder(opt.at("--data"), "data folder");
    const fs::path damper = requireFile(opt.at("--damper"), "damper file");

    // The program is started only after every argument has passed, so bad arguments never pay for
    // the start-up.
    Session session(dir);
    const auto& r = damperCurve(session, damper, us);
    const auto& s = session.app.state;
    if (format == "export") {
        // The export block takes the state's velocity and force unit conversions, dereferenced
        // here, along with the units flag.
        std::fputs(files::exportBlock(r, *s.sitous_vel, *s.sitous_force, us).c_str(), stdout);
    } else {
        std::puts("# compression");
        printRows(r.compression_velocity, r.compression_force);
        std::puts("# rebound");
        printRows(r.rebound_velocity, r.rebound_force);
    }
    return 0;
}

int checkData(const std::vector<std::string>& args) {
    // The folder is a bare argument, not an option, so the shared option parser is not used.
    if (args.size() != 1) throw UsageError("check-data takes one folder (see kelmodex-cli --help)");
    const fs::path dir = args[0];
    // Only validates: the absolute path it returns is discarded, and dir keeps the text as given.
    requireFolder(args[0], "data folder");
    namespace df = datafile;
    // Given a base name without an extension, locateDataFile finds the actual file.
    const auto matrixFile = df::locateDataFile(dir / "kelmodex_matrix_2008_v22");
    const auto bleedFile = files::bleedFilePath(dir);
    const auto interfaceFile = df::locateDataFile(dir / "kelmodex_interface_v22");
    const auto matrix = df::readVariables(matrixFile, {"compvel", "compforce", "rebvel", "rebforce"});
    const auto ui = df::readVariables(interfaceFile, {"mat2", "mat3", "mat4", "mat5", "mat14", "mat15"});

    // Looks up one variable, or throws an Error naming both the file and the variable. It returns
    // the value by copy.
    auto need = [](const auto& vars, const std::string& name, const fs::path& file) {
        auto it = vars.find(name);
        if (it == vars.end()) throw Error("'" + file.string() + "' has no variable '" + name + "'");
        return it->second;
    };
    model::ValvingData data;
    using files::toCurveTable;
    data.compvel =
        toCurveTable(need(matrix, "compvel", matrixFile), "compvel", matrixFile.string());
    data.compforce =
        toCurveTable(need(matrix, "compforce", matrixFile), "compforce", matrixFile.string());
    data.rebvel = toCurveTable(need(matrix, "rebvel", matrixFile), "rebvel", matrixFile.string());
    data.rebforce =
        toCurveTable(need(matrix, "rebforce", matrixFile), "rebforce", matrixFile.string());
    // The bleed velocity and force tables come from the bleed data file as a pair and are unpacked
    // into the two fields.
    std::tie(data.bleedvel, data.bleedforce) = files::readBleedFile(bleedFile).tables();

    model::ItemLists items;
    // The reader is labelled with the quoted interface file name and holds the variables read from
    // that file; each items call names its variable and what its list holds.
    const windows::ResourceReader lists("'" + interfaceFile.string() + "'", ui);
    items.hsc = lists.items("mat2", "the high-speed compression items");
    items.lsc = lists.items("mat3", "the low-speed compression items");
    items.lsr = lists.items("mat4", "the low-speed rebound items");
    items.hsr = lists.items("mat5", "the high-speed rebound items");
    items.compressionValves = lists.items("mat14", "the compression valve items");
    items.reboundValves = lists.items("mat15", "the rebound valve items");

    // Every violation is printed. The exit status is 0 when there are none and 1 otherwise, which
    // keeps both apart from the 2 a UsageError brings.
    const auto violations = model::checkValvingData(data, items);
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

std::vector<Command> curveCommands() {
    return {{"curve", curve,
             R"(curve       Computes the curve of a damper file (as written by the Save button)
            with the valving data set in DIR, as the Plot button would with that
            set-up in the main window and that unit selection, as curve number 1
            (or the curve slot the file's 'counter' names, when it holds one).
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
)"},
            {"check-data", checkData,
             R"(check-data  Checks that the valving data set in DIR serves every selection the
            main window's pop-up menus and the clicker scans can reach; prints
            each violation. Exit status 0 when the data set holds, 1 when not.

)"}};
}

}  // namespace kelmodex::cli
