// The "exit" action (the EXIT button).
#include "plot/exit.h"

namespace kelmodex::plot {

void exitProgram(core::App& app) {
    graphics::Graphics& g = app.gfx;
    // Selecting a closed window opens it again, so this also works when the
    // comparison window was closed with its close box.
    g.selectFigure(2);
    g.closeCurrentFigure();
    g.selectFigure(1);
    g.closeCurrentFigure();
}

}  // namespace kelmodex::plot
