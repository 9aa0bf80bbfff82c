// A figure as a top-level window: title, place on screen measured from the
// lower-left corner, background, pointer, and its children in creation order.
#include "platform/qt/figurewindow.h"

#include <QKeySequence>
#include <QShortcut>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/qt/qtstyle.h"

namespace kelmodex::qtui {

using graphics::Figure;
using graphics::ObjectId;

namespace {

// A dotted rectangle around the focused control; clicks pass through it.
class FocusMark : public QWidget {
  public:
    explicit FocusMark(QWidget* parent) : QWidget(parent) {
        setObjectName("focusMark");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

FigureWindow::FigureWindow(int number, ViewHost& host)
    : QWidget(nullptr, Qt::Window), number_(number), host_(host) {
    setObjectName(QString("Figure%1").arg(number));
    setAutoFillBackground(true);
    focusMark_ = new FocusMark(this);
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { markFocus(now); });
}

void FigureWindow::markFocus(QWidget* focused) {
    const bool marked =
        focused && focused->parentWidget() == this &&
        (qobject_cast<QComboBox*>(focused) ||
         (qobject_cast<QAbstractButton*>(focused) && !qobject_cast<QPushButton*>(focused)));
    if (!marked) {
        focusMark_->hide();
        return;
    }
    focusMark_->setGeometry(focused->geometry().adjusted(-2, -2, 2, 2));
    focusMark_->raise();
    focusMark_->show();
}

FigureWindow::~FigureWindow() {
    // QWidget's own destructor moves the focus on; by then this is no longer a FigureWindow.
    disconnect(focusConnection_);
    // Controls first: they hand their widgets over for deferred deletion.
    controls_.clear();
}

void FigureWindow::showFigure(const Figure& f) {
    const Figure* old = shown_ ? &*shown_ : nullptr;
    if (!old || old->name != f.name || old->numberTitle != f.numberTitle ||
        old->number != f.number) {
        QString title = toQString(f.name);
        if (f.numberTitle) {
            title = f.name.empty() ? QString("Figure %1").arg(f.number)
                                   : QString("Figure %1: %2").arg(f.number).arg(title);
        }
        setWindowTitle(title);
    }
    if (!old || !(old->color == f.color)) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, toQColor(f.color));
        setPalette(pal);
    }
    if (!old || old->pointer != f.pointer) {
        if (f.pointer == "watch") {
            setCursor(Qt::WaitCursor);
        } else {
            unsetCursor();
        }
    }
    placeOnScreen(f);
    shown_ = f;
    updateChildren(f);
    updateShortcuts(f);
}

void FigureWindow::updateShortcuts(const Figure& f) {
    std::vector<std::string> keys;
    for (const graphics::KeyShortcut& k : f.shortcuts) keys.push_back(k.keys);
    if (keys == shortcutKeys_) return;
    for (QObject* old : shortcuts_) old->deleteLater();
    shortcuts_.clear();
    shortcutKeys_ = keys;
    ViewHost* host = &host_;
    const int n = number_;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto* shortcut = new QShortcut(QKeySequence(toQString(keys[i])), this);
        shortcut->setContext(Qt::WindowShortcut);
        // The model's entry at the time of the key press: the figure may have changed it.
        QObject::connect(shortcut, &QShortcut::activated, this, [host, n, i] {
            graphics::Graphics& m = host->model();
            if (!m.exists(n) || i >= m.figure(n).shortcuts.size()) return;
            const std::function<void()> run = m.figure(n).shortcuts[i].run;
            if (run) host->runWork(run, n);
        });
        shortcuts_.push_back(shortcut);
    }
}

PixelRect placeBeside(PixelRect place, const PixelRect& other, int areaWidth) {
    const bool overlap = place.x < other.x + other.width && other.x < place.x + place.width &&
                         place.y < other.y + other.height && other.y < place.y + place.height;
    if (!overlap) return place;
    const int right = other.x + other.width + kBesideGap;
    const int left = other.x - kBesideGap - place.width;
    if (right + place.width <= areaWidth) {
        place.x = right;
    } else if (left >= 0) {
        place.x = left;
    }
    return place;
}

FrameMargins FigureWindow::frameAllowance() const {
    // A shown window tells what the window manager's frames take; until one
    // is shown, room for a usual title bar and border.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isWindow()) continue;
        const QRect frame = w->frameGeometry();
        const QRect client = w->geometry();
        if (frame == client) continue;
        return {client.left() - frame.left(), client.top() - frame.top(),
                frame.right() - client.right(), frame.bottom() - client.bottom()};
    }
    return {4, 30, 4, 4};
}

