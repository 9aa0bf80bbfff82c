// The "print" action (the Print button).
#include "plot/print.h"

#include <algorithm>
#include <cctype>

#include "core/controls.h"
#include "plot/chart.h"

namespace kelmodex::plot {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Whether figure n shows a chart or drawing: a visible axes (a logo or a
// list lies in hidden ones).
bool showsChart(const graphics::Graphics& g, int n) {
    for (graphics::ObjectId child : g.figure(n).children) {
        if (g.isAxes(child) && g.axes(child).visible) return true;
    }
    return false;
}

}  // namespace

void setPrintPage(graphics::Figure& figure) {
    // The page in millimetres (A4 unless the window says US letter).
    const bool letter = lower(figure.paper.type) == "usletter" || lower(figure.paper.type) == "letter";
    double pageWidth = letter ? 215.9 : 210, pageHeight = letter ? 279.4 : 297;
    if (lower(figure.paper.orientation) == "landscape") std::swap(pageWidth, pageHeight);
    const double roomWidth = pageWidth - 2 * kPrintMarginMm;
    const double roomHeight = pageHeight - 2 * kPrintMarginMm;
    // The window keeps its shape: no stretched text, no strip left over on one side.
    const graphics::Rect& p = figure.position;
    const double aspect = p.width > 0 && p.height > 0 ? p.width / p.height : roomWidth / roomHeight;
    double width = roomWidth, height = roomWidth / aspect;
    if (height > roomHeight) height = roomHeight, width = roomHeight * aspect;
    figure.paper.units = "normalized";
    figure.paper.position = {(pageWidth - width) / 2 / pageWidth,
                             (pageHeight - height) / 2 / pageHeight, width / pageWidth,
                             height / pageHeight};
}

std::vector<int> pagesToPrint(const graphics::Graphics& g, const core::State& s, bool printall) {
    (void)s;
    std::vector<int> pages = {core::kChartWindow};
    if (!printall) return pages;
    std::vector<int> others;
    for (int n : g.openFigures()) {
        if (n != core::kChartWindow && n != core::kMainWindow && showsChart(g, n)) others.push_back(n);
    }
    std::sort(others.begin(), others.end());
    pages.insert(pages.end(), others.begin(), others.end());
    return pages;
}

void print(core::App& app) {
    graphics::Graphics& g = app.gfx;

    g.selectFigure(core::kMainWindow);
    const bool printall = core::isTicked(g, core::kMainWindow, "printall");
    const std::vector<int> pages = pagesToPrint(g, app.state, printall);

    for (int n : pages) {
        setPrintPage(g.figure(n));
        g.touch(n);
    }
    g.selectFigure(core::kChartWindow);

    // A cancelled print dialog prints nothing; the action goes on as after printing.
    app.services->printPages(pages);

    g.selectFigure(core::kChartWindow);
    g.setZoom(true);
    g.selectFigure(core::kMainWindow);
}

}  // namespace kelmodex::plot
