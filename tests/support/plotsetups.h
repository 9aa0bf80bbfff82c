// Plots set-ups chosen in the main window's pop-ups, as the picture tests lay out their charts.
#pragma once

#include <initializer_list>

#include "core/app.h"
#include "core/kelmodex_processor.h"
#include "core/windows.h"

namespace kelmodex::testing {

// Pop-up item numbers, counting from 1; the same valve for both branches.
struct Setup {
    double valve, lsc, hsc, lsr, hsr;
};

inline void plotSetups(core::App& app, std::initializer_list<Setup> setups) {
    for (const Setup& s : setups) {
        const int main = core::kMainWindow;
        app.gfx.selectFigure(main);
        app.gfx.findControl(main, "CompressionValve")->value = s.valve;
        app.gfx.findControl(main, "ReboundValve")->value = s.valve;
        app.gfx.findControl(main, "LSC")->value = s.lsc;
        app.gfx.findControl(main, "HSC")->value = s.hsc;
        app.gfx.findControl(main, "LSR")->value = s.lsr;
        app.gfx.findControl(main, "HSR")->value = s.hsr;
        core::kelmodex_processor(app, "view");
    }
}

}  // namespace kelmodex::testing
