// The comparison window, the two turn windows and the overlay warning, built
// from the generated resources; and what happens when a file is missing.
#include <gtest/gtest.h>

#include <functional>

#include "balance/lht.h"
#include "balance/rht.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/textmetrics.h"
#include "window_fixture.h"
#include "windows/plotfigure.h"
#include "windows/warningct.h"

namespace kelmodex {
namespace {

using graphics::Rect;
using graphics::Units;
namespace fs = std::filesystem;

// Figure colours are checked with EXPECT_EQ, so this value must match what the builders set
// exactly.
const graphics::Color kBeige{0.6509803922, 0.6352941176, 0.5490196078};

// Reads columns 0 to 2 of each row as red, green and blue, so an n by 3 matrix gives n colours;
// any further columns are ignored.
std::vector<graphics::Color> colorsOf(const datafile::Value& v) {
    std::vector<graphics::Color> out;
    const auto& m = v.numbers();
    for (std::size_t r = 0; r < m.rows; ++r) out.push_back({m.at(r, 0), m.at(r, 1), m.at(r, 2)});
    return out;
}

// Checks the frame shared by the comparison and turn windows; the colormap is the mat0 variable of
// that window's own data file.
void expectChartFrame(const graphics::Figure& f, const std::string& name,
                      const std::map<std::string, datafile::Value>& mat) {
    EXPECT_EQ(f.name, name);
    EXPECT_FALSE(f.numberTitle);
    EXPECT_EQ(f.units, Units::Points);
    EXPECT_EQ(f.position, (Rect{150, 75, 600, 450}));
    EXPECT_EQ(f.color, kBeige);
    EXPECT_EQ(f.colormap, colorsOf(mat.at("mat0")));
    EXPECT_EQ(f.paper.type, "A4");
    EXPECT_EQ(f.paper.orientation, "landscape");
    EXPECT_EQ(f.paper.units, "points");
    EXPECT_EQ(f.paper.position, (Rect{58.5, 99, 723.75, 396.75}));
    EXPECT_EQ(f.tag, "Fig1");
    EXPECT_TRUE(f.hideOnClose);
}

// The logo is a hidden axes whose image must equal, pixel for pixel, the bitmap read straight from
// logo_plot.bmp, with the colour order taken from the caller's data file.
void expectLogo(const graphics::Axes& a, const std::vector<graphics::Color>& order) {
    EXPECT_EQ(a.tag, "Axes1");
    EXPECT_FALSE(a.visible);
    EXPECT_EQ(a.position, (Rect{0.78, 0.105, 0.1525, 0.095}));
    EXPECT_EQ(a.units, Units::Normalized);
    EXPECT_TRUE(a.yReversed);
    EXPECT_EQ(a.xlim, (graphics::Limits{0.5, 167.5}));
    EXPECT_EQ(a.ylim, (graphics::Limits{0.5, 78.5}));
    EXPECT_EQ(a.colorOrder, order);
    ASSERT_TRUE(a.image.has_value());
    const graphics::Image bmp =
        graphics::readBitmap(testing::generatedResources() / "logo_plot.bmp");
    EXPECT_EQ(a.image->rows, bmp.rows);
    EXPECT_EQ(a.image->cols, bmp.cols);
    EXPECT_EQ(a.image->pixels, bmp.pixels);
}

// Only the text, position and font size change between corner labels; some Compression labels are
// given size 0 and the Rebound labels 8.
void expectCornerText(const graphics::Control& c, const std::string& text, const Rect& position,
                      double size) {
    EXPECT_EQ(c.style, graphics::ControlStyle::Text);
    EXPECT_EQ(c.tag, "StaticText1");
    EXPECT_EQ(c.string, text);
    EXPECT_EQ(c.position, position);
    EXPECT_EQ(c.units, Units::Normalized);
    EXPECT_EQ(c.background, graphics::kWhite);
    EXPECT_EQ(c.font, (graphics::Font{"times", size, "normal", "italic"}));
    EXPECT_EQ(c.align, graphics::Align::Left);
}

// Creating a figure first makes the comparison window figure 2, as it is when the program starts.
TEST(ComparisonWindow, BuiltFromItsResourcesAndLogo) {
    graphics::Graphics g;
    g.newFigure();  // the main window comes first at start-up
    const auto mat = datafile::readAllVariables(testing::generatedResources() / "plotfigure.mat");
    const int n = windows::plotfigure(g, testing::generatedResources());
    EXPECT_EQ(n, 2);
    const graphics::Figure& f = g.figure(n);
    expectChartFrame(f, "Damper Curve Comparison", mat);
    // The children are in order: chart, identification axes, Compression text, Rebound text, logo.
    ASSERT_EQ(f.children.size(), 5u);

    const graphics::Axes& chart = g.axes(f.children[0]);
    EXPECT_EQ(chart.tag, "plotwindow");
    EXPECT_EQ(chart.position, (Rect{0.06770833333, 0.1048218029, 0.6497395833, 0.8301886792}));
    EXPECT_TRUE(chart.visible && chart.box && chart.grid);
    EXPECT_EQ(chart.background, graphics::kWhite);
    EXPECT_EQ(chart.xlim, (graphics::Limits{0, 10}));
    EXPECT_EQ(chart.ylim, (graphics::Limits{-500, 500}));
    EXPECT_EQ(chart.colorOrder, colorsOf(mat.at("mat1")));
    const graphics::Font times10{"times", 10, "normal", "italic"};
    EXPECT_EQ(chart.title.text, "Damper Curve Comparison");
    EXPECT_EQ(chart.xlabel.text, "Velocity (inches/s)");
    EXPECT_EQ(chart.ylabel.text, "Force (lbs)");
    EXPECT_EQ(chart.title.font, times10);
    EXPECT_EQ(chart.ylabel.font, times10);
    ASSERT_EQ(chart.texts.size(), 6u);
    // Even indices are Compression labels at y 4500 and odd ones Rebound labels at y -9500, with
    // tags counted from 1: i = 3 gives plotwindowText4, a Rebound label.
    for (std::size_t i = 0; i < 6; ++i) {
        const graphics::TextItem& t = chart.texts[i];
        const bool compression = i % 2 == 0;
        EXPECT_EQ(t.tag, "plotwindowText" + std::to_string(i + 1));
        EXPECT_EQ(t.string, compression ? "Compression" : "Rebound");
        EXPECT_EQ(t.x, 0.005);
        EXPECT_EQ(t.y, compression ? 4500 : -9500);
        EXPECT_EQ(t.font, (graphics::Font{"times", 8, "normal", "italic"}));
    }

    const graphics::Axes& id = g.axes(f.children[1]);
    EXPECT_EQ(id.tag, "ID");
    EXPECT_FALSE(id.visible);
    // The four numbers of mat3 are taken in order as left, bottom, width and height.
    const auto& p = mat.at("mat3").numbers().data;
    EXPECT_EQ(id.position, (Rect{p[0], p[1], p[2], p[3]}));
    EXPECT_EQ(id.colorOrder, colorsOf(mat.at("mat2")));
    // The identification list needs room right of the chart and above the logo.
    EXPECT_GE(id.position.left, chart.position.left + chart.position.width);
    EXPECT_LE(id.position.left + id.position.width, 1.0);

    expectCornerText(g.control(f.children[2]), "Compression",
                     {0.07552083333, 0.8867924528, 0.08203125, 0.03144654088}, 0);
    expectCornerText(g.control(f.children[3]), "Rebound",
                     {0.07682291667, 0.1257861635, 0.06119791667, 0.0251572327}, 8);
    expectLogo(g.axes(f.children[4]), colorsOf(mat.at("mat5")));

    // Closing only hides it: the chart stays reachable for the actions.
    g.closeFigure(n);
    EXPECT_TRUE(g.isAxes(f.children[0]));
}

// Every child's place in points (left, width) in a window of width points.
std::vector<std::pair<double, double>> pointsAcross(const graphics::Graphics& g,
                                                    const graphics::Figure& f) {
    std::vector<std::pair<double, double>> out;
    for (graphics::ObjectId id : f.children) {
        const Rect& r = g.isAxes(id) ? g.axes(id).position : g.control(id).position;
        out.emplace_back(r.left * f.position.width, r.width * f.position.width);
    }
    return out;
}

// fitIdentificationList returns the window width it settles on, 600 when every line already fits.
TEST(ComparisonWindow, WidensSoThatTheLongestIdentificationLineShowsInFull) {
    graphics::Graphics g;
    g.newFigure();
    const int n = windows::plotfigure(g, testing::generatedResources());
    const graphics::Figure& f = g.figure(n);
    const auto before = pointsAcross(g, f);
    const graphics::Axes& id = g.axes(f.children[1]);
    const graphics::Font font = windows::identificationFont();
    EXPECT_EQ(font, (graphics::Font{"times", 7}));

    // Lines that fit leave the window as specified.
    EXPECT_EQ(windows::fitIdentificationList(g, n, {"1  Comp:  D21"}), 600);
    EXPECT_EQ(f.position, (Rect{150, 75, 600, 450}));
    EXPECT_EQ(pointsAcross(g, f), before);

    // widestIdentificationLines builds its lines from the widest entry of each list rather than
    // from every combination.
    windows::IdentificationItems items;
    items.compressionValves = {"D21", "WWW88", "L50"};
    items.reboundValves = {"D21", "M90"};
    items.lsc = items.lsr = {"0", "10", "40"};
    items.hsc = items.hsr = {"0", "50", "111"};
    const auto lines = windows::widestIdentificationLines(items);
    ASSERT_EQ(lines.size(), 2u);
    // Digits are all as wide: the first of the widest items serves.
    EXPECT_EQ(lines[0], "14  Comp:  WWW88 - LSC10 - HSC111  /   Reb:  M90 - LSR10 - HSR111");
    const double width = windows::fitIdentificationList(g, n, lines);
    EXPECT_GT(width, 600);
    // Only the width may change; left, bottom and height stay as specified.
    EXPECT_EQ(f.position, (Rect{150, 75, width, 450})) << "wider, same place and height";

    // Every child keeps its place and size in points: the chart its specified
    // 0.6497 x 600 points; the list gets the extra width.
    const auto after = pointsAcross(g, f);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].first, before[i].first, 1e-9) << i;
        EXPECT_NEAR(after[i].second, before[i].second, 1e-9) << i;
    }
    EXPECT_NEAR(g.axes(f.children[0]).position.width * width, 0.6497395833 * 600, 1e-9);
    // Text in the identification list starts a tenth of the list's width in from its left edge.
    const double textStart = (id.position.left + 0.1 * id.position.width) * width;
    for (const std::string& line : lines) {
        EXPECT_LE(textStart + graphics::textWidthPoints(line, font), width) << line;
    }
    // Fitting again changes nothing.
    EXPECT_EQ(windows::fitIdentificationList(g, n, lines), width);
    EXPECT_EQ(pointsAcross(g, f), after);
}

