// The results window of a valving search: the best set-ups of each branch, one row each, to
// choose into the main window and plot over the target.
#pragma once

#include <functional>

#include "core/app.h"
#include "find/targets.h"
#include "model/valvingsearch.h"

namespace kelmodex::find {

// Tag of the results window, and of its controls: radio buttons "compressionChoice1" ...,
// row texts "compressionRow1" ..., the same with "rebound", the button "plotchosen", and the
// text "thinning" when the search thinned the target (find::thinningNote).
inline constexpr const char* kResultsTag = "FindValving";

// Opens the results window (replacing one left open by an earlier search) and returns its
// number. Choosing a row sets that branch's valve, low-speed and high-speed pop-ups of the
// main window; "Plot chosen set-up" runs plot.
int showResults(core::App& app, const Target& target, const model::SearchResult& result,
                const model::SearchSettings& settings, std::function<void()> plot);

}  // namespace kelmodex::find
