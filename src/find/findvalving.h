// Find valving: the set-up of the data set that matches a measured curve.
#pragma once

#include "core/app.h"

namespace kelmodex::find {

// Searches the set-up whose curve matches the imported curve and shows the results window.
void findValvingForImport(core::App& app);

// The same for the dynamometer curve.
void findValvingForDyno(core::App& app);

// Whether there is an imported / a dynamometer curve to search for.
bool importLoaded(const core::State& state);
bool dynoLoaded(const core::State& state);

}  // namespace kelmodex::find
