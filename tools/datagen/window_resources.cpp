// Window resources and logos. The logos are drawn here with a small stroke
// font for "kelmodex" and a 5 x 7 pixel font for the tagline, both
// antialiased by 4 x 4 supersampling, so no font library is needed and the
// output is the same on every machine.
//
// Files and what they hold:
//   kelmodex_interface_v22  mat0 colour map (64 x 3, window beige to dark blue);
//       mat1 Clear tooltip; mat2..mat5 HSC, LSC, LSR, HSR items (cell columns
//       "0".."50" and "0".."39"); mat6/mat8/mat10/mat11/mat12 the action words
//       import, export, save, load, roehrig; mat7, mat9 Import and Export
//       tooltips; mat13 Add 3rd tooltip; mat14, mat15 the 21 stack names in
//       card order; mat16, mat18 colour orders (7 x 3); mat17 the placeholder
//       logo (51 x 115 levels 0..63 on mat0); mat19, mat20 two text positions.
//   plotfigure  mat0 colour map; mat1, mat2 the 14 overlay colours as colour
//       orders of the chart and the identification axes; mat3 the
//       identification axes' position right of the chart; mat4 a hidden
//       label position; mat5 logo colour order; mat6 placeholder (78 x 167).
//   lht, rht  mat0 colour map; mat1 legend colours; mat2 force curve colours
//       (blue front, red rear); mat3 balance colours (black, green); mat4
//       logo colour order; mat5 placeholder (78 x 167); rht also mat6, a
//       hidden label position.
//   warningCT  mat0 colour map, mat1 OK button font size 10.
//   stacks  mat0 colour map.
#include "datagen/window_resources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "datagen/valving_model.h"
#include "platform/error.h"
#include "platform/graphics/bitmap.h"

namespace kelmodex::datagen {
namespace {

using datafile::CellTable;
using datafile::NumberMatrix;
using datafile::Value;
using graphics::Color;
using graphics::Image;

constexpr Color kBeige{0.6509803922, 0.6352941176, 0.5490196078};
constexpr Color kNavy{0.04, 0.14, 0.34};
constexpr Color kBlue{0, 0.3529411765, 0.6705882353};
constexpr Color kOrange{0.9725490196, 0.7450980392, 0.1725490196};
constexpr double kPi = 3.14159265358979323846;

// --- pictures ------------------------------------------------------------------

// A picture being painted, with a darkness level per pixel (0 background,
// 63 full ink) for the placeholder images that are shown through a colour map.
struct Canvas {
    int width, height;
    std::vector<Color> pixels;
    std::vector<double> levels;

    Canvas(int w, int h)
        : width(w),
          height(h),
          pixels(static_cast<std::size_t>(w * h), kBeige),
          levels(static_cast<std::size_t>(w * h), 0.0) {}

    // Paints where inside(x, y) holds (x right, y down, in pixels), blending
    // by the share of 4 x 4 samples inside each pixel.
    void paint(const std::function<bool(double, double)>& inside, Color color, double level) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int hits = 0;
                for (int j = 0; j < 4; ++j) {
                    for (int i = 0; i < 4; ++i) {
                        if (inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4)) ++hits;
                    }
                }
                if (hits == 0) continue;
                const double a = hits / 16.0;
                const auto k = static_cast<std::size_t>(y * width + x);
                Color& p = pixels[k];
                p = {p.r + (color.r - p.r) * a, p.g + (color.g - p.g) * a,
                     p.b + (color.b - p.b) * a};
                levels[k] += (level - levels[k]) * a;
            }
        }
    }

    Image image() const {
        Image img;
        img.rows = static_cast<std::size_t>(height);
        img.cols = static_cast<std::size_t>(width);
        img.pixels = pixels;
        return img;
    }

    // The levels as a rows x cols matrix (column-major), whole numbers 0..63.
    NumberMatrix levelMatrix() const {
        NumberMatrix m{static_cast<std::size_t>(height), static_cast<std::size_t>(width), {}};
        m.data.resize(m.rows * m.cols);
        for (std::size_t r = 0; r < m.rows; ++r) {
            for (std::size_t c = 0; c < m.cols; ++c)
                m.at(r, c) = std::round(levels[r * m.cols + c]);
        }
        return m;
    }
};