// A valve name of any length (a library entry of 100,000 characters) never
// makes the window wider than the cap: the list shows such lines cut.
TEST(ComparisonWindow, ALongNameNeverSizesTheWindowPastTheCap) {
    for (std::size_t length : {40u, 400u, 100000u}) {
        SCOPED_TRACE(length);
        graphics::Graphics g;
        g.newFigure();
        const int n = windows::plotfigure(g, testing::generatedResources());
        const graphics::Figure& f = g.figure(n);
        windows::IdentificationItems items;
        items.compressionValves = {"D21", std::string(length, 'W')};
        items.reboundValves = {"D21"};
        items.lsc = items.lsr = {"0", "10"};
        items.hsc = items.hsr = {"0", "50"};
        const auto lines = windows::widestIdentificationLines(items);
        // Each length gets its own Graphics, so every fit starts from the 600-point window.
        const double width = windows::fitIdentificationList(g, n, lines);
        EXPECT_LE(width, windows::kWidestChartWindow);
        EXPECT_EQ(f.position.width, width);
        EXPECT_EQ(f.position.height, 450);
        // The room for a line ends inside the window, a margin before its edge.
        const graphics::Axes& id = g.axes(f.children[1]);
        const double textStart = (id.position.left + 0.1 * id.position.width) * width;
        const double room = windows::identificationRoom(g, n);
        // The room for a line runs from the text start to 10 points before the window's right
        // edge.
        EXPECT_NEAR(textStart + room, width - 10, 1e-9);
        const double needed = graphics::textWidthPoints(lines[0], windows::identificationFont());
        // Names that fit make the window only as wide as they need; names that do not fit stop it
        // at exactly the cap.
        if (needed <= room) {
            EXPECT_LT(width, windows::kWidestChartWindow);  // short names: just wide enough
        } else {
            EXPECT_EQ(width, windows::kWidestChartWindow);
        }
    }
}

