// Reading a named window's controls by tag, as every action does.
#pragma once

#include <optional>
#include <string>

#include "core/windows.h"
#include "platform/graphics/graphics.h"

namespace kelmodex::core {

// The number typed in the edit box of window `window` tagged tag; empty when
// there is no such control or its text does not read as a number.
std::optional<double> numberInBox(const graphics::Graphics& g, int window, const std::string& tag);

// The "Value" of the control of window `window` tagged tag; empty when there
// is no such control.
std::optional<double> controlValue(const graphics::Graphics& g, int window, const std::string& tag);

// Whether the check box or radio button of window `window` tagged tag is ticked.
bool isTicked(const graphics::Graphics& g, int window, const std::string& tag);

}  // namespace kelmodex::core
