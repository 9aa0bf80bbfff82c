// libFuzzer target for the valve library reader: MAT bytes in as the library file, read
// with its bounds, then each saved valve checked as the program checks it at start-up. A
// library is either refused with a whole message, one line that names the file and ends
// in a full stop however long or strange the valve names in it, or gives valves the
// program can compute with.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "files/valvelibrary.h"
#include "fuzz/fuzz_entries.h"
#include "platform/error.h"

#ifndef KELMODEX_FUZZ_DATA
#error "KELMODEX_FUZZ_DATA must name the program's data folder"
#endif

namespace kelmodex::fuzz {

namespace {

namespace fs = std::filesystem;

// The program after start-up on the shipped data, made once, and where the library goes.
struct Started {
    graphics::ScriptedServices services;
    core::App app;
    files::LibraryRules rules;
    fs::path file;

    Started() {
        app::startHeadless(app, services, KELMODEX_FUZZ_DATA);
        rules = files::libraryRules(app);
        file = fs::temp_directory_path() /
               ("kelmodex_library_fuzz_" + std::to_string(getpid()) + ".mat");
    }
};

Started& started() {
    static Started* s = new Started();  // kept to the end: the fuzzer exits without unwinding
    return *s;
}

// A refusal is one whole line: no NUL cuts it, no line break splits it, it names the file,
// ends in a full stop and stays short whatever the file holds.
void checkRefusal(const std::string& message, const fs::path& file) {
    check(std::strlen(message.c_str()) == message.size(), "no NUL cuts a refusal");
    check(message.find('\n') == std::string::npos && message.find('\r') == std::string::npos,
          "a refusal is one line");
    check(message.rfind("The valve library '" + file.string() + "' ", 0) == 0,
          "a refusal begins by naming the library file");
    check(!message.empty() && message.back() == '.', "a refusal ends in a full stop");
    check(message.size() < 2000, "a refusal stays short");
}

void checkValves(const files::ValveLibrary& library, const files::LibraryRules& rules) {
    check(library.size() <= files::kMaxSavedValves, "at most 1000 saved valves");
    for (const files::SavedValve& v : library) {
        check(files::valveNameProblem(v.name).empty() && !v.name.empty(), "valve names are valid");
        using Records = std::vector<std::vector<double>>;
        const std::pair<const Records*, const Records*> branches[] = {{&v.compVel, &v.compForce}, {&v.rebVel, &v.rebForce}};
        for (int b = 0; b < 2; ++b) {
            const auto& [vel, force] = branches[b];
            const std::size_t needed = b == 0 ? rules.compressionRecords : rules.reboundRecords;
            check(vel->size() == force->size() && vel->size() >= needed,
                  "every reached record is there");
            for (std::size_t k = 0; k < vel->size(); ++k) {
                const auto& x = (*vel)[k];
                const auto& f = (*force)[k];
                check(x.size() == f.size(), "one force per velocity");
                for (std::size_t i = 0; i < x.size(); ++i) {
                    check(std::isfinite(x[i]) && std::isfinite(f[i]), "samples are finite");
                    check(i == 0 || (x[i] > x[i - 1] && f[i] > f[i - 1]), "samples rise");
                }
                if (k < needed) check(x.size() >= 2 && f.back() >= 99, "reached records serve");
            }
        }
    }
}

}  // namespace

int libraryReader(const std::uint8_t* data, std::size_t size) {
    Started& s = started();
    {
        std::ofstream out(s.file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    files::ValveLibrary library;
    try {
        library = files::readValveLibrary(s.file);
        files::checkValveLibrary(library, s.rules, s.file.string());
    } catch (const Error& e) {
        checkRefusal(e.what(), s.file);
        return 0;
    }
    checkValves(library, s.rules);
    return 0;
}

}  // namespace kelmodex::fuzz

KELMODEX_FUZZ_TARGET(libraryReader)
