// Option parsing and the started program shared by the sub-commands.
#include "tools/cli/cli_common.h"

#include <algorithm>
#include <cstdio>

#include "app/headless.h"
#include "files/damperfile.h"
#include "files/loadedglobals.h"
#include "model/synthesis.h"
#include "platform/datafile/matfile.h"
#include "platform/text/textutil.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

// Walks args in pairs: each name must be listed in required or optional, must be followed by a
// value, and may appear once. Its value is stored under the name. The following argument is always
// taken as the value, even one that starts with "--", so "--units --data" sets --units to
// "--data". For example, {"--units", "si", "--data", "d"} with both names required gives a map of
// two entries.
std::map<std::string, std::string> parseOptions(const std::vector<std::string>& args,
                                                const std::vector<std::string>& required,
                                                const std::vector<std::string>& optional) {
    std::map<std::string, std::string> out;
    auto listed = [](const std::vector<std::string>& list, const std::string& a) {
        return std::find(list.begin(), list.end(), a) != list.end();
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!listed(required, a) && !listed(optional, a)) {
            throw UsageError("unknown option '" + a + "' (see kelmodex-cli --help)");
        }
        if (i + 1 >= args.size()) throw UsageError("option " + a + " needs a value");
        if (out.count(a)) throw UsageError("option " + a + " is given twice");
        // The pre-increment consumes the value, so the next pass of the loop reads the next option
        // name.
        out[a] = args[++i];
    }
    // Runs after the whole walk, so unknown, valueless or repeated options are reported before a
    // missing one. The missing one reported is the first absent name in the order of required.
    for (const auto& k : required) {
        if (!out.count(k)) throw UsageError("missing option " + k + " (see kelmodex-cli --help)");
    }
    return out;
}

// The match is exact and case-sensitive, so "SI" or "Us" is a UsageError.
bool parseUnits(const std::string& text) {
    if (text != "si" && text != "us")
        throw UsageError("--units must be si or us, not '" + text + "'");
    return text == "us";
}

namespace {

// What is at p when it is not what a command needs: "not found", "is a folder", ...
std::string whatIsThere(const fs::path& p) {
    // The error_code overloads keep this from throwing. A no-such-file error is not treated as a
    // failure to examine, because the status it leaves then reads not_found.
    std::error_code ec;
    const fs::file_status status = fs::status(p, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        return "cannot be examined: " + ec.message();
    switch (status.type()) {
        case fs::file_type::not_found:
            // status follows a link and finds nothing behind a dangling one; symlink_status sees
            // the link itself, which tells the two cases apart.
            return fs::is_symlink(fs::symlink_status(p, ec)) ? "is a link to nothing" : "not found";
        case fs::file_type::directory:
            return "is a folder";
        case fs::file_type::regular:
            return "is a file";
        case fs::file_type::fifo:
            return "is not a regular file (it is a pipe)";
        case fs::file_type::character:
        case fs::file_type::block:
            return "is not a regular file (it is a device)";
        case fs::file_type::socket:
            return "is not a regular file (it is a socket)";
        default:
            return "is not a regular file";
    }
}

}  // namespace

// The path is made absolute before the check, so the message and the returned path carry the full
// folder. The error_code is ignored: any failure of is_directory is explained by whatIsThere.
fs::path requireFolder(const std::string& text, const char* what) {
    const fs::path dir = fs::absolute(text);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        const std::string there = whatIsThere(dir);
        throw UsageError(std::string(what) + " '" + dir.string() + "' " +
                         (there == "not found" ? there : there + ", not a folder"));
    }
    return dir;
}

// Unlike requireFolder, the path is returned as given, so a relative path stays relative.
fs::path requireFile(const std::string& text, const char* what) {
    const fs::path file = text;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        throw UsageError(std::string(what) + " '" + file.string() + "' " + whatIsThere(file));
    }
    return file;
}

// The cases are tried in order. First, the state's counter is past the last slot. Next, the
// counter is not one past expectedSlot, and the slot actually used is reported as counter - 1
// (counter 4 with expectedSlot 1 reports slot 3). Otherwise the message is a general one.
std::string whyNoCurve(const core::State& s, const fs::path& damper, double expectedSlot) {
    if (s.counter > model::kOverlayLimit) {
        return "no curve was computed for '" + damper.string() + "': it sets 'counter' to " +
               text::numberToText(s.counter) + ", so all " + std::to_string(model::kOverlayLimit) +
               " curve slots are in use and Plot shows the overlay warning instead of a "
               "curve. Remove 'counter' from the file, or set it to 1";
    }
    if (s.counter != expectedSlot + 1) {
        return "the curve of '" + damper.string() + "' went to slot " +
               text::numberToText(s.counter - 1) + ", set by the file's 'counter', not to slot " +
               text::numberToText(expectedSlot) +
               " as this command needs. Remove 'counter' from the file";
    }
    return "the curve of '" + damper.string() + "' was not computed";
}

Session::Session(const fs::path& dir) {
    // Fills app and services from the data folder; any start-up errors it counted are reported
    // below.
    app::startHeadless(app, services, dir);
    // What the program would show at start-up (a valve library it refused, and why) goes to
    // standard error: a later message that a saved valve is missing then makes sense.
    if (services.errors > 0) {
        std::string message = services.lastError;
        for (char& c : message) {
            // Newlines and NULs become blanks, so the message stays a single "kelmodex-cli:" line
            // on standard error.
            if (c == '\n' || c == '\0') c = ' ';
        }
        std::fprintf(stderr, "kelmodex-cli: %s\n", message.c_str());
    }
}

core::Setup Session::loadDamper(const fs::path& damper, bool us) {
    // Only the variables named by damperLoadList are read from the file.
    const auto vars = datafile::readVariables(damper, files::damperLoadList());
    files::LoadContext context;
    context.current = &app.state;
    context.popups = app.state.popups;
    // The lambda captures this, so it reads the session's app at the time it is called.
    context.bleedData = [this] { return files::bleedDataOf(app); };
    const datafile::NamedValues ordered(vars.begin(), vars.end());
    files::CheckedLoad checked = files::checkDamperLoad(ordered, context, damper.string());
    // The checked state replaces the app's state before the set-up test below, so the globals the
    // file brings are kept even when this then throws.
    app.state = std::move(checked.state);
    if (!checked.setup) {
        std::string names;
        // Joins the global names with ", ", for example {"a", "b"} gives "a, b".
        for (const auto& n : checked.globals) names += (names.empty() ? "" : ", ") + n;
        throw Error("'" + damper.string() + "' holds no damper set-up (it brings only " + names +
                    "); give a damper file as the Save button writes it");
    }
    // The stored set-up is converted with the pop-up lists of the state just taken, in the units
    // asked.
    return files::setupOf(*checked.setup, app.state.popups, us ? model::Units::US : model::Units::SI);
}

void printRows(const std::vector<double>& x, const std::vector<double>& y) {
    // Stops at the shorter vector, so surplus entries of the longer one are not printed. %.17g
    // gives enough digits to read each double back exactly.
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        std::printf("%.17g\t%.17g\n", x[i], y[i]);
    }
}

}  // namespace kelmodex::cli
