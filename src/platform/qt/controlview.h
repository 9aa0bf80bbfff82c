// One control of a figure as a Qt widget, kept in step with the model.
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <optional>

#include "platform/graphics/graphics.h"
#include "platform/qt/geometry.h"
#include "platform/qt/viewhost.h"

namespace kelmodex::qtui {

class ControlView {
  public:
    ControlView(QWidget* parent, graphics::ObjectId id, graphics::ControlStyle style,
                ViewHost& host);
    ~ControlView();
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;

    graphics::ControlStyle style() const { return style_; }
    QWidget* widget() const { return widget_; }
    // Applies what differs from what the widget last showed; area is the
    // figure's client size.
    void showControl(const graphics::Control& control, QSize area);

  private:
    void connectSignals();
    void applyLook(const graphics::Control& c);

    graphics::ObjectId id_;
    graphics::ControlStyle style_;
    ViewHost& host_;
    QPointer<QWidget> widget_;
    std::optional<graphics::Control> shown_;  // onClick is never compared
    PixelRect placed_{-1, -1, -1, -1};
};

}  // namespace kelmodex::qtui
