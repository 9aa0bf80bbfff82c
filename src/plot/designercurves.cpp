// The shim stack designer's curves on the comparison chart.
#include "plot/designercurves.h"

#include <algorithm>

#include "core/setup.h"
#include "core/controls.h"
#include "model/synthesis.h"
#include "plot/chartnotes.h"

namespace kelmodex::plot {
namespace {

// Exact comparison of style, colour, width and every point. Only the very line drawn earlier
// matches, not another line that merely looks like it.
bool sameLine(const graphics::Line& a, const graphics::Line& b) {
    return a.style == b.style && a.color == b.color && a.width == b.width && a.x == b.x &&
           a.y == b.y;
}

// Removes from the chart the lines drawn last time (a redraw or Clear may have removed them).
void eraseDrawn(core::App& app) {
    // Each remembered line removes at most the first matching chart line, and lines already gone
    // are passed over. The list is cleared even when the axes no longer exist.
    core::State& s = app.state;
    if (s.plothandle != 0 && app.gfx.isAxes(s.plothandle)) {
        auto& lines = app.gfx.axes(s.plothandle).lines;
        for (const graphics::Line& d : s.designerLines) {
            const auto it = std::find_if(lines.begin(), lines.end(),
                                         [&d](const graphics::Line& l) { return sameLine(l, d); });
            if (it != lines.end()) lines.erase(it);
        }
        app.gfx.touch(app.gfx.figureOf(s.plothandle));
    }
    s.designerLines.clear();
}

}  // namespace

void drawDesignerCurves(core::App& app) {
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;
    // Old lines go first, so a call with no curves or no chart still takes the previous ones off.
    eraseDrawn(app);
    if (!s.designerCurves || s.plothandle == 0 || !g.isAxes(s.plothandle)) return;
    const core::DesignerCurves& c = *s.designerCurves;
    const model::UnitFactors units =
        model::unitFactors(core::unitsOf(g));
    graphics::Line base;
    base.color = kDesignerColor;
    base.width = 1;
    base.x = model::displayVelocity(c.baseVelocity, units.velocity, c.scale, c.motionratio);
    // No gas force is added to the designer's curves, unlike the overlays.
    base.y = model::displayForce(c.baseForce, c.scale, units.force, 0, c.motionratio);
    graphics::Line edited = base;
    edited.style = graphics::LineStyle::Dashed;
    edited.width = 1.5;
    edited.x = model::displayVelocity(c.editedVelocity, units.velocity, c.scale, c.motionratio);
    edited.y = model::displayForce(c.editedForce, c.scale, units.force, 0, c.motionratio);
    auto& lines = g.axes(s.plothandle).lines;
    lines.push_back(base);
    lines.push_back(edited);
    // These copies must stay equal to the lines pushed above, since eraseDrawn finds them by
    // sameLine.
    s.designerLines = {std::move(base), std::move(edited)};
    g.touch(g.figureOf(s.plothandle));

    // A copy without points serves only as the list's style sample; the second entry is the dashed
    // variant of the same colour.
    graphics::Line sample = s.designerLines[0];
    sample.x.clear();
    sample.y.clear();
    noteChartCurve(app, "Stack designer: base valve " + c.baseName, sample);
    sample.style = graphics::LineStyle::Dashed;
    noteChartCurve(app, "Stack designer: edited stack (dashed), in no curve slot", sample);
}

void removeDesignerCurves(core::App& app) {
    eraseDrawn(app);
    app.state.designerCurves.reset();
}

}  // namespace kelmodex::plot
