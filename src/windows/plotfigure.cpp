// The comparison window and the pieces it shares with the turn windows.
#include "windows/plotfigure.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/graphics/textmetrics.h"
#include "windows/resources.h"

namespace kelmodex::windows {

using graphics::Axes;
using graphics::Color;
using graphics::Control;
using graphics::Rect;

// Only fills in fields of the figure that g.newFigure() creates. The caller then adds axes and
// controls through g using the returned figure's number, and the colormap is copied in as given.
graphics::Figure& newChartWindow(graphics::Graphics& g, const std::string& name,
                                 const std::vector<Color>& colormap) {
    graphics::Figure& f = g.newFigure();
    f.name = name;
    f.numberTitle = false;
    f.units = graphics::Units::Points;
    f.position = {150, 75, 600, 450};
    f.color = kWindowBeige;
    f.colormap = colormap;
    f.paper = {"A4", "landscape", "points", {58.5, 99, 723.75, 396.75}};
    f.tag = "Fig1";
    f.hideOnClose = true;
    return f;
}

graphics::Label chartLabel(std::string text, double size) {
    return {std::move(text), graphics::Font{"times", size, "normal", "italic"}, true};
}

// The limits are set exactly as passed in, not fitted to any data; plotfigure starts its chart at
// x 0..10 and y -500..500.
Axes chartAxes(std::string tag, Rect position, graphics::Limits x, graphics::Limits y,
               std::vector<Color> colorOrder) {
    Axes a;
    a.tag = std::move(tag);
    a.position = position;
    a.units = graphics::Units::Normalized;
    a.box = true;
    a.grid = true;
    a.background = graphics::kWhite;
    a.axisColor = graphics::kBlack;
    a.xlim = x;
    a.ylim = y;
    a.colorOrder = std::move(colorOrder);
    return a;
}

// Turns off the axes and all three of their labels. The tag is how code finds them again, as
// identificationAxes does with "ID".
Axes hiddenAxes(std::string tag, Rect position, std::vector<Color> colorOrder) {
    Axes a;
    a.tag = std::move(tag);
    a.position = position;
    a.units = graphics::Units::Normalized;
    a.visible = false;
    a.colorOrder = std::move(colorOrder);
    a.title.visible = a.xlabel.visible = a.ylabel.visible = false;
    return a;
}

Axes chartLogoAxes(graphics::Image logo, std::vector<Color> colorOrder) {
    Axes a = hiddenAxes("Axes1", {0.78, 0.105, 0.1525, 0.095}, std::move(colorOrder));
    // Image coordinates: x 1..cols, y 1..rows with the first row on top.
    a.xlim = graphics::Limits{0.5, static_cast<double>(logo.cols) + 0.5};
    a.ylim = graphics::Limits{0.5, static_cast<double>(logo.rows) + 0.5};
    // With yReversed the y axis grows downward, so for a 40-row logo row 1 is drawn at the top,
    // between 0.5 and 1.5. The half-unit padding on both limits puts each pixel centre on a whole
    // coordinate.
    a.yReversed = true;
    a.image = std::move(logo);
    return a;
}

Control chartCornerText(std::string text, Rect position, double fontSize) {
    Control c;
    c.style = graphics::ControlStyle::Text;
    c.tag = "StaticText1";
    c.string = std::move(text);
    c.position = position;
    c.units = graphics::Units::Normalized;
    c.background = graphics::kWhite;
    c.foreground = graphics::kBlack;
    c.font = {"times", fontSize, "normal", "italic"};
    c.align = graphics::Align::Left;
    return c;
}

graphics::Font identificationFont() {
    return graphics::Font{"times", 7};
}

// Per list, picks the item that measures widest in the identification font, not the one with the
// most characters. On a tie the earlier item is kept, and an empty list gives an empty text.
// Starting at -1 lets the first item win even if it measures 0.
std::vector<std::string> widestIdentificationLines(const IdentificationItems& items) {
    auto widest = [](const std::vector<std::string>& list) {
        std::string best;
        double bestWidth = -1;
        for (const std::string& item : list) {
            const double w = graphics::textWidthPoints(item, identificationFont());
            if (w > bestWidth) best = item, bestWidth = w;
        }
        return best;
    };
    const std::string five = "00.00";  // a typed dimension or ratio of five characters
    // Joins the picks in the order of a plotted line: curve number, compression valve, LSC, HSC,
    // then rebound valve, LSR, HSR. The second line holds four five-character placeholders.
    return {"14  Comp:  " + widest(items.compressionValves) + " - LSC" + widest(items.lsc) +
                " - HSC" + widest(items.hsc) + "  /   Reb:  " + widest(items.reboundValves) +
                " - LSR" + widest(items.lsr) + " - HSR" + widest(items.hsr),
            "     MR:" + five + "    Internal shaft:" + five + "    External shaft:" + five +
                "    Piston:" + five};
}

namespace {

// The identification texts start at a tenth of the list's width.
constexpr double kTextStart = 0.1;
constexpr double kRightMargin = 10;  // points after the longest line

// The identification axes of a chart window laid out in points, or nullptr.
const Axes* identificationAxes(const graphics::Graphics& g, int figure) {
    // A closed or unknown figure number gives nullptr before g.figure is called.
    if (!g.exists(figure)) return nullptr;
    const graphics::Figure& f = g.figure(figure);
    const Axes* id = nullptr;
    // Every child is scanned; if several axes carry the tag "ID", the last one wins.
    for (graphics::ObjectId child : f.children) {
        if (g.isAxes(child) && g.axes(child).tag == "ID") id = &g.axes(child);
    }
    // The callers multiply normalized fractions by the figure width in points. Any other mix of
    // units, or a zero, negative or NaN width, is therefore treated as having no list.
    if (!id || id->units != graphics::Units::Normalized || f.units != graphics::Units::Points ||
        !(f.position.width > 0)) {
        return nullptr;
    }
    return id;
}

}  // namespace

// Example: in a 600-point window whose ID axes sit at left 0.02 with width 0.96, texts start at
// (0.02 + 0.1 × 0.96) × 600 = 69.6 points. That leaves 600 − 69.6 − 10 = 520.4 points. The result
// is never below 0.
double identificationRoom(const graphics::Graphics& g, int figure) {
    const Axes* id = identificationAxes(g, figure);
    if (!id) return 0;
    const double width = g.figure(figure).position.width;
    const double start = (id->position.left + kTextStart * id->position.width) * width;
    return std::max(0.0, width - start - kRightMargin);
}

// Widens the window to the longest measured line, rounded up to whole points. The width comes back
// unchanged when there is no usable ID axes or the lines already fit. Since the cap is at least
// the current width, a window already wider than kWidestChartWindow is never shrunk.
double fitIdentificationList(graphics::Graphics& g, int figure,
                             const std::vector<std::string>& lines) {
    graphics::Figure& f = g.figure(figure);
    const double width = f.position.width;
    const Axes* id = identificationAxes(g, figure);
    if (!id) return width;
    double longest = 0;
    for (const std::string& line : lines) {
        longest = std::max(longest, graphics::textWidthPoints(line, identificationFont()));
    }
    const double start = (id->position.left + kTextStart * id->position.width) * width;
    // A text never sizes the window beyond the cap; what does not fit is cut when drawn.
    const double needed = std::min(std::ceil(start + longest + kRightMargin),
                                   std::max(width, kWidestChartWindow));
    if (needed <= width) return width;

    // Normalized children keep their points: their fractions shrink.
    const double k = width / needed;
    // Example: width 600, start 69.6 and a longest line of 700 give needed = ceil(779.6) = 780 and
    // k = 600 / 780. A control at left 0.5 with width 0.2 becomes 0.3846 and 0.1538, still 300 and
    // 120 points. Children in points or pixels are left alone. Bottom and height do not change
    // because only the width grows.
    for (graphics::ObjectId child : f.children) {
        Rect* r = nullptr;
        if (g.isAxes(child) && g.axes(child).units == graphics::Units::Normalized) {
            r = &g.axes(child).position;
        } else if (g.isControl(child) && g.control(child).units == graphics::Units::Normalized) {
            r = &g.control(child).position;
        }
        if (r) {
            r->left *= k;
            r->width *= k;
        }
    }
    f.position.width = needed;
    g.touch(figure);
    return needed;
}

// Adds the children in a fixed order: chart, ID axes, two corner texts, logo axes. The second axes
// must keep the tag "ID" so that identificationRoom and fitIdentificationList can find it.
int plotfigure(graphics::Graphics& g, const std::filesystem::path& workingDirectory) {
    // Everything is read and checked before the window exists. The hidden
    // label position (mat4) and the placeholder pixels (mat6) are not needed:
    // the window shows the logo bitmap from the start.
    const Resources res = readResourceFile(workingDirectory, "plotfigure");
    const ResourceReader r("the data file \"plotfigure\" in \"" + workingDirectory.string() + "\"",
                           res);
    const auto colormap = r.colors("mat0", "colour map of the comparison window");
    const auto chartOrder = r.colors("mat1", "line colour order of the chart");
    const auto idOrder = r.colors("mat2", "line colour order of the identification axes");
    const Rect idPosition = r.rect("mat3", "position of the identification axes");
    const auto logoOrder = r.colors("mat5", "line colour order of the logo axes");
    graphics::Image logo = readLogo(workingDirectory, "logo_plot.bmp");

    graphics::Figure& f = newChartWindow(g, "Damper Curve Comparison", colormap);
    const int n = f.number;

    Axes chart = chartAxes("plotwindow", {0.06770833333, 0.1048218029, 0.6497395833, 0.8301886792},
                           {0, 10}, {-500, 500}, chartOrder);
    chart.title = chartLabel("Damper Curve Comparison");
    chart.xlabel = chartLabel("Velocity (inches/s)");
    chart.ylabel = chartLabel("Force (lbs)");
    // Branch names far outside the start-up force range; they show only when
    // the limits reach them, and go with the first redraw.
    for (int i = 1; i <= 6; ++i) {
        graphics::TextItem t;
        // Odd i gives the three Compression labels at force 4500 and even i the three Rebound
        // labels at -9500. All sit at velocity 0.005, near the left edge, tagged plotwindowText1
        // to plotwindowText6.
        const bool compression = i % 2 == 1;
        t.x = 0.005;
        t.y = compression ? 4500 : -9500;
        t.string = compression ? "Compression" : "Rebound";
        t.font = {"times", 8, "normal", "italic"};
        t.tag = "plotwindowText" + std::to_string(i);
        chart.texts.push_back(std::move(t));
    }
    g.addAxes(n, std::move(chart));
    g.addAxes(n, hiddenAxes("ID", idPosition, idOrder));
    g.addControl(n, chartCornerText("Compression",
                                    {0.07552083333, 0.8867924528, 0.08203125, 0.03144654088}, 0));
    g.addControl(n, chartCornerText("Rebound",
                                    {0.07682291667, 0.1257861635, 0.06119791667, 0.0251572327}, 8));
    g.addAxes(n, chartLogoAxes(std::move(logo), logoOrder));
    g.touch(n);
    return n;
}

}  // namespace kelmodex::windows
