// A figure as a top-level window: title, place on screen measured from the
// lower-left corner, background, pointer, and its children in creation order.
#include "platform/qt/figurewindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "platform/qt/qtstyle.h"

namespace kelmodex::qtui {

using graphics::Figure;
using graphics::ObjectId;

FigureWindow::FigureWindow(int number, ViewHost& host)
    : QWidget(nullptr, Qt::Window), number_(number), host_(host) {
    setObjectName(QString("Figure%1").arg(number));
    setAutoFillBackground(true);
}

FigureWindow::~FigureWindow() {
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
}

void FigureWindow::placeOnScreen(const Figure& f) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 1024);
    const PixelRect place = placeInArea(f.position, f.units, area.width(), area.height());
    const bool moved = !(place == placed_);
    const bool resizableChanged = !shown_ || shown_->resizable != f.resizable;
    if (!moved && !resizableChanged) return;  // leave where the user dragged it
    if (f.resizable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(place.width, place.height);
    }
    // The client area, not the frame, goes where the position says.
    setGeometry(area.x() + place.x, area.y() + place.y, place.width, place.height);
    placed_ = place;
}

void FigureWindow::updateChildren(const Figure& f) {
    graphics::Graphics& model = host_.model();
    const QSize area = size();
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
        order_ = f.children;
    }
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
