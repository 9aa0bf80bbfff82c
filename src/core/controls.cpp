// Reading a named window's controls by tag.
#include "core/controls.h"

#include "platform/text/textutil.h"

namespace kelmodex::core {

// Gives nullopt when the window has no control with the tag; otherwise whatever toNumber makes of
// the box's text.
std::optional<double> numberInBox(const graphics::Graphics& g, int window, const std::string& tag) {
    const graphics::Control* box = g.findControl(window, tag);
    if (!box) return std::nullopt;
    return text::toNumber(box->string);
}

std::optional<double> controlValue(const graphics::Graphics& g, int window, const std::string& tag) {
    const graphics::Control* c = g.findControl(window, tag);
    if (!c) return std::nullopt;
    return c->value;
}

// Ticked only when the control exists and its value is exactly 1; a missing control counts as
// unticked.
bool isTicked(const graphics::Graphics& g, int window, const std::string& tag) {
    return controlValue(g, window, tag) == 1;
}

}  // namespace kelmodex::core