// Each case gives the builder, the data file's stem, the window title, the tag suffix and the
// Compression label's position and font size, which differ between the two windows.
struct TurnCase {
    std::function<int(graphics::Graphics&, const fs::path&)> build;
    std::string file, title, side;
    Rect compressionText;
    double compressionSize;
};

// No figure is created first here, so each builder's figure number is used only as returned.
TEST(TurnWindows, BuiltFromTheirResourcesAndLogo) {
    const std::vector<TurnCase> cases = {
        {balance::lht,
         "lht",
         "Left Hand Turn",
         "lht",
         {0.08463541667, 0.9182389937, 0.08984375, 0.035639413},
         0},
        {balance::rht,
         "rht",
         "Right Hand Turn",
         "rht",
         {0.08463541667, 0.9245283019, 0.08333333333, 0.02935010482},
         8},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.title);
        graphics::Graphics g;
        const auto mat =
            datafile::readAllVariables(testing::generatedResources() / (c.file + ".mat"));
        const int n = c.build(g, testing::generatedResources());
        const graphics::Figure& f = g.figure(n);
        expectChartFrame(f, c.title, mat);
        // The identification axes comes first here, unlike in the comparison window, and the
        // balance axes sits below the force chart.
        ASSERT_EQ(f.children.size(), 6u);

        const graphics::Axes& id = g.axes(f.children[0]);
        EXPECT_EQ(id.tag, "ID_" + c.side);
        EXPECT_FALSE(id.visible);
        EXPECT_EQ(id.position, (Rect{0.73, 0.08, 0.25, 0.88}));
        EXPECT_EQ(id.colorOrder, colorsOf(mat.at("mat1")));

        const graphics::Axes& force = g.axes(f.children[1]);
        EXPECT_EQ(force.tag, "plotwindow_" + c.side);
        EXPECT_EQ(force.position, (Rect{0.08, 0.375, 0.65, 0.585}));
        EXPECT_TRUE(force.visible && force.box && force.grid);
        EXPECT_EQ(force.xlim, (graphics::Limits{0, 10}));
        EXPECT_EQ(force.ylim, (graphics::Limits{-500, 500}));
        EXPECT_EQ(force.colorOrder, colorsOf(mat.at("mat2")));
        EXPECT_EQ(force.tickFont, (graphics::Font{"times", 8}));
        EXPECT_EQ(force.title.text, c.title);
        EXPECT_EQ(force.ylabel.text, "Force (lbs)");
        // The force chart has no x label; the velocity label belongs to the balance chart below
        // it.
        EXPECT_EQ(force.xlabel.text, "");
        EXPECT_EQ(force.title.font.angle, "italic");

        expectCornerText(g.control(f.children[2]), "Compression", c.compressionText,
                         c.compressionSize);

        const graphics::Axes& balance = g.axes(f.children[3]);
        EXPECT_EQ(balance.tag, "balance_" + c.side);
        EXPECT_EQ(balance.position,
                  (Rect{0.07942708333, 0.07966457023, 0.6510416667, 0.249475891}));
        EXPECT_EQ(balance.ylim, (graphics::Limits{0, 100}));
        EXPECT_EQ(balance.colorOrder, colorsOf(mat.at("mat3")));
        EXPECT_EQ(balance.xlabel.text, "Velocity (inches/s)");
        EXPECT_EQ(balance.ylabel.text, "% Front");
        EXPECT_EQ(balance.title.text, "");

        expectCornerText(g.control(f.children[4]), "Rebound",
                         {0.08463541667, 0.3857442348, 0.08333333333, 0.02935010482}, 8);
        expectLogo(g.axes(f.children[5]), colorsOf(mat.at("mat4")));
    }
}

