// Option parsing and the started program shared by the sub-commands.
#include "tools/cli/cli_common.h"

#include <algorithm>
#include <cstdio>

#include "app/headless.h"
#include "files/damperfile.h"
#include "platform/datafile/matfile.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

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
        out[a] = args[++i];
    }
    for (const auto& k : required) {
        if (!out.count(k)) throw UsageError("missing option " + k + " (see kelmodex-cli --help)");
    }
    return out;
}

bool parseUnits(const std::string& text) {
    if (text != "si" && text != "us") throw UsageError("--units must be si or us, not '" + text + "'");
    return text == "us";
}

fs::path requireFolder(const std::string& text, const char* what) {
    const fs::path dir = fs::absolute(text);
    if (!fs::is_directory(dir)) throw UsageError(std::string(what) + " '" + dir.string() + "' not found");
    return dir;
}

fs::path requireFile(const std::string& text, const char* what) {
    const fs::path file = text;
    if (!fs::is_regular_file(file)) {
        throw UsageError(std::string(what) + " '" + file.string() + "' not found");
    }
    return file;
}

Session::Session(const fs::path& dir, bool us) {
    app::startHeadless(app, services, dir);
    setUnits(us);
}

void Session::setUnits(bool us) {
    app.gfx.selectFigure(1);
    app.gfx.findControl("SIUnits")->value = us ? 0 : 1;
    app.gfx.findControl("USUnits")->value = us ? 1 : 0;
}

void Session::loadDamper(const fs::path& damper) {
    const auto vars = datafile::readVariables(damper, files::damperLoadList());
    app.gfx.selectFigure(1);
    files::applyDamperVariables(app, vars, damper.string());
}

void printRows(const std::vector<double>& x, const std::vector<double>& y) {
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        std::printf("%.17g\t%.17g\n", x[i], y[i]);
    }
}

}  // namespace kelmodex::cli
