// The retained graphics model: numbered figures holding controls and axes,
// axes holding lines, texts and images. Handlers draw here; the Qt layer
// shows it; tests inspect it. No Qt in this layer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelmodex::graphics {

// Identifies a control or an axes for the life of the program; 0 is none.
using ObjectId = std::uint64_t;

struct Color {
    double r = 0, g = 0, b = 0;  // fractions 0..1
    bool operator==(const Color&) const = default;
};
inline constexpr Color kWhite{1, 1, 1};
inline constexpr Color kBlack{0, 0, 0};

// Left, bottom, width, height, counted from the lower-left corner.
struct Rect {
    double left = 0, bottom = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

enum class Units { Pixels, Points, Normalized };

struct Font {
    std::string name;               // empty: the platform's default font
    double size = 0;                // points; 0: the platform's default size
    std::string weight = "normal";  // "normal", "light", "demi", "bold"
    std::string angle = "normal";   // "normal", "italic"
    bool operator==(const Font&) const = default;
};

enum class Align { Left, Center, Right };

enum class ControlStyle { PushButton, Edit, PopupMenu, CheckBox, RadioButton, Text, Frame };

struct Control {
    ControlStyle style = ControlStyle::PushButton;
    std::string tag;
    std::string string;              // the text of buttons, labels and edit boxes
    std::vector<std::string> items;  // the item list of a pop-up menu
    double value = 0;                // pop-up: 1-based item; check/radio: 1 or 0
    Rect position;
    Units units = Units::Pixels;
    Color background{0.94, 0.94, 0.94};
    Color foreground = kBlack;
    std::optional<Color> border;  // frames: a border colour other than the background
    Font font;
    Align align = Align::Center;
    std::string tooltip;
    std::string action;             // the action word the control sends, empty for none
    std::function<void()> onClick;  // run when the user clicks the control
    // Edit boxes: onClick runs at every change the user types as well, not only on Return.
    bool liveEdit = false;
    bool enabled = true;
    bool visible = true;
    // Pop-ups: the mouse wheel over it, and Up/Down (one item) and Page Up/Page Down (five)
    // while it has the focus, step the choice without opening the list, stopping at the ends.
    bool stepping = false;