// Stroke font, in units with the baseline at 0, x-height 5, ascender 8.4.
struct Segment {
    double x0, y0, x1, y1;
};
struct Arc {
    double cx, cy, r, from, to;  // degrees, counter-clockwise from `from` to `to`
};
struct Glyph {
    double advance;  // from the first stroke's centre line to the last one's
    std::vector<Segment> segments;
    std::vector<Arc> arcs;
};
constexpr double kHalfStroke = 0.75;
constexpr double kAscender = 8.4;
constexpr double kGap = 1.1 + 2 * kHalfStroke;  // between the centre lines of neighbours
constexpr double kSlant = 0.2;                  // italic shear, units right per unit up

const std::map<char, Glyph>& strokeFont() {
    static const std::map<char, Glyph> font = {
        {'k', {3.8, {{0, 0, 0, kAscender}, {3.6, 5, 0.3, 2.0}, {1.4, 2.9, 3.8, 0}}, {}}},
        {'e', {5.0, {{0, 2.5, 5, 2.5}}, {{2.5, 2.5, 2.5, 0, 315}}}},
        {'l', {0.0, {{0, 0, 0, kAscender}}, {}}},
        {'m',
         {6.4,
          {{0, 0, 0, 5}, {3.2, 0, 3.2, 3.4}, {6.4, 0, 6.4, 3.4}},
          {{1.6, 3.4, 1.6, 0, 180}, {4.8, 3.4, 1.6, 0, 180}}}},
        {'o', {5.0, {}, {{2.5, 2.5, 2.5, 0, 360}}}},
        {'d', {5.0, {{5, 0, 5, kAscender}}, {{2.5, 2.5, 2.5, 0, 360}}}},
        {'x', {4.4, {{0, 0, 4.4, 5}, {0, 5, 4.4, 0}}, {}}},
    };
    return font;
}