void FigureWindow::placeOnScreen(const Figure& f) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 1024);
    const PixelRect place = placeInArea(f.position, f.units, area.width(), area.height());
    const bool moved = !(place == placed_);
    const bool resizableChanged = !shown_ || shown_->resizable != f.resizable;
    if (!moved && !resizableChanged) return;  // leave where the user dragged it
    PixelRect target = place;
    graphics::Graphics& model = host_.model();
    if (moved && f.openBeside != 0 && f.openBeside != f.number && model.isOpen(f.openBeside)) {
        const Figure& other = model.figure(f.openBeside);
        target = placeBeside(place,
                             placeInArea(other.position, other.units, area.width(), area.height()),
                             area.width());
    }
    target.x += area.x();
    target.y += area.y();
    // The window and its frame stay inside what the screen has free (no part
    // under a panel or off the edge), shrunk where it is larger. Headless
    // platforms have a nominal screen only: there the window keeps its size.
    const QString platform = QGuiApplication::platformName();
    if (screen && platform != "offscreen" && platform != "minimal") {
        const QRect free = screen->availableGeometry();
        target = fitInside(target, {free.x(), free.y(), free.width(), free.height()},
                           frameAllowance());
    }
    if (f.resizable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(target.width, target.height);
    }
    // The client area, not the frame, goes where the position says.
    setGeometry(target.x, target.y, target.width, target.height);
    placed_ = place;
}

void FigureWindow::updateChildren(const Figure& f) {
    graphics::Graphics& model = host_.model();
    // A window that cannot be resized but had to shrink to fit the screen
    // keeps its layout, from the top left: what is cut is at the lower right.
    const QSize area = f.resizable || placed_.width <= 0 ? size()
                                                         : QSize(placed_.width, placed_.height);
    bool restack = f.children != order_;

    // Drop what the figure no longer holds.
    for (auto it = controls_.begin(); it != controls_.end();) {
        const bool keep = model.isControl(it->first) && model.figureOf(it->first) == f.number &&
                          model.control(it->first).style == it->second->style();
        it = keep ? std::next(it) : controls_.erase(it);
    }
    for (auto it = charts_.begin(); it != charts_.end();) {
        if (model.isAxes(it->first) && model.figureOf(it->first) == f.number) {
            ++it;
            continue;
        }
        it->second->hide();
        it->second->deleteLater();
        it = charts_.erase(it);
    }

    for (ObjectId id : f.children) {
        if (model.isControl(id)) {
            const graphics::Control& c = model.control(id);
            auto& view = controls_[id];
            if (!view) {
                view = std::make_unique<ControlView>(this, id, c.style, host_);
                view->widget()->setObjectName(toQString(c.tag.empty() ? "control" : c.tag));
                restack = true;
            }
            view->showControl(c, area);
        } else if (model.isAxes(id)) {
            ChartWidget*& chart = charts_[id];
            if (!chart) {
                chart = new ChartWidget(this);
                ViewHost* host = &host_;
                chart->setMenuSource(
                    [host, id] {
                        graphics::Graphics& m = host->model();
                        return m.isAxes(id) ? m.axes(id).contextMenu
                                            : std::vector<graphics::MenuEntry>{};
                    },
                    [host, n = number_](const std::function<void()>& run) { host->runWork(run, n); });
                chart->setObjectName(
                    toQString(model.axes(id).tag.empty() ? "axes" : model.axes(id).tag));
                chart->show();
                restack = true;
            }
            chart->showAxes(model.axes(id), f.zoom, area);
        }
    }
    if (restack) {
        for (QWidget* w : childWidgets()) w->raise();  // later children lie on top
        focusMark_->raise();
        order_ = f.children;
        orderTabStops();
    }
}

void FigureWindow::orderTabStops() {
    std::vector<QWidget*> stops;
    for (QWidget* w : childWidgets()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->isHidden()) stops.push_back(w);
    }
    const std::vector<QWidget*> ordered = tabOrder(stops);
    if (ordered.empty()) return;
    // The window's first child is the focus mark: putting the first stop
    // right after it makes that stop the one that gets the focus first.
    focusMark_->setFocusPolicy(Qt::TabFocus);
    setTabOrder(focusMark_, ordered.front());
    focusMark_->setFocusPolicy(Qt::NoFocus);
    for (std::size_t i = 1; i < ordered.size(); ++i) setTabOrder(ordered[i - 1], ordered[i]);
}

std::vector<QWidget*> tabOrder(std::vector<QWidget*> widgets) {
    // Rows: widgets whose vertical extents overlap, top to bottom; within a
    // row, left to right (then top to bottom for widgets in one column).
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    std::vector<QWidget*> out;
    std::vector<QWidget*> row;
    int rowBottom = 0;
    auto flush = [&] {
        std::stable_sort(row.begin(), row.end(), [](QWidget* a, QWidget* b) {
            return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y();
        });
        out.insert(out.end(), row.begin(), row.end());
        row.clear();
    };
    for (QWidget* w : widgets) {
        if (!row.empty() && w->y() >= rowBottom) flush();
        rowBottom = row.empty() ? w->y() + w->height() : std::max(rowBottom, w->y() + w->height());
        row.push_back(w);
    }
    flush();
    return out;
}

std::vector<QWidget*> FigureWindow::childWidgets() const {
    std::vector<QWidget*> out;
    if (!shown_) return out;
    for (ObjectId id : shown_->children) {
        if (auto c = controls_.find(id); c != controls_.end() && c->second->widget()) {
            out.push_back(c->second->widget());
        } else if (auto a = charts_.find(id); a != charts_.end()) {
            out.push_back(a->second);
        }
    }
    return out;
}

void FigureWindow::closeEvent(QCloseEvent* event) {
    // The model decides: it hides or deletes the figure, then the view follows.
    event->ignore();
    host_.closeRequested(number_);
}

void FigureWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    host_.scheduleSync();  // normalized children follow the new size
}

}  // namespace kelmodex::qtui
