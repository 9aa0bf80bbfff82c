// The click sweep: for one adjuster of a set-up, the force at a few speed points of the curve
// Plot would draw with each click the valving data set serves, everything else unchanged. The
// clicks share the resampled bleed and reference curves, so the whole range of an adjuster
// costs little more than a few Plots.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/setup.h"
#include "model/datacheck.h"
#include "model/resamplememo.h"
#include "model/scanpositions.h"
#include "model/units.h"
#include "synthesis/computecurve.h"

namespace kelmodex::synthesis {

// One click of the sweep: the pop-up item, the data record it selects and |force| at each
// speed point (the chart's units).
struct SweepRow {
    double item = 0;   // item number in the adjuster's pop-up, from 1
    std::string text;  // the item's text
    double record = 0; // the record it selects (its number plus 1)
    std::vector<double> force;
};

struct ClickSweep {
    model::ScanAdjuster adjuster = model::ScanAdjuster::LSC;
    model::Units units = model::Units::SI;
    std::vector<double> speeds;
    std::vector<SweepRow> rows;  // in pop-up order
    // The row of the set-up's own click, when the data set serves it.
    std::optional<std::size_t> own;
};

// The clicks of `items` (the adjuster's pop-up list) that the data set serves: a whole number
// whose record exists for this set-up (a bleed record for LSC and LSR, a high-speed record of
// the set-up's valve for HSC and HSR). Each row's force is model::forceAt on the branch Plot
// computes (LSC and HSC the compression branch, LSR and HSR the rebound branch) with that click,
// bit for bit. Speeds must be finite numbers of 0 or more, at least one; a speed beyond a
// click's curve, a set-up Plot refuses with every click, or a click whose curve cannot be
// computed throw kelmodex::Error saying which.
ClickSweep clickSweep(const CheckedDamper& damper, model::Units units,
                      const model::ValvingData& data, const std::vector<std::string>& items,
                      model::ScanAdjuster adjuster, const std::vector<double>& speeds,
                      model::ResampleMemo& memo);

// The same for a set-up of the running program: checked as Plot checks it, the adjuster's
// pop-up list and the valving data set as the program holds them, the bleed tables as the next
// Plot reads them, and the program's memory of resampled curves. Changes nothing in the state.
ClickSweep clickSweep(core::App& app, const core::Setup& setup, model::ScanAdjuster adjuster,
                      const std::vector<double>& speeds);

// The pop-up list of an adjuster.
const std::vector<std::string>& adjusterItems(const model::ItemLists& lists,
                                              model::ScanAdjuster adjuster);

// "lsc", "hsc", "lsr", "hsr" as an adjuster; none for anything else.
std::optional<model::ScanAdjuster> adjusterNamed(const std::string& name);

}  // namespace kelmodex::synthesis
