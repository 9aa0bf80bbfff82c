// The "Curve numbers" window, built from the graphics model's ordinary controls.
#include "plot/curvenumberswindow.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/setup.h"
#include "core/controls.h"
#include "core/kelmodex_processor.h"
#include "plot/rescale.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "plot/curvetable.h"
#include "plot/windowkit.h"

namespace kelmodex::plot {

namespace {

using kit::label;

using graphics::Align;
using graphics::Control;
using graphics::ControlStyle;
using graphics::Rect;
using graphics::ScreenArea;

using kit::kLabel;
// The controls take two lines above the table, so the narrowest window still shows them all.
constexpr double kRowHeight = 16, kTop = 152, kMinWidth = 840;
// Total window height: the control area above the table, one row height per table row, and a
// 16-pixel bottom margin.
constexpr double kHeight = kTop + kRowHeight * kCurveNumbersRows + 16;
constexpr double kTableLeft = 34, kTableRight = 12;
// A character of the rows' fixed-pitch font, in pixels, rounded up (8 pt at 96 dpi).
constexpr double kCharPixels = 7;
// Room for the window frame and title bar that the placement keeps inside the screen.
constexpr double kFrameSide = 8, kTitleBar = 32;
// Widths in characters: the "Curve" column, and the bounds for the identification column.
constexpr std::size_t kCurveWidth = 7, kMinIdWidth = 12, kMaxIdWidth = 40;

const graphics::Font kRowFont{"courier", 8};

// A left-aligned edit box.
Control box(std::string tag, std::string text, Rect pos, std::string tooltip) {
    Control c;
    c.style = ControlStyle::Edit;
    c.tag = std::move(tag);
    c.string = std::move(text);
    c.position = pos;
    c.align = Align::Left;
    c.tooltip = std::move(tooltip);
    return c;
}

// Characters as shown (UTF-8 continuation bytes take no place).
std::size_t shownLength(const std::string& s) {
    // Counts every byte that is not of the form 10xxxxxx. For example, "é" in UTF-8 is two bytes
    // but counts as 1.
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
// Pads on the right to w shown characters. A longer ASCII text, for example a 15-character
// identification at w 12, keeps its first 11 characters and ends in "~".
std::string left(std::string s, std::size_t w) {
    const std::size_t n = shownLength(s);
    if (n > w) return s.substr(0, w - 1) + "~";
    return s + std::string(w - n, ' ');
}
// Pads on the left so the text ends at w. A longer text is kept whole and never cut.
std::string right(const std::string& s, std::size_t w) {
    const std::size_t n = shownLength(s);
    return n >= w ? s : std::string(w - n, ' ') + s;
}
std::string fixed(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The boxes' texts are kept per unit system.
std::string settingKey(bool si, const char* what) {
    // For example, "curveNumbers/si/mass". The US box texts are stored under "curveNumbers/us/"
    // instead.
    return std::string("curveNumbers/") + (si ? "si/" : "us/") + what;
}

std::string velocityListText(const std::vector<double>& v) {
    std::string out;
    // Joins the numbers with ", ", the same form parseVelocityList reads back.
    for (double x : v) out += (out.empty() ? "" : ", ") + text::numberToText(x);
    return out;
}

bool chartSI(const graphics::Graphics& g) {
    return model::isSI(core::unitsOf(g));
}

// A stored number of 0 means no window. Checking that the figure is open and carries the tag
// guards against a number now used by another window.
bool isOpen(const core::App& app) {
    const int n = app.state.curveNumbers;
    return n != 0 && app.gfx.isOpen(n) && app.gfx.figure(n).tag == kCurveNumbersTag;
}

// Gives the control with that tag in the Curve numbers window; callers that dereference the result
// expect the window built by openCurveNumbers.
Control* control(core::App& app, const std::string& tag) {
    return app.gfx.findControl(app.state.curveNumbers, tag);
}

// Puts the remembered (or default) texts of a unit system into the boxes.
void loadBoxes(core::App& app, bool si) {
    graphics::Services& s = *app.services;
    const auto get = [&](const char* what, std::string fallback) {
        return s.readSetting(settingKey(si, what)).value_or(std::move(fallback));
    };
    control(app, "velocities")->string =
        get("velocities", velocityListText(model::defaultVelocities(si)));
    control(app, "mass")->string = get("mass", "");
    control(app, "rate")->string = get("rate", "");
    Control* units = control(app, "velocitiesLabel");
    // The label's value records which unit system the boxes hold now: 1 for SI, 0 for US. refresh
    // compares it with the chart's units to notice a switch.
    units->value = si ? 1 : 0;
    units->string = si ? "Velocities (m/s):" : "Velocities (inches/s):";
    control(app, "massLabel")->string = si ? "Corner mass (kg):" : "Corner mass (lb):";
    control(app, "rateLabel")->string = si ? "Wheel rate (N/mm):" : "Wheel rate (lbs/inch):";
}

void saveBoxes(core::App& app, bool si) {
    for (const char* what : {"velocities", "mass", "rate"}) {
        const std::string key = settingKey(si, what);
        const std::string& typed = control(app, what)->string;
        // Written only when changed: the table refreshes after every action.
        if (app.services->readSetting(key) != typed) app.services->writeSetting(key, typed);
    }
}

// The numbers of a velocity list ("0.025, 0.05; 0.1"); an item that is not a number of 0 or more
// is left out, its reason put into problems when asked for.
std::vector<double> parseVelocityList(const std::string& list, std::vector<std::string>* problems) {
    // Commas and semicolons both separate items. Blank items, such as the end of "0.1, ", are
    // skipped without a problem, while "abc" or "-1" adds one.
    std::vector<double> out;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find_first_of(",;", start);
        if (comma == std::string::npos) comma = list.size();
        const std::string item = list.substr(start, comma - start);
        if (item.find_first_not_of(" \t") != std::string::npos) {
            const std::optional<double> v = text::toNumber(item);
            if (v && std::isfinite(*v) && *v >= 0) {
                out.push_back(*v);
            } else if (problems) {
                problems->push_back("The velocity '" + item +
                                    "' is not a number of 0 or more; it is left out.");
            }
        }
        // When the last item ends at the list's end, start becomes size + 1 and the loop stops.
        start = comma + 1;
    }
    return out;
}

// What the boxes ask for; a box that does not read puts its reason into problems.
TableSettings readSettings(core::App& app, bool si, std::vector<std::string>& problems) {
    TableSettings t;
    t.si = si;
    // The end of the read range is the main window's xmax box, or NaN when that box does not hold
    // a number.
    const std::optional<double> vmax = core::numberInBox(app.gfx, core::kMainWindow, "xmax");
    t.end = vmax ? *vmax : std::nan("");
    t.velocities = parseVelocityList(control(app, "velocities")->string, &problems);
    const std::string massText = control(app, "mass")->string;
    const std::string rateText = control(app, "rate")->string;
    // With both corner boxes blank there are no damping ratios and no problem. Once either box has
    // text, both must hold positive finite numbers.
    const bool anyCorner = massText.find_first_not_of(' ') != std::string::npos ||
                           rateText.find_first_not_of(' ') != std::string::npos;
    if (anyCorner) {
        const std::optional<double> m = text::toNumber(massText), k = text::toNumber(rateText);
        if (m && k && std::isfinite(*m) && std::isfinite(*k) && *m > 0 && *k > 0) {
            t.corner = model::Corner{*m, *k};
        } else {
            problems.push_back(
                "Type a positive corner mass and wheel rate, both, for the damping ratios.");
        }
    }
    return t;
}

// The rows as read for the chart, the index of the row picked as baseline (if any), and the
// reasons the boxes did not read.
struct Table {
    TableSettings settings;
    std::vector<TableRow> rows;
    std::optional<std::size_t> baseline;
    std::vector<std::string> problems;
};

Table currentTable(core::App& app) {
    Table out;
    const bool si = chartSI(app.gfx);
    out.settings = readSettings(app, si, out.problems);
    // Hidden curves are passed on so the rows can show which overlays are left off the chart.
    out.rows = readTable(chartBranches(app.state, app.state, si), out.settings, app.state.hiddenCurves);
    const Control* b = control(app, "baseline");
    const std::string chosen = b->selectedItem();
    // The popup's text is matched against each row's name; if two rows share a name, the later one
    // is taken.
    for (std::size_t i = 0; i < out.rows.size(); ++i) {
        if (rowName(out.rows[i]) == chosen) out.baseline = i;
    }
    return out;
}

// withChange appends " (+12%)"-style text, or seven spaces when no change can be given, so the
// numbers of changed and unchanged cells stay aligned.
std::string cellText(const std::optional<double>& v, const std::optional<double>& base,
                     bool withChange) {
    if (!v) return "beyond end";
    // Rounding noise (the rms of a curve that is two straight pieces) reads as 0.
    std::string s = std::abs(*v) < 1e-9 ? "0" : fixed("%.4g", *v);
    if (withChange) {
        // With no baseline value, or when percentChange gives none, the cell keeps its number and
        // gets the seven-space filler.
        const std::optional<double> c = base ? model::percentChange(*v, *base) : std::nullopt;
        s += c ? " (" + fixed("%+.0f", *c) + "%)" : "       ";
    }
    return s;
}

// The heading "c_LS N/(m/s)" as its name and its unit, shown on two lines.
std::pair<std::string, std::string> splitHeading(const std::string& h) {
    // Splits at the last space, so a unit containing no space stays whole. A heading with no space
    // becomes a name with an empty unit line.
    const std::size_t space = h.rfind(' ');
    if (space == std::string::npos) return {h, ""};
    return {h.substr(0, space), h.substr(space + 1)};
}

std::optional<ScreenArea> screenOf(core::App& app) {
    return app.services->screenArea();
}

// Widens or narrows the open window to its content, keeping it inside the screen.
void fitWidth(core::App& app, double contentWidth) {
    // The width is at least kMinWidth and at most the screen width less both frames. When it
    // changes, the left edge moves only as far as needed to keep the right frame on the screen.
    graphics::Figure& f = app.gfx.figure(app.state.curveNumbers);
    const std::optional<ScreenArea> screen = screenOf(app);
    double width = std::max(kMinWidth, contentWidth);
    if (screen) width = std::min(width, screen->width - 2 * kFrameSide);
    if (f.position.width == width) return;
    f.position.width = width;
    if (screen) {
        const double right = screen->left + screen->width - kFrameSide;
        f.position.left =
            std::max(screen->left + kFrameSide, std::min(f.position.left, right - width));
    }
    // These controls run to 12 pixels from the right edge, whatever their own left offset.
    for (const char* tag : {"range", "header", "headerunits"}) {
        if (Control* c = control(app, tag))
            c->position.width = width - 24 - (c->position.left - 12);
    }
    for (int i = 1; i <= kCurveNumbersRows; ++i) {
        if (Control* c = control(app, "row" + std::to_string(i))) {
            c->position.width = width - kTableLeft - kTableRight;
        }
    }
}

void refresh(core::App& app) {
    graphics::Graphics& g = app.gfx;
    const int n = app.state.curveNumbers;
    const bool si = chartSI(g);
    Control* unitsLabel = control(app, "velocitiesLabel");
    // A switch is detected when the boxes' recorded system differs from the chart's. Saving under
    // the old system before loading keeps both systems' texts.
    if ((unitsLabel->value != 0) != si) {
        // A units switch: keep what was typed for the old system, show the new one's.
        saveBoxes(app, unitsLabel->value != 0);
        loadBoxes(app, si);
    }
    const Table t = currentTable(app);
    // Stored after reading, so the typed texts survive a reopen; saveBoxes skips keys whose stored
    // text already matches.
    saveBoxes(app, si);

    const std::vector<std::string> headings = numberHeadings(t.settings);
    const bool withChange = t.baseline.has_value();
    std::string range = "Read over 0 to " + text::numberToText(t.settings.end) +
                        (si ? " m/s" : " inches/s") +
                        " (the chart's vmax); forces as the chart draws them.";
    if (withChange) range += " Changes in % against " + rowName(t.rows[*t.baseline]) + ".";
    for (const std::string& p : t.problems) range += " " + p;
    control(app, "range")->string = range;

    std::vector<std::string> items = {"None"};
    for (const TableRow& r : t.rows) items.push_back(rowName(r));
    Control* baseline = control(app, "baseline");
    baseline->items = items;
    // The popup's value counts from 1 with "None" first, so row index k is item k + 2. For
    // example, the first row is value 2 and no baseline is value 1.
    baseline->value = t.baseline ? static_cast<double>(*t.baseline + 2) : 1;

    // Every cell first, so that each column is as wide as its widest text and no wider.
    const std::size_t shownRows =
        std::min(t.rows.size(), static_cast<std::size_t>(kCurveNumbersRows));
    // Cells are built only for the rows the window has room for, and only for rows without a
    // reason text.
    std::vector<std::vector<std::string>> cells(shownRows);
    std::vector<std::size_t> widths(headings.size());
    std::vector<std::pair<std::string, std::string>> heads;
    for (std::size_t c = 0; c < headings.size(); ++c) {
        heads.push_back(splitHeading(headings[c]));
        widths[c] = std::max(shownLength(heads[c].first), shownLength(heads[c].second));
    }
    std::size_t idWidth = shownLength("Identification");
    for (std::size_t k = 0; k < shownRows; ++k) {
        const TableRow& r = t.rows[k];
        idWidth = std::max(idWidth, shownLength(r.source.id));
        // A row with a reason shows that text in place of its numbers, so it adds no cells and
        // sets no column width.
        if (!r.why.empty()) continue;
        const TableRow* base = t.baseline ? &t.rows[*t.baseline] : nullptr;
        for (std::size_t c = 0; c < r.values.size() && c < widths.size(); ++c) {
            std::optional<double> b;
            if (base && base != &r && c < base->values.size()) b = base->values[c];
            // The baseline row itself shows plain numbers with no change suffix.
            cells[k].push_back(cellText(r.values[c], b, withChange && base != &r));
            widths[c] = std::max(widths[c], shownLength(cells[k].back()));
        }
    }
    // Two spaces between columns; a screen too narrow for the whole table shortens the
    // identification first, then leaves one space.
    idWidth = std::clamp(idWidth + 1, kMinIdWidth, kMaxIdWidth);
    std::size_t gap = 2, numbers = 0;
    for (std::size_t w : widths) numbers += w + gap;
    if (const std::optional<ScreenArea> screen = screenOf(app)) {
        // The table's room in characters. For example, a 1920-pixel screen gives (1920 - 16 - 34 -
        // 12) / 7, about 265 characters.
        const double room =
            (screen->width - 2 * kFrameSide - kTableLeft - kTableRight) / kCharPixels;
        const double over = static_cast<double>(kCurveWidth + idWidth + numbers) - room;
        if (over > 0) {
            // The overflow is taken from the identification first, but never below kMinIdWidth.
            const auto cut = static_cast<std::size_t>(std::ceil(over));
            idWidth = std::max(kMinIdWidth, idWidth - std::min(idWidth, cut));
        }
        // If the table is still too wide, each column loses one character of its gap.
        if (static_cast<double>(kCurveWidth + idWidth + numbers) > room) {
            gap = 1;
            numbers -= widths.size();
        }
    }
    for (std::size_t& w : widths) w += gap;
    const std::size_t chars = kCurveWidth + idWidth + numbers;
    // For example, 100 characters need 46 + 700 = 746 pixels. fitWidth then keeps the window at
    // its 840-pixel minimum.
    fitWidth(app, kTableLeft + kTableRight + kCharPixels * static_cast<double>(chars));

    std::string header = left("Curve", kCurveWidth) + left("Identification", idWidth);
    std::string units = left("", kCurveWidth) + left("", idWidth);
    for (std::size_t c = 0; c < heads.size(); ++c) {
        header += right(heads[c].first, widths[c]);
        units += right(heads[c].second, widths[c]);
    }
    control(app, "header")->string = header;
    control(app, "headerunits")->string = units;

    // The window always has kCurveNumbersRows row controls. Those past the table are emptied and
    // their Show ticks hidden, so a shorter table leaves no old rows behind.
    for (int i = 1; i <= kCurveNumbersRows; ++i) {
        Control* row = control(app, "row" + std::to_string(i));
        Control* show = control(app, "show" + std::to_string(i));
        const std::size_t k = static_cast<std::size_t>(i - 1);
        if (k >= shownRows) {
            row->string.clear();
            show->visible = false;
            continue;
        }
        const TableRow& r = t.rows[k];
        std::string line = left(r.source.curve, kCurveWidth) + left(r.source.id, idWidth);
        if (!r.why.empty()) {
            line += r.why;
        } else {
            for (std::size_t c = 0; c < cells[k].size(); ++c) line += right(cells[k][c], widths[c]);
        }
        row->string = line;
        // Rows of curves left off the chart are drawn in grey.
        row->foreground = r.shown ? kLabel : graphics::Color{0.35, 0.35, 0.35};
        // One Show tick per overlay, on its compression row.
        show->visible = r.source.overlay != 0 && r.source.branch == "compression";
        show->value = r.shown ? 1 : 0;
        show->tooltip = "Show curve " + r.source.curve + " on the chart";
    }
    g.touch(n);
}

// rowIndex counts from 1, as the row controls do. Only overlay rows toggle: the overlay's number
// is added to or removed from hiddenCurves.
void toggleShow(core::App& app, int rowIndex) {
    if (!isOpen(app)) return;
    const Table t = currentTable(app);
    const std::size_t k = static_cast<std::size_t>(rowIndex - 1);
    if (k >= t.rows.size() || t.rows[k].source.overlay == 0) return;
    const int overlay = t.rows[k].source.overlay;
    std::vector<int>& hidden = app.state.hiddenCurves;
    const std::vector<int> before = hidden;
    const auto it = std::find(hidden.begin(), hidden.end(), overlay);
    if (it == hidden.end()) {
        hidden.push_back(overlay);
    } else {
        hidden.erase(it);
    }
    try {
        // The chart is drawn again as Rescale draws it, with the curve left out or back.
        core::runHandler(app, rescale);
    } catch (...) {
        // If the redraw fails, the hidden list is put back and the table shown again before the
        // error goes on.
        hidden = before;
        refresh(app);
        throw;
    }
}

void copyTable(core::App& app) {
    app.services->copyText(curveNumbersText(app));
}

// "numbers" and "numbers.CSV" are saved as "numbers.csv" and "numbers.CSV"; any other name
// gets ".csv" added.
std::string withCsvExtension(const std::string& file) {
    // The extension is lowercased only for the comparison; the name is written as typed.
    std::string ext = std::filesystem::path(file).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".csv" ? file : file + ".csv";
}

void saveCsv(core::App& app) {
    const Table t = currentTable(app);
    saveTableCsv(app, csvText(t.rows, t.settings, t.baseline), "The table");
}

}  // namespace

void saveTableCsv(core::App& app, const std::string& csv, const std::string& what) {
    const graphics::FileChoice choice = app.services->saveFile(
        core::dataDirectoryText(core::workingDirectoryText(app)) + "*.csv", "Save as CSV");
    if (choice.cancelled) return;
    const std::string file = choice.folder + withCsvExtension(choice.file);
    std::error_code ec;
    // The dialog asked about the name typed; a file under the name with ".csv" added is asked
    // about here.
    if (file != choice.folder + choice.file && std::filesystem::exists(file, ec)) {
        const std::optional<std::size_t> answer = app.services->askChoice(
            "Save as CSV", "The file '" + file + "' exists. Replace it?", {"Replace", "Cancel"});
        // Only answer 0, "Replace", goes on. "Cancel" or a closed question returns without
        // writing.
        if (answer != std::size_t{0}) return;
    }
    std::ofstream out(file, std::ios::binary);
    out << csv;
    out.close();
    // The stream is checked after close, so a failed open, write or flush all report the same
    // error, naming what and the file.
    if (!out) throw Error(what + " could not be written to '" + file + "'.");
}

std::string curveNumbersText(core::App& app) {
    if (!isOpen(app)) throw Error("The Curve numbers window is not open.");
    const Table t = currentTable(app);
    // The same table as the window shows, re-read now, with tab-separated cells for pasting.
    return tableText(t.rows, t.settings, t.baseline, '\t');
}

// Positions use a bottom edge that grows upward, so a window's top is bottom + height. With a main
// window, this window goes 12 pixels to its right with the tops aligned.
Rect curveNumbersPlace(double contentWidth, double height, const std::optional<Rect>& mainWindow,
                       const std::optional<ScreenArea>& screen) {
    double width = std::max(kMinWidth, contentWidth);
    // Without a main window: near the top left of the screen.
    Rect place{40, 60, width, height};
    if (mainWindow) {
        place.left = mainWindow->left + mainWindow->width + 12;
        place.bottom = mainWindow->bottom + mainWindow->height - height;
    }
    if (!screen) return place;
    const double left = screen->left + kFrameSide,
                 right = screen->left + screen->width - kFrameSide;
    const double bottom = screen->bottom + kFrameSide;
    const double top = screen->bottom + screen->height - kTitleBar;
    // Against the screen, the frames and the title bar are kept inside, and a window larger than
    // the screen is shrunk to fit.
    place.width = std::min(width, right - left);
    place.height = std::min(height, top - bottom);
    // Right of the main window keeps its buttons in reach; where the screen has no room there,
    // the window goes against the right edge and covers as little of it as it can.
    if (!mainWindow) place.left = left + 32;
    // For example, with a screen from 0 to 1920 and a main window at left 1200 and width 600, left
    // starts at 1812. It is then clamped to 1912 - 840 = 1072.
    place.left = std::clamp(place.left, left, right - place.width);
    place.bottom = std::clamp(place.bottom, bottom, top - place.height);
    return place;
}

int openCurveNumbers(core::App& app) {
    graphics::Graphics& g = app.gfx;
    // An open window is raised and refreshed, and keeps its number.
    if (isOpen(app)) {
        g.raiseFigure(app.state.curveNumbers);
        refresh(app);
        return app.state.curveNumbers;
    }
    std::optional<Rect> main;
    // The main window's position is used only when it is measured in pixels, the units this
    // placement works in.
    if (g.isOpen(core::kMainWindow) &&
        g.figure(core::kMainWindow).units == graphics::Units::Pixels) {
        main = g.figure(core::kMainWindow).position;
    }
    graphics::Figure& f = g.newFigure();
    const int n = f.number;
    app.state.curveNumbers = n;
    f.name = "Curve numbers";
    f.tag = kCurveNumbersTag;
    // The window starts at its minimum width; refresh then widens it to the table through
    // fitWidth.
    f.position = curveNumbersPlace(kMinWidth, kHeight, main, app.services->screenArea());
    f.resizable = false;
    f.color = kWindowBeige;
    const double width = f.position.width;

    core::App* a = &app;
    auto add = [&](Control c) { return g.addControl(n, std::move(c)); };
    // Every box reads as typed: the table follows each key.
    auto typed = [a](Control c) {
        c.liveEdit = true;
        c.onClick = [a] { refresh(*a); };
        return c;
    };
    // Heights count up from the window's bottom: the first control row sits 34 pixels below the
    // top, and the second 30 pixels lower.
    const double top = kHeight - 34;
    add(label("", {12, top, 140, 20}, "velocitiesLabel"));
    add(typed(box("velocities", "", {156, top, 200, 22},
                  "Velocities to read the force at, separated by commas")));
    add(label("", {372, top, 120, 20}, "massLabel"));
    add(typed(box("mass", "", {496, top, 80, 22}, "The corner (sprung) mass at the wheel")));
    add(label("", {592, top, 140, 20}, "rateLabel"));
    add(typed(box("rate", "", {736, top, 80, 22}, "The wheel rate")));
    const double second = top - 30;
    add(label("Baseline:", {12, second, 64, 20}));
    Control baseline;
    baseline.style = ControlStyle::PopupMenu;
    baseline.tag = "baseline";
    baseline.items = {"None"};
    baseline.value = 1;
    baseline.position = {80, second, 180, 22};
    baseline.tooltip = "Every other row also shows each number's change in % against this one";
    baseline.onClick = [a] { refresh(*a); };
    add(baseline);
    Control copy;
    copy.style = ControlStyle::PushButton;
    copy.string = "Copy table";
    copy.tag = "copytable";
    copy.position = {276, second, 110, 24};
    copy.font = {"arial"};
    copy.onClick = [a] { copyTable(*a); };
    add(copy);
    Control save = copy;
    save.string = "Save as CSV\u2026";
    save.tag = "savecsv";
    save.position = {396, second, 120, 24};
    save.onClick = [a] { saveCsv(*a); };
    add(save);
    Control range = label("", {12, second - 42, width - 24, 36}, "range");
    range.font = {"arial", 8};
    add(range);
    // The bold headings occupy the row just above the table's first row. The unit line below sits
    // one row lower, at the table's top edge.
    Control header = label("", {kTableLeft, kHeight - kTop + kRowHeight, width - 46, 16}, "header");
    header.font = kRowFont;
    header.font.weight = "bold";
    add(header);
    Control units = header;
    units.tag = "headerunits";
    units.position.bottom = kHeight - kTop;
    add(units);
    for (int i = 1; i <= kCurveNumbersRows; ++i) {
        // Row i sits i row heights below the table top, with its Show tick at the left margin.
        const double y = kHeight - kTop - kRowHeight * i;
        Control show;
        show.style = ControlStyle::CheckBox;
        show.tag = "show" + std::to_string(i);
        show.position = {12, y, 18, 16};
        show.background = kWindowBeige;
        show.visible = false;
        // The row number is captured, and toggleShow maps it to the table row at that moment.
        show.onClick = [a, i] { toggleShow(*a, i); };
        add(show);
        Control row = label("", {kTableLeft, y, width - kTableLeft - kTableRight, 16},
                            "row" + std::to_string(i));
        row.font = kRowFont;
        add(row);
    }
    // Loading first sets the label's unit value to the chart's, so the first refresh sees no units
    // switch.
    loadBoxes(app, chartSI(g));
    refresh(app);
    return n;
}

void followChart(core::App& app) {
    core::State& s = app.state;
    // Hidden entries for slots at or past the counter are dropped even when the window is closed,
    // so a later curve in that slot is shown.
    std::erase_if(s.hiddenCurves, [&s](int i) { return i >= s.counter; });
    if (!isOpen(app)) return;
    try {
        refresh(app);
    } catch (const std::exception& e) {
        // The table must never fail the action it follows; it says what went wrong instead.
        if (Control* r = control(app, "range")) r->string = e.what();
    }
}

// The open window's typed list is used when it holds the requested unit system. Otherwise the
// stored setting is used, and otherwise the defaults. Items that do not read are dropped silently.
std::vector<double> speedPoints(core::App& app, bool si) {
    if (isOpen(app) && (control(app, "velocitiesLabel")->value != 0) == si) {
        return parseVelocityList(control(app, "velocities")->string, nullptr);
    }
    const std::optional<std::string> text = app.services->readSetting(settingKey(si, "velocities"));
    if (!text) return model::defaultVelocities(si);
    return parseVelocityList(*text, nullptr);
}

}  // namespace kelmodex::plot
