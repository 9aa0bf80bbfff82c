// Controls as Qt widgets: flat coloured buttons, edit boxes, pop-up menus,
// check and radio boxes without text, labels and filled frames. User input
// is written back into the model at once; clicks go through the view host.
#include "platform/qt/controlview.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QWheelEvent>

#include "platform/qt/qtstyle.h"

#include <algorithm>

namespace kelmodex::qtui {

using graphics::Control;
using graphics::ControlStyle;

namespace {

// A plain filled rectangle with an optional one-pixel border.
class FrameWidget : public QWidget {
  public:
    using QWidget::QWidget;
    void setColors(QColor fill, std::optional<QColor> border) {
        fill_ = fill;
        border_ = border;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), fill_);
        if (border_) {
            p.setPen(QPen(*border_, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

  private:
    QColor fill_;
    std::optional<QColor> border_;
};

QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

QString alignCss(graphics::Align a) {
    switch (a) {
        case graphics::Align::Left:
            return "left";
        case graphics::Align::Right:
            return "right";
        case graphics::Align::Center:
            return "center";
    }
    return "center";
}

// Raised bevel, sunken while pressed, in the control's own colours.
QString buttonSheet(const Control& c) {
    const QColor bg = toQColor(c.background);
    return QString(
               "QPushButton { background-color: %1; color: %2; border: 1px solid;"
               " border-color: rgba(255,255,255,150) rgba(0,0,0,150) rgba(0,0,0,150)"
               " rgba(255,255,255,150); padding: 0px 2px; text-align: %3; }"
               // The keyboard focus shows as a dotted frame in the text colour.
               "QPushButton:focus { border: 1px dotted %2; }"
               "QPushButton:pressed { background-color: %4; border-color: rgba(0,0,0,150)"
               " rgba(255,255,255,150) rgba(255,255,255,150) rgba(0,0,0,150); }"
               "QPushButton:disabled { color: #808080; }")
        .arg(css(bg), css(toQColor(c.foreground)), alignCss(c.align), css(bg.darker(115)));
}

QString editSheet(const QColor& background, const QColor& foreground) {
    return QString(
               "QLineEdit { background-color: %1; color: %2; border: 1px solid;"
               " border-color: #808080 #ffffff #ffffff #808080; padding: 0px 1px; }"
               "QLineEdit:disabled { color: #808080; }")
        .arg(css(background), css(foreground));
}

// Runs a text's action on a left click released over it.
class TextClick : public QObject {
  public:
    TextClick(QObject* parent, std::function<void()> run) : QObject(parent), run_(std::move(run)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* w = qobject_cast<QWidget*>(watched);
            if (mouse->button() == Qt::LeftButton && w && w->rect().contains(mouse->position().toPoint())) {
                run_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> run_;
};

// Steps a stepping pop-up's choice on the wheel and the arrow and page keys, without opening
// the list: step(n) moves the choice n items on (negative: back), stopping at the ends.
class PopupStepper : public QObject {
  public:
    PopupStepper(QObject* parent, std::function<bool()> stepping, std::function<void(int)> step)
        : QObject(parent), stepping_(std::move(stepping)), step_(std::move(step)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel && event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        if (!stepping_()) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Wheel) {
            // A notch is 120; a touchpad sends smaller parts, summed until a notch is full.
            // Turning the wheel away from the user goes up the list, as Qt's own pop-ups do.
            auto* wheel = static_cast<QWheelEvent*>(event);
            wheelRest_ += wheel->angleDelta().y();
            const int notches = wheelRest_ / 120;
            wheelRest_ -= notches * 120;
            if (notches != 0) step_(-notches);
            return true;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
            return QObject::eventFilter(watched, event);
        }
        switch (key->key()) {
            case Qt::Key_Up:
                step_(-1);
                return true;
            case Qt::Key_Down:
                step_(1);
                return true;
            case Qt::Key_PageUp:
                step_(-5);
                return true;
            case Qt::Key_PageDown:
                step_(5);
                return true;
            default:
                return QObject::eventFilter(watched, event);
        }
    }

  private:
    std::function<bool()> stepping_;
    std::function<void(int)> step_;
    int wheelRest_ = 0;
};

void setPaletteColors(QWidget* w, QColor background, QColor foreground) {
    QPalette pal = w->palette();
    for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
        pal.setColor(role, background);
    }
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(role, foreground);
    }
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

}  // namespace

ControlView::ControlView(QWidget* parent, graphics::ObjectId id, ControlStyle style, ViewHost& host)
    : id_(id), style_(style), host_(host) {
    switch (style) {
        case ControlStyle::PushButton:
            widget_ = new QPushButton(parent);
            break;
        case ControlStyle::Edit:
            widget_ = new QLineEdit(parent);
            break;
        case ControlStyle::PopupMenu:
            widget_ = new QComboBox(parent);
            break;
        case ControlStyle::CheckBox:
            widget_ = new QCheckBox(parent);
            break;
        case ControlStyle::RadioButton: {
            auto* radio = new QRadioButton(parent);
            radio->setAutoExclusive(false);  // the actions set both unit buttons themselves
            widget_ = radio;
            break;
        }
        case ControlStyle::Text: {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setMargin(0);
            label->setIndent(0);
            widget_ = label;
            break;
        }
        case ControlStyle::Frame:
            widget_ = new FrameWidget(parent);
            break;
    }
    widget_->setProperty("kelmodexId", QVariant::fromValue<qulonglong>(id));
    connectSignals();
}

ControlView::~ControlView() {
    // A widget may be deleted from inside its own click signal: defer.
    if (widget_) {
        widget_->hide();
        widget_->deleteLater();
    }
}

// The slots capture no ControlView: a retired widget may outlive it until
// its deferred deletion. What the user changed is written into the model;
// the next sync finds the widget already showing it and leaves it alone.
void ControlView::connectSignals() {
    const graphics::ObjectId id = id_;
    ViewHost* host = &host_;
    auto runIfAction = [host, id] {
        if (host->model().isControl(id) && host->model().control(id).onClick) {
            host->runAction(id);
        }
    };
    // After the user's change is in the model: the control's action when it has one, else the
    // model's control-change listener (the windows follow at the next sync).
    auto actOrNote = [host, id] {
        if (!host->model().isControl(id)) return;
        if (host->model().control(id).onClick) {
            host->runAction(id);
        } else if (host->model().hasControlChangeListener() && host->acceptsActions()) {
            host->model().controlChanged(id);
            host->scheduleSync();
        }
    };
    switch (style_) {
        case ControlStyle::PushButton:
            QObject::connect(static_cast<QPushButton*>(widget_.data()), &QPushButton::clicked,
                             widget_, [host, id] { host->runAction(id); });
            break;
        case ControlStyle::Edit: {
            auto* edit = static_cast<QLineEdit*>(widget_.data());
            QObject::connect(edit, &QLineEdit::textEdited, edit, [host, id](const QString& t) {
                if (!host->model().isControl(id)) return;
                graphics::Control& c = host->model().control(id);
                c.string = t.toStdString();
                if (c.liveEdit && c.onClick) {
                    host->runAction(id);
                } else if (!c.onClick && host->model().hasControlChangeListener() &&
                           host->acceptsActions()) {
                    host->model().controlChanged(id);
                    host->scheduleSync();
                }
            });
            QObject::connect(edit, &QLineEdit::returnPressed, edit, runIfAction);
            break;
        }
        case ControlStyle::PopupMenu: {
            auto* combo = static_cast<QComboBox*>(widget_.data());
            QObject::connect(combo, &QComboBox::activated, combo, [host, id, actOrNote](int i) {
                if (!host->model().isControl(id)) return;
                host->model().control(id).value = i + 1;
                actOrNote();
            });
            auto stepping = [host, id] {
                return host->model().isControl(id) && host->model().control(id).stepping;
            };
            auto step = [host, id, combo, actOrNote](int by) {
                if (!host->model().isControl(id) || !host->acceptsActions()) return;
                graphics::Control& c = host->model().control(id);
                const int count = static_cast<int>(c.items.size());
                if (count == 0) return;
                const bool inList = c.value >= 1 && c.value <= count;
                const int from = inList ? static_cast<int>(c.value) : (by > 0 ? 0 : count + 1);
                const int to = std::clamp(from + by, 1, count);
                if (inList && to == from) return;  // at the end already: nothing changes
                c.value = to;
                const QSignalBlocker quiet(combo);
                combo->setCurrentIndex(to - 1);
                actOrNote();
            };
            combo->installEventFilter(new PopupStepper(combo, stepping, step));
            break;
        }
        case ControlStyle::CheckBox: {
            auto* box = static_cast<QCheckBox*>(widget_.data());
            QObject::connect(box, &QCheckBox::clicked, box, [host, id, actOrNote](bool on) {
                if (!host->model().isControl(id)) return;
                host->model().control(id).value = on ? 1 : 0;
                actOrNote();
            });
            break;
        }
        case ControlStyle::RadioButton: {
            auto* radio = static_cast<QRadioButton*>(widget_.data());
            QObject::connect(radio, &QRadioButton::clicked, radio, [host, id, radio] {
                if (!host->model().isControl(id)) return;
                Control& c = host->model().control(id);
                if (!host->acceptsActions()) {  // busy: undo Qt's own toggle
                    radio->setChecked(c.value != 0);
                    return;
                }
                // The click toggles the value first; the action then sees the new
                // one. A failed action leaves the button as the click found it.
                const double before = c.value;
                c.value = c.value != 0 ? 0 : 1;
                radio->setChecked(c.value != 0);
                if (!host->runAction(id) && host->model().isControl(id)) {
                    host->model().control(id).value = before;
                    radio->setChecked(before != 0);
                }
            });
            break;
        }
        case ControlStyle::Text:
            // A text with an action is clicked like a button, and shows it by the pointer.
            if (host->model().isControl(id) && host->model().control(id).onClick) {
                widget_->setCursor(Qt::PointingHandCursor);
                widget_->installEventFilter(new TextClick(widget_, runIfAction));
            }
            break;
        case ControlStyle::Frame:
            break;
    }
}

void ControlView::applyLook(const Control& c) {
    // Fields to type in or choose from are white unless given a colour.
    const bool typed = style_ == ControlStyle::Edit || style_ == ControlStyle::PopupMenu;
    const QColor bg =
        typed && c.background == Control{}.background ? QColor(Qt::white) : toQColor(c.background);
    const QColor fg = toQColor(c.foreground);
    switch (style_) {
        case ControlStyle::PushButton:
            widget_->setStyleSheet(buttonSheet(c));
            break;
        case ControlStyle::Edit:
            widget_->setStyleSheet(editSheet(bg, fg));
            static_cast<QLineEdit*>(widget_.data())
                ->setAlignment(toQtAlignment(c.align) | Qt::AlignVCenter);
            break;
        case ControlStyle::PopupMenu:
        case ControlStyle::CheckBox:
        case ControlStyle::RadioButton:
            setPaletteColors(widget_, bg, fg);
            break;
        case ControlStyle::Text:
            setPaletteColors(widget_, bg, fg);
            static_cast<QLabel*>(widget_.data())
                ->setAlignment(toQtAlignment(c.align) | Qt::AlignTop);
            break;
        case ControlStyle::Frame:
            static_cast<FrameWidget*>(widget_.data())
                ->setColors(bg,
                            c.border ? std::optional<QColor>(toQColor(*c.border)) : std::nullopt);
            break;
    }
}

void ControlView::showControl(const Control& c, QSize area) {
    const Control* old = shown_ ? &*shown_ : nullptr;
    auto changed = [&](auto member) { return !old || !(old->*member == c.*member); };

    const PixelRect place = placeInArea(c.position, c.units, area.width(), area.height());
    if (!(place == placed_)) {
        widget_->setGeometry(toQRect(place));
        placed_ = place;
    }
    if (changed(&Control::background) || changed(&Control::foreground) ||
        changed(&Control::border) || changed(&Control::align)) {
        applyLook(c);
    }
    if (changed(&Control::font)) widget_->setFont(toQFont(c.font));
    if (changed(&Control::tooltip)) widget_->setToolTip(toQString(c.tooltip));
    if (changed(&Control::enabled)) widget_->setEnabled(c.enabled);
    if (changed(&Control::visible)) widget_->setVisible(c.visible);

    switch (style_) {
        case ControlStyle::PushButton:
            if (changed(&Control::string)) {
                static_cast<QPushButton*>(widget_.data())->setText(toQString(c.string));
            }
            break;
        case ControlStyle::Edit: {
            // Against the widget, not the last sync: the user may have typed since.
            auto* edit = static_cast<QLineEdit*>(widget_.data());
            const QString text = toQString(c.string);
            if (edit->text() != text) edit->setText(text);
            break;
        }
        case ControlStyle::PopupMenu: {
            auto* combo = static_cast<QComboBox*>(widget_.data());
            if (changed(&Control::items)) {
                combo->clear();
                for (const auto& item : c.items) combo->addItem(toQString(item));
            }
            const bool inList = c.value >= 1 && c.value <= static_cast<double>(c.items.size());
            const int index = inList ? static_cast<int>(c.value) - 1 : -1;
            if (combo->currentIndex() != index) combo->setCurrentIndex(index);
            break;
        }
        case ControlStyle::CheckBox:
        case ControlStyle::RadioButton: {
            auto* button = static_cast<QAbstractButton*>(widget_.data());
            if (button->isChecked() != (c.value != 0)) button->setChecked(c.value != 0);
            break;
        }
        case ControlStyle::Text:
            if (changed(&Control::string)) {
                static_cast<QLabel*>(widget_.data())->setText(toQString(c.string));
            }
            break;
        case ControlStyle::Frame:
            break;
    }

    shown_ = c;
    shown_->onClick = nullptr;  // the view never calls a copy
}

}  // namespace kelmodex::qtui