    // The selected item's text of a pop-up menu; empty when Value is outside the list.
    std::string selectedItem() const;
};

enum class LineStyle { Solid, Dashed, DashDot, Dotted, None };
enum class Marker { None, Square };

struct Line {
    std::vector<double> x, y;
    Color color = kBlack;
    LineStyle style = LineStyle::Solid;
    Marker marker = Marker::None;
    Color markerFace = kBlack;
    Color markerEdge = kBlack;
    double width = 0.5;  // points
    // The area between the line and y = 0 filled with this colour (a line whose x never turns
    // back); none: not filled.
    std::optional<Color> fill{};
};

// A colour letter ("r", "g", "b", "k", "w", "c", "m", "y"), a style ("-",
// "--", "-.", ":") and a marker ("s") in any order; "" is a solid black line.
// An unknown spec throws kelmodex::Error.
struct LineSpec {
    Color color = kBlack;
    LineStyle style = LineStyle::Solid;
    Marker marker = Marker::None;
};
LineSpec parseLineSpec(const std::string& spec);

struct TextItem {
    double x = 0, y = 0;  // data coordinates
    std::string string;
    Font font;
    Color color = kBlack;
    std::string tag;
    bool visible = true;
    // A label of line number labels (0-based, in the axes' lines): it stands at
    // the line's last point inside the limits shown, and the view hides it where
    // it would overlap an earlier label; -1: a free text at x, y.
    int labels = -1;
};

// An RGB picture, row 0 at the top; shown over the data range x 1..cols,
// y 1..rows unless said otherwise.
struct Image {
    std::size_t rows = 0, cols = 0;
    std::vector<Color> pixels;  // row-major
    const Color& at(std::size_t r, std::size_t c) const { return pixels[r * cols + c]; }
};

struct Label {
    std::string text;
    Font font;
    bool visible = true;
};

struct Limits {
    double min = 0, max = 1;
    bool operator==(const Limits&) const = default;
};

// The index of the last point of (x, y) inside the limits (either limit
// missing: that coordinate is not checked), or nothing.
std::optional<std::size_t> lastPointInside(const std::vector<double>& x,
                                           const std::vector<double>& y,
                                           const std::optional<Limits>& xlim,
                                           const std::optional<Limits>& ylim);

// An entry of the right-button menu of an axes: its label, what it does and
// whether it can be chosen now (no predicate: always).
struct MenuEntry {
    std::string label;
    std::function<void()> run;
    std::function<bool()> enabled;
    // A tick entry: shown with a check mark while this answers true; none: a plain entry.
    std::function<bool()> checked;
};

// A key combination of a window ("Alt+Left", as Qt's key sequences name them) and what it runs.
struct KeyShortcut {
    std::string keys;
    std::function<void()> run;
};

struct Axes {
    std::string tag;
    Rect position{0.13, 0.11, 0.775, 0.815};
    Units units = Units::Normalized;
    bool visible = true;  // hidden axes still show their lines, texts and image
    bool hold = false;
    bool grid = false;
    bool box = false;
    std::optional<Limits> xlim, ylim;  // empty: automatic
    bool yReversed = false;
    // Logarithmic scales: ticks at the powers of ten, small ticks between; points at 0 or below
    // are not drawn on such an axis, and limits at or below 0 count as automatic.
    bool xLog = false, yLog = false;
    Color background = kWhite;
    Color axisColor = kBlack;
    Font tickFont;
    Label title, xlabel, ylabel;
    std::vector<Line> lines;
    std::vector<TextItem> texts;
    std::optional<Image> image;
    std::vector<Color> colorOrder;
    std::vector<MenuEntry> contextMenu;  // shown on a right click; none: no menu
};

struct Paper {
    std::string type = "a4";
    std::string orientation = "portrait";
    std::string units = "points";
    Rect position;
};

struct Figure {
    int number = 0;
    std::string name;
    bool numberTitle = false;
    Rect position{100, 100, 560, 420};
    Units units = Units::Pixels;
    bool resizable = true;
    Color color{0.8, 0.8, 0.8};
    std::vector<Color> colormap;
    std::string tag;
    std::string pointer = "arrow";  // "arrow" or "watch"
    bool zoom = false;
    bool visible = true;
    // Closing only hides the window, so references into it stay good and
    // selecting it again shows it with its content.
    bool hideOnClose = false;
    // Run instead of closing when the user closes the window with its close
    // box (the main window sends its EXIT action); the window still closes
    // if it is open afterwards. None: the close box closes the window.
    std::function<void()> closeRequest;
    // A figure that this one opens beside, not over, where the screen has
    // room for both (0: none). Only the first placement looks at it.
    int openBeside = 0;
    // Key combinations the window answers to while it is active, whichever control has the focus.
    std::vector<KeyShortcut> shortcuts;
    Paper paper;
    std::vector<ObjectId> children;  // creation order: later lies on top
    ObjectId currentAxes = 0;
};

// What changed, for the view that shows the model.
struct Change {
    enum Kind { Opened, Closed, Raised, Content } kind;
    int figure;
};

class Graphics {
  public:
    // --- figures -------------------------------------------------------
    // Creates the next numbered figure and makes it current.
    Figure& newFigure();
    // Makes figure n current and brings it to the front; creates an empty
    // figure n when none is open, shows it again when it was hidden.
    Figure& selectFigure(int n);
    // Closes figure n (hides it when it keeps its content on close). The
    // front-most open figure, if any, becomes current.
    void closeFigure(int n);
    void closeCurrentFigure();
    // Closes figure n for good, shown or hidden, whatever it does on close.
    void deleteFigure(int n);
    void raiseFigure(int n);

    bool isOpen(int n) const;  // exists and is shown
    bool exists(int n) const;
    int currentFigureNumber() const { return current_; }  // 0 when none
    Figure& currentFigure();
    Figure& figure(int n);
    const Figure& figure(int n) const;
    // Shown figures, back to front.
    std::vector<int> openFigures() const;
    // Every figure that exists (shown or hidden), by number.
    std::vector<int> allFigures() const;

