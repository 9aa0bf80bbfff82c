// Rows of the identification list for curves that are not overlays.
#include "plot/chartnotes.h"

#include <algorithm>

#include "core/controls.h"
#include "platform/graphics/textmetrics.h"
#include "windows/plotfigure.h"

namespace kelmodex::plot {

void noteChartCurve(core::App& app, const std::string& name, const graphics::Line& style) {
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;
    if (s.IDhandle == 0 || !g.isAxes(s.IDhandle)) return;
    // A held curve drawn again by the same redraw keeps its one row.
    if (std::find(s.chartNotes.begin(), s.chartNotes.end(), name) != s.chartNotes.end()) return;
    s.chartNotes.push_back(name);
    // Rows continue the overlays' spacing: one row per stored slot, then the notes.
    const double row = (s.counter - 1) + static_cast<double>(s.chartNotes.size());
    const double y = 1.04 - 0.06 * row;

    const int figureBefore = g.currentFigureNumber();
    const graphics::ObjectId axesBefore =
        figureBefore != 0 ? g.figure(figureBefore).currentAxes : 0;
    g.setCurrentAxes(s.IDhandle);
    g.hold(true);
    graphics::Line sample = style;
    sample.marker = graphics::Marker::None;
    g.plot({0.01, 0.08}, {y, y}, sample);
    graphics::Font font;
    font.name = "times";
    font.size = 7;
    // A long name (a file's) is cut to the list's room, never widening the window.
    const double room = windows::identificationRoom(g, g.figureOf(s.IDhandle));
    g.text(0.1, y, room > 0 ? graphics::elideToWidth(name, room, font) : name, font);
    g.setLimits({0, 1}, {0, 1});
    g.axes(s.IDhandle).visible = false;
    if (axesBefore != 0 && g.isAxes(axesBefore)) {
        g.setCurrentAxes(axesBefore);
    } else if (figureBefore != 0 && g.isOpen(figureBefore)) {
        g.selectFigure(figureBefore);
    }
}

void clearChartNotes(core::App& app) { app.state.chartNotes.clear(); }

}  // namespace kelmodex::plot
