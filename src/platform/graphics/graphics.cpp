// The retained graphics model: figures, current figure and axes, drawing.
#include "platform/graphics/graphics.h"

#include <algorithm>
#include <cmath>

#include "platform/error.h"

namespace kelmodex::graphics {

std::string Control::selectedItem() const {
    // value is a 1-based item index. A value that is out of range or not a whole number selects
    // nothing and returns an empty string.
    if (value < 1 || value > static_cast<double>(items.size()) || value != std::floor(value)) {
        return {};
    }
    return items[static_cast<std::size_t>(value) - 1];
}

// Each character sets one property, and a later colour letter overrides an earlier one. For
// example, "r--s" gives red, dashed and a square marker, and "bs" gives blue squares with no line.
// Any other character throws, quoting the whole spec.
LineSpec parseLineSpec(const std::string& spec) {
    LineSpec out;
    bool styled = false;
    bool marked = false;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        const char c = spec[i];
        switch (c) {
            case 'r': out.color = {1, 0, 0}; break;
            case 'g': out.color = {0, 1, 0}; break;
            case 'b': out.color = {0, 0, 1}; break;
            case 'k': out.color = {0, 0, 0}; break;
            case 'w': out.color = {1, 1, 1}; break;
            case 'c': out.color = {0, 1, 1}; break;
            case 'm': out.color = {1, 0, 1}; break;
            case 'y': out.color = {1, 1, 0}; break;
            case 's': out.marker = Marker::Square; marked = true; break;
            case ':': out.style = LineStyle::Dotted; styled = true; break;
            case '-':
                styled = true;
                // Looks one character ahead so that "--" and "-." are consumed as single
                // two-character tokens.
                if (i + 1 < spec.size() && spec[i + 1] == '-') {
                    out.style = LineStyle::Dashed;
                    ++i;
                } else if (i + 1 < spec.size() && spec[i + 1] == '.') {
                    out.style = LineStyle::DashDot;
                    ++i;
                } else {
                    out.style = LineStyle::Solid;
                }
                break;
            default: throw Error("Unknown line style \"" + spec + "\"");
        }
    }
    // A marker alone draws no connecting line.
    if (marked && !styled) out.style = LineStyle::None;
    return out;
}

// --- figures -----------------------------------------------------------------

Figure& Graphics::createFigure(int n) {
    // Creates the map entry or reuses an existing one, then resets it to a fresh Figure. The
    // callers reach this only for a number not yet in figures_, so stacking_ gets no duplicate.
    Figure& f = figures_[n];
    f = Figure{};
    f.number = n;
    stacking_.push_back(n);
    current_ = n;
    notify(Change::Opened, n);
    return f;
}

Figure& Graphics::newFigure() {
    int n = 1;
    while (figures_.count(n)) ++n;
    return createFigure(n);
}

Figure& Graphics::selectFigure(int n) {
    // 0 is reserved for "no current figure", so numbers below 1 are refused.
    if (n < 1) throw Error("Window number " + std::to_string(n) + " does not exist");
    auto it = figures_.find(n);
    if (it == figures_.end()) return createFigure(n);
    // A hidden figure is shown again. It is put on top of the stack and reported as Opened, not
    // Raised.
    if (!it->second.visible) {
        it->second.visible = true;
        stacking_.push_back(n);
        current_ = n;
        notify(Change::Opened, n);
        return it->second;
    }
    raiseFigure(n);
    current_ = n;
    return it->second;
}

void Graphics::raiseFigure(int n) {
    // A figure that is not on the stack is ignored. One already on top is not moved but is still
    // reported as Raised.
    auto it = std::find(stacking_.begin(), stacking_.end(), n);
    if (it == stacking_.end()) return;
    if (std::next(it) != stacking_.end()) {
        stacking_.erase(it);
        stacking_.push_back(n);
    }
    notify(Change::Raised, n);
}

void Graphics::closeFigure(int n) {
    auto it = figures_.find(n);
    // Unknown and already hidden figures are left alone, with no notification.
    if (it == figures_.end() || !it->second.visible) return;
    stacking_.erase(std::remove(stacking_.begin(), stacking_.end(), n), stacking_.end());
    // A hide-on-close figure keeps its objects for the next show. Otherwise its objects are erased
    // too, so their ids stop resolving and control() and axes() throw for them.
    if (it->second.hideOnClose) {
        it->second.visible = false;
    } else {
        for (ObjectId id : it->second.children) objects_.erase(id);
        figures_.erase(it);
    }
    // The current figure falls to the topmost remaining window, or to 0 when none is left.
    if (current_ == n) current_ = stacking_.empty() ? 0 : stacking_.back();
    notify(Change::Closed, n);
}

