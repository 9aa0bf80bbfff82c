// Reading the current window's controls by tag, as every action does.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/graphics.h"

namespace kelmodex::core {

// The number typed in the edit box tagged tag; empty when there is no such
// control or its text does not read as a number.
std::optional<double> numberInBox(graphics::Graphics& g, const std::string& tag);

// The "Value" of the control tagged tag; empty when there is no such control.
std::optional<double> controlValue(graphics::Graphics& g, const std::string& tag);

}  // namespace kelmodex::core