// Two warnings are opened, and the main window is made current before the click, so OK must close
// the window it belongs to, not whichever one is current.
TEST(WarningWindow, OkClosesItsOwnWindowOnly) {
    graphics::Graphics g;
    g.newFigure();
    const int first = windows::warningct(g, testing::generatedResources());
    const int second = windows::warningct(g, testing::generatedResources());
    const graphics::Figure& f = g.figure(first);
    EXPECT_EQ(f.name, "Norrsten Racing");
    EXPECT_EQ(f.position, (Rect{348, 298, 320, 133}));
    EXPECT_EQ(f.units, Units::Pixels);
    EXPECT_FALSE(f.resizable);
    EXPECT_EQ(f.paper.position, (Rect{18, 180, 576, 432}));
    ASSERT_EQ(f.children.size(), 3u);
    const graphics::Control& ok = g.control(f.children[0]);
    EXPECT_EQ(ok.string, "OK");
    EXPECT_EQ(ok.position, (Rect{101.25, 14.25, 43.5, 19.5}));
    EXPECT_EQ(ok.units, Units::Points);
    EXPECT_EQ(ok.font, (graphics::Font{"arial", 10, "bold"}));
    const graphics::Control& title = g.control(f.children[1]);
    EXPECT_EQ(title.string, "WARNING !!");
    EXPECT_EQ(title.font, (graphics::Font{"arial", 8.941176470588236, "demi"}));
    EXPECT_EQ(title.foreground, (graphics::Color{0.5019607843, 0, 0}));
    const graphics::Control& message = g.control(f.children[2]);
    EXPECT_EQ(message.string,
              "You have reached the maximum number of overlays. Press CLEAR to start over.");
    EXPECT_EQ(message.align, graphics::Align::Left);
    EXPECT_EQ(message.position, (Rect{27, 37.5, 199.5, 34.5}));

    // The main window is current when OK is clicked in the first warning.
    g.selectFigure(1);
    ASSERT_TRUE(ok.onClick);
    // The handler is copied out first because the click removes the window that holds ok.
    const auto click = ok.onClick;
    click();
    // The first warning is gone entirely, not just hidden, while the second warning and the main
    // window stay open.
    EXPECT_FALSE(g.exists(first));
    EXPECT_TRUE(g.isOpen(second));
    EXPECT_TRUE(g.isOpen(1));
}

