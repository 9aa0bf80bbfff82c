// A figure on paper: the page from the figure's paper settings, and the
// window drawn as vectors (controls through QPicture, charts by QCustomPlot).
#pragma once

#include <QPrinter>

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

}  // namespace kelmodex::qtui
