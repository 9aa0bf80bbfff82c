// The "print" action (the Print button).
#include "plot/print.h"

#include "core/controls.h"
#include "plot/chart.h"

namespace kelmodex::plot {

void setPrintPage(graphics::Figure& figure) {
    // The page position is used instead of the window's size on screen:
    // full height, the left 0.90909 of the width.
    figure.paper.units = "normalized";
    figure.paper.position = {0, 0, 0.90909, 1};
}

std::vector<int> pagesToPrint(const graphics::Graphics& g, const core::State& s, bool printall) {
    std::vector<int> pages = {core::kChartWindow};
    if (printall) {
        for (graphics::ObjectId turn : {s.plothandle_lht, s.plothandle_rht}) {
            if (turn == 0 || !g.isAxes(turn)) continue;
            const int n = g.figureOf(turn);
            if (g.isOpen(n)) pages.push_back(n);
        }
    }
    return pages;
}

void print(core::App& app) {
    graphics::Graphics& g = app.gfx;

    g.selectFigure(core::kMainWindow);
    const bool printall = core::isTicked(g, core::kMainWindow, "printall");
    const std::vector<int> pages = pagesToPrint(g, app.state, printall);

    g.selectFigure(core::kChartWindow);
    setPrintPage(g.figure(core::kChartWindow));
    g.touch(core::kChartWindow);

    // A cancelled print dialog prints nothing; the action goes on as after printing.
    app.services->printPages(pages);

    g.selectFigure(core::kChartWindow);
    g.setZoom(true);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::plot
