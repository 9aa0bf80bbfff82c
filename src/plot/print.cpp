// The "print" action (the Print button).
#include "plot/print.h"

#include "plot/chart.h"

namespace kelmodex::plot {

void setPrintPage(graphics::Figure& figure) {
    // The page position is used instead of the window's size on screen:
    // full height, the left 0.90909 of the width.
    figure.paper.units = "normalized";
    figure.paper.position = {0, 0, 0.90909, 1};
}

std::vector<int> pagesToPrint(const graphics::Graphics& g, bool printall) {
    std::vector<int> pages = {2};
    if (printall) {
        for (int turn : {3, 4}) {
            if (g.isOpen(turn)) pages.push_back(turn);
        }
    }
    return pages;
}

void print(core::App& app) {
    graphics::Graphics& g = app.gfx;

    g.selectFigure(1);
    const bool printall = isTicked(g, "printall");
    const std::vector<int> pages = pagesToPrint(g, printall);

    g.selectFigure(2);
    setPrintPage(g.currentFigure());
    g.touch(2);

    // A cancelled print dialog prints nothing; the action goes on as after printing.
    app.services->printPages(pages);

    g.selectFigure(2);
    g.setZoom(true);
    g.selectFigure(1);
}

}  // namespace kelmodex::plot
