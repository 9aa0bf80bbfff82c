// kelmodex-cli match: the set-ups of the valving data set whose curves best match a curve file.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "find/search.h"
#include "find/targets.h"
#include "platform/text/textutil.h"
#include "tools/cli/cli_common.h"

namespace fs = std::filesystem;

namespace kelmodex::cli {

namespace {

// Returns fallback when the option is absent. NaN is rejected but infinities are accepted; what
// serves only in the error message.
double numberOption(const std::map<std::string, std::string>& opt, const std::string& name,
                    double fallback, const char* what) {
    const auto it = opt.find(name);
    if (it == opt.end()) return fallback;
    const auto n = text::toNumber(it->second);
    if (!n || std::isnan(*n)) {
        throw UsageError(name + " must be " + what + ", not '" + it->second + "'");
    }
    return *n;
}

std::string readWhole(const fs::path& file) {
    // Binary mode keeps the file's bytes as they are, with no newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw UsageError("curve file '" + file.string() + "' cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void printMatches(const char* branch, const model::BranchResult& r) {
    // Ranks are printed from 1, and the branch name starts each line.
    for (std::size_t i = 0; i < r.matches.size(); ++i) {
        const model::Match& m = r.matches[i];
        std::printf("%s\t%zu\t%s\t%s\t%s\t%.17g\t%.17g\n", branch, i + 1, m.valve.text.c_str(),
                    m.lowSpeed.text.c_str(), m.highSpeed.text.c_str(), m.rms, m.max);
    }
}

int matchCommand(const std::vector<std::string>& args) {
    const auto opt = parseOptions(
        args, {"--target", "--data", "--units"},
        {"--piston", "--internal", "--external", "--motion-ratio", "--from", "--to", "--top"});
    const bool us = parseUnits(opt.at("--units"));
    model::SearchSettings settings;
    const char* mm = "a number of millimetres";
    // Without the options, the geometry is a 40 mm piston, 12 mm shafts and a motion ratio of 1.
    settings.geometry.piston = numberOption(opt, "--piston", 40, mm);
    settings.geometry.internalshaft = numberOption(opt, "--internal", 12, mm);
    settings.geometry.externalshaft = numberOption(opt, "--external", 12, mm);
    settings.geometry.motionratio = numberOption(opt, "--motion-ratio", 1, "a positive number");
    settings.geometry.si = !us;
    settings.from = numberOption(opt, "--from", 0, "a velocity");
    // Without --to, the value already held in settings.to is kept.
    settings.to = numberOption(opt, "--to", settings.to, "a velocity");
    const double top = numberOption(opt, "--top", 10, "a whole number from 1");
    // Requires a whole number from 1 to 1e9, so the cast below stays in range. "2.5" is rejected
    // and "1e3" is taken as 1000. opt.at("--top") cannot throw here, because the default 10 passes
    // and only a given --top can fail.
    if (top < 1 || top > 1e9 || top != std::floor(top)) {
        throw UsageError("--top must be a whole number from 1, not '" + opt.at("--top") + "'");
    }
    settings.top = static_cast<std::size_t>(top);
    // The folder and the file are checked only after every number option has passed.
    const fs::path dir = requireFolder(opt.at("--data"), "data folder");
    const fs::path file = requireFile(opt.at("--target"), "curve file");

    // The target curve is parsed before the program starts, so a bad curve file fails without the
    // start-up cost.
    const find::Target target = find::fileTarget(readWhole(file), file.string());
    Session session(dir);
    // The set-ups searched come from the pop-up lists the started program holds.
    const find::SetupLists lists = find::setupLists(session.app.state.popups);
    const model::SearchResult result = find::runSearch(session.app, lists, target, settings);
    // The note goes to stderr: stdout holds only the result lines.
    if (const std::string note = find::thinningNote(result); !note.empty()) {
        std::fprintf(stderr, "kelmodex-cli: %s\n", note.c_str());
    }
    printMatches("compression", result.compression);
    printMatches("rebound", result.rebound);
    return 0;
}

}  // namespace

std::vector<Command> matchCommands() {
    return {{"match", matchCommand,
             R"(match       The set-ups of the valving data set whose curves best match a curve
            file: every compression valve x HSC x LSC item and every rebound valve
            x HSR x LSR item, each curve as the Plot button computes it, ranked by
            the root mean square of the force difference at the file's velocities
            (the curve's force interpolated linearly between its samples). A curve
            that ends below a velocity of the file is left out.
  --target FILE.txt   a curve in the import format: rows of velocity, compression
                      force and rebound force (negative), in the units below
  --data DIR          the program's data folder
  --units si|us       si: m/s and N; us: inches/s and lbs
  --piston MM         piston diameter (default 40)
  --internal MM       internal shaft diameter, 0 without a through rod (default 12)
  --external MM       external shaft diameter (default 12)
  --motion-ratio R    wheel-to-damper motion ratio (default 1)
  --from V --to V     the velocity range compared, both ends included (default:
                      every sample at 0 or above)
  --top N             results per branch (default 10)
  A branch with more than 2000 samples in the range is thinned evenly: of its n
  samples ordered by velocity, those at positions floor(j (n-1) / 1999),
  j = 0 ... 1999, are compared; a line on stderr says so.
  Prints one line per result, best first, compression then rebound:
  "branch<TAB>rank<TAB>valve<TAB>LS item<TAB>HS item<TAB>rms<TAB>max" (errors in
  N or lbs, %.17g); equal errors are ranked by the lowest valve, HS and LS record.

)"}};
}

}  // namespace kelmodex::cli