void Graphics::deleteFigure(int n) {
    auto it = figures_.find(n);
    if (it == figures_.end()) return;
    // Clearing the flag first makes closeFigure erase a visible figure instead of just hiding it.
    it->second.hideOnClose = false;
    if (it->second.visible) {
        closeFigure(n);
        return;
    }
    // A hidden figure is already off the stack, so erasing it needs only the map entries.
    for (ObjectId id : it->second.children) objects_.erase(id);
    figures_.erase(it);
    if (current_ == n) current_ = stacking_.empty() ? 0 : stacking_.back();
    notify(Change::Closed, n);
}

void Graphics::closeCurrentFigure() {
    if (current_ != 0) closeFigure(current_);
}

bool Graphics::isOpen(int n) const {
    auto it = figures_.find(n);
    return it != figures_.end() && it->second.visible;
}

bool Graphics::exists(int n) const { return figures_.count(n) != 0; }

Figure& Graphics::currentFigure() {
    if (current_ == 0) throw Error("No window is open");
    // at() throws if current_ names a figure that is no longer in the map.
    return figures_.at(current_);
}

Figure& Graphics::figure(int n) {
    auto it = figures_.find(n);
    if (it == figures_.end()) throw Error("Window " + std::to_string(n) + " is not open");
    return it->second;
}

const Figure& Graphics::figure(int n) const {
    auto it = figures_.find(n);
    if (it == figures_.end()) throw Error("Window " + std::to_string(n) + " is not open");
    return it->second;
}

// The visible figures in stacking order, bottom first and topmost last; hidden ones are left out.
std::vector<int> Graphics::openFigures() const { return stacking_; }

// Unlike openFigures, this includes hidden figures.
std::vector<int> Graphics::allFigures() const {
    std::vector<int> out;
    for (const auto& [n, f] : figures_) out.push_back(n);
    return out;
}

// --- objects -------------------------------------------------------------------

ObjectId Graphics::addControl(int fig, Control control) {
    Figure& f = figure(fig);
    // Each new object takes the next counter value, so ids are never handed out twice.
    const ObjectId id = nextId_++;
    objects_.emplace(id, Entry{fig, std::move(control)});
    f.children.push_back(id);
    notify(Change::Content, fig);
    return id;
}

ObjectId Graphics::addAxes(int fig, Axes axes) {
    Figure& f = figure(fig);
    const ObjectId id = nextId_++;
    objects_.emplace(id, Entry{fig, std::move(axes)});
    f.children.push_back(id);
    // A newly added axes becomes its figure's current axes.
    f.currentAxes = id;
    notify(Change::Content, fig);
    return id;
}

bool Graphics::isControl(ObjectId id) const {
    auto it = objects_.find(id);
    return it != objects_.end() && std::holds_alternative<Control>(it->second.object);
}

bool Graphics::isAxes(ObjectId id) const {
    auto it = objects_.find(id);
    return it != objects_.end() && std::holds_alternative<Axes>(it->second.object);
}

Control& Graphics::control(ObjectId id) {
    if (!isControl(id)) throw Error("The control no longer exists (its window was closed)");
    return std::get<Control>(objects_.at(id).object);
}

const Control& Graphics::control(ObjectId id) const {
    if (!isControl(id)) throw Error("The control no longer exists (its window was closed)");
    return std::get<Control>(objects_.at(id).object);
}

Axes& Graphics::axes(ObjectId id) {
    if (!isAxes(id)) throw Error("The chart no longer exists (its window was closed)");
    return std::get<Axes>(objects_.at(id).object);
}

const Axes& Graphics::axes(ObjectId id) const {
    if (!isAxes(id)) throw Error("The chart no longer exists (its window was closed)");
    return std::get<Axes>(objects_.at(id).object);
}

int Graphics::figureOf(ObjectId id) const {
    auto it = objects_.find(id);
    if (it == objects_.end()) throw Error("The window object no longer exists");
    return it->second.figure;
}

std::vector<ObjectId> Graphics::findByTag(int n, const std::string& tag) const {
    std::vector<ObjectId> out;
    auto fit = figures_.find(n);
    if (fit == figures_.end()) return out;
    for (ObjectId id : fit->second.children) {
        // Every child id must still be in objects_, and any object that is not a Control is read
        // as an Axes.
        const auto& obj = objects_.at(id).object;
        const std::string& t = std::holds_alternative<Control>(obj) ? std::get<Control>(obj).tag
                                                                    : std::get<Axes>(obj).tag;
        if (t == tag) out.push_back(id);
    }
    return out;
}

