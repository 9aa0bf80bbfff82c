// Timing of one clicker scan (ten curves) and one third element, as the buttons run them on
// the shipped data set, drawing into the graphics model.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/headless.h"
#include "core/kelmodex_processor.h"

namespace {

using kelmodex::core::App;

struct Session {
    Session() {
        kelmodex::app::startHeadless(app, services, KELMODEX_SOURCE_DATA);
    }
    void press(const std::string& word) {
        app.gfx.selectFigure(1);
        kelmodex::core::kelmodex_processor(app, word);
    }
    // Drops what an action added to the chart, so every iteration starts alike.
    void trimChart(std::size_t lines) {
        auto& l = app.gfx.axes(app.state.plothandle).lines;
        l.resize(lines);
    }
    kelmodex::graphics::ScriptedServices services;
    App app;
};

// The LSC scan of the start-up damper (low-speed item 20): ten curves, the shared reference
// part computed once.
void BM_ClickerScanTenCurves(benchmark::State& state) {
    Session s;
    s.press("view");
    const std::size_t lines = s.app.gfx.axes(s.app.state.plothandle).lines.size();
    std::size_t drawn = 0;
    for (auto _ : state) {
        s.press("lscscan");
        drawn = s.app.gfx.axes(s.app.state.plothandle).lines.size() - lines;
        s.trimChart(lines);
    }
    state.counters["curves"] = double(drawn);
}
BENCHMARK(BM_ClickerScanTenCurves)->Unit(benchmark::kMillisecond);

// The same scan for the high-speed adjuster: each curve computed in full.
void BM_ClickerScanTenCurvesHighSpeed(benchmark::State& state) {
    Session s;
    s.press("view");
    const std::size_t lines = s.app.gfx.axes(s.app.state.plothandle).lines.size();
    for (auto _ : state) {
        s.press("hscscan");
        s.trimChart(lines);
    }
}
BENCHMARK(BM_ClickerScanTenCurvesHighSpeed)->Unit(benchmark::kMillisecond);

// Add 3rd over two stored curves: conversion of both from their raw fields, 1200 lookups,
// two lines drawn.
void BM_ThirdElement(benchmark::State& state) {
    Session s;
    s.press("view");
    s.press("view");
    const std::size_t lines = s.app.gfx.axes(s.app.state.plothandle).lines.size();
    for (auto _ : state) {
        s.press("add3rd");
        s.trimChart(lines);
    }
    state.counters["samples_per_curve"] =
        double(s.app.state.plotdata[0].cmpforce.size() + s.app.state.plotdata[0].rebforce.size());
}
BENCHMARK(BM_ThirdElement)->Unit(benchmark::kMicrosecond);

}  // namespace
