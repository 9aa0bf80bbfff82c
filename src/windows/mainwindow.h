// The main window: valve and adjuster choices, damper dimensions, limits,
// units and one push button per action.
#pragma once

#include <functional>
#include <string>

#include "platform/graphics/graphics.h"
#include "windows/resources.h"

namespace kelmodex::windows {

// Sends an action word to the dispatcher.
using ActionSink = std::function<void(const std::string& word)>;

// Builds the main window as the next figure from the resources mat0..mat20 of
// the kelmodex_interface_v22 data file. Every push button and radio button
// with an action gets Control::action = its word and an onClick that sends
// the word; the window's close box sends "exit". Checks every resource before the window is
// created, so a bad file throws kelmodex::Error and builds nothing. Returns the figure number.
int buildMainWindow(graphics::Graphics& g, const Resources& mat, const ActionSink& send);

}  // namespace kelmodex::windows