    // --- objects ---------------------------------------------------------
    ObjectId addControl(int figure, Control control);
    ObjectId addAxes(int figure, Axes axes);
    bool isControl(ObjectId id) const;
    bool isAxes(ObjectId id) const;
    Control& control(ObjectId id);
    const Control& control(ObjectId id) const;
    Axes& axes(ObjectId id);
    const Axes& axes(ObjectId id) const;
    int figureOf(ObjectId id) const;
    // Every object of figure n whose tag equals tag, in creation order; empty
    // when none (or figure n does not exist).
    std::vector<ObjectId> findByTag(int n, const std::string& tag) const;
    // The first such object; throws kelmodex::Error naming the tag when none.
    ObjectId findOne(int n, const std::string& tag) const;
    // The first control of figure n tagged tag, or nullptr.
    Control* findControl(int n, const std::string& tag);
    const Control* findControl(int n, const std::string& tag) const;
    // The same in the current figure, for scripted sessions that follow
    // what the user sees; actions name the figure they read.
    std::vector<ObjectId> findByTag(const std::string& tag) const { return findByTag(current_, tag); }
    ObjectId findOne(const std::string& tag) const { return findOne(current_, tag); }
    Control* findControl(const std::string& tag) { return findControl(current_, tag); }

    // --- current axes and drawing ------------------------------------------
    // Makes an axes current in its figure, and that figure current.
    void setCurrentAxes(ObjectId axes);
    // The current figure's current axes; a full-size axes is created when the
    // figure has none.
    ObjectId currentAxes();
    void hold(bool on);
    // Adds a line (hold on) or replaces the lines, texts and image of the
    // current axes (hold off).
    void plot(const std::vector<double>& x, const std::vector<double>& y, const LineSpec& spec);
    void plot(std::vector<double> x, std::vector<double> y, const Line& style);
    void grid(bool on);
    // Fixed limits; min must be below max and both finite, else kelmodex::Error.
    void setLimits(Limits x, Limits y);
    void setLimitsAuto();
    void clearAxes();  // removes the lines, texts and image of the current axes
    void setTitle(const std::string& text, const Font& font);
    void setXLabel(const std::string& text, const Font& font);
    void setYLabel(const std::string& text, const Font& font);
    void text(double x, double y, const std::string& string, const Font& font);
    // Labels the current axes' last line: the text stands at the line's last
    // point inside the limits (hidden when none is) and follows the limits the
    // view shows (see TextItem::labels). Nothing when the axes has no line.
    void labelLastLine(const std::string& string, const Font& font);
    void showImage(Image image);
    void setZoom(bool on);                      // zoom mode of the current figure
    void setPointer(const std::string& shape);  // of the current figure

    // --- change notification ----------------------------------------------
    // Marks figure n as changed; call after editing a figure's objects directly.
    void touch(int n);
    void setListener(std::function<void(const Change&)> listener) {
        listener_ = std::move(listener);
    }
    // Run after the user changed a control's value or text (a pop-up choice, an edit box's text,
    // a tick) where the control sends no action of its own; the view writes the change into the
    // model first. Must not throw. None by default.
    void setControlChangeListener(std::function<void(ObjectId)> listener) {
        controlChange_ = std::move(listener);
    }
    bool hasControlChangeListener() const { return static_cast<bool>(controlChange_); }
    void controlChanged(ObjectId id) {
        if (controlChange_) controlChange_(id);
    }

  private:
    struct Entry {
        int figure;
        std::variant<Control, Axes> object;
    };
    void notify(Change::Kind kind, int figure);
    Figure& createFigure(int n);
    Axes& currentAxesRef();

    std::map<int, Figure> figures_;
    std::vector<int> stacking_;  // shown figures, back to front
    std::map<ObjectId, Entry> objects_;
    ObjectId nextId_ = 1;
    int current_ = 0;
    std::function<void(const Change&)> listener_;
    std::function<void(ObjectId)> controlChange_;
};

// Scaled colour mapping: values from lo to hi spread over the colour map.
Image scaledImage(const std::vector<double>& values, std::size_t rows, std::size_t cols,
                  const std::vector<Color>& colormap);

}  // namespace kelmodex::graphics
