// The main window against its layout table: every control, the logo axes,
// the action each button sends, and which controls may overlap.
#include "windows/mainwindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "window_fixture.h"
#include "windows/contact.h"

namespace kelmodex::windows {
namespace {

using graphics::Align;
using graphics::Color;
using graphics::ControlStyle;
using graphics::Font;
using graphics::Rect;
using graphics::Units;

// Each channel is a fraction from 0 to 1. Tests compare these colours through near(), so a
// control's colour only has to agree with them to within 1e-9 per channel.
constexpr Color B{0.6509803922, 0.6352941176, 0.5490196078};  // window beige
constexpr Color L{0, 0.3529411765, 0.6705882353};             // label blue
constexpr Color O{0.9725490196, 0.7450980392, 0.1725490196};  // accent orange
constexpr Color G{0.9411764706, 0.9411764706, 0.9411764706};  // title grey
constexpr Color K{0, 0, 0};
constexpr Color W{1, 1, 1};
// These fill the units column of kLayout. A row's four position numbers are read in whichever unit
// it names, and screenBox converts points to pixels at 4/3 pixel each.
constexpr Units px = Units::Pixels;
constexpr Units pt = Units::Points;
// Short aliases keep each kLayout row to one or two lines. The single letters C, Le and R fill the
// alignment column.
constexpr ControlStyle Push = ControlStyle::PushButton, Label = ControlStyle::Text,
                       Edit = ControlStyle::Edit, Popup = ControlStyle::PopupMenu,
                       Check = ControlStyle::CheckBox, Radio = ControlStyle::RadioButton,
                       Frame = ControlStyle::Frame;
constexpr Align C = Align::Center, Le = Align::Left, R = Align::Right;
// arial gives only a name, arial7 adds size 7, and none is a default-constructed Font. Each is
// compared with a control's font by plain equality, so every field of the Font must match.
const Font arial{"arial"};
const Font arial7{"arial", 7};
const Font none{};
// Builds an arial Font from a size and optional weight and angle. Several rows pass size 0, and
// that 0 is compared exactly as given.
Font ar(double size, const char* weight = "normal", const char* angle = "normal") {
    return {"arial", size, weight, angle};
}

// "@matN": the text of that resource; "@contact": the support contact line.
struct Row {
    // SCOPED_TRACE messages and the overlap test's allowed pairs also use this number. The row {0}
    // leaves every other field at its default, which the creation-order test never reads because
    // for that row it only checks that the child is an axes.
    int number = 0;  // 0: the logo axes; 72..74: the controls the program adds
    ControlStyle style = ControlStyle::Text;
    // An empty tag means the control's tag must itself be empty. It does not mean "not checked".
    const char* tag = "";
    const char* text = "";
    Rect position{};
    Units units = Units::Pixels;
    // An empty action means the control must send no word of its own.
    // EveryButtonSendsItsActionWord relies on this when it checks onClick.
    const char* action = "";
    // Literal text, "@matN", "@contact", or "*". Only "*" skips the tooltip check, so an empty
    // string requires an empty tooltip.
    const char* tooltip = "";
    // Compared exactly with the control's value. For example, HSC expects 31, LSC 21, and the US
    // radio button 1.
    double value = 0;
    Font font{};
    Align align = Align::Center;
    // Both colours go through near(), not ==.
    Color foreground{}, background{};
};

// The slope edit (65) and the Linear button (66) share one tooltip. Both rows point at this string
// so they cannot drift apart.
const char* kLinearTip = "Enter a slope in [N/m/s] or [lbs/inch/s] to get a linear plot.";

// Transcribed from the layout, in creation order.
// clang-format off
const std::vector<Row> kLayout = {
    {1, Push, "", "Clear", {199, 245, 53, 17}, px, "clear", "@mat1", 0, arial, C, L, B},
    {2, Push, "", "Plot", {136, 245, 53, 17}, px, "view",
     "Plots the damper you built. You can overlay up to 7 graphs.", 0, arial, C, L, B},
    {3, Label, "", "Compression", {95, 524, 90, 19}, px, "", "", 0, ar(10, "demi", "italic"), R, L, B},
    {4, Label, "", "Rebound", {201, 524, 79, 19}, px, "", "", 0, ar(10, "demi", "italic"), Le, L, B},
    {5, Label, "", "Dexline", {-19, 559, 417, 23}, px, "", "", 0, ar(10, "demi", "italic"), C, G, K},
    {6, Label, "", "KELMO", {-23, 581, 417, 37}, px, "", "", 0, ar(24, "bold", "italic"), C, G, K},
    {7, Edit, "xmax", "10", {146, 128, 40, 17}, px, "", "", 0, {"times", 7}, C, K, W},
    {8, Edit, "xmin", "0", {93, 128, 40, 17}, px, "", "", 0, {"times", 7}, C, K, W},
    {9, Edit, "ymin", "-500", {200, 128, 40, 17}, px, "", "", 0, {"times", 7}, C, K, W},
    {10, Edit, "ymax", "500", {253, 128, 40, 17}, px, "", "", 0, {"times", 7}, C, K, W},
    {11, Label, "", "vmin", {93, 112, 40, 16}, px, "", "", 0, ar(0, "normal", "italic"), C, L, B},
    {12, Label, "", "vmax", {146, 112, 40, 16}, px, "", "", 0, ar(0, "normal", "italic"), C, L, B},
    {13, Label, "", "fmax", {253, 112, 40, 16}, px, "", "", 0, ar(0, "normal", "italic"), C, L, B},
    {14, Label, "", "fmin", {200, 112, 40, 16}, px, "", "", 0, ar(0, "normal", "italic"), C, L, B},
    {15, Popup, "HSC", "", {120, 443, 67, 19}, px, "", "", 31, none, C, K, W},
    {16, Popup, "LSC", "", {120, 469, 67, 19}, px, "", "", 21, arial, C, K, W},
    {17, Popup, "LSR", "", {199, 469, 67, 19}, px, "", "", 21, arial, C, K, W},
    {18, Popup, "HSR", "", {199, 443, 67, 19}, px, "", "", 31, none, C, K, W},
    {19, Push, "", "Import", {199, 176, 53, 17}, px, "import", "@mat7", 0, arial, C, L, B},
    {20, Push, "", "Export #     ", {199, 210, 96, 17}, px, "export", "@mat9", 0, arial, Le, L, B},
    {21, Edit, "plotindex", "1", {272, 210, 23, 17}, px, "", "", 0, {"", 7}, C, K, W},
    {22, Check, "clearall", "", {256, 248, 14, 13}, px, "", "", 1, none, C, K, B},
    {23, Label, "", "All", {269, 247, 15, 13}, px, "", "", 0, ar(7), R, L, B},
    {24, Edit, "motionratio", "1", {168, 306, 49, 19}, px, "",
     "Allows to get damping force at wheel by entering motion ratio.", 0, none, C, K, W},
    {25, Label, "", "Motion Ratio [W/D]", {45, 306, 116, 17}, px, "", "", 0, arial, R, L, B},
    {26, Push, "", "Update #     ", {89, 210, 100, 17}, px, "overwrite",
     "Updates selected damper curve", 0, arial, Le, L, B},
    {27, Edit, "curveselect", "1", {166, 210, 23, 17}, px, "", "", 0, none, C, K, W},
    {28, Push, "", "Save", {74, 176, 53, 17}, px, "save",
     "Saves latest plotted damper curve for easy access through the LOAD button", 0, arial, C, L, B},
    {29, Push, "", "Load", {136, 176, 53, 17}, px, "load", "Load a saved damper curve.", 0, arial,
     C, L, B},
    {30, Push, "", "Roehrig", {262, 176, 67, 17}, px, "roehrig",
     "Imports a *.txt file that have been exported from Roehrig.", 0, arial, C, L, B},
    {31, Push, "", "Print", {168, 87, 53, 17}, px, "print", "", 0, arial, C, L, B},
    {32, Push, "", "Add 3rd", {220, 306, 56, 17}, px, "add3rd", "@mat13", 0, arial, C, L, B},
    {33, Popup, "CompressionValve", "", {120, 494, 67, 19}, px, "", "", 1, none, C, K, W},
    {34, Popup, "ReboundValve", "", {199, 494, 67, 19}, px, "", "", 1, none, C, K, W},
    {35, Radio, "SIUnits", "", {69, 137, 14, 13}, px, "si", "", 0, none, C, K, B},
    {36, Radio, "USUnits", "", {69, 120, 14, 13}, px, "us", "", 1, none, C, K, B},
    {37, Push, "", "Rescale", {302, 128, 53, 17}, px, "rescale", "", 0, arial, C, L, B},
    {38, Frame, "", "", {90, 408, 205, 18}, px, "", "", 0, none, C, K, B},
    {39, Label, "", "Hold cursor over buttons for instructions", {92, 410, 202, 14}, px, "", "", 0,
     {"times", 0, "light", "italic"}, C, L, B},
    {40, Label, "", " Hold", {212, 159, 38, 14}, px, "", "", 0, ar(7), Le, L, B},
    {41, Check, "holdimport", "", {199, 161, 14, 13}, px, "", "Keep Import curve on graph", 0, none,
     C, K, B},
    {42, Check, "holdroehrig", "", {262, 161, 14, 13}, px, "", "Keep Roehrig curve on graph", 0,
     none, C, K, B},
    {43, Label, "", " Hold", {275, 159, 38, 14}, px, "", "", 0, ar(7), Le, L, B},
    {44, Frame, "", "", {-4.5, 417.75, 306.75, 3}, pt, "", "", 0, none, C, K, O},
    {45, Frame, "", "", {126, 5, 125, 55}, px, "", "", 0, none, C, K,
     {0.7529411765, 0.7529411765, 0.7529411765}},
    {0},  // the logo axes
    {46, Frame, "", "", {189, -1.5, 106.5, 51}, pt, "", "", 0, none, C, K, K},
    {47, Frame, "", "", {-15.75, -0.75, 118.5, 51}, pt, "", "", 0, none, C, K, K},
    {48, Frame, "", "", {79.5, 43.5, 130.5, 6.75}, pt, "", "", 0, none, C, K, K},
    {49, Frame, "", "", {74.25, -1.5, 130.5, 6.75}, pt, "", "", 0, none, C, K, K},
    {50, Push, "", "EXIT", {336, 1, 53, 19}, px, "exit", "", 0, ar(9, "demi"), C, O, K},
    {51, Frame, "", "", {-11.25, 49.5, 306.75, 3}, pt, "", "", 0, none, C, K, O},
    {52, Label, "", "Help", {0.75, 0, 24, 11.25}, pt, "", "@contact", 0, ar(0, "demi"), C, G, K},
    {53, Frame, "", "", {-11.25, 459.75, 311.25, 6.75}, pt, "", "", 0, none, C, K, K},
    {54, Label, "", "      2.2", {250, 451.5, 40, 10.5}, pt, "", "@contact", 0, ar(0, "demi"), C,
     G, K},
    // What All adds to Print, said where the user sees the box.
    {55, Check, "printall", "", {228, 89, 14, 13}, px, "",
     "All: Print also prints every other open window with a chart (turn windows, shim stack "
     "designer), each on its own page", 0, none, C, K, B},
    {56, Label, "", "Metric", {25, 138, 40, 14}, px, "", "", 0, arial, R, L, B},
    {57, Label, "", "Imperial", {25, 121, 40, 14}, px, "", "", 0, arial, R, L, B},
    {58, Label, "", "Piston", {45, 329, 116, 17}, px, "", "", 0, arial, R, L, B},
    {59, Edit, "piston", "40", {168, 329, 49, 19}, px, "", "Enter dimension of piston", 0, none, C,
     K, W},
    {60, Label, "", "External Shaft", {45, 352, 116, 17}, px, "", "", 0, arial, R, L, B},
    {61, Edit, "externalshaft", "12", {168, 352, 49, 19}, px, "",
     "Enter dimension of external shaft", 0, none, C, K, W},
    {62, Label, "", "Internal Shaft", {45, 375, 116, 17}, px, "", "", 0, arial, R, L, B},
    {63, Edit, "internalshaft", "12", {168, 375, 49, 19}, px, "",
     "Enter dimension of internal shaft. For non through-rod damper enter 0", 0, none, C, K, W},
    {64, Push, "", "Setting", {349, 541, 40, 17}, px, "stacks", "Push to get setting information",
     0, arial, Le, L, B},
    {65, Edit, "slope", "25", {168, 283, 49, 19}, px, "", kLinearTip, 0, none, C, K, W},
    {66, Push, "", "Linear", {220, 283, 56, 17}, px, "linear", kLinearTip, 0, arial, C, L, B},
    {67, Label, "", " All", {244, 88, 38, 14}, px, "", "", 0, ar(7), Le, L, B},
    {68, Push, "", "LSC", {88, 468, 30, 17}, px, "lscscan", "Click to scan low speed compression",
     0, arial, C, L, B},
    {69, Push, "", "HSC", {88, 443, 30, 17}, px, "hscscan", "Click to scan high speed compression",
     0, arial, C, L, B},
    {70, Push, "", "LSR", {269, 468, 30, 17}, px, "lsrscan", "Click to scan low speed rebound", 0,
     arial, C, L, B},
    {71, Push, "", "HSR", {269, 443, 30, 17}, px, "hsrscan", "Click to scan high speed rebound", 0,
     arial, C, L, B},
    // Added by the program; their places are checked by the overlap test.
    {72, Push, "", "Balance", {105, 87, 53, 17}, px, "balance",
     "Compares front and rear damping of curves 1 to 4 for a left-hand and a right-hand turn", 0,
     arial, C, L, B},
    {73, Label, "valveseatcompression", "", {60, 496, 58, 15}, px, "", "*", 0, arial, R, L, B},
    {74, Label, "valveseatrebound", "", {269, 496, 58, 15}, px, "", "*", 0, arial, Le, L, B},
    {75, Push, "trackdata", "Track data\u2026", {292, 87, 84, 17}, px, "", "*", 0, arial, C, L, B},
    {76, Push, "dynorun", "Dyno run\u2026", {331, 176, 56, 17}, px, "", "*", 0, arial7, C, L, B},
};
// clang-format on

bool near(const Color& a, const Color& b) {
    // Compares only r, g and b, each within 1e-9. This absorbs the rounding in the ten-digit
    // decimal fractions above.
    return std::abs(a.r - b.r) < 1e-9 && std::abs(a.g - b.g) < 1e-9 && std::abs(a.b - b.b) < 1e-9;
}

// Every test starts from a fresh Graphics holding only the main window, built from the generated
// resource file. The fixture records each word the window sends.
class MainWindowTest : public ::testing::Test {
  protected:
    // The resources must be read before building, because buildMainWindow takes them as input.
    void SetUp() override {
        // generatedResources writes the resource folder only on its first call in a run, so later
        // tests read the same files.
        mat = datafile::readAllVariables(testing::generatedResources() /
                                         "kelmodex_interface_v22.mat");
        // The callback appends every word sent. A test can clear sent, fire a handler, and compare
        // the whole list. The returned number is the figure the window was built in.
        figure = buildMainWindow(g, mat, [this](const std::string& w) { sent.push_back(w); });
    }
    // Resolves an "@matN" tooltip marker to the text stored under that variable.
    std::string resourceText(const std::string& name) const { return mat.at(name).text(); }

