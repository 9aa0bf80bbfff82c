// The live preview on the comparison chart.
#include "plot/previewcurve.h"

#include <algorithm>

#include "core/setup.h"
#include "model/synthesis.h"
#include "plot/chart.h"
#include "plot/chartnotes.h"
#include "platform/graphics/textmetrics.h"
#include "windows/plotfigure.h"

namespace kelmodex::plot {
namespace {

// The live preview is drawn straight into the chart axes' line list and taken off again by finding
// field-by-field equal copies of what was drawn, so no figure becomes current. drawPreviewCurve
// always erases first, then pushes a dashed compression and rebound line, remembers them in
// previewLines and notes a row in the identification list; erasePreviewCurve and eraseRow undo
// both, finding the row by previewRow and previewRowY. The chart redraw clears previewLines and
// previewRow itself before calling drawPreviewCurve, because its clearing line has already removed
// them. sameLine ignores markers.
bool sameLine(const graphics::Line& a, const graphics::Line& b) {
    return a.style == b.style && a.color == b.color && a.width == b.width && a.x == b.x &&
           a.y == b.y;
}

// A counter from 1 to this slot takes that slot's overlay colour; any other counter draws the
// preview black.
constexpr double kLastSlot = 14;

// Takes the preview's row out of the identification list, when the list still holds it.
void eraseRow(core::App& app) {
    core::State& s = app.state;
    if (s.previewRow.empty()) return;
    // When the name has left chartNotes or the list axes are gone, the list is left alone, but
    // previewRow is still cleared below.
    const auto note = std::find(s.chartNotes.begin(), s.chartNotes.end(), s.previewRow);
    if (note != s.chartNotes.end() && s.IDhandle != 0 && app.gfx.isAxes(s.IDhandle)) {
        s.chartNotes.erase(note);
        graphics::Axes& list = app.gfx.axes(s.IDhandle);
        const double y = s.previewRowY;
        // The row's text and sample line are matched by position: text x 0.1, sample x span 0.01
        // to 0.08, and the exact y stored by noteRow.
        std::erase_if(list.texts,
                      [y](const graphics::TextItem& t) { return t.x == 0.1 && t.y == y; });
        std::erase_if(list.lines, [y](const graphics::Line& l) {
            return l.x == std::vector<double>{0.01, 0.08} && l.y == std::vector<double>{y, y};
        });
        // The axes were edited directly, so their figure is touched.
        app.gfx.touch(app.gfx.figureOf(s.IDhandle));
    }
    s.previewRow.clear();
}

// Names the preview in the identification list below the other rows, remembering the row. The
// row is added to the list's axes directly: no window becomes current or comes to the front, so
// the keyboard stays where the user types.
void noteRow(core::App& app, const std::string& name, const graphics::Line& style) {
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;
    if (s.IDhandle == 0 || !g.isAxes(s.IDhandle)) return;
    // A name already noted is not added twice, and previewRow then stays as it was.
    if (std::find(s.chartNotes.begin(), s.chartNotes.end(), name) != s.chartNotes.end()) return;
    s.chartNotes.push_back(name);
    // The preview row comes after the counter - 1 overlay rows and every note: with counter 4 and
    // two notes now held, row 5, so y = 1.04 - 0.30 = 0.74.
    const double row = (s.counter - 1) + static_cast<double>(s.chartNotes.size());
    const double y = 1.04 - 0.06 * row;
    graphics::Axes& list = g.axes(s.IDhandle);
    graphics::Line sample = style;
    sample.marker = graphics::Marker::None;
    sample.x = {0.01, 0.08};
    sample.y = {y, y};
    list.lines.push_back(std::move(sample));
    graphics::TextItem text;
    text.x = 0.1;
    text.y = y;
    text.font.name = "times";
    text.font.size = 7;
    const double room = windows::identificationRoom(g, g.figureOf(s.IDhandle));
    text.string = room > 0 ? graphics::elideToWidth(name, room, text.font) : name;
    list.texts.push_back(std::move(text));
    // Unit limits keep these coordinates on the same scale as the rows drawn by the redraw.
    list.xlim = graphics::Limits{0, 1};
    list.ylim = graphics::Limits{0, 1};
    g.touch(g.figureOf(s.IDhandle));
    s.previewRow = name;
    s.previewRowY = y;
}

}  // namespace

void erasePreviewCurve(core::App& app) {
    core::State& s = app.state;
    if (s.plothandle != 0 && app.gfx.isAxes(s.plothandle) && !s.previewLines.empty()) {
        auto& lines = app.gfx.axes(s.plothandle).lines;
        for (const graphics::Line& d : s.previewLines) {
            // Each remembered line removes only the first equal line, so one identical line drawn
            // elsewhere survives; lines already cleared are simply not found.
            const auto it = std::find_if(lines.begin(), lines.end(),
                                         [&d](const graphics::Line& l) { return sameLine(l, d); });
            if (it != lines.end()) lines.erase(it);
        }
        app.gfx.touch(app.gfx.figureOf(s.plothandle));
    }
    // Cleared even when the chart axes are gone, so a later erase does not search for stale lines.
    s.previewLines.clear();
    eraseRow(app);
}

void drawPreviewCurve(core::App& app) {
    core::State& s = app.state;
    graphics::Graphics& g = app.gfx;
    // Erasing first means repeated calls never stack previews.
    erasePreviewCurve(app);
    if (s.plothandle == 0 || !g.isAxes(s.plothandle)) return;
    if (s.previewCurve) {
        const core::OverlayRecord& r = *s.previewCurve;
        const model::UnitFactors units = model::unitFactors(core::unitsOf(g));
        graphics::Line line;
        line.color = s.counter >= 1 && s.counter <= kLastSlot
                         ? overlayColor(static_cast<int>(s.counter))
                         : graphics::kBlack;
        line.style = graphics::LineStyle::Dashed;
        line.width = 1.5;
        // Copied before the data is set, so rebound shares colour, dashes and width.
        graphics::Line rebound = line;
        line.x = model::displayVelocity(r.cmpvelocity, units.velocity, *r.compscale,
                                        *r.motionratio);
        line.y = model::displayForce(r.cmpforce, *r.compscale, units.force, *r.gasforce,
                                     *r.motionratio);
        rebound.x = model::displayVelocity(r.rebvelocity, units.velocity, *r.rebscale,
                                           *r.motionratio);
        rebound.y = model::displayForce(r.rebforce, *r.rebscale, units.force, *r.gasforce,
                                        *r.motionratio);
        auto& lines = g.axes(s.plothandle).lines;
        lines.push_back(line);
        lines.push_back(rebound);
        // The remembered copies must equal the pushed lines exactly for sameLine to find them
        // later.
        s.previewLines = {line, std::move(rebound)};
        g.touch(g.figureOf(s.plothandle));
        line.x.clear();
        line.y.clear();
        noteRow(app, "Preview (dashed): the main window now, not plotted", line);
    } else if (!s.previewNote.empty()) {
        graphics::Line none;
        none.style = graphics::LineStyle::None;
        noteRow(app, "No preview: " + s.previewNote, none);
    }
}

}  // namespace kelmodex::plot
