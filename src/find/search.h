// The valving search as the program runs it: the set-ups the main window's pop-up menus offer,
// the geometry typed there, the valving data set and the bleed data file.
#pragma once

#include <string>
#include <vector>

#include "core/app.h"
#include "find/targets.h"
#include "model/valvingsearch.h"

namespace kelmodex::find {

// The choices of the six pop-up menus of the main window (window 1), read by their tags
// without making the window current: valves by their place in the list, adjusters by the
// record their item's number selects (items that are not whole numbers offer nothing).
struct SetupLists {
    std::vector<model::Choice> compressionValves, reboundValves, hsc, lsc, hsr, lsr;
};
SetupLists setupLists(const graphics::Graphics& g);
// The same from item lists (State::popups: the lists the main window was built with).
SetupLists setupLists(const model::ItemLists& items);

// The piston, both shafts and the motion ratio as typed in the main window, and the units it
// selects. Throws kelmodex::Error as Plot does for a text that is not a dimension or ratio.
model::SearchGeometry typedGeometry(const graphics::Graphics& g);

// The velocity limits typed in the main window, as the range a search in the program fits:
// from the larger of vmin and 0 to vmax. Throws kelmodex::Error when a box holds no number.
struct VelocityRange {
    double from, to;
};
VelocityRange chartVelocityRange(const graphics::Graphics& g);

// Searches both branches for target with the data set of the state and the bleed data file of
// the working directory (read as the next Plot reads it; no global changes). Throws
// kelmodex::Error with the search's refusal; model::SearchCancelled passes through when
// settings.progress cancels it.
model::SearchResult runSearch(const core::App& app, const SetupLists& lists, const Target& target,
                              const model::SearchSettings& settings);

// What a search did to a target with more samples in the range than it compares, for the
// results window and the command-line tool; empty when no branch was thinned:
// "Target thinned for the search, keeping samples at even steps in velocity order:
// compression from 1000000 to 2000 samples, rebound from 1000000 to 2000 samples."
std::string thinningNote(const model::SearchResult& result);

// The control tagged tag in figure n (nullptr when none), found without selecting the figure.
graphics::Control* controlIn(graphics::Graphics& g, int figure, const std::string& tag);
const graphics::Control* controlIn(const graphics::Graphics& g, int figure, const std::string& tag);

}  // namespace kelmodex::find
