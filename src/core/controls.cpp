// Reading the current window's controls by tag.
#include "core/controls.h"

#include "platform/text/textutil.h"

namespace kelmodex::core {

std::optional<double> numberInBox(graphics::Graphics& g, const std::string& tag) {
    const graphics::Control* box = g.findControl(tag);
    if (!box) return std::nullopt;
    return text::toNumber(box->string);
}

std::optional<double> controlValue(graphics::Graphics& g, const std::string& tag) {
    const graphics::Control* c = g.findControl(tag);
    if (!c) return std::nullopt;
    return c->value;
}

}  // namespace kelmodex::core
