// What a window and its widgets ask of the view that owns them.
#pragma once

#include <functional>

#include "platform/graphics/graphics.h"

namespace kelmodex::qtui {

class ViewHost {
  public:
    virtual ~ViewHost() = default;
    virtual graphics::Graphics& model() = 0;
    // False while an action runs: clicks then are dropped, since actions run
    // one at a time.
    virtual bool acceptsActions() const = 0;
    // Runs the control's action with error handling, then brings the windows
    // in line with the model. False when the action failed (it threw, or
    // reported an error through the services) or did not run.
    virtual bool runAction(graphics::ObjectId control) = 0;
    // Runs work (a chart menu entry) as an action: one at a time, errors
    // shown, windows synced after. False when it failed or did not run.
    // origin: the figure whose widget asked for it, over which a message opens (0: none).
    virtual bool runWork(const std::function<void()>& work, int origin = 0) = 0;
    // The user closed figure n with its close box.
    virtual void closeRequested(int figure) = 0;
    // Something outside the model changed (a window was resized): sync soon.
    virtual void scheduleSync() = 0;
};

}  // namespace kelmodex::qtui