// A data file holding just a colour in mat0 and a size of 14 in mat1 shows that the OK font size
// is read from mat1.
TEST(WarningWindow, OkFontSizeComesFromItsDataFile) {
    testing::ScratchFolder dir("warning-size");
    datafile::writeVariables(dir.path() / "warningCT.mat",
                             {{"mat0", datafile::NumberMatrix{1, 3, {0.5, 0.5, 0.5}}},
                              {"mat1", datafile::Value::number(14)}});
    graphics::Graphics g;
    const int n = windows::warningct(g, dir.path());
    EXPECT_EQ(g.control(g.figure(n).children[0]).font.size, 14);
}

struct MissingCase {
    std::string builder, removed;
    std::function<int(graphics::Graphics&, const fs::path&)> build;
};

// Each builder is run on a copy of the generated resources with one file removed; the error must
// name that file and the folder, and no figure may be left behind.
TEST(WindowBuilders, MissingFileNamesFileAndFolderAndBuildsNothing) {
    const std::vector<MissingCase> cases = {
        {"plotfigure", "plotfigure.mat", windows::plotfigure},
        {"plotfigure", "logo_plot.bmp", windows::plotfigure},
        {"lht", "lht.mat", balance::lht},
        {"lht", "logo_plot.bmp", balance::lht},
        {"rht", "rht.mat", balance::rht},
        {"rht", "logo_plot.bmp", balance::rht},
        {"warningct", "warningCT.mat", windows::warningct},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.builder + " without " + c.removed);
        testing::ScratchFolder dir("missing");
        testing::copyGenerated(dir.path());
        fs::remove(dir.path() / c.removed);
        graphics::Graphics g;
        try {
            c.build(g, dir.path());
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string message = e.what();
            // Only the stem is required, so the message may name the file with or without its
            // extension.
            EXPECT_NE(message.find(fs::path(c.removed).stem().string()), std::string::npos)
                << message;
            EXPECT_NE(message.find(dir.path().string()), std::string::npos) << message;
        }
        EXPECT_TRUE(g.allFigures().empty());
    }
}

// mat3 is replaced with text where four numbers are expected; the error must name the data file,
// the variable and what it should hold.
TEST(WindowBuilders, WrongKindOfResourceNamesFileAndVariable) {
    testing::ScratchFolder dir("wrong");
    testing::copyGenerated(dir.path());
    auto mat = datafile::readAllVariables(dir.path() / "plotfigure.mat");
    mat["mat3"] = datafile::Value::text("right of the chart");
    // The variables are copied into a NamedValues list so the whole file can be written back with
    // the one changed entry.
    datafile::NamedValues values(mat.begin(), mat.end());
    datafile::writeVariables(dir.path() / "plotfigure.mat", values);
    graphics::Graphics g;
    try {
        windows::plotfigure(g, dir.path());
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("plotfigure"), std::string::npos) << message;
        EXPECT_NE(message.find("mat3"), std::string::npos) << message;
        EXPECT_NE(message.find("four numbers"), std::string::npos) << message;
    }
    // The failed build must leave no figure behind.
    EXPECT_TRUE(g.allFigures().empty());
}

}  // namespace
}  // namespace kelmodex
