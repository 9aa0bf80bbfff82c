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
    // Runs the event loop until no figure is open; returns 0.
    int exec();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelmodex::qtui
