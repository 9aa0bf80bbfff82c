// The force balance in US units (inches/s, lbs).
#include "balance/forcebalanceimperial.h"

#include "balance/forcebalance.h"

namespace kelmodex::balance {

// Packs the six handles into a TurnAxes in field order and passes everything to forcebalance with
// the imperial variant. The two unnamed limits are accepted only to keep this parameter list, and
// are never read.
void forcebalanceimperial(core::App& app, const std::vector<core::OverlayRecord>& plotdata,
                          graphics::ObjectId plothandle_lht, graphics::ObjectId balance_lht,
                          graphics::ObjectId ID_lht, graphics::ObjectId plothandle_rht,
                          graphics::ObjectId balance_rht, graphics::ObjectId ID_rht,
                          const std::optional<double>&, const std::optional<double>&,
                          const std::optional<double>& ymin, const std::optional<double>& ymax) {
    forcebalance(app, imperialVariant(), plotdata,
                 {plothandle_lht, balance_lht, ID_lht, plothandle_rht, balance_rht, ID_rht}, ymin,
                 ymax);
}

}  // namespace kelmodex::balance
