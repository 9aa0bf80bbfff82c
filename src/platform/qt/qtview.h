// The Qt view of the graphics model: one window per open figure, widgets kept
// in step with the model, the event loop, and the platform services (file
// and print dialogs, waiting, error messages). No Qt types in this header.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/services.h"

namespace kelmodex::qtui {

// Which windows a sync brings up, back to front; the last one also gets the
// focus. open: the shown figures, back to front, as the model stacks them;
// raised: those the model brought to the front since the last sync; opened:
// those this sync shows for the first time (or again); origin: the figure
// whose control started the running action (0: none); backdrops: windows that
// actions select as a matter of course (the main window they return to, the
// chart they draw into). Without an origin the model's whole order is shown.
// Otherwise the window clicked stays over every backdrop the action raised
// (they come up, but beneath it), windows the action raised on purpose keep
// the model's order with it, and windows it opened come on top.
std::vector<int> raiseOrder(const std::vector<int>& open, const std::vector<int>& raised,
                            const std::vector<int>& opened, int origin,
                            const std::vector<int>& backdrops);

class QtView {
  public:
    // A QApplication must exist. The view becomes the model's only listener.
    explicit QtView(graphics::Graphics& model);
    ~QtView();
    QtView(const QtView&) = delete;
    QtView& operator=(const QtView&) = delete;

    // Brings every window in line with the model: opens, closes, raises and
    // updates windows and their widgets.
    void sync();
    // Qt file dialogs, printing, wait, drawNow (sync and process events) and
    // a non-modal error message.
    graphics::Services& services();
    // Renders figure n as it is on screen into a PNG file; false on failure.
    bool savePng(int figure, const std::string& file);
    // Renders figure n onto a PDF page as printing does, without a dialog;
    // false on failure.
    bool savePdf(int figure, const std::string& file);
    // The same for several figures, one page each, as printPages prints them.
    bool savePdfPages(const std::vector<int>& figures, const std::string& file);
    // Brings the windows in line with the model and paints figure n once
    // into an offscreen image, as the screen would show it (for timing a
    // frame); false when the figure is not open.
    bool paintOffscreen(int figure);
    // The windows that actions select as a matter of course (see raiseOrder).
    void setBackdrops(std::vector<int> figures);
    // Runs the event loop until no figure is open; returns 0.
    int exec();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelmodex::qtui
