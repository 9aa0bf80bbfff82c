// libFuzzer target for the damper-file loader: MAT bytes in, read through
// matio by the load list, then every check "load" makes (set-up variables,
// item ranges, loaded globals, a valving data set against the data check).
// A file is either refused with a message or leaves a state the program can use.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/headless.h"
#include "files/damperfile.h"
#include "files/loadedglobals.h"
#include "fuzz/fuzz_entries.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"

#ifndef KELMODEX_FUZZ_DATA
#error "KELMODEX_FUZZ_DATA must name the program's data folder"
#endif

namespace kelmodex::fuzz {

namespace {

namespace fs = std::filesystem;

// The program after start-up on the shipped data, made once.
struct Started {
    // Scripted graphics services that the constructor passes, together with app, to startHeadless.
    graphics::ScriptedServices services;
    core::App app;
    model::ItemLists popups;
    // Bleed tables taken once at start-up; each input's LoadContext returns this same pair through
    // its bleedData callback.
    std::pair<core::BleedTable, core::BleedTable> bleed;
    // One scratch MAT path per process, with the pid in its name, rewritten with each input, so
    // fuzzer processes sharing the temp folder write to separate files.
    fs::path scratch;

    Started() {
        app::startHeadless(app, services, KELMODEX_FUZZ_DATA);
        // Figure 1 is made current before the pop-up item lists are read from the graphics.
        app.gfx.selectFigure(1);
        popups = files::mainWindowItemLists(app.gfx);
        bleed = files::bleedDataOf(app);
        scratch = fs::temp_directory_path() /
                  ("kelmodex_damper_fuzz_" + std::to_string(getpid()) + ".mat");
    }
};

Started& started() {
    // Built on first call, so the headless start-up is paid once per process and not once per
    // input.
    static Started* s = new Started();  // kept to the end: the fuzzer exits without unwinding
    return *s;
}

void checkSetup(const files::DamperSetup& s, const model::ItemLists& lists) {
    auto inList = [](double n, const std::vector<std::string>& items) {
        // An item number counts only as a whole 1-based index: with 4 items, 1 to 4 pass, while 0,
        // 2.5 and 5 fail, and NaN fails every comparison.
        return n >= 1 && n == std::floor(n) && n <= static_cast<double>(items.size());
    };
    check(inList(s.cvalvevalue, lists.compressionValves) &&
              inList(s.rvalvevalue, lists.reboundValves) && inList(s.cbleedvalue, lists.lsc) &&
              inList(s.chighvalue, lists.hsc) && inList(s.rbleedvalue, lists.lsr) &&
              inList(s.rhighvalue, lists.hsr),
          "every item number lies in its pop-up's list");
}

void checkState(const core::State& s) {
    check(s.counter >= 1 && s.counter <= 15 && s.counter == std::floor(s.counter),
          "counter names a slot");
    check(s.ShockData.velocityData.size() == s.ShockData.forceData.size(),
          "one force per recorded velocity");
    check(s.Cvel.size() == s.Cforce.size() && s.Rvel.size() == s.Rforce.size(),
          "dynamometer branches pair up");
    check(s.import.cols >= 3 && s.import.rows >= 1, "the imported curve has three columns");
    for (const core::OverlayRecord& r : s.plotdata) {
        // Only filled slots must have paired curves and positive scales.
        if (r.isEmpty()) continue;
        check(
            r.cmpvelocity.size() == r.cmpforce.size() && r.rebvelocity.size() == r.rebforce.size(),
            "stored curves pair up");
        check(*r.motionratio > 0 && *r.compscale > 0 && *r.rebscale > 0, "stored scales positive");
    }
}

}  // namespace

int damperLoader(const std::uint8_t* data, std::size_t size) {
    Started& s = started();
    {
        // The inner scope closes the stream, flushing the bytes, before matio opens the same path
        // below.
        std::ofstream out(s.scratch, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    datafile::NamedValues vars;
    try {
        // Only the variables on the damper load list are read; a read failure is expected to name
        // the scratch path.
        vars = datafile::readVariablesInOrder(s.scratch, files::damperLoadList());
    } catch (const Error& e) {
        check(std::string(e.what()).find(s.scratch.string()) != std::string::npos,
              "a read error names the file");
        return 0;
    }
    files::LoadContext context;
    // The load is checked against the live state start-up built, which every input shares.
    context.current = &s.app.state;
    context.popups = s.popups;
    context.bleedData = [&s] { return s.bleed; };
    try {
        // The display name "fuzz.mat" differs from the scratch path, so a refusal here must name
        // it, not the scratch file.
        const files::CheckedLoad loaded = files::checkDamperLoad(vars, context, "fuzz.mat");
        // An accepted file must yield a set-up or at least one global.
        check(loaded.setup.has_value() || !loaded.globals.empty(), "a load takes something");
        if (loaded.setup) checkSetup(*loaded.setup, s.popups);
        checkState(loaded.state);
    } catch (const Error& e) {
        const std::string message = e.what();
        check(message.find("fuzz.mat") != std::string::npos, "a refusal names the file");
    }
    return 0;
}

}  // namespace kelmodex::fuzz

KELMODEX_FUZZ_TARGET(damperLoader)
