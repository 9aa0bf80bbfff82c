// kelmodex-cli stack and stack-record: a shim stack's plate stiffness and deflected shape, and
// the reference record of a valve built on it, alone or anchored on a data set's valve.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "files/globaltable.h"
#include "model/shimcard.h"
#include "model/stackanchor.h"
#include "platform/datafile/matfile.h"
#include "platform/text/textutil.h"
#include "tools/cli/cli_common.h"
#include "windows/resources.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

// Reads a required option through opt.at and accepts any finite number. Sign and range are left to
// the caller.
double number(const std::map<std::string, std::string>& opt, const std::string& name,
              const char* what) {
    const auto n = text::toNumber(opt.at(name));
    if (!n || !std::isfinite(*n)) {
        throw UsageError(name + " must be " + what + ", not '" + opt.at(name) + "'");
    }
    return *n;
}

// The stack of --shims and --clamp, loaded on seat diameter `seat` (mm), or on the edge of its
// largest shim when seat is 0. Refuses what checkStack refuses, naming the entry.
model::ShimStack stackOf(const std::map<std::string, std::string>& opt, double seat) {
    // The seat is chosen before checkStack runs, so the check sees the final seat. For example,
    // shims of 12 and 22 mm with seat 0 give a seat of 22.
    try {
        model::ShimStack stack{model::parseShimList(opt.at("--shims")),
                               number(opt, "--clamp", "the clamp diameter in mm")};
        if (seat > 0) {
            stack.seat = seat;
        } else {
            stack.seat = 0;
            // With an empty shim list the seat stays 0, and it is left to checkStack to judge the
            // stack.
            for (const model::Shim& s : stack.shims) stack.seat = std::max(stack.seat, s.diameter);
        }
        model::checkStack(stack);
        return stack;
    } catch (const model::StackError& e) {
        throw UsageError(e.what());
    }
}

// Throws Error, not UsageError, on the first value that is not finite.
void requireFinite(const std::vector<double>& values, const char* what) {
    for (double v : values) {
        if (!std::isfinite(v)) {
            throw Error(std::string("the ") + what + " is not a finite number for this stack");
        }
    }
}

int stack(const std::vector<std::string>& args) {
    const auto opt = parseOptions(args, {"--shims", "--clamp"}, {"--seat"});
    double seat = 0;
    if (opt.count("--seat")) {
        seat = number(opt, "--seat", "the seat diameter in mm");
        // The negated test also refuses NaN; number has already refused non-finite values.
        if (!(seat >= model::kMinDiameter && seat <= model::kMaxDiameter)) {
            throw UsageError("--seat must be a diameter of 2 to 100 mm, not '" + opt.at("--seat") +
                             "'");
        }
    }
    const model::PlateSolution plate(stackOf(opt, seat));
    constexpr int kPoints = 50;
    // a and b are the clamp and edge radii of the plate. The shape is sampled at 50 points from a
    // to b.
    const double a = plate.clampRadius(), b = plate.edgeRadius();
    std::vector<double> radius, deflection;
    for (int i = 0; i < kPoints; ++i) {
        // The last point is set to b directly, so rounding cannot leave the sampled shape short of
        // the loaded ring. With step (b - a)/49, i = 0 gives a and i = 49 gives b.
        const double r = i + 1 == kPoints ? b : a + (b - a) * i / (kPoints - 1);
        // r is printed in mm, by ×1e3, while plate.deflection takes it unscaled; the help text
        // gives deflection in m per N.
        radius.push_back(r * 1e3);
        deflection.push_back(plate.deflection(r));
    }
    // Everything is checked before anything is printed.
    requireFinite({plate.edgeStiffness()}, "stiffness");
    requireFinite(deflection, "deflected shape");
    std::printf("stiffness\t%.17g\n", plate.edgeStiffness());
    for (int i = 0; i < kPoints; ++i) std::printf("%.17g\t%.17g\n", radius[i], deflection[i]);
    return 0;
}

// The record of valve `name` at high-speed click `click` of one branch of DIR's data set.
model::Record dataSetRecord(const fs::path& dir, const std::string& name, bool rebound, int click) {
    namespace df = datafile;
    const auto matrixFile = df::locateDataFile(dir / "kelmodex_matrix_2008_v22");
    const auto interfaceFile = df::locateDataFile(dir / "kelmodex_interface_v22");
    const char* velName = rebound ? "rebvel" : "compvel";
    const char* forceName = rebound ? "rebforce" : "compforce";
    const auto matrix = df::readVariables(matrixFile, {velName, forceName});
    const auto ui = df::readVariables(interfaceFile, {rebound ? "mat15" : "mat14"});
    const windows::ResourceReader lists("'" + interfaceFile.string() + "'", ui);
    const auto items = lists.items(rebound ? "mat15" : "mat14",
                                   rebound ? "the rebound valve items" : "the compression valve items");
    std::size_t valve = 0;
    while (valve < items.size() && items[valve] != name) ++valve;
    if (valve == items.size()) {
        throw UsageError("the data set in '" + dir.string() + "' has no " +
                         (rebound ? "rebound" : "compression") + " valve '" + name + "'");
    }
    // The matrix variables are checked only after the valve lookup, so an unknown valve is
    // reported first.
    for (const char* v : {velName, forceName}) {
        if (!matrix.count(v)) throw Error("'" + matrixFile.string() + "' has no variable '" + v + "'");
    }
    const auto vel = files::toCurveTable(matrix.at(velName), velName, matrixFile.string());
    const auto force = files::toCurveTable(matrix.at(forceName), forceName, matrixFile.string());
    const auto k = static_cast<std::size_t>(click);
    // The velocity and force tables are bounds-checked separately because nothing here makes them
    // the same size.
    if (valve >= vel.size() || valve >= force.size() || k >= vel[valve].size() ||
        k >= force[valve].size()) {
        throw UsageError("the data set in '" + dir.string() + "' holds no record " +
                         std::to_string(click + 1) + " of valve '" + name + "'");
    }
    return {vel[valve][k], force[valve][k]};
}