ObjectId Graphics::findOne(int n, const std::string& tag) const {
    auto found = findByTag(n, tag);
    if (found.empty()) {
        throw Error("The window " + std::to_string(n) + " has no control tagged \"" + tag + "\"");
    }
    // When several objects share the tag, the one added first is returned.
    return found.front();
}

Control* Graphics::findControl(int n, const std::string& tag) {
    for (ObjectId id : findByTag(n, tag)) {
        // Axes that carry the tag are skipped; only a control is returned.
        if (isControl(id)) return &control(id);
    }
    return nullptr;
}

const Control* Graphics::findControl(int n, const std::string& tag) const {
    for (ObjectId id : findByTag(n, tag)) {
        if (isControl(id)) return &control(id);
    }
    return nullptr;
}

// --- current axes and drawing -----------------------------------------------------

void Graphics::setCurrentAxes(ObjectId id) {
    // Checks that the axes still exist before changing any state.
    axes(id);  // throws when gone
    const int fig = figureOf(id);
    figure(fig).currentAxes = id;
    // A hidden figure is shown again through selectFigure. A visible one becomes current without
    // being raised.
    if (!figure(fig).visible) selectFigure(fig);
    current_ = fig;
}

ObjectId Graphics::currentAxes() {
    Figure& f = currentFigure();
    // Creates the axes on first use, or again after the stored one has gone. Throws when no window
    // is open.
    if (f.currentAxes == 0 || !isAxes(f.currentAxes)) f.currentAxes = addAxes(f.number, Axes{});
    return f.currentAxes;
}

Axes& Graphics::currentAxesRef() { return axes(currentAxes()); }

void Graphics::hold(bool on) { currentAxesRef().hold = on; }

void Graphics::plot(const std::vector<double>& x, const std::vector<double>& y,
                    const LineSpec& spec) {
    Line line;
    line.color = spec.color;
    line.style = spec.style;
    line.marker = spec.marker;
    // Square markers are filled with the line colour, and every other marker gets a black face.
    line.markerFace = spec.marker == Marker::Square ? spec.color : kBlack;
    line.markerEdge = spec.color;
    plot(x, y, line);
}

void Graphics::plot(std::vector<double> x, std::vector<double> y, const Line& style) {
    // The message names x as velocities and y as forces.
    if (x.size() != y.size()) {
        throw Error("Cannot draw a line of " + std::to_string(x.size()) + " velocities and " +
                    std::to_string(y.size()) + " forces: the lengths differ");
    }
    Axes& a = currentAxesRef();
    // Without hold, a new line replaces the axes' lines, texts and image.
    if (!a.hold) {
        a.lines.clear();
        a.texts.clear();
        a.image.reset();
    }
    Line line = style;
    line.x = std::move(x);
    line.y = std::move(y);
    a.lines.push_back(std::move(line));
    notify(Change::Content, current_);
}

void Graphics::grid(bool on) {
    currentAxesRef().grid = on;
    notify(Change::Content, current_);
}

void Graphics::setLimits(Limits x, Limits y) {
    auto check = [](const Limits& l, const char* what) {
        // Refuses NaN and infinite limits and requires min strictly below max, so 0 .. 0 is
        // refused.
        if (!std::isfinite(l.min) || !std::isfinite(l.max) || !(l.min < l.max)) {
            throw Error(std::string("Cannot set the ") + what + " limits to " +
                        std::to_string(l.min) + " .. " + std::to_string(l.max) +
                        ": the lower limit must be below the upper one");
        }
    };
    // Both ranges are checked before either one is stored, so a refusal leaves the axes unchanged.
    check(x, "velocity");
    check(y, "force");
    Axes& a = currentAxesRef();
    a.xlim = x;
    a.ylim = y;
    notify(Change::Content, current_);
}

void Graphics::setLimitsAuto() {
    Axes& a = currentAxesRef();
    a.xlim.reset();
    a.ylim.reset();
    notify(Change::Content, current_);
}

void Graphics::clearAxes() {
    Axes& a = currentAxesRef();
    a.lines.clear();
    a.texts.clear();
    a.image.reset();
    notify(Change::Content, current_);
}

