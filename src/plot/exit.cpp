// The "exit" action (the EXIT button).
#include "plot/exit.h"

#include "core/controls.h"

namespace kelmodex::plot {

void exitProgram(core::App& app) {
    graphics::Graphics& g = app.gfx;
    // Selecting a closed window opens it again, so this also works when the
    // comparison window was closed with its close box.
    g.selectFigure(core::kChartWindow);
    g.closeFigure(core::kChartWindow);
    g.selectFigure(core::kMainWindow);
    g.closeFigure(core::kMainWindow);
    // The program ends with its main window: every other window (turn
    // windows, the shim stack card, results and warning windows, shown or
    // hidden) goes with it, so that nothing keeps the process running.
    for (int n : g.allFigures()) g.deleteFigure(n);
}

}  // namespace kelmodex::plot
