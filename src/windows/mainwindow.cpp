// The main window's layout: its controls in creation order, the logo axes, and
// the three controls the program adds (Balance and the two valve seat displays).
#include "windows/mainwindow.h"

#include <utility>
#include <vector>

#include "windows/contact.h"

namespace kelmodex::windows {
namespace {

using graphics::Align;
using graphics::Color;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Font;
using graphics::Rect;
using graphics::Units;

// Every ResourceReader in take receives this text together with the resources, and each read also
// passes its own description of what the key holds.
const std::string kSource = "the window resources of kelmodex_interface_v22";

// Everything the window takes from its resources, checked before it exists.
struct Taken {
    // The colour map is read first because the placeholder image at the end of take is decoded
    // against it.
    std::vector<Color> colormap;
    std::string clearTooltip;
    std::vector<std::string> hsc, lsc, lsr, hsr, compressionValves, reboundValves;
    std::string importAction, importTooltip, exportAction, exportTooltip;
    std::string saveAction, loadAction, roehrigAction, add3rdTooltip;
    std::vector<Color> logoColorOrder;
    graphics::Image placeholder;
};

// Reads all eighteen resources before buildMainWindow calls newFigure, so whatever a failing read
// does, it happens before any figure or control exists.
Taken take(const Resources& mat) {
    const ResourceReader r(kSource, mat);
    Taken t;
    t.colormap = r.colors("mat0", "colour map of the main window");
    t.clearTooltip = r.text("mat1", "tooltip of the Clear button");
    // The adjusters start on items 31 (high speed) and 21 (low speed).
    t.hsc = r.items("mat2", "items of the HSC pop-up menu", 31);
    t.lsc = r.items("mat3", "items of the LSC pop-up menu", 21);
    t.lsr = r.items("mat4", "items of the LSR pop-up menu", 21);
    t.hsr = r.items("mat5", "items of the HSR pop-up menu", 31);
    t.importAction = r.text("mat6", "action of the Import button");
    t.importTooltip = r.text("mat7", "tooltip of the Import button");
    t.exportAction = r.text("mat8", "action of the Export # button");
    t.exportTooltip = r.text("mat9", "tooltip of the Export # button");
    t.saveAction = r.text("mat10", "action of the Save button");
    t.loadAction = r.text("mat11", "action of the Load button");
    t.roehrigAction = r.text("mat12", "action of the Roehrig button");
    t.add3rdTooltip = r.text("mat13", "tooltip of the Add 3rd button");
    t.compressionValves = r.items("mat14", "items of the compression valve pop-up menu");
    t.reboundValves = r.items("mat15", "items of the rebound valve pop-up menu");
    t.logoColorOrder = r.colors("mat16", "line colour order of the logo axes");
    // Must stay after the colormap read: pixels receives t.colormap, which would still be empty if
    // this line moved above it.
    t.placeholder = r.pixels("mat17", "initial image of the logo axes", t.colormap);
    return t;
}

const Font kArial{"arial"};

// Builds a complete Arial font, where kArial gives only the family. Callers pass size 0 for the
// hint, Help and version labels, and 7 for the small labels.
Font arial(double size, std::string weight = "normal", std::string angle = "normal") {
    return {"arial", size, std::move(weight), std::move(angle)};
}

// Every push button gets beige background, blue text and kArial. The action word only becomes a
// click once Adder wraps it, and an empty word leaves the button without one.
Control pushButton(std::string text, Rect pos, std::string action, std::string tooltip = {}) {
    Control c;
    c.style = ControlStyle::PushButton;
    c.string = std::move(text);
    c.position = pos;
    c.background = kWindowBeige;
    c.foreground = kLabelBlue;
    c.font = kArial;
    c.action = std::move(action);
    c.tooltip = std::move(tooltip);
    return c;
}

// Plain text labels share the push buttons' colours. Font defaults to kArial unless the caller
// passes another one.
Control label(std::string text, Rect pos, Align align = Align::Center, Font font = kArial) {
    Control c;
    c.style = ControlStyle::Text;
    c.string = std::move(text);
    c.position = pos;
    c.background = kWindowBeige;
    c.foreground = kLabelBlue;
    c.font = std::move(font);
    c.align = align;
    return c;
}

// Light text on the black bands.
Control bandLabel(std::string text, Rect pos, Units units, Font font) {
    // Starts from label and then overrides units and colours. The bands mix pixel and point units,
    // so every caller must state which one it uses.
    Control c = label(std::move(text), pos, Align::Center, std::move(font));
    c.units = units;
    c.background = graphics::kBlack;
    c.foreground = kTitleGrey;
    return c;
}

// Edit boxes set no font. The axis limit boxes and plotindex get theirs through with after
// creation.
Control editBox(std::string tag, std::string text, Rect pos, std::string tooltip = {}) {
    Control c;
    c.style = ControlStyle::Edit;
    c.tag = std::move(tag);
    c.string = std::move(text);
    c.position = pos;
    c.background = graphics::kWhite;
    c.foreground = graphics::kBlack;
    c.tooltip = std::move(tooltip);
    return c;
}

Control popup(std::string tag, std::vector<std::string> items, double value, Rect pos) {
    Control c;
    c.style = ControlStyle::PopupMenu;
    c.tag = std::move(tag);
    c.items = std::move(items);
    c.value = value;
    c.position = pos;
    c.background = graphics::kWhite;
    c.foreground = graphics::kBlack;
    return c;
}

// Serves both check boxes and radio buttons, with the caller choosing the style. value is the tick
// state the control starts in.
Control tickBox(ControlStyle style, std::string tag, double value, Rect pos) {
    Control c;
    c.style = style;
    c.tag = std::move(tag);
    c.value = value;
    c.position = pos;
    c.background = kWindowBeige;
    return c;
}

// A plain coloured rectangle in pixels by default. The orange and black bands pass kPt.
Control frame(Rect pos, Color color, Units units = Units::Pixels) {
    Control c;
    c.style = ControlStyle::Frame;
    c.position = pos;
    c.units = units;
    c.background = color;
    return c;
}

// Takes the control by value, applies a one-off change and returns the changed copy. This keeps
// special cases inside a single add call, and lambdas that capture by reference are safe because
// change runs immediately.
template <typename F>
Control with(Control c, F&& change) {
    change(c);
    return c;
}

// Adds controls to one figure, wiring each action word to the dispatcher.
class Adder {
  public:
    // The Graphics reference must outlive the Adder. Here both live inside buildMainWindow, and
    // send is copied so the Adder keeps its own sink.
    Adder(graphics::Graphics& g, int figure, ActionSink send)
        : g_(g), figure_(figure), send_(std::move(send)) {}
    void operator()(Control c) {
        // Only a non-empty action replaces onClick. The valve pop-ups set onClick themselves
        // through with and have no action, so that click survives this call; giving them an action
        // word would silently replace it.
        if (!c.action.empty()) {
            // The closure captures copies of the sink and the word, so clicks still work after the
            // Adder and the Control passed in are gone.
            c.onClick = [send = send_, word = c.action] { send(word); };
        }
        g_.addControl(figure_, std::move(c));
    }

