// A figure as a top-level window holding its controls and charts.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/qt/chartwidget.h"
#include "platform/qt/controlview.h"
#include "platform/qt/geometry.h"
#include "platform/qt/viewhost.h"

namespace kelmodex::qtui {

class FigureWindow : public QWidget {
  public:
    FigureWindow(int number, ViewHost& host);
    ~FigureWindow() override;

    int number() const { return number_; }
    // Brings the window and its children in line with the model's figure.
    void showFigure(const graphics::Figure& figure);
    // The children's widgets, back to front; charts are ChartWidgets.
    std::vector<QWidget*> childWidgets() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void placeOnScreen(const graphics::Figure& f);
    // The room the window manager's frame takes around the client area.
    FrameMargins frameAllowance() const;
    void updateChildren(const graphics::Figure& f);
    // Makes the window's key shortcuts those of the figure.
    void updateShortcuts(const graphics::Figure& f);
    // Tab moves through the controls in reading order of the window.
    void orderTabStops();
    // Shows the keyboard focus around a pop-up, check box or radio button,
    // which draw none of their own in these colours.
    void markFocus(QWidget* focused);

    int number_;
    ViewHost& host_;
    std::optional<graphics::Figure> shown_;
    PixelRect placed_{-1, -1, -1, -1};
    std::map<graphics::ObjectId, std::unique_ptr<ControlView>> controls_;
    std::map<graphics::ObjectId, ChartWidget*> charts_;
    std::vector<graphics::ObjectId> order_;  // children as last stacked
    QWidget* focusMark_ = nullptr;
    std::vector<QObject*> shortcuts_;
    std::vector<std::string> shortcutKeys_;
    QMetaObject::Connection focusConnection_;
};

// Room left between two windows placed side by side, for their frames.
inline constexpr int kBesideGap = 16;

// place moved beside other, to its right or else to its left, whichever
// fits first on a screen areaWidth pixels wide, when the two overlap;
// unchanged when they do not overlap or neither side has room.
PixelRect placeBeside(PixelRect place, const PixelRect& other, int areaWidth);

// widgets in reading order: rows of widgets whose heights overlap, top to
// bottom, each row left to right.
std::vector<QWidget*> tabOrder(std::vector<QWidget*> widgets);

}  // namespace kelmodex::qtui
