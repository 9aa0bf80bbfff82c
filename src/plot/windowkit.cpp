// The parts of the tool windows beside the chart.
#include "plot/windowkit.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "core/windows.h"
#include "plot/chart.h"

namespace kelmodex::plot::kit {

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Rect;

// Builds a static text control on the window's beige in the labels' blue, arial 9 and left
// aligned; the tag may stay empty when nothing looks the label up.
Control label(std::string text, Rect pos, std::string tag) {
    Control c;
    c.style = ControlStyle::Text;
    c.string = std::move(text);
    c.tag = std::move(tag);
    c.position = pos;
    c.background = kWindowBeige;
    c.foreground = kLabel;
    c.font = {"arial", 9};
    c.align = Align::Left;
    return c;
}

// An edit control with only its style, tag, position, alignment and tooltip set; its colours and
// font stay the control's defaults.
Control box(std::string tag, Rect pos, std::string tooltip) {
    Control c;
    c.style = ControlStyle::Edit;
    c.tag = std::move(tag);
    c.position = pos;
    c.align = Align::Left;
    c.tooltip = std::move(tooltip);
    return c;
}

// Value 1 selects the first item, because pop-up values count items from 1.
Control popup(std::string tag, std::vector<std::string> items, Rect pos, std::string tooltip) {
    Control c;
    c.style = ControlStyle::PopupMenu;
    c.tag = std::move(tag);
    c.items = std::move(items);
    c.value = 1;
    c.position = pos;
    c.tooltip = std::move(tooltip);
    return c;
}

Control tick(std::string tag, std::string text, Rect pos, std::string tooltip) {
    Control c;
    c.style = ControlStyle::CheckBox;
    c.tag = std::move(tag);
    c.string = std::move(text);
    c.position = pos;
    c.background = kWindowBeige;
    c.tooltip = std::move(tooltip);
    return c;
}

Control button(std::string tag, std::string text, Rect pos, std::string tooltip) {
    Control c;
    c.style = ControlStyle::PushButton;
    c.tag = std::move(tag);
    c.string = std::move(text);
    c.position = pos;
    c.font = {"arial"};
    c.tooltip = std::move(tooltip);
    return c;
}

// Rect is {left, bottom, width, height}, so the rows step down from top. With top 300 and
// rowHeight 18, header sits at 300, headerunits at 282, row1 at 264 and row2 at 246. With rows at
// 0 or below, only the two header labels are added.
void addTextTable(graphics::Graphics& g, int figure, double left, double top, double width,
                  double rowHeight, int rows, const graphics::Font& font) {
    Control header = label("", {left, top, width, 16}, "header");
    header.font = font;
    header.font.weight = "bold";
    g.addControl(figure, header);
    // A copy of header, so the units row keeps its bold font and width; only its tag and bottom
    // change.
    Control units = header;
    units.tag = "headerunits";
    units.position.bottom = top - rowHeight;
    g.addControl(figure, std::move(units));
    for (int i = 1; i <= rows; ++i) {
        Control row = label("", {left, top - rowHeight * (i + 1), width, 16}, "row" + std::to_string(i));
        row.font = font;
        g.addControl(figure, std::move(row));
    }
}

graphics::Figure& newToolWindow(core::App& app, std::string name, std::string tag, double width,
                                double height, double fallback) {
    graphics::Figure& f = app.gfx.newFigure();
    f.name = std::move(name);
    f.tag = std::move(tag);
    f.resizable = false;
    f.color = kWindowBeige;
    f.openBeside = core::kChartWindow;
    f.position = {fallback, fallback, width, height};
    // Without a screen area the window stays at {fallback, fallback}.
    if (const std::optional<graphics::ScreenArea> screen = app.services->screenArea()) {
        // Frame and title bar inside the screen area; the window manager puts it beside the
        // chart where there is room.
        const double top = screen->bottom + screen->height - 32;
        f.position.left = screen->left + 8;
        // A window taller than the area is kept 8 above the screen bottom, so its top may then
        // pass the area's top.
        f.position.bottom = std::max(screen->bottom + 8, top - height);
    }
    return f;
}

}  // namespace kelmodex::plot::kit
