// A figure on paper: the page from the figure's paper settings, and the
// window drawn as vectors (controls through QPicture, charts by QCustomPlot).
#pragma once

#include <QPrinter>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/qt/figurewindow.h"

namespace kelmodex::qtui {

// Paper type and orientation, no margins, full-page coordinates.
void setupPage(QPrinter& printer, const graphics::Paper& paper);
// Draws the window on one page where the paper position puts it (fractions
// of the page, or points from its lower-left corner; none given: the
// window's screen size, centred), stretched to fill that rectangle. False
// when the printer cannot be painted on.
bool printWindow(QPrinter& printer, FigureWindow& window, const graphics::Figure& figure);

// One page of a print job: a window and the figure it shows.
struct PrintedWindow {
    FigureWindow* window;
    const graphics::Figure* figure;
};
// Prints each window on its own page, in order, where its paper position
// puts it. The first page keeps the printer's layout (set up from the first
// figure before the print dialog); a later window on other paper type or
// orientation gets its own. False when painting failed.
bool printWindows(QPrinter& printer, const std::vector<PrintedWindow>& pages);

// Draws the window as vectors into target (painter coordinates), stretched
// to fill it: controls recorded as pictures, charts drawn by QCustomPlot.
void paintWindow(QCPPainter& painter, FigureWindow& window, const graphics::Figure& figure,
                 const QRectF& target);

}  // namespace kelmodex::qtui
