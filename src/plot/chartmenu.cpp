// The comparison chart's right-button menu actions.
#include "plot/chartmenu.h"

#include "platform/error.h"

namespace kelmodex::plot {

void saveChartImage(core::App&) {
    throw Error("Saving the chart as an image is not available yet in this version.");
}

void copyCurveData(core::App&) {
    throw Error("Copying curve data is not available yet in this version.");
}

}  // namespace kelmodex::plot
