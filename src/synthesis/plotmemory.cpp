// The App's memory of Plot, made on first use.
#include "synthesis/plotmemory.h"

#include <memory>

namespace kelmodex::synthesis {

PlotMemory& plotMemoryOf(core::App& app) {
    if (!app.plotMemory) app.plotMemory = std::make_shared<PlotMemory>();
    return *app.plotMemory;
}

}  // namespace kelmodex::synthesis
