// The parts every tool window beside the chart is built from (Curve numbers, Measured curves,
// Track data, Car, Ride, Dyno runs, Click sweep): its blue labels, edit boxes, pop-ups, ticks and
// buttons, and the window itself opened at the top left of the screen area for the window manager
// to put beside the chart.
#pragma once

#include <string>
#include <vector>

#include "core/app.h"
#include "platform/graphics/graphics.h"

namespace kelmodex::plot::kit {

// The blue of the tool windows' labels.
inline constexpr graphics::Color kLabel{0, 0.3529411765, 0.6705882353};

// A left-aligned blue label on the window's beige, arial 9.
graphics::Control label(std::string text, graphics::Rect pos, std::string tag = {});
// A left-aligned edit box.
graphics::Control box(std::string tag, graphics::Rect pos, std::string tooltip);
// A pop-up menu with its first item chosen.
graphics::Control popup(std::string tag, std::vector<std::string> items, graphics::Rect pos,
                        std::string tooltip);
// A tick on the window's beige.
graphics::Control tick(std::string tag, std::string text, graphics::Rect pos, std::string tooltip);
// A push button in arial at the view's size.
graphics::Control button(std::string tag, std::string text, graphics::Rect pos, std::string tooltip);

// A table of text rows in font: a bold label "header" whose bottom is at top, "headerunits" a row
// below it, then "row1" .. "row<rows>".
void addTextTable(graphics::Graphics& g, int figure, double left, double top, double width,
                  double rowHeight, int rows, const graphics::Font& font);

// A new fixed-size beige window that opens beside the chart, its frame and title bar inside the
// screen area's top left (at {fallback, fallback} without a screen). The caller adds its controls.
graphics::Figure& newToolWindow(core::App& app, std::string name, std::string tag, double width,
                                double height, double fallback = 40);

}  // namespace kelmodex::plot::kit