  private:
    graphics::Graphics& g_;
    int figure_;
    ActionSink send_;
};

const Color kBlack = graphics::kBlack;
constexpr Units kPt = Units::Points;

}  // namespace

// Reads the resources, creates and configures the figure, adds the controls in stacking order with
// the logo axes placed among them, and returns the figure number for callers to refer to the
// window.
int buildMainWindow(graphics::Graphics& g, const Resources& mat, const ActionSink& send) {
    Taken t = take(mat);

    graphics::Figure& f = g.newFigure();
    // Taken right after newFigure. Every control and the logo axes are attached by this number,
    // not by the Figure reference.
    const int n = f.number;
    f.name = "Norrsten Racing";
    f.numberTitle = false;
    f.position = {323, 54, 388, 622};
    f.units = Units::Pixels;
    f.resizable = false;
    f.color = kWindowBeige;
    f.colormap = t.colormap;
    f.tag = "Fig1";
    f.paper = {"a4letter", "landscape", "points", {280.5, 132, 280.5, 331.5}};
    // Closing the window with its close box is the EXIT button.
    f.closeRequest = [send] { send("exit"); };
    // From here on, each add call places one control on figure n, in creation order.
    Adder add(g, n, send);
    // One text shared by the slope box and the Linear button so their tooltips cannot drift apart.
    const std::string linearTip = "Enter a slope in [N/m/s] or [lbs/inch/s] to get a linear plot.";
    const Font small = arial(7);
    const Font times7{"times", 7};
    const Font italic = arial(0, "normal", "italic");

    // Creation order decides what lies on top; trailing numbers are the
    // layout's control numbers.
    add(pushButton("Clear", {199, 245, 53, 17}, "clear", t.clearTooltip));  // 1
    add(pushButton("Plot", {136, 245, 53, 17}, "view",                      // 2
                   "Plots the damper you built. You can overlay up to 7 graphs."));
    add(label("Compression", {95, 524, 90, 19}, Align::Right, arial(10, "demi", "italic")));
    add(label("Rebound", {201, 524, 79, 19}, Align::Left, arial(10, "demi", "italic")));
    add(bandLabel("Dexline", {-19, 559, 417, 23}, Units::Pixels, arial(10, "demi", "italic")));
    add(bandLabel("KELMO", {-23, 581, 417, 37}, Units::Pixels, arial(24, "bold", "italic")));
    // The four axis limit boxes share Times 7. Each vmin/vmax/fmax/fmin label sits directly above
    // its box: label y 112 plus height 16 ends at 128, where the boxes start, at the same x.
    add(with(editBox("xmax", "10", {146, 128, 40, 17}), [&](Control& c) { c.font = times7; }));
    add(with(editBox("xmin", "0", {93, 128, 40, 17}), [&](Control& c) { c.font = times7; }));
    add(with(editBox("ymin", "-500", {200, 128, 40, 17}), [&](Control& c) { c.font = times7; }));
    add(with(editBox("ymax", "500", {253, 128, 40, 17}), [&](Control& c) { c.font = times7; }));
    add(label("vmin", {93, 112, 40, 16}, Align::Center, italic));  // 11
    add(label("vmax", {146, 112, 40, 16}, Align::Center, italic));
    add(label("fmax", {253, 112, 40, 16}, Align::Center, italic));
    add(label("fmin", {200, 112, 40, 16}, Align::Center, italic));
    // 31 here and 21 on LSC/LSR must match the starting items passed to r.items in take, or the
    // menu would start on a different item than the resource list expects.
    add(popup("HSC", t.hsc, 31, {120, 443, 67, 19}));  // 15
    add(with(popup("LSC", t.lsc, 21, {120, 469, 67, 19}), [](Control& c) { c.font = kArial; }));
    add(with(popup("LSR", t.lsr, 21, {199, 469, 67, 19}), [](Control& c) { c.font = kArial; }));
    add(popup("HSR", t.hsr, 31, {199, 443, 67, 19}));
    // The action word comes from the resources, so this button's click depends on that text. An
    // empty resource text would leave it with no click.
    add(pushButton("Import", {199, 176, 53, 17}, t.importAction, t.importTooltip));  // 19
    // The trailing spaces leave room for the plotindex box. The button spans x 199 to 295 and the
    // box x 272 to 295, so the box, created next, lies over the button's right end.
    add(with(pushButton("Export #     ", {199, 210, 96, 17}, t.exportAction, t.exportTooltip),
             [](Control& c) { c.align = Align::Left; }));
    // Changing only the size keeps Font's default family, unlike the Times boxes above.
    add(with(editBox("plotindex", "1", {272, 210, 23, 17}), [](Control& c) { c.font.size = 7; }));
    add(tickBox(ControlStyle::CheckBox, "clearall", 1, {256, 248, 14, 13}));  // 22
    add(label("All", {269, 247, 15, 13}, Align::Right, small));
    add(editBox("motionratio", "1", {168, 306, 49, 19},
                "Allows to get damping force at wheel by entering motion ratio."));
    add(label("Motion Ratio [W/D]", {45, 306, 116, 17}, Align::Right));  // 25
    // Same arrangement as Export: the button covers x 89 to 189 and curveselect, created right
    // after, covers x 166 to 189 on top of it.
    add(with(pushButton("Update #     ", {89, 210, 100, 17}, "overwrite",
                        "Updates selected damper curve"),
             [](Control& c) { c.align = Align::Left; }));
    add(editBox("curveselect", "1", {166, 210, 23, 17}));
    add(pushButton("Save", {74, 176, 53, 17}, t.saveAction,  // 28
                   "Saves latest plotted damper curve for easy access through the LOAD button"));
    add(pushButton("Load", {136, 176, 53, 17}, t.loadAction, "Load a saved damper curve."));
    add(pushButton("Roehrig", {262, 176, 67, 17}, t.roehrigAction,
                   "Imports a *.txt file that have been exported from Roehrig."));
    add(pushButton("Print", {168, 87, 53, 17}, "print"));  // 31
    add(pushButton("Add 3rd", {220, 306, 56, 17}, "add3rd", t.add3rdTooltip));
    // The valve pop-ups send no action word; choosing a valve only updates its seat display.
    add(with(popup("CompressionValve", t.compressionValves, 1, {120, 494, 67, 19}),  // 33
             [&send](Control& c) { c.onClick = [send] { send("valveseatcompression"); }; }));
    // The outer lambda captures send by reference, which is fine because with calls it at once.
    // The stored onClick copies send so it stays valid after buildMainWindow returns.
    add(with(popup("ReboundValve", t.reboundValves, 1, {199, 494, 67, 19}),
             [&send](Control& c) { c.onClick = [send] { send("valveseatrebound"); }; }));
    // The radio buttons get their action through with, so Adder turns "si" and "us" into clicks.
    // US starts ticked and SI not.
    add(with(tickBox(ControlStyle::RadioButton, "SIUnits", 0, {69, 137, 14, 13}),  // 35
             [](Control& c) { c.action = "si"; }));
    add(with(tickBox(ControlStyle::RadioButton, "USUnits", 1, {69, 120, 14, 13}),
             [](Control& c) { c.action = "us"; }));
    add(pushButton("Rescale", {302, 128, 53, 17}, "rescale"));  // 37
    // A bordered frame behind the hint label: the frame covers x 90 to 295 and the label x 92 to
    // 294, a 2-pixel margin. The label is created second so it draws on top.
    add(with(frame({90, 408, 205, 18}, kWindowBeige), [](Control& c) { c.border = kLabelBlue; }));
    add(label("Hold cursor over buttons for instructions", {92, 410, 202, 14}, Align::Center,
              Font{"times", 0, "light", "italic"}));
    // The " Hold" labels sit just right of their ticks: x 212 beside holdimport at 199, and x 275
    // beside holdroehrig at 262.
    add(label(" Hold", {212, 159, 38, 14}, Align::Left, small));  // 40
    add(with(tickBox(ControlStyle::CheckBox, "holdimport", 0, {199, 161, 14, 13}),
             [](Control& c) { c.tooltip = "Keep Import curve on graph"; }));
    add(with(tickBox(ControlStyle::CheckBox, "holdroehrig", 0, {262, 161, 14, 13}),
             [](Control& c) { c.tooltip = "Keep Roehrig curve on graph"; }));
    add(label(" Hold", {275, 159, 38, 14}, Align::Left, small));
    add(frame({-4.5, 417.75, 306.75, 3}, kAccentOrange, kPt));  // 44
    // Invisible, but it still occupies its place in the creation order.
    add(with(frame({126, 5, 125, 55}, {0.7529411765, 0.7529411765, 0.7529411765}),
             [](Control& c) { c.visible = false; }));

    // The logo stands in the opening of the bottom band; start-up puts the
    // logo bitmap in place of the placeholder.
    graphics::Axes logo;
    logo.tag = "Axes1";
    logo.position = {138, 8, 115, 51};
    logo.units = Units::Pixels;
    logo.visible = false;
    logo.box = true;
    // Limits of 0.5 to 115.5 and 0.5 to 51.5 centre one image column and row on each whole number,
    // matching the axes' 115 by 51 pixel size.
    logo.xlim = graphics::Limits{0.5, 115.5};
    logo.ylim = graphics::Limits{0.5, 51.5};
    // Reversed y puts image row 1 at the top, as bitmaps are stored.
    logo.yReversed = true;
    logo.colorOrder = t.logoColorOrder;
    logo.title.visible = logo.xlabel.visible = logo.ylabel.visible = false;
    // t.placeholder is moved out; t is not read after this point.
    logo.image = std::move(t.placeholder);
    g.addAxes(n, std::move(logo));

    add(frame({189, -1.5, 106.5, 51}, kBlack, kPt));  // 46
    add(frame({-15.75, -0.75, 118.5, 51}, kBlack, kPt));
    add(frame({79.5, 43.5, 130.5, 6.75}, kBlack, kPt));
    add(frame({74.25, -1.5, 130.5, 6.75}, kBlack, kPt));
    // Sends the same "exit" word as the close box, so both ways of closing take one path.
    add(with(pushButton("EXIT", {336, 1, 53, 19}, "exit"), [](Control& c) {  // 50
        c.background = graphics::kBlack;
        c.foreground = kAccentOrange;
        c.font = arial(9, "demi");
    }));
    add(frame({-11.25, 49.5, 306.75, 3}, kAccentOrange, kPt));  // 51
    // Help and the version label share kSupportContact as their tooltip.
    add(with(bandLabel("Help", {0.75, 0, 24, 11.25}, kPt, arial(0, "demi")),
             [](Control& c) { c.tooltip = kSupportContact; }));
    add(frame({-11.25, 459.75, 311.25, 6.75}, kBlack, kPt));  // 53
    add(with(bandLabel("      2.2", {250, 451.5, 40, 10.5}, kPt, arial(0, "demi")),
             [](Control& c) { c.tooltip = kSupportContact; }));
    add(with(tickBox(ControlStyle::CheckBox, "printall", 0, {228, 89, 14, 13}),  // 55
             [](Control& c) {
                 c.tooltip = "All: Print also prints every other open window with a chart "
                             "(turn windows, shim stack designer), each on its own page";
             }));
    // Metric and Imperial sit one pixel below the radio buttons they name: y 138 beside SIUnits at
    // 137, and y 121 beside USUnits at 120.
    add(label("Metric", {25, 138, 40, 14}, Align::Right));
    add(label("Imperial", {25, 121, 40, 14}, Align::Right));
    // The damper dimension rows are 23 pixels apart: slope at 283, motion ratio at 306, piston at
    // 329, external shaft at 352, internal shaft at 375. A new row should keep that step.
    add(label("Piston", {45, 329, 116, 17}, Align::Right));  // 58
    add(editBox("piston", "40", {168, 329, 49, 19}, "Enter dimension of piston"));
    add(label("External Shaft", {45, 352, 116, 17}, Align::Right));
    add(editBox("externalshaft", "12", {168, 352, 49, 19}, "Enter dimension of external shaft"));
    add(label("Internal Shaft", {45, 375, 116, 17}, Align::Right));  // 62
    add(editBox("internalshaft", "12", {168, 375, 49, 19},
                "Enter dimension of internal shaft. For non through-rod damper enter 0"));
    add(with(pushButton("Setting", {349, 541, 40, 17}, "stacks",  // 64
                        "Push to get setting information"),
             [](Control& c) { c.align = Align::Left; }));
    add(editBox("slope", "25", {168, 283, 49, 19}, linearTip));
    add(pushButton("Linear", {220, 283, 56, 17}, "linear", linearTip));
    add(label(" All", {244, 88, 38, 14}, Align::Left, small));  // 67
    // Each scan button sits beside its pop-up. For example, LSC spans x 88 to 118, leaving a
    // 2-pixel gap before the LSC menu at 120.
    add(pushButton("LSC", {88, 468, 30, 17}, "lscscan", "Click to scan low speed compression"));
    add(pushButton("HSC", {88, 443, 30, 17}, "hscscan", "Click to scan high speed compression"));
    add(pushButton("LSR", {269, 468, 30, 17}, "lsrscan", "Click to scan low speed rebound"));
    add(pushButton("HSR", {269, 443, 30, 17}, "hsrscan", "Click to scan high speed rebound"));

    // Added by the program: the force balance has a button of its own, left of
    // Print, and each valve pop-up a display of its valve seat part, on the
    // outer side like the scan buttons below them.
    add(pushButton("Balance", {105, 87, 53, 17}, "balance",
                   "Compares front and rear damping of curves 1 to 4 for a left-hand and a "
                   "right-hand turn"));
    // The tag equals the word the compression valve pop-up sends. This label spans x 60 to 118,
    // left of that pop-up, and the rebound one x 269 to 327, right of its pop-up ending at 266.
    add(with(label("", {60, 496, 58, 15}, Align::Right), [](Control& c) {
        c.tag = "valveseatcompression";
        c.tooltip = "Valve seat part of the compression valve (shown when a valve is chosen or a damper loaded)";
    }));
    add(with(label("", {269, 496, 58, 15}, Align::Left), [](Control& c) {
        c.tag = "valveseatrebound";
        c.tooltip = "Valve seat part of the rebound valve (shown when a valve is chosen or a damper loaded)";
    }));
    // Right of Print's "All" tick: opens the Track data window. It sends no action word; the
    // program gives it its click when it installs the chart's menu.
    add(with(pushButton("Track data\u2026", {292, 87, 84, 17}, "",
                        "Opens the Track data window: a data logger's damper positions as "
                        "velocity histograms, under the chart's curves and weighting them"),
             [](Control& c) { c.tag = "trackdata"; }));
    // Right of Roehrig: reads raw dynamometer runs. Like Track data it sends no action word;
    // the program gives it its click.
    // The window's right edge leaves it little room: a smaller font keeps its text whole.
    add(with(pushButton("Dyno run\u2026", {331, 176, 56, 17}, "",
                        "Imports one raw dyno run (time, position, force) or several: each adds "
                        "its peak-velocity curve to the chart, and the Dyno runs window shows "
                        "its speeds, gas force and loops"),
             [](Control& c) {
                 // With an empty action, Adder gives this button no click; it stays inert until
                 // the program gives it one.
                 c.tag = "dynorun";
                 c.font = arial(7);
             }));
    g.touch(n);
    // Returns the number read right after newFigure, the same one every add and addAxes used.
    return n;
}

}  // namespace kelmodex::windows