int stackRecord(const std::vector<std::string>& args) {
    const auto opt = parseOptions(
        args, {"--shims", "--clamp", "--adjust", "--piston", "--branch", "--hs-click"},
        {"--base", "--data"});
    // The stack sits on model::kSeatDiameter. degressive starts false and is set once --piston has
    // been checked.
    model::ValveSpec spec{stackOf(opt, model::kSeatDiameter),
                          number(opt, "--adjust", "\"Adj.\" in mm"), false};
    // Written as !(...) so that the range test also refuses NaN.
    if (!(spec.adjust >= 0 && spec.adjust <= model::kMaxAdjust)) {
        throw UsageError("--adjust (\"Adj.\") must be 0 to 5 mm, not '" + opt.at("--adjust") + "'");
    }
    const std::string& piston = opt.at("--piston");
    if (piston != "degressive" && piston != "linear") {
        throw UsageError("--piston must be degressive or linear, not '" + piston + "'");
    }
    spec.degressive = piston == "degressive";
    const std::string& branch = opt.at("--branch");
    if (branch != "compression" && branch != "rebound") {
        throw UsageError("--branch must be compression or rebound, not '" + branch + "'");
    }
    const bool rebound = branch == "rebound";
    const double click = number(opt, "--hs-click", "a whole number from 0 to 50");
    // The floor comparison refuses fractions: 2.5 fails and 3 passes. The upper bound makes the
    // largest index kHighSpeedClicks - 1.
    if (click != std::floor(click) || click < 0 || click > model::kHighSpeedClicks - 1) {
        throw UsageError("--hs-click must be a whole number from 0 to 50, not '" +
                         opt.at("--hs-click") + "'");
    }
    const int k = static_cast<int>(click);
    if (opt.count("--base") != opt.count("--data")) {
        throw UsageError("--base and --data go together");
    }
    model::Record r;
    try {
        // The card lookup runs before the folder check, so an unknown --base is refused without
        // touching the data set. The measured record is moved from the base valve to spec.
        if (opt.count("--base")) {
            const std::string& name = opt.at("--base");
            const model::CardStack* base = model::findCardStack(name);
            if (!base) throw UsageError("--base '" + name + "' is no stack of the shim stack card");
            const fs::path dir = requireFolder(opt.at("--data"), "data folder");
            const model::Record measured = dataSetRecord(dir, name, rebound, k);
            r = model::anchoredRecord(measured.velocity, measured.force, base->valve, spec,
                                      rebound, k);
        } else {
            r = model::referenceRecord(spec, rebound, k);
        }
    } catch (const model::StackError& e) {
        throw UsageError(e.what());
    }
    // Both columns are checked before printRows writes any row.
    requireFinite(r.velocity, "record's velocity");
    requireFinite(r.force, "record's force");
    printRows(r.velocity, r.force);
    return 0;
}

}  // namespace

std::vector<Command> stackCommands() {
    return {{"stack", stack,
             R"(stack       --shims TEXT --clamp MM [--seat MM]
            The stack's bending as an annular plate clamped at the clamp diameter
            MM and loaded at the edge of its largest shim, or with --seat on a
            seat of that diameter (the pistons' seats are 20 mm; shim beyond the
            seat adds nothing): prints "stiffness<TAB>N/m", then 50 lines
            "radius_mm<TAB>deflection_m_per_N" of the deflected shape from the
            clamp to the loaded ring. TEXT is the shim stack card's notation,
            entries separated by commas: "0.25-12, 0.10-22x2, 0.20-22 (5x),
            7356-01" (a part number is no shim). Thickness 0.02 to 2 mm, diameters
            2 to 100 mm, at most 40 shims; the clamp at least 2 mm and at least
            0.5 mm smaller than the largest shim (the seat, with --seat); with
            --seat the largest shim must cover the seat.

)"},
            {"stack-record", stackRecord,
             R"(stack-record  --shims TEXT --clamp MM --adjust MM --piston degressive|linear
              --branch compression|rebound --hs-click K [--base VALVE --data DIR]
            The reference record of a valve with that stack, "Adj." (0 to 5 mm)
            and piston at high-speed click K (0..50): "velocity<TAB>force" lines in
            m/s and N, as a data set holds them. The stack sits on the piston's
            20 mm seat, which its largest shim must cover. With --base, the record of valve VALVE (a
            stack of the card) in DIR's data set, moved by the model's change
            from VALVE's stack to this one (velocity ratio at equal force).

)"}};
}

}  // namespace kelmodex::cli
