// One axes of a figure as a QCustomPlot whose axis rect is exactly the axes
// position; tick labels, labels and title lie in margins outside it.
#pragma once

#include <qcustomplot.h>

#include <optional>

#include "platform/graphics/graphics.h"
#include "platform/qt/geometry.h"

namespace kelmodex::qtui {

class ChartWidget : public QCustomPlot {
  public:
    explicit ChartWidget(QWidget* parent);

    // Rebuilds the chart when the axes, the zoom flag or the client area
    // (areaSize) differ from what it shows; returns whether it rebuilt.
    bool showAxes(const graphics::Axes& axes, bool zoom, QSize areaSize);
    // The plot box in the parent's coordinates.
    QRect plotBox() const;
    bool isAxesVisible() const { return shown_ && shown_->visible; }

  private:
    void rebuild(const graphics::Axes& a, bool zoom, QSize area);
    void styleAxes(const graphics::Axes& a);
    void placeBox(const graphics::Axes& a, QSize area);
    void addContent(const graphics::Axes& a);
    void restoreLimits();

    std::optional<graphics::Axes> shown_;
    bool zoom_ = false;
    QSize area_;
    QCPRange homeX_, homeY_;  // the limits the model asks for; a double-click returns here
};

// Whether two axes would look the same.
bool sameAxes(const graphics::Axes& a, const graphics::Axes& b);

}  // namespace kelmodex::qtui
