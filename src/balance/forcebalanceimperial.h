// The force balance in US units (inches/s, lbs).
#pragma once

#include <optional>
#include <vector>

#include "core/app.h"

namespace kelmodex::balance {

// Front/rear balance of records 1 to 4 (LF, RF, LR, RR) on the grid 0 to
// 9.96 inches/s, drawn into the six turn window axes. xmin and xmax are accepted
// and not used: the force axes run from 0 to 10 inches/s. Checks everything
// before it draws; window 1 is current afterwards.
void forcebalanceimperial(core::App& app, const std::vector<core::OverlayRecord>& plotdata,
                          graphics::ObjectId plothandle_lht, graphics::ObjectId balance_lht,
                          graphics::ObjectId ID_lht, graphics::ObjectId plothandle_rht,
                          graphics::ObjectId balance_rht, graphics::ObjectId ID_rht,
                          const std::optional<double>& xmin, const std::optional<double>& xmax,
                          const std::optional<double>& ymin, const std::optional<double>& ymax);

}  // namespace kelmodex::balance
