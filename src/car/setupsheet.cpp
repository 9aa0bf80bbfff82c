// The set-up sheet, drawn with the graphics model's texts and one chart axes, printed through
// the program's print path like the chart window.
#include "car/setupsheet.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "car/carwindow.h"
#include "core/controls.h"
#include "core/windows.h"
#include "model/units.h"
#include "platform/error.h"
#include "plot/chart.h"
#include "plot/curvetable.h"
#include "plot/print.h"

namespace kelmodex::car {

namespace {

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Rect;

// A4 landscape, at the shape of the paper; it fits a 1366 x 768 screen with its frame.
constexpr double kWidth = 980, kHeight = 693;
// Vertical step between the lines of a corner's block. The two widths below are counted in shown
// characters: 28 for the table's first column and 11 for each other cell.
constexpr double kLine = 12;
constexpr std::size_t kLabelChars = 28, kCellChars = 11;
// The monospaced font is used for the aligned tables, where padding with spaces only lines columns
// up if every character is equally wide.
const graphics::Font kText{"arial", 8};
const graphics::Font kMono{"courier", 7};

// Finds the open sheet by its tag among all figures. Returns 0 when no figure carries the tag,
// which callers read as "no sheet".
int sheetFigure(const core::App& app) {
    for (int n : app.gfx.allFigures()) {
        if (app.gfx.figure(n).tag == kSetupSheetTag) return n;
    }
    return 0;
}

// A static text, black on white and left aligned. A line added without a tag cannot be looked up
// by tag later.
Control text(std::string s, Rect pos, graphics::Font font = kText, std::string tag = {}) {
    Control c;
    c.style = ControlStyle::Text;
    c.string = std::move(s);
    c.position = pos;
    c.background = graphics::kWhite;
    c.foreground = graphics::kBlack;
    c.font = std::move(font);
    c.align = Align::Left;
    c.tag = std::move(tag);
    return c;
}

// printf-style formatting into a 64-byte buffer; snprintf cuts a longer result short instead of
// writing past the buffer.
std::string format(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

// Counts shown characters, not bytes. In UTF-8 every continuation byte has the top bits 10, so the
// bytes that are not continuations count code points. The three-byte en dash from orDash counts as
// 1.
std::size_t shownLength(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
// Pads on the right to w shown characters, e.g. "Spring" at w = 10 becomes "Spring" plus 4 spaces.
// A text already w or longer gets one space, so the columns shift but nothing is cut.
std::string left(const std::string& s, std::size_t w) {
    const std::size_t n = shownLength(s);
    return n >= w ? s + " " : s + std::string(w - n, ' ');
}
// The same rule with the padding in front, e.g. "12.5" at w = 11 gets 7 leading spaces, so numbers
// line up on their right edge.
std::string right(const std::string& s, std::size_t w) {
    const std::size_t n = shownLength(s);
    return n >= w ? " " + s : std::string(w - n, ' ') + s;
}

// An empty field shows as an en dash, so a label is never followed by a blank.
std::string orDash(const std::string& s) { return s.empty() ? "\u2013" : s; }

// The corner's ride values in the chart's units; the car keeps them in SI.
std::string rideLine(const model::QuarterCar& r, model::Units u) {
    // In SI the stored values are shown as they are; otherwise each is divided by its conversion
    // constant. "%.4g" keeps four significant digits, so 400 kg shows as "400 kg".
    const bool si = model::isSI(u);
    const auto mass = [si](double kg) {
        return format("%.4g", si ? kg : kg / model::kKilogramsPerPound) + (si ? " kg" : " lb");
    };
    const auto rate = [si](double nmm) {
        return format("%.4g", si ? nmm : nmm / model::kNewtonsPerMmPerLbsPerInch) +
               (si ? " N/mm" : " lbs/inch");
    };
    return "Sprung " + mass(r.sprungMass) + ", unsprung " + mass(r.unsprungMass) + ", spring " +
           rate(r.springRate) + ", tyre " + rate(r.tyreRate);
}

// Builds the sheet's single chart in pixel units. The chosen curves come first: the corners'
// assigned curves named after their corners, or, with none assigned, each chart overlay named
// "Curve n". Each branch of a chosen curve becomes a line in its overlay colour.
void drawCurves(core::App& app, int n, bool si) {
    graphics::Graphics& g = app.gfx;
    const core::State& s = app.state;
    graphics::Axes axes;
    axes.tag = "sheetchart";
    axes.units = graphics::Units::Pixels;
    axes.position = {560, 300, 390, 300};
    axes.box = true;
    axes.grid = true;
    axes.tickFont = {"arial", 7};
    axes.xlabel = {si ? "Velocity (m/s)" : "Velocity (inches/s)", {"arial", 8}};
    axes.ylabel = {si ? "Force (N)" : "Force (lbs)", {"arial", 8}};
    axes.title = {"", {"arial", 9, "bold"}};
    // The corners' curves; with none assigned, every curve on the chart.
    std::vector<std::pair<int, std::string>> curves;
    // Walks LF, RF, LR, RR and skips corners with no assigned curve (0). A curve assigned to two
    // corners is listed twice, once per corner name.
    for (std::size_t k = 0; k < 4; ++k) {
        const int c = s.chartCurve[k];
        if (c != 0) curves.emplace_back(c, model::kCornerNames[k]);
    }
    axes.title.text = curves.empty() ? "The chart's curves" : "The corners' curves";
    // Computed once and used both to list the chart's curves and to draw every chosen curve's
    // branches.
    const std::vector<plot::ChartBranch> branches = plot::chartBranches(s, s, si);
    if (curves.empty()) {
        for (const plot::ChartBranch& b : branches) {
            // Only the compression branch is taken, so each overlay is listed once even though it
            // has several branches; overlay 0 is skipped.
            if (b.overlay != 0 && b.branch == "compression") {
                curves.emplace_back(b.overlay, "Curve " + b.curve);
            }
        }
    }
    const auto& colours = plot::linjetyp();
    for (const auto& [curve, name] : curves) {
        for (const plot::ChartBranch& b : branches) {
            if (b.overlay != curve) continue;
            graphics::Line line;
            line.x = b.velocity;
            line.y = b.force;
            // Overlay numbers are 1-based, so curve - 1 indexes the palette, wrapping round its
            // size: with a palette of n colours, curve n + 1 gets the first colour again.
            line.color = colours[static_cast<std::size_t>(curve - 1) % colours.size()];
            line.width = 1;
            axes.lines.push_back(std::move(line));
            // Each curve gets one label, tied to its non-empty compression branch. The label's
            // labels field holds the index of the line just pushed.
            if (b.branch == "compression" && !b.velocity.empty()) {
                graphics::TextItem label;
                label.string = name;
                label.font = {"arial", 7};
                label.color = colours[static_cast<std::size_t>(curve - 1) % colours.size()];
                label.labels = static_cast<int>(axes.lines.size()) - 1;
                axes.texts.push_back(std::move(label));
            }
        }
    }
    // The x range follows the main window's "xmax" box only when it holds a positive number;
    // otherwise the axes keep their own limits.
    if (const std::optional<double> vmax = core::numberInBox(g, core::kMainWindow, "xmax")) {
        if (*vmax > 0) axes.xlim = graphics::Limits{0, *vmax};
    }
    g.addAxes(n, std::move(axes));
}

}  // namespace

int showSetupSheet(core::App& app) {
    graphics::Graphics& g = app.gfx;
    // Built anew each time: the sheet shows the car as it is now.
    if (const int old = sheetFigure(app)) g.deleteFigure(old);
    const model::Units u = core::unitsOf(g);
    const bool si = model::isSI(u);
    // The table first: a failure leaves no half-built sheet.
    const std::vector<std::vector<std::string>> table = carTable(app);
    const core::Car& car = app.state.car;

    graphics::Figure& f = g.newFigure();
    const int n = f.number;
    f.name = "Set-up sheet";
    f.tag = kSetupSheetTag;
    f.resizable = false;
    f.color = graphics::kWhite;
    f.openBeside = core::kChartWindow;
    f.position = {60, 40, kWidth, kHeight};
    f.paper.type = "a4";
    f.paper.orientation = "landscape";
    plot::setPrintPage(f);
    auto add = [&](Control c) { g.addControl(n, std::move(c)); };

    // Positions count up from the bottom of the window, so each new line lowers y; the title's top
    // line sits 30 px under the top edge.
    double y = kHeight - 30;
    Control title = text("Set-up sheet: " + orDash(car.name), {20, y, 600, 22}, {"arial", 13, "bold"},
                         "title");
    add(title);
    y -= 20;
    add(text("Date: " + orDash(car.date) + "     Track: " + orDash(car.track) +
                 "     Session: " + orDash(car.session),
             {20, y, 900, 16}, {"arial", 9}, "details"));
    // The car-file line and its 14 px step appear only when a file is known, so without one
    // everything below starts 14 px higher.
    if (!app.state.carFile.empty()) {
        y -= 14;
        add(text("Car file: " + app.state.carFile, {20, y, 900, 14}, kText, "carfile"));
    }

    // The four corners, left.
    double cy = y - 26;
    // Each corner block takes (summary lines + 2) × 12 px plus a 20 px gap. With 5 summary lines
    // that is 7 × 12 + 20 = 104 px.
    for (std::size_t k = 0; k < 4; ++k) {
        const core::CarCorner& c = car.corners[k];
        const int curve = app.state.chartCurve[k];
        add(text(std::string(model::kCornerNames[k]) +
                     (curve ? "   (Curve " + std::to_string(curve) + ")" : ""),
                 {20, cy, 500, 15}, {"arial", 9, "bold"}, "corner" + std::to_string(k + 1)));
        for (const std::string& line : setupSummary(c)) {
            cy -= kLine;
            add(text(line, {32, cy, 500, kLine}, kMono));
        }
        cy -= kLine;
        add(text(rideLine(c.ride, u), {32, cy, 500, kLine}, kText));
        cy -= kLine;
        add(text("Note: " + orDash(c.note), {32, cy, 500, kLine}, kText,
                 "cornernote" + std::to_string(k + 1)));
        cy -= 20;
    }

    drawCurves(app, n, si);

    // The numbers: the corners' table, then the balance beside it.
    double ty = std::min(cy, 270.0);
    std::size_t row = 0;
    // The corners' table ends at the first empty row; row is left there, or at the table's size
    // when there is none.
    for (; row < table.size() && !table[row].empty(); ++row) {
        std::string line = left(table[row][0], kLabelChars);
        for (std::size_t j = 1; j < table[row].size(); ++j) line += right(table[row][j], kCellChars);
        graphics::Font font = kMono;
        // Row 0 is the header, so it is the only bold row.
        if (row == 0) font.weight = "bold";
        add(text(line, {20, ty, 520, 11}, font));
        ty -= 10.5;
    }
    // Below the chart and its velocity label.
    double by = 240;
    add(text("Balance per turn of the four corners' curves", {560, by + 14, 400, 14}, {"arial", 8, "bold"}));
    // The ++row skips the empty separator row. Without one, row already equals the size and no
    // balance rows are drawn.
    for (++row; row < table.size(); ++row) {
        // A one-cell row is written as it is; otherwise the label is padded to 18 characters and
        // each value is right-aligned in 10.
        std::string line = table[row].size() == 1 ? table[row][0] : left(table[row][0], 18);
        for (std::size_t j = 1; j < table[row].size(); ++j) line += right(table[row][j], 10);
        add(text(line, {560, by, 400, 11}, kMono));
        by -= 10.5;
    }

    // The car's note, at the foot.
    add(text("Notes: " + orDash(car.note), {560, std::max(20.0, by - 48), 400, 40}, kText, "note"));
    g.touch(n);
    // Makes the main window the selected figure again after the sheet was made.
    g.selectFigure(core::kMainWindow);
    return n;
}

void printSetupSheet(core::App& app) {
    // The sheet is rebuilt first, so the printed page matches the car as it is now.
    const int n = showSetupSheet(app);
    // A cancelled print dialog prints nothing; the sheet stays open.
    app.services->printPages({n});
}

// Returns only the strings of the sheet's controls, in the order of the figure's children; the
// chart's labels are not included. Returns an empty list when no sheet is open.
std::vector<std::string> setupSheetTexts(const core::App& app) {
    std::vector<std::string> out;
    const int n = sheetFigure(app);
    if (n == 0) return out;
    for (graphics::ObjectId id : app.gfx.figure(n).children) {
        if (app.gfx.isControl(id)) out.push_back(app.gfx.control(id).string);
    }
    return out;
}

}  // namespace kelmodex::car
