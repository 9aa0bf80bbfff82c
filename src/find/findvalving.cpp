// Find valving from the chart's right-button menu: search, then the results window.
#include "find/findvalving.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "core/controls.h"
#include "core/kelmodex_processor.h"
#include "synthesis/view.h"
#include "find/resultswindow.h"
#include "find/search.h"
#include "find/targets.h"
#include "platform/error.h"
#include "plot/chart.h"
#include "plot/chartnotes.h"
#include "plot/measuredlist.h"

namespace kelmodex::find {
namespace {

// The busy pointer on the main window and the chart while the search runs, the arrow again
// afterwards, whatever happens.
class BusyPointer {
  public:
    explicit BusyPointer(core::App& app) : g_(app.gfx) {
        for (int n : {core::kMainWindow, core::kChartWindow}) {
            if (!g_.exists(n)) continue;
            g_.figure(n).pointer = "watch";
            g_.touch(n);
            shown_.push_back(n);
        }
        if (app.services) app.services->drawNow();
    }
    ~BusyPointer() {
        for (int n : shown_) {
            if (!g_.exists(n)) continue;
            g_.figure(n).pointer = "arrow";
            g_.touch(n);
        }
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

  private:
    graphics::Graphics& g_;
    std::vector<int> shown_;
};

graphics::Line specLine(const char* spec) {
    const graphics::LineSpec s = graphics::parseLineSpec(spec);
    return graphics::Line{{}, {}, s.color, s.style};
}

std::string lowerFirst(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

// Draws a branch of the target dashed over the chart, as the import and the dynamometer
// import draw it.
void drawTarget(core::App& app, const Target& target, const graphics::Line& line,
                const std::string& note) {
    graphics::Graphics& g = app.gfx;
    if (app.state.plothandle == 0 || !g.isAxes(app.state.plothandle)) return;
    g.selectFigure(core::kChartWindow);
    g.setCurrentAxes(app.state.plothandle);
    g.hold(true);
    g.plot(target.compression.velocity, target.compression.force, line);
    g.plot(target.rebound.velocity, target.rebound.force, line);
    // Named in the identification list as the held curve it stands for.
    plot::noteChartCurve(app, note, graphics::Line{{}, {}, line.color, line.style});
    g.selectFigure(core::kMainWindow);
}

void findValving(core::App& app, const Target& target, const char* holdTag,
                 const graphics::Line& line, const std::string& note) {
    // Everything the search needs is read and checked before the pointer changes.
    graphics::Graphics& g = app.gfx;
    const SetupLists lists = setupLists(g);
    model::SearchSettings settings;
    settings.geometry = typedGeometry(g);
    const VelocityRange range = chartVelocityRange(g);
    settings.from = range.from;
    settings.to = range.to;
    settings.top = 10;

    model::SearchResult result;
    {
        BusyPointer busy(app);
        // Progress with a Cancel button while it runs; a cancelled search shows nothing.
        std::unique_ptr<graphics::Progress> progress =
            app.services ? app.services->startProgress("Searching the valving data set for " +
                                                       lowerFirst(target.name) + "\u2026")
                         : nullptr;
        if (progress) {
            settings.progress = [&progress](std::size_t done, std::size_t total) {
                return progress->update(done, total);
            };
        }
        try {
            result = runSearch(app, lists, target, settings);
        } catch (const model::SearchCancelled&) {
            return;
        } catch (const Error& e) {
            throw Error(target.name + " cannot be matched: " + e.what());
        }
        settings.progress = nullptr;
    }

    core::App* a = &app;
    const std::string hold = holdTag;
    // Plots the set-up the main window holds now and keeps the target in sight over it.
    auto plot = [a, target, hold, line, note] {
        a->gfx.selectFigure(core::kMainWindow);
        core::runHandler(*a, [](core::App& x) { synthesis::view(x); });
        a->gfx.selectFigure(core::kMainWindow);
        if (!core::isTicked(a->gfx, core::kMainWindow, hold)) drawTarget(*a, target, line, note);
    };
    showResults(app, target, result, settings, plot);
}

}  // namespace

void findValvingForImport(core::App& app) {
    if (!importLoaded(app.state)) {
        throw Error("There is no imported curve: import one with the Import button.");
    }
    const core::MeasuredCurve* entry = plot::importEntry(app.state);
    findValving(app, importTarget(app.state.import), "holdimport",
                entry ? plot::measuredLine(*entry) : specLine("b--"),
                entry ? entry->label : "Imported curve");
}

void findValvingForDyno(core::App& app) {
    if (!dynoLoaded(app.state)) {
        throw Error("There is no dynamometer curve: import one with the Roehrig button.");
    }
    const core::MeasuredCurve* entry = plot::roehrigEntry(app.state);
    const bool text = !app.state.Cvel.empty() || !app.state.Rvel.empty();
    findValving(app, dynoTarget(app.state), "holdroehrig",
                text && entry ? plot::measuredLine(*entry) : specLine("k--"),
                text && entry ? entry->label : "Dynamometer curve");
}

void findValvingForMeasured(core::App& app, int id) {
    const core::MeasuredCurve* entry = plot::findMeasuredCurve(app.state, id);
    if (!entry) throw Error("That measured curve is no longer in the list.");
    const core::MeasuredCurve c = *entry;
    findValving(app, measuredTarget(c),
                c.kind == core::MeasuredKind::Import ? "holdimport" : "holdroehrig",
                plot::measuredLine(c), c.label);
}

}  // namespace kelmodex::find
