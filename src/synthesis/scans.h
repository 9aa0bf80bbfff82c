// The clicker scans (the four scan buttons).
#pragma once

#include "core/app.h"

namespace kelmodex::synthesis {

// "lscscan": the curves of the low-speed compression adjuster's neighbours.
void lscscan(core::App& app);

// "hscscan": the same for high-speed compression.
void hscscan(core::App& app);

// "lsrscan": the same for low-speed rebound.
void lsrscan(core::App& app);

// "hsrscan": the same for high-speed rebound.
void hsrscan(core::App& app);

}  // namespace kelmodex::synthesis
