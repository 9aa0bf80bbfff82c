// Start-up cost of the valve library: the program started on the shipped data in a working
// folder whose library holds 300 saved valves, against the same start with no library.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/headless.h"
#include "files/valvelibrary.h"

namespace {

namespace fs = std::filesystem;
using kelmodex::files::SavedValve;
using kelmodex::files::ValveLibrary;

// A working folder with the shipped data files linked in and, when valves > 0, a library of
// that many saved valves: copies of the data set's valves with their forces scaled, so that
// no two share a force grid.
class Folder {
  public:
    explicit Folder(int valves) {
        root_ = fs::temp_directory_path() /
                ("kelmodex-library-bench-" + std::to_string(valves) + "-" +
                 std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data");
        for (const auto& e : fs::directory_iterator(KELMODEX_SOURCE_DATA)) {
            if (e.is_regular_file()) fs::create_symlink(e.path(), root_ / e.path().filename());
        }
        if (valves == 0) return;
        kelmodex::graphics::ScriptedServices services;
        kelmodex::core::App app;
        kelmodex::app::startHeadless(app, services, root_);
        const auto& s = app.state;
        ValveLibrary library;
        for (int i = 0; i < valves; ++i) {
            const std::size_t v = static_cast<std::size_t>(i) % s.compvel.size();
            SavedValve saved{"Saved " + std::to_string(i + 1), s.compvel[v], s.compforce[v],
                             s.rebvel[v], s.rebforce[v]};
            const double factor = 1.0 + 0.001 * (i + 1);
            for (auto* table : {&saved.compForce, &saved.rebForce}) {
                for (auto& record : *table) {
                    for (double& f : record) f *= factor;
                }
            }
            library.push_back(std::move(saved));
        }
        const fs::path file = kelmodex::files::valveLibraryPath(app);
        fs::create_directories(file.parent_path());
        kelmodex::files::writeValveLibrary(file, library);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

void startup(benchmark::State& state, int valves) {
    const Folder folder(valves);
    std::size_t saved = 0;
    int errors = 0;
    for (auto _ : state) {
        kelmodex::graphics::ScriptedServices services;
        kelmodex::core::App app;
        kelmodex::app::startHeadless(app, services, folder.root());
        saved = app.state.savedValves.size();
        errors = services.errors;
    }
    if (saved != static_cast<std::size_t>(valves) || errors != 0) {
        state.SkipWithError("the library was not loaded whole");
    }
    state.counters["saved valves"] = static_cast<double>(saved);
}

// The reading alone, without the checks and the pop-ups.
void BM_ReadThreeHundredSavedValves(benchmark::State& state) {
    const Folder folder(300);
    const fs::path file = folder.root() / kelmodex::files::kValveLibraryFolderName /
                          kelmodex::files::kValveLibraryFileName;
    std::size_t valves = 0;
    for (auto _ : state) valves = kelmodex::files::readValveLibrary(file).size();
    if (valves != 300) state.SkipWithError("the library was not read whole");
}
BENCHMARK(BM_ReadThreeHundredSavedValves)->Unit(benchmark::kMillisecond);

void BM_StartupNoSavedValves(benchmark::State& state) { startup(state, 0); }
BENCHMARK(BM_StartupNoSavedValves)->Unit(benchmark::kMillisecond);

void BM_StartupThreeHundredSavedValves(benchmark::State& state) { startup(state, 300); }
BENCHMARK(BM_StartupThreeHundredSavedValves)->Unit(benchmark::kMillisecond);

}  // namespace
