// Timing of the Plot computation and of the chart redraw with 14 overlays,
// on the shipped data set.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>

#include "app/headless.h"
#include "core/kelmodex_processor.h"
#include "platform/qt/qtview.h"
#include "plot/plotfunctionmk2.h"

namespace {

using kelmodex::core::App;

struct Session {
    Session() {
        kelmodex::app::startHeadless(app, services, KELMODEX_SOURCE_DATA);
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
                if (table[v][k].back() > best)
                    best = table[v][k].back(), bestValve = v, bestRecord = k;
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
    state.counters["grid_points"] =
        double(s.app.state.plotdata[0].cmpforce.size() + s.app.state.plotdata[0].rebforce.size());
}
BENCHMARK(BM_ViewStartupSetup)->Unit(benchmark::kMillisecond);

void BM_ViewHeaviestSetup(benchmark::State& state) {
    Session s;
    s.chooseHeaviest();
    for (auto _ : state) plotOnce(s);
    state.counters["largest_force_N"] = s.heaviestForce;
    state.counters["grid_points"] =
        double(s.app.state.plotdata[0].cmpforce.size() + s.app.state.plotdata[0].rebforce.size());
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

// One frame of the chart window with 14 overlays, as a 60 Hz screen would
// need it: the redraw into the graphics model (plotfunctionmk2), the Qt sync
// and one paint of the window into an offscreen image, without a file. The
// force limits alternate between two ranges (as Rescale does), so every
// frame really draws all 28 branches again. In the unit-switch variant the
// units alternate instead, so every branch's data changes as well.
void redrawFrames(benchmark::State& state, bool switchUnits) {
    Session s;
    kelmodex::qtui::QtView view(s.app.gfx);
    for (int i = 1; i <= 14; ++i) {
        s.choose("CompressionValve", i);
        s.choose("ReboundValve", 22 - i);
        kelmodex::core::kelmodex_processor(s.app, "view");
    }
    auto set = [&s](const char* tag, const char* text) {
        s.app.gfx.selectFigure(1);
        s.app.gfx.findControl(tag)->string = text;
    };
    view.paintOffscreen(2);
    bool other = false;
    for (auto _ : state) {
        other = !other;
        if (switchUnits) {
            s.choose("SIUnits", other ? 1 : 0);
            s.choose("USUnits", other ? 0 : 1);
            set("xmax", other ? "0.254" : "10");
            set("ymin", other ? "-2227" : "-500");
            set("ymax", other ? "2227" : "500");
        } else {
            set("ymin", other ? "-600" : "-500");
            set("ymax", other ? "600" : "500");
        }
        kelmodex::plot::redrawChart(s.app);
        benchmark::DoNotOptimize(view.paintOffscreen(2));
    }
}
void BM_RedrawFourteenOverlaysFrame(benchmark::State& state) {
    redrawFrames(state, false);
}
BENCHMARK(BM_RedrawFourteenOverlaysFrame)->Unit(benchmark::kMillisecond);

void BM_RedrawFourteenOverlaysFrameUnitSwitch(benchmark::State& state) {
    redrawFrames(state, true);
}
BENCHMARK(BM_RedrawFourteenOverlaysFrameUnitSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qapp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
