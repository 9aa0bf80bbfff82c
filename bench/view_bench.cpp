// Timing of the Plot computation and of the chart redraw with 14 overlays,
// on the shipped data set.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>

#include "app/kelmodex_interface_v22.h"
#include "core/kelmodex_processor.h"
#include "platform/qt/qtview.h"
#include "plot/plotfunctionmk2.h"

namespace {

using kelmodex::core::App;

struct Session {
    Session() {
        app.services = &services;
        app.workingDirectoryOverride = std::filesystem::path(KELMODEX_SOURCE_DATA);
        kelmodex::app::installHandlers(app);
        kelmodex::app::kelmodex_interface_v22(app);
    }
    void choose(const std::string& tag, double item) {
        app.gfx.selectFigure(1);
        app.gfx.findControl(tag)->value = item;
    }
    // The valve and high-speed item with the largest reference force: the
    // longest force grid, so the most work per branch.
    void chooseHeaviest() {
        const auto& table = app.state.rebforce;
        std::size_t bestValve = 0, bestRecord = 0;
        double best = 0;
        for (std::size_t v = 0; v < table.size(); ++v) {
            for (std::size_t k = 0; k < table[v].size(); ++k) {
                if (table[v][k].back() > best) best = table[v][k].back(), bestValve = v, bestRecord = k;
            }
        }
        choose("CompressionValve", double(bestValve + 1));
        choose("ReboundValve", double(bestValve + 1));
        choose("HSC", double(bestRecord + 1));
        choose("HSR", double(bestRecord + 1));
        heaviestForce = best;
    }
    kelmodex::graphics::ScriptedServices services;
    App app;
    double heaviestForce = 0;
};

void plotOnce(Session& s) {
    s.app.state.counter = 1;
    s.app.gfx.selectFigure(1);
    kelmodex::core::kelmodex_processor(s.app, "view");
}

void BM_ViewStartupSetup(benchmark::State& state) {
    Session s;
    for (auto _ : state) plotOnce(s);
    state.counters["grid_points"] = double(s.app.state.plotdata[0].cmpforce.size() +
                                           s.app.state.plotdata[0].rebforce.size());
}
BENCHMARK(BM_ViewStartupSetup)->Unit(benchmark::kMillisecond);

void BM_ViewHeaviestSetup(benchmark::State& state) {
    Session s;
    s.chooseHeaviest();
    for (auto _ : state) plotOnce(s);
    state.counters["largest_force_N"] = s.heaviestForce;
    state.counters["grid_points"] = double(s.app.state.plotdata[0].cmpforce.size() +
                                           s.app.state.plotdata[0].rebforce.size());
}
BENCHMARK(BM_ViewHeaviestSetup)->Unit(benchmark::kMillisecond);

// plotfunctionmk2 with 14 stored overlays, then the Qt render of the chart.
void BM_Redraw14OverlaysWithQtRender(benchmark::State& state) {
    Session s;
    kelmodex::qtui::QtView view(s.app.gfx);
    for (int i = 1; i <= 14; ++i) {
        s.choose("CompressionValve", i);
        s.choose("ReboundValve", 22 - i);
        kelmodex::core::kelmodex_processor(s.app, "view");
    }
    view.sync();
    const std::string png =
        (std::filesystem::temp_directory_path() / "kelmodex-bench-chart.png").string();
    for (auto _ : state) {
        kelmodex::plot::redrawChart(s.app);
        view.sync();
        benchmark::DoNotOptimize(view.savePng(2, png));
    }
    std::filesystem::remove(png);
}
BENCHMARK(BM_Redraw14OverlaysWithQtRender)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