double distanceToSegment(double u, double v, const Segment& s) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double t =
        std::clamp(((u - s.x0) * dx + (v - s.y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(u - s.x0 - t * dx, v - s.y0 - t * dy);
}

bool onArc(double u, double v, const Arc& a) {
    double angle = std::atan2(v - a.cy, u - a.cx) * 180 / kPi;
    if (angle < 0) angle += 360;
    if (std::fmod(angle - a.from + 360, 360) <= a.to - a.from || a.to - a.from >= 360) {
        return std::abs(std::hypot(u - a.cx, v - a.cy) - a.r) <= kHalfStroke;
    }
    for (double end : {a.from, a.to}) {  // round caps
        const double rad = end * kPi / 180;
        if (std::hypot(u - a.cx - a.r * std::cos(rad), v - a.cy - a.r * std::sin(rad)) <=
            kHalfStroke) {
            return true;
        }
    }
    return false;
}

bool inGlyph(const Glyph& g, double u, double v) {
    for (const Segment& s : g.segments) {
        if (distanceToSegment(u, v, s) <= kHalfStroke) return true;
    }
    for (const Arc& a : g.arcs) {
        if (onArc(u, v, a)) return true;
    }
    return false;
}

double strokeTextWidth(const std::string& text) {
    double w = 2 * kHalfStroke + kSlant * kAscender;
    for (std::size_t i = 0; i < text.size(); ++i) {
        w += strokeFont().at(text[i]).advance + (i + 1 < text.size() ? kGap : 0);
    }
    return w;
}

// Paints text with its left edge at x and its baseline at y, `scale` pixels
// per unit; the letters from `split` on take the second colour.
void paintStrokeText(Canvas& canvas, const std::string& text, double x, double baseline,
                     double scale, std::size_t split, Color first, Color second) {
    double pen = x + kHalfStroke * scale;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& g = strokeFont().at(text[i]);
        const double origin = pen;
        canvas.paint(
            [&, origin](double px, double py) {
                const double v = (baseline - py) / scale;
                const double u = (px - origin) / scale - kSlant * v;
                return inGlyph(g, u, v);
            },
            i < split ? first : second, 63);
        pen += (g.advance + kGap) * scale;
    }
}

// 5 x 7 capitals for the tagline, top row first.
// clang-format off
const std::map<char, std::array<const char*, 7>>& pixelFont() {
    static const std::map<char, std::array<const char*, 7>> font = {
        {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
        {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    };
    return font;
}
// clang-format on
constexpr int kPixelAdvance = 7;  // 5 columns and 2 of spacing
constexpr int kPixelSpace = 4;

double pixelTextWidth(const std::string& text) {
    double w = 0;
    for (char c : text) w += c == ' ' ? kPixelSpace : kPixelAdvance;
    return w - 2;  // no spacing after the last letter
}

void paintPixelText(Canvas& canvas, const std::string& text, double x, double top, double cell,
                    Color color) {
    double pen = x;
    for (char c : text) {
        if (c == ' ') {
            pen += kPixelSpace * cell;
            continue;
        }
        const auto& rows = pixelFont().at(c);
        const double origin = pen;
        canvas.paint(
            [&, origin](double px, double py) {
                const double col = std::floor((px - origin) / cell);
                const double row = std::floor((py - top) / cell);
                if (col < 0 || col > 4 || row < 0 || row > 6) return false;
                return rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] == '#';
            },
            color, 45);
        pen += kPixelAdvance * cell;
    }
}

// The logo: name, rule and tagline centred as one block.
Canvas drawLogo(int width, int height, double margin, double ruleHeight, double cell) {
    Canvas canvas(width, height);
    const std::string name = "kelmodex", tagline = "DAMPER VALVING";
    const double scale = (width - 2 * margin) / strokeTextWidth(name);
    const double nameHeight = (kAscender + 2 * kHalfStroke) * scale;
    const double gap = std::round(0.22 * nameHeight);
    const double block = nameHeight + gap + ruleHeight + gap + 7 * cell;
    const double top = std::round((height - block) / 2);
    const double baseline = top + (kAscender + kHalfStroke) * scale;
    paintStrokeText(canvas, name, margin, baseline, scale, 5, kNavy, kBlue);

    const double ruleTop = std::round(top + nameHeight + gap);
    canvas.paint(
        [&](double px, double py) {
            return px >= margin && px <= width - margin && py >= ruleTop &&
                   py < ruleTop + ruleHeight;
        },
        kOrange, 30);

    const double taglineWidth = pixelTextWidth(tagline) * cell;
    paintPixelText(canvas, tagline, std::round((width - taglineWidth) / 2),
                   ruleTop + ruleHeight + gap, cell, kNavy);
    return canvas;
}

Canvas smallCanvas() {
    return drawLogo(115, 51, 7, 2, 1);
}
Canvas plotCanvas() {
    return drawLogo(167, 78, 10, 3, 1.4);
}

// --- resource values --------------------------------------------------------------

Value colorMatrix(const std::vector<Color>& colors) {
    NumberMatrix m{colors.size(), 3, std::vector<double>(colors.size() * 3)};
    for (std::size_t r = 0; r < colors.size(); ++r) {
        m.at(r, 0) = colors[r].r;
        m.at(r, 1) = colors[r].g;
        m.at(r, 2) = colors[r].b;
    }
    return m;
}

// Window beige through blue to dark blue, 64 steps: placeholder levels 0..63
// show as ink on the window's background.
Value colormap() {
    std::vector<Color> map;
    for (int k = 0; k < 64; ++k) {
        const double t = k / 63.0;
        map.push_back({kBeige.r + (kNavy.r - kBeige.r) * t, kBeige.g + (kNavy.g - kBeige.g) * t,
                       kBeige.b + (kNavy.b - kBeige.b) * t});
    }
    return colorMatrix(map);
}

Value defaultColorOrder() {
    return colorMatrix({{0, 0, 1},
                        {0, 0.5, 0},
                        {1, 0, 0},
                        {0, 0.75, 0.75},
                        {0.75, 0, 0.75},
                        {0.75, 0.75, 0},
                        {0.25, 0.25, 0.25}});
}

// The fourteen overlay colours of the comparison chart, 8-bit values.
Value overlayColorOrder() {
    const int rgb[14][3] = {{0, 0, 255},   {255, 6, 0},    {37, 228, 0},  {0, 0, 0},
                            {0, 180, 255}, {255, 140, 16}, {179, 0, 255}, {170, 8, 0},
                            {15, 133, 0},  {0, 255, 255},  {255, 0, 255}, {201, 167, 92},
                            {0, 67, 95},   {220, 207, 0}};
    std::vector<Color> colors;
    for (const auto& c : rgb) colors.push_back({c[0] / 255.0, c[1] / 255.0, c[2] / 255.0});
    return colorMatrix(colors);
}

Value cellColumn(const std::vector<std::string>& items) {
    CellTable t;
    t.rows = items.size();
    t.cols = items.empty() ? 0 : 1;
    for (const std::string& s : items) t.cells.push_back(Value::text(s));
    return t;
}

Value row(std::vector<double> values) {
    return NumberMatrix::row(std::move(values));
}

}  // namespace

Image smallLogo() {
    return smallCanvas().image();
}
Image plotLogo() {
    return plotCanvas().image();
}

datafile::NamedValues mainWindowResources() {
    const model::ItemLists items = shippedItemLists();
    return {
        {"mat0", colormap()},
        {"mat1", Value::text("Clears the graph. Tick All to remove every curve, untick to keep "
                             "curve 1.")},
        {"mat2", cellColumn(items.hsc)},
        {"mat3", cellColumn(items.lsc)},
        {"mat4", cellColumn(items.lsr)},
        {"mat5", cellColumn(items.hsr)},
        {"mat6", Value::text("import")},
        {"mat7", Value::text("Imports a *.txt file of velocity, compression force and rebound "
                             "force columns")},
        {"mat8", Value::text("export")},
        {"mat9", Value::text("Writes the curve whose number is in the box to export.txt in the "
                             "data folder")},
        {"mat10", Value::text("save")},
        {"mat11", Value::text("load")},
        {"mat12", Value::text("roehrig")},
        {"mat13", Value::text("Treats the last curve as a third damper: draws the curve before "
                              "it with half of the last one's force added")},
        {"mat14", cellColumn(items.compressionValves)},
        {"mat15", cellColumn(items.reboundValves)},
        {"mat16", defaultColorOrder()},
        {"mat17", smallCanvas().levelMatrix()},
        {"mat18", defaultColorOrder()},
        {"mat19", row({0.5, -0.06, 0})},
        {"mat20", row({-0.08, 0.5, 0})},
    };
}

datafile::NamedValues comparisonWindowResources() {
    return {
        {"mat0", colormap()},
        {"mat1", overlayColorOrder()},
        {"mat2", overlayColorOrder()},
        // Right of the chart (which ends at 0.718), above the logo.
        {"mat3", row({0.73, 0.08, 0.26, 0.88})},
        {"mat4", row({0.5, -0.05, 0})},
        {"mat5", defaultColorOrder()},
        {"mat6", plotCanvas().levelMatrix()},
    };
}

datafile::NamedValues turnWindowResources(bool rightHand) {
    datafile::NamedValues v = {
        {"mat0", colormap()},
        {"mat1", colorMatrix({{0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}})},
        {"mat2", colorMatrix({{0, 0, 1}, {1, 0, 0}})},
        {"mat3", colorMatrix({{0, 0, 0}, {0, 1, 0}})},
        {"mat4", defaultColorOrder()},
        {"mat5", plotCanvas().levelMatrix()},
    };
    if (rightHand) v.emplace_back("mat6", row({0.5, -0.05, 0}));
    return v;
}

datafile::NamedValues warningResources() {
    return {{"mat0", colormap()}, {"mat1", Value::number(10)}};
}

datafile::NamedValues stackCardResources() {
    return {{"mat0", colormap()}};
}

void writeWindowResources(const std::filesystem::path& dir) {
    if (!std::filesystem::is_directory(dir)) {
        throw Error("Cannot write the window resources: the folder \"" + dir.string() +
                    "\" does not exist");
    }
    datafile::writeVariables(dir / "kelmodex_interface_v22.mat", mainWindowResources());
    datafile::writeVariables(dir / "plotfigure.mat", comparisonWindowResources());
    datafile::writeVariables(dir / "lht.mat", turnWindowResources(false));
    datafile::writeVariables(dir / "rht.mat", turnWindowResources(true));
    datafile::writeVariables(dir / "warningCT.mat", warningResources());
    datafile::writeVariables(dir / "stacks.mat", stackCardResources());
    graphics::writeBitmap(dir / "logo_small.bmp", smallLogo());
    graphics::writeBitmap(dir / "logo_plot.bmp", plotLogo());
}

}  // namespace kelmodex::datagen