    graphics::Graphics g;
    Resources mat;
    std::vector<std::string> sent;
    // Stays 0 until SetUp has built the window.
    int figure = 0;
};

// In a fresh Graphics the main window gets figure number 1. Its name, outer rectangle, colour,
// paper set-up and tag are checked as fixed values.
TEST_F(MainWindowTest, WindowProperties) {
    EXPECT_EQ(figure, 1);
    const graphics::Figure& f = g.figure(figure);
    EXPECT_EQ(f.name, "Norrsten Racing");
    EXPECT_FALSE(f.numberTitle);
    EXPECT_EQ(f.position, (Rect{323, 54, 388, 622}));
    EXPECT_EQ(f.units, Units::Pixels);
    EXPECT_FALSE(f.resizable);
    EXPECT_TRUE(near(f.color, B));
    // The colour map has one entry for each row of mat0.
    EXPECT_EQ(f.colormap.size(), mat.at("mat0").numbers().rows);
    EXPECT_EQ(f.tag, "Fig1");
    EXPECT_EQ(f.paper.type, "a4letter");
    EXPECT_EQ(f.paper.orientation, "landscape");
    EXPECT_EQ(f.paper.units, "points");
    EXPECT_EQ(f.paper.position, (Rect{280.5, 132, 280.5, 331.5}));
    // Building the window leaves it as the current figure.
    EXPECT_EQ(g.currentFigureNumber(), figure);
}

// Child i must match kLayout[i], so a control created out of order makes every later row fail too.
TEST_F(MainWindowTest, EveryControlMatchesTheLayoutInCreationOrder) {
    const auto& children = g.figure(figure).children;
    // The size is asserted first so that children[i] below stays in range.
    ASSERT_EQ(children.size(), kLayout.size());
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        const Row& row = kLayout[i];
        // The trace shows the layout number rather than the index, so messages use the same
        // numbers as the overlap test.
        SCOPED_TRACE("control #" + std::to_string(row.number));
        // For the logo axes only the kind of object is checked here.
        // LogoAxesHoldThePlaceholderImage checks its properties.
        if (row.number == 0) {
            EXPECT_TRUE(g.isAxes(children[i]));
            continue;
        }
        // ASSERT, because g.control on something that is not a control must not be reached.
        ASSERT_TRUE(g.isControl(children[i]));
        const graphics::Control& c = g.control(children[i]);
        EXPECT_EQ(c.style, row.style);
        EXPECT_EQ(c.tag, row.tag);
        EXPECT_EQ(c.string, row.text);
        EXPECT_EQ(c.position, row.position);
        EXPECT_EQ(c.units, row.units);
        EXPECT_EQ(c.action, row.action);
        EXPECT_EQ(c.value, row.value);
        EXPECT_EQ(c.font, row.font);
        EXPECT_EQ(c.align, row.align);
        EXPECT_TRUE(near(c.foreground, row.foreground));
        EXPECT_TRUE(near(c.background, row.background));
        // Frame 45 is the only hidden control. For that reason the overlap test leaves it out.
        EXPECT_EQ(c.visible, row.number != 45);
        const std::string tip = row.tooltip;
        // The tooltip marker is resolved in this order: "@contact" gives kSupportContact,
        // "@mat..." gives that resource's text, "*" is skipped, and anything else must match
        // literally.
        if (tip == "@contact") {
            EXPECT_EQ(c.tooltip, kSupportContact);
        } else if (tip.rfind("@mat", 0) == 0) {
            EXPECT_EQ(c.tooltip, resourceText(tip.substr(1)));
        } else if (tip != "*") {
            EXPECT_EQ(c.tooltip, tip);
        }
    }
}

// byNumber finds a control by its layout number through its index in kLayout. It throws Error for
// a number the table does not hold.
TEST_F(MainWindowTest, LookDetailsOfFramesAndBands) {
    const auto& children = g.figure(figure).children;
    auto byNumber = [&](int n) -> const graphics::Control& {
        for (std::size_t i = 0; i < kLayout.size(); ++i) {
            if (kLayout[i].number == n) return g.control(children[i]);
        }
        throw Error("no control " + std::to_string(n));
    };
    // Asserted before the optional border is dereferenced on the next line.
    ASSERT_TRUE(byNumber(38).border.has_value());
    EXPECT_TRUE(near(*byNumber(38).border, L));  // hint frame: beige with a blue border
    // Band 44 may have no border at all, but if it has one, the border must be the accent orange.
    EXPECT_TRUE(!byNumber(44).border || near(*byNumber(44).border, O));
}

// Each popup's items must equal, in order and count, the texts of the cells in the resource table
// named next to its tag.
TEST_F(MainWindowTest, PopupsHoldTheResourceItemLists) {
    const std::vector<std::pair<std::string, std::string>> lists = {{"HSC", "mat2"},
                                                                    {"LSC", "mat3"},
                                                                    {"LSR", "mat4"},
                                                                    {"HSR", "mat5"},
                                                                    {"CompressionValve", "mat14"},
                                                                    {"ReboundValve", "mat15"}};
    for (const auto& [tag, var] : lists) {
        SCOPED_TRACE(tag);
        // findControl returns null for an unknown tag. Hence the ASSERT before dereferencing.
        const graphics::Control* c = g.findControl(tag);
        ASSERT_NE(c, nullptr);
        const auto& cells = mat.at(var).cells().cells;
        // The counts are asserted first so that items[i] below stays in range.
        ASSERT_EQ(c->items.size(), cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(c->items[i], cells[i].text());
    }
    // The start-up choices as the user sees them.
    EXPECT_EQ(g.findControl("LSC")->selectedItem(), "20");
    // These are checked as the item texts the user sees, not as indices into the list.
    EXPECT_EQ(g.findControl("HSC")->selectedItem(), "30");
    EXPECT_EQ(g.findControl("CompressionValve")->selectedItem(), "D21");
}

// Exactly one object may carry the tag "Axes1". The test then checks its placement, hidden frame,
// limits and image.
TEST_F(MainWindowTest, LogoAxesHoldThePlaceholderImage) {
    const auto axes = g.findByTag("Axes1");
    ASSERT_EQ(axes.size(), 1u);
    const graphics::Axes& a = g.axes(axes[0]);
    EXPECT_EQ(a.position, (Rect{138, 8, 115, 51}));
    EXPECT_EQ(a.units, Units::Pixels);
    EXPECT_FALSE(a.visible);
    EXPECT_TRUE(a.yReversed);
    // The limits run half a unit past the image size, 115 columns by 51 rows, so each pixel centre
    // falls on a whole number from 1 to 115 and from 1 to 51.
    EXPECT_EQ(a.xlim, (graphics::Limits{0.5, 115.5}));
    EXPECT_EQ(a.ylim, (graphics::Limits{0.5, 51.5}));
    // The axes' colour order has one entry for each row of mat16.
    EXPECT_EQ(a.colorOrder.size(), mat.at("mat16").numbers().rows);
    EXPECT_FALSE(a.title.visible || a.xlabel.visible || a.ylabel.visible);
    ASSERT_TRUE(a.image.has_value());
    ASSERT_EQ(a.image->rows, 51u);
    ASSERT_EQ(a.image->cols, 115u);
    // The file stores the picture column by column: pixel (r, c) is element c * 51 + r, and
    // the smallest value shows as the colour map's first colour.
    const auto& m = mat.at("mat17").numbers();
    const auto& colormap = g.figure(figure).colormap;
    // Three sample pixels: two opposite corners and one near the middle. Each is checked only
    // where the stored value is 0.
    for (auto [r, c] : {std::pair<std::size_t, std::size_t>{0, 0}, {25, 60}, {50, 114}}) {
        if (m.at(r, c) == 0) {
            EXPECT_EQ(a.image->at(r, c), colormap.front());
        }
    }
    // Every pixel stored as 63 must show the colour map's last entry. Requiring more than 100 such
    // pixels keeps the loop from passing on an empty picture.
    int inked = 0;
    for (std::size_t r = 0; r < 51; ++r) {
        for (std::size_t c = 0; c < 115; ++c) {
            if (m.at(r, c) == 63) {
                ++inked;
                EXPECT_EQ(a.image->at(r, c), colormap.back());
            }
        }
    }
    EXPECT_GT(inked, 100);
}

// The close box must send "exit" and nothing else, and must leave the window to the handling of
// that word.
TEST_F(MainWindowTest, CloseBoxSendsExit) {
    // The handler is copied out so that it can be called after sent is cleared.
    const auto request = g.figure(figure).closeRequest;
    ASSERT_TRUE(request);
    // Cleared so that only words from this request are compared.
    sent.clear();
    request();
    EXPECT_EQ(sent, (std::vector<std::string>{"exit"}));
    EXPECT_TRUE(g.isOpen(figure)) << "EXIT itself closes the windows";
}

// Controls with an action word must be push or radio buttons and send exactly that word once.
// Controls without one must have no click handler, except the two valve popups, which send their
// seat display's tag, and two buttons the program wires up itself. Finally, the distinct words
// must equal the expected set.
TEST_F(MainWindowTest, EveryButtonSendsItsActionWord) {
    std::set<std::string> words;
    for (graphics::ObjectId id : g.figure(figure).children) {
        // The logo axes are not a control and send nothing.
        if (!g.isControl(id)) continue;
        const graphics::Control& c = g.control(id);
        const bool clickable =
            c.style == ControlStyle::PushButton || c.style == ControlStyle::RadioButton;
        if (c.action.empty()) {
            // Choosing a valve only updates its seat display; no other control without
            // an action word does anything.
            // "Track data…" gets its click from the program, which opens that window.
            // "Dyno run…" too, which reads raw runs.
            if (c.tag == "trackdata" || c.tag == "dynorun") continue;
            const bool valve = c.tag == "CompressionValve" || c.tag == "ReboundValve";
            // The cast tests whether an onClick handler is set. It must be set exactly for the two
            // valve popups.
            ASSERT_EQ(static_cast<bool>(c.onClick), valve) << c.string << c.tag;
            if (valve) {
                sent.clear();
                c.onClick();
                // For example, CompressionValve must send "valveseatcompression", the tag of
                // control 73, which displays its seat.
                EXPECT_EQ(sent, std::vector<std::string>{c.tag == "CompressionValve"
                                                             ? "valveseatcompression"
                                                             : "valveseatrebound"});
            }
            continue;
        }
        // EXPECT, so that a wrongly styled control with an action is reported and its click is
        // still checked.
        EXPECT_TRUE(clickable);
        ASSERT_TRUE(c.onClick);
        sent.clear();
        c.onClick();
        // Exactly one word per click, so sending a word twice or adding an extra word both fail.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], c.action);
        words.insert(sent[0]);
    }
    // 21 words. Comparing sets catches both a button missing from the list and an unexpected word,
    // but two buttons sending the same word would collapse to one entry.
    const std::set<std::string> expected = {
        "view",    "clear",  "overwrite", "export",  "import",  "save",    "load",
        "roehrig", "add3rd", "linear",    "lscscan", "hscscan", "lsrscan", "hsrscan",
        "si",      "us",     "rescale",   "print",   "exit",    "stacks",  "balance"};
    EXPECT_EQ(words, expected);
}

// The on-screen rectangle of a control in pixels from the lower-left corner,
// as the window shows it: pixel positions count from 1, points are 4/3 pixel.
struct Box {
    // (x0, y0) is the lower-left corner and (x1, y1) the upper-right, both in whole screen pixels.
    double x0, y0, x1, y1;
};
// Pixel positions are shifted down by 1. For example, {199, 245, 53, 17} becomes {198, 244, 251,
// 261}. Points are scaled and rounded. For example, {-4.5, 417.75, 306.75, 3} becomes {-6, 557,
// 403, 561}.
Box screenBox(const Rect& r, Units units) {
    if (units == Units::Points) {
        const double k = 4.0 / 3.0;
        return {std::round(r.left * k), std::round(r.bottom * k),
                std::round((r.left + r.width) * k), std::round((r.bottom + r.height) * k)};
    }
    return {r.left - 1, r.bottom - 1, r.left - 1 + r.width, r.bottom - 1 + r.height};
}
// Strict > means that boxes which only share an edge do not overlap. Box 22 (x 255..269) and label
// 23 (x 268..283) share one pixel column, so they do count.
bool overlap(const Box& a, const Box& b) {
    return std::min(a.x1, b.x1) > std::max(a.x0, b.x0) &&
           std::min(a.y1, b.y1) > std::max(a.y0, b.y0);
}

// The test builds the screen box of every visible control plus the logo axes (number 0) and tests
// every pair. Any overlap outside the allowed set fails, and every allowed pair must actually
// occur.
TEST_F(MainWindowTest, OnlyTheLayoutsOwnOverlapsExist) {
    // Curve-number boxes on their buttons, labels on their frames and black
    // bands, the band pieces among themselves, and the check box labels that
    // touch their boxes by one pixel.
    const std::set<std::pair<int, int>> allowed = {
        {20, 21}, {26, 27}, {38, 39}, {22, 23}, {40, 41}, {42, 43},  // boxes and labels
        {5, 6},   {5, 44},  {6, 53},  {6, 54},  {53, 54},            // title band
        {46, 48}, {46, 49}, {47, 48}, {47, 49}, {47, 51}, {48, 51},  // bottom band
        {46, 50}, {47, 52}};
    std::vector<std::pair<int, Box>> boxes;
    const auto& children = g.figure(figure).children;
    for (std::size_t i = 0; i < kLayout.size(); ++i) {
        if (kLayout[i].number == 0) {
            // The axes' position is converted as pixels, the unit LogoAxesHoldThePlaceholderImage
            // asserts for it.
            boxes.push_back({0, screenBox(g.axes(children[i]).position, Units::Pixels)});
        } else if (g.control(children[i]).visible) {
            const graphics::Control& c = g.control(children[i]);
            boxes.push_back({kLayout[i].number, screenBox(c.position, c.units)});
        }
    }
    std::set<std::pair<int, int>> found;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            if (!overlap(boxes[i].second, boxes[j].second)) continue;
            // Ordering the pair as (smaller, larger) matches how allowed is written, so {50, 46}
            // is looked up as {46, 50}.
            const auto pair = std::minmax(boxes[i].first, boxes[j].first);
            found.insert(pair);
            EXPECT_TRUE(allowed.count(pair))
                << "controls #" << pair.first << " and #" << pair.second << " overlap";
        }
    }
    // Each allowed overlap is real: the check sees overlaps where there are some.
    for (const auto& pair : allowed) {
        // This second pass fails if an allowed pair no longer overlaps, so the allowed list cannot
        // keep stale entries.
        EXPECT_TRUE(found.count(pair)) << "#" << pair.first << " and #" << pair.second;
    }
}

