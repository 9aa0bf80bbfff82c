// The "Shim Stacks" reference card: two tables of stacks (name, shims, clamp,
// adjustment), the piston headings and a PRINT button.
#include "windows/stacks.h"

#include <array>
#include <string>
#include <vector>

#include "windows/resources.h"

namespace kelmodex::windows {

namespace {

// In a table column, "" is an empty beige cell, and a cell followed by
// kCovered reaches down over that row as well (twice the height).
constexpr const char* kCovered = "\x01";

// One block of the card. Each entry of columns is a stack: its name, then one text per row, so
// columns[col][row] is placed at lefts[col] and bottoms[row]. lefts needs one value per stack and
// bottoms one per row.
struct Table {
    std::vector<double> lefts;                      // column left edges
    std::vector<double> bottoms;                    // row bottom edges, stack names first
    std::vector<std::size_t> narrow;                // columns 39.75 wide (0-based)
    std::size_t lowerColumns;                       // the first columns, whose cells sit 0.75 lower
    bool namesLower;                                // whether their stack names sit lower too
    std::vector<std::vector<std::string>> columns;  // names first, then one entry per row
};

// clang-format off
const Table& upperTable() {
    // Built once, on first use. Eleven stacks of eleven rows; columns 0 and 1 are narrow, and
    // column 0 drops 0.75, its name included.
    static const Table t{
        {3.75, 47.25, 90.75, 135.75, 180, 223.5, 267.75, 312, 356.25, 400.5, 444},
        {272.25, 260.25, 248.25, 236.25, 224.25, 212.25, 200.25, 188.25, 176.25, 164.25, 152.25},
        {0, 1},
        1, true,
        {
            {"D21", "0.25-12", "0.10-12", "0.15-22", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12", "Clamp 9", "Adj. 0.3"},
            {"D25", "0.15-12", "0.15-22", "0.15-20", "0.15-18", "0.15-16", "0.10-14", "0.10-12", "", "Clamp 8", "Adj. 0.4"},
            {"D30", "0.15-12", "0.20-22", "0.20-20", "0.20-18", "0.15-16", "0.15-14", "0.15-12", "", "Clamp 8", "Adj. 0.55"},
            {"D35", "0.15-12", "0.25-22", "0.25-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12", "", "Clamp 8", "Adj. 0.7"},
            {"D37", "0.15-12", "7356-01", "0.20-22 (5x)", kCovered, "0.10-20", "0.10-18", "0.10-14", "0.10-12", "Clamp 8", "Adj. 0.8"},
            {"L40", "0.10-22", "", "", "", "0.10-16", "", "0.10-12", "", "Clamp 8", "Adj. 0.1"},
            {"L45", "0.10-22", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12", "", "", "Clamp 8", "Adj. 0.3"},
            {"L48", "0.10-12", "0.20-22", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12", "", "Clamp 9", "Adj. 0.9"},
            {"L50", "0.10-22x2", "0.10-20", "0.10-18", "0.10-16", "0.10-14", "0.10-12", "", "", "Clamp 9", "Adj. 0.3"},
            {"L55", "0.15-22", "0.15-20", "0.15-18", "0.10-16", "0.10-14", "0.10-12", "", "", "Clamp 9", "Adj. 0.35"},
            {"L60", "0.15-22", "0.15-20", "0.15-18", "0.15-16", "0.15-14", "0.10-12", "", "", "Clamp 9", "Adj. 0.45"},
        }};
    return t;
}

const Table& lowerTable() {
    // Ten stacks of ten rows; only column 2 is narrow. Columns 0 and 1 drop 0.75 below their
    // names, which stay on the row line.
    static const Table t{
        {3.75, 48, 93, 136.5, 180, 223.5, 267.75, 312, 356.25, 400.5},
        {136.5, 125.25, 113.25, 101.25, 89.25, 77.25, 65.25, 53.25, 41.25, 29.25},
        {2},
        2, false,
        {
            {"L64", "0.20-22", "0.10-20", "0.10-18", "0.20-16", "0.15-14", "0.15-12", "", "Clamp 9", "Adj. 0.6"},
            {"L65", "0.15-22", "0.10-22", "0.15-20", "0.15-18", "0.15-16", "0.15-14", "0.15-12", "Clamp 9", "Adj. 0.5"},
            {"L70", "0.20-22", "0.20-20", "0.15-18", "0.15-16", "0.15-14", "0.15-12", "", "Clamp 9", "Adj. 0.5"},
            {"L80", "0.20-22", "0.20-20", "0.20-18", "0.20-16", "0.15-14", "0.15-12", "", "Clamp 9", "Adj. 0.6"},
            {"L90", "0.20-22", "0.15-22", "0.20-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12", "Clamp 9", "Adj. 0.7"},
            {"L100", "0.20-22x2", "0.20-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12", "", "Clamp 9", "Adj. 0.7"},
            {"L110", "0.20-22x2", "0.20-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12", "", "Clamp 10", "Adj. 0.7"},
            {"L120", "0.25-22", "0.25-20", "0.20-18", "0.20-16", "0.20-14", "0.20-12", "", "Clamp 10", "Adj. 0.7"},
            {"L130", "0.25-22", "0.25-20", "0.25-18", "0.25-16", "0.20-14", "0.20-12", "", "Clamp 10", "Adj. 0.8"},
            {"L140", "0.25-22", "0.25-20", "0.25-18", "0.25-16", "0.25-14", "0.25-12", "", "Clamp 10", "Adj. 0.9"},
        }};
    return t;
}
// clang-format on

graphics::Control cell(std::string text, graphics::Rect position, bool heading) {
    // Each cell is a beige, centred text placed in points. An empty text still makes a beige cell,
    // which is what fills the gaps in the tables.
    graphics::Control c;
    c.style = graphics::ControlStyle::Text;
    c.string = std::move(text);
    c.position = position;
    c.units = graphics::Units::Points;
    c.background = kWindowBeige;
    c.foreground = graphics::kBlack;
    if (heading) c.font.weight = "demi";  // the platform's default font otherwise
    c.align = graphics::Align::Center;
    return c;
}

// Walks the table stack by stack and adds one text control per drawn cell to figure n. Covered
// entries are skipped because the cell above already reaches over them.
void addTable(graphics::Graphics& g, int n, const Table& t, const OpenStack& openStack) {
    for (std::size_t col = 0; col < t.columns.size(); ++col) {
        bool narrow = false;
        // A linear search over the few narrow indices; narrow columns are 39.75 points wide, the
        // others 40.5.
        for (std::size_t k : t.narrow) narrow = narrow || k == col;
        const double width = narrow ? 39.75 : 40.5;
        const bool lower = col < t.lowerColumns;
        const auto& entries = t.columns[col];
        for (std::size_t row = 0; row < entries.size(); ++row) {
            const std::string& text = entries[row];
            if (text == kCovered) continue;
            // Only the next entry is checked, so a cell spans at most two rows.
            const bool spans = row + 1 < entries.size() && entries[row + 1] == kCovered;
            // Example: in the lower table, column 1's name (row 0) has drop 0 because namesLower
            // is false, while its rows from 1 on sit 0.75 lower.
            const double drop = lower && (row > 0 || t.namesLower) ? 0.75 : 0;
            // A spanning cell takes the bottom of the covered row and a height of 24. Example:
            // D37's "0.20-22 (5x)" at row 3 uses bottoms[4] = 224.25, so it reaches 248.25, the
            // top of row 3.
            const std::size_t bottomRow = spans ? row + 1 : row;
            graphics::Control c =
                cell(text, {t.lefts[col], t.bottoms[bottomRow] - drop, width, spans ? 24.0 : 12.0},
                     row == 0);
            // Only names get a handler, and only when a callback is given; the callback and the
            // name are copied into each handler.
            if (row == 0 && openStack) {
                // The name opens the stack in the designer; the card looks as it did.
                c.tag = "stackname";
                c.tooltip = "Edit this stack in the shim stack designer";
                c.onClick = [openStack, text] { openStack(text); };
            }
            g.addControl(n, std::move(c));
        }
    }
}

}  // namespace

// The colormap is read and checked before the figure is created, so a bad file leaves no window.
// The card cannot be resized, and every table cell and the button are placed in points inside its
// 489 × 303.75.
int stacks(graphics::Graphics& g, const std::filesystem::path& dir, graphics::Services& services,
           OpenStack openStack) {
    const Resources res = readResourceFile(dir, "stacks");
    const ResourceReader r("the data file \"stacks\" in \"" + dir.string() + "\"", res);
    const auto colormap = r.colors("mat0", "colour map of the shim stack card");

    graphics::Figure& f = g.newFigure();
    const int n = f.number;
    f.name = "Shim Stacks";
    f.numberTitle = false;
    f.units = graphics::Units::Points;
    f.position = {159.75, 43.5, 489, 303.75};
    f.resizable = false;
    f.color = graphics::kWhite;
    f.colormap = colormap;
    f.paper = {"a4letter", "landscape", "points", {58.5, 99, 723.75, 396.75}};
    f.tag = "Fig1";

    // The two piston headings sit above the tables at bottom 286.5. The second starts at 180, the
    // left edge of the upper table's fifth column.
    const std::array<std::pair<const char*, graphics::Rect>, 2> pistons = {{
        {"D=Degressive Piston, 09315-02", {3.75, 286.5, 171.75, 15}},
        {"L=Linear Piston, 38152-07", {180, 286.5, 304.5, 15}},
    }};
    for (const auto& [text, position] : pistons) g.addControl(n, cell(text, position, true));

    addTable(g, n, upperTable(), openStack);
    addTable(g, n, lowerTable(), openStack);

    graphics::Control print;
    print.style = graphics::ControlStyle::PushButton;
    print.string = "PRINT";
    print.position = {207.75, 7.5, 69.75, 12};
    print.units = graphics::Units::Points;
    print.background = kWindowBeige;
    print.font = {"arial", 9, "demi"};
    // Prints the card it stands on, whichever window is current by then.
    print.onClick = [&services, n] { services.print(n); };
    g.addControl(n, std::move(print));
    g.touch(n);
    return n;
}

}  // namespace kelmodex::windows
