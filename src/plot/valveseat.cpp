// The valve seat actions: the seat part of the chosen valve in the display beside its pop-up.
#include "plot/valveseat.h"

#include <algorithm>
#include <cmath>

#include "core/windows.h"
#include "model/valveseat.h"
#include "platform/error.h"

namespace kelmodex::plot {

namespace {

void showSeat(core::App& app, const std::string& popupTag, const std::string& displayTag) {
    graphics::Graphics& g = app.gfx;
    graphics::Control* display = g.findControl(core::kMainWindow, displayTag);
    if (!display) return;  // a window without the display shows no seat
    const graphics::Control* popup = g.findControl(core::kMainWindow, popupTag);
    if (!popup) throw Error("The main window has no valve pop-up menu \"" + popupTag + "\".");
    // The saved valves close the list; each keeps the seat of the piston it was saved with.
    const core::State& s = app.state;
    const std::size_t saved = std::min(popup->items.size(), s.savedValves.size());
    const double firstSaved = static_cast<double>(popup->items.size() - saved) + 1;
    if (saved > 0 && popup->value >= firstSaved && popup->value == std::floor(popup->value) &&
        popup->value <= static_cast<double>(popup->items.size())) {
        const auto k = static_cast<std::size_t>(popup->value - firstSaved);
        display->string = k < s.savedValveSeats.size() ? s.savedValveSeats[k] : std::string();
    } else {
        display->string = model::valveSeatPart(popup->value);
    }
    g.touch(core::kMainWindow);
}

}  // namespace

void valveseatcompression(core::App& app) {
    showSeat(app, "CompressionValve", "valveseatcompression");
}

void valveseatrebound(core::App& app) {
    showSeat(app, "ReboundValve", "valveseatrebound");
}

}  // namespace kelmodex::plot