void Graphics::setTitle(const std::string& text, const Font& font) {
    currentAxesRef().title = {text, font, true};
    notify(Change::Content, current_);
}

void Graphics::setXLabel(const std::string& text, const Font& font) {
    currentAxesRef().xlabel = {text, font, true};
    notify(Change::Content, current_);
}

void Graphics::setYLabel(const std::string& text, const Font& font) {
    currentAxesRef().ylabel = {text, font, true};
    notify(Change::Content, current_);
}

void Graphics::text(double x, double y, const std::string& string, const Font& font) {
    TextItem t;
    t.x = x;
    t.y = y;
    t.string = string;
    t.font = font;
    currentAxesRef().texts.push_back(std::move(t));
    notify(Change::Content, current_);
}

std::optional<std::size_t> lastPointInside(const std::vector<double>& x,
                                           const std::vector<double>& y,
                                           const std::optional<Limits>& xlim,
                                           const std::optional<Limits>& ylim) {
    const auto within = [](double v, const std::optional<Limits>& l) {
        // An unset limit admits every value, and a set one includes both of its ends.
        return !l || (v >= l->min && v <= l->max);
    };
    // Scans backward over the shorter length and returns the last point inside both limits. For x
    // {0, 5, 10} with limits 0 .. 6 and no y limit, it returns index 1.
    for (std::size_t i = std::min(x.size(), y.size()); i-- > 0;) {
        if (within(x[i], xlim) && within(y[i], ylim)) return i;
    }
    return std::nullopt;
}

void Graphics::labelLastLine(const std::string& string, const Font& font) {
    Axes& a = currentAxesRef();
    if (a.lines.empty()) return;
    const Line& line = a.lines.back();
    TextItem t;
    t.string = string;
    t.font = font;
    // Records which line the text labels, as its index in lines.
    t.labels = static_cast<int>(a.lines.size()) - 1;
    if (const auto i = lastPointInside(line.x, line.y, a.xlim, a.ylim)) {
        t.x = line.x[*i];
        t.y = line.y[*i];
    } else {
        t.visible = false;  // the line runs outside the limits: shown once they reach it
        // Keeps the line's last point as the position, so the label has a place once the limits
        // include the line. An empty line leaves the position at its default.
        if (!line.x.empty() && !line.y.empty()) t.x = line.x.back(), t.y = line.y.back();
    }
    a.texts.push_back(std::move(t));
    notify(Change::Content, current_);
}

void Graphics::showImage(Image image) {
    Axes& a = currentAxesRef();
    // Without hold, the new image replaces the lines and texts.
    if (!a.hold) {
        a.lines.clear();
        a.texts.clear();
    }
    a.image = std::move(image);
    notify(Change::Content, current_);
}

void Graphics::setZoom(bool on) {
    currentFigure().zoom = on;
    notify(Change::Content, current_);
}

void Graphics::setPointer(const std::string& shape) {
    currentFigure().pointer = shape;
    notify(Change::Content, current_);
}

// Sends a content change for any number, without checking that the figure exists.
void Graphics::touch(int n) { notify(Change::Content, n); }

void Graphics::notify(Change::Kind kind, int figure) {
    // With no listener set, the change is dropped.
    if (listener_) listener_({kind, figure});
}

Image scaledImage(const std::vector<double>& values, std::size_t rows, std::size_t cols,
                  const std::vector<Color>& colormap) {
    Image img;
    img.rows = rows;
    img.cols = cols;
    // The pixels are black before the size check, and a mismatched size throws.
    img.pixels.assign(rows * cols, kBlack);
    if (values.size() != rows * cols) {
        throw Error("Image data of " + std::to_string(values.size()) + " values does not fill " +
                    std::to_string(rows) + " x " + std::to_string(cols) + " pixels");
    }
    // An empty colormap or an empty picture leaves every pixel black.
    if (colormap.empty() || values.empty()) return img;
    auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double low = *lo;
    const double span = *hi - *lo;
    const std::size_t n = colormap.size();
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Maps the smallest value to the first colour and the largest to the last. For values {0,
        // 5, 10} and 4 colours, f is 0, 0.5 and 1, giving k = 0, 2 and 4, which is clamped to 3.
        // Constant values all take the first colour.
        double f = span > 0 ? (values[i] - low) / span : 0.0;
        auto k = static_cast<std::size_t>(std::floor(f * static_cast<double>(n)));
        if (k >= n) k = n - 1;
        img.pixels[i] = colormap[k];
    }
    return img;
}

}  // namespace kelmodex::graphics
