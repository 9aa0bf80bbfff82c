// References to the program's windows and axes beyond the main window and the chart (which
// are always figures 1 and 2). Never taken from a file.
#pragma once

#include <vector>

#include "platform/graphics/graphics.h"

namespace kelmodex::core {

struct WindowRefs {
    // The chart's curve axes and its identification list.
    graphics::ObjectId plothandle = 0, IDhandle = 0;
    // The two turn windows: force axes, balance axes, legend.
    graphics::ObjectId plothandle_lht = 0, balance_lht = 0, ID_lht = 0;
    graphics::ObjectId plothandle_rht = 0, balance_rht = 0, ID_rht = 0;
    // Windows opened by actions: the shim stack cards and the Find valving
    // results window (0: none open).
    std::vector<int> shimCards;
    int findResults = 0;
    // The "Curve numbers" window (0: none open).
    int curveNumbers = 0;
    // The shim stack designer (0: none open) and the chart lines last drawn of its curves.
    int stackDesigner = 0;
    std::vector<graphics::Line> designerLines;
};

}  // namespace kelmodex::core
