// One axes of a figure as a QCustomPlot whose axis rect is exactly the axes
// position; tick labels, labels and title lie in margins outside it.
#pragma once

#include <qcustomplot.h>
#include <QMenu>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/qt/geometry.h"

namespace kelmodex::qtui {

class ChartWidget : public QCustomPlot {
  public:
    explicit ChartWidget(QWidget* parent);

    // Rebuilds the chart when the axes, the zoom flag or the client area
    // (areaSize) differ from what it shows; returns whether it rebuilt.
    bool showAxes(const graphics::Axes& axes, bool zoom, QSize areaSize);
    // Where the chart finds its right-button menu (the model's entries of
    // its axes, read at each click) and how a chosen entry runs.
    using MenuSource = std::function<std::vector<graphics::MenuEntry>()>;
    using MenuRunner = std::function<void(const std::function<void()>&)>;
    void setMenuSource(MenuSource source, MenuRunner runner);
    // The menu a right click shows now: one action per entry, disabled where
    // the entry says so; nullptr when the axes has no entries.
    std::unique_ptr<QMenu> buildContextMenu();
    // The plot box in the parent's coordinates.
    QRect plotBox() const;
    bool isAxesVisible() const { return shown_ && shown_->visible; }

  private:
    void rebuild(const graphics::Axes& a, bool zoom, QSize area);
    void styleAxes(const graphics::Axes& a);
    void placeBox(const graphics::Axes& a, QSize area);
    void addContent(const graphics::Axes& a);
    void restoreLimits();

    void showContextMenu(const QPoint& at);

    std::optional<graphics::Axes> shown_;
    MenuSource menuSource_;
    MenuRunner menuRunner_;
    bool zoom_ = false;
    QSize area_;
    QCPRange homeX_, homeY_;  // the limits the model asks for; a double-click returns here
};

// Whether two axes would look the same.
bool sameAxes(const graphics::Axes& a, const graphics::Axes& b);

}  // namespace kelmodex::qtui