// Each case starts from intact resources and breaks a single variable. The build must throw an
// Error whose message contains the expected words and the file name, and it must leave no figure
// behind.
TEST(MainWindowResources, BadResourcesNameTheVariableAndBuildNothing) {
    const Resources good =
        datafile::readAllVariables(testing::generatedResources() / "kelmodex_interface_v22.mat");
    // Ten text cells. The mat4 case expects a message asking for "at least 21".
    datafile::CellTable shortList{10, 1,
                                  std::vector<datafile::Value>(10, datafile::Value::text("1"))};
    struct Case {
        const char* variable;
        std::optional<datafile::Value> value;  // empty: the variable is missing
        const char* expected;
    };
    // The cases cover a missing variable, a wrong kind of value, too few entries, a malformed
    // colour map, a non-text tooltip, and an empty image matrix.
    const std::vector<Case> cases = {
        {"mat3", std::nullopt, "mat3"},
        {"mat14", datafile::Value::number(3), "cell table of texts"},
        {"mat4", datafile::Value(shortList), "at least 21"},
        {"mat0", datafile::Value(datafile::NumberMatrix{2, 2, {0, 0, 0, 0}}), "colour"},
        {"mat1", datafile::Value::number(1), "tooltip of the Clear button"},
        {"mat17", datafile::Value(datafile::NumberMatrix{}), "mat17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        // Each case works on its own copy, so one case's break does not carry into the next.
        Resources mat = good;
        if (c.value) {
            mat[c.variable] = *c.value;
        } else {
            mat.erase(c.variable);
        }
        // A fresh Graphics for each case means the final check sees only what this build created.
        graphics::Graphics g;
        try {
            buildMainWindow(g, mat, [](const std::string&) {});
            // Reached only if buildMainWindow returned instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
            // The message must also name the resource file, not just the variable.
            EXPECT_NE(message.find("kelmodex_interface_v22"), std::string::npos) << message;
        }
        // No figure may remain, not even a partly built one.
        EXPECT_TRUE(g.allFigures().empty());
    }
}

}  // namespace
}  // namespace kelmodex::windows
