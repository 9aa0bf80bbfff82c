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

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // Redoes what differs from what the chart shows; false when nothing does.
    bool rebuild(const graphics::Axes& a, bool zoom, QSize area);
    void styleAxes(const graphics::Axes& a);
    void placeBox(const graphics::Axes& a, QSize area);
    void addItems(const graphics::Axes& a);  // texts and image
    void updateLines(const graphics::Axes& a, std::size_t firstChanged);
    QCPAbstractPlottable* newLinePlottable(const graphics::Line& line);
    // Shows line in p; false when p is of the wrong kind for it.
    bool showLine(QCPAbstractPlottable* p, const graphics::Line& line);
    void restoreLimits();
    // Puts each line label at its line's last point inside the limits shown,
    // leaving out those that would overlap an earlier one.
    void placeLabels();

    void showContextMenu(const QPoint& at);

    std::optional<graphics::Axes> shown_;
    std::vector<QCPAbstractPlottable*> lines_;  // one per line of shown_
    struct LineLabel {
        QCPItemText* item;
        std::size_t line;  // index into shown_->lines
    };
    std::vector<LineLabel> labels_;
    MenuSource menuSource_;
    MenuRunner menuRunner_;
    bool zoom_ = false;
    QSize area_;
    QCPRange homeX_, homeY_;  // the limits the model asks for; a double-click returns here
};

// The size of text set in font, in pixels.
QSizeF textSize(const QFont& font, const QString& text);
// Where a label of size goes beside the point at (pixels): right of it, or
// left where the box has no room; above it, or below at the box's top; kept
// inside box; empty when the box is smaller than the label.
QRectF labelRect(QPointF at, QSizeF size, const QRectF& box);

// Whether they differ at most in their lines, texts and image (with fixed
// limits; automatic limits follow the lines).
bool sameFrame(const graphics::Axes& a, const graphics::Axes& b);
// The index of the first line that differs (the shorter length when none).
std::size_t firstChangedLine(const std::vector<graphics::Line>& a,
                             const std::vector<graphics::Line>& b);
// Whether their texts and image look the same.
bool sameDecoration(const graphics::Axes& a, const graphics::Axes& b);

// How a line's x values run: a line whose x never turns back is drawn as a
// graph (sampled to the pixels), any other as a curve in point order.
enum class KeyOrder { Rising, Falling, None };
KeyOrder keyOrder(const std::vector<double>& x);

}  // namespace kelmodex::qtui
