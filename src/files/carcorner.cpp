// A car corner and the main window: made from its set-up, put back into it, exported as a
// damper file.
#include "files/carcorner.h"

#include <algorithm>
#include <cmath>

#include "core/controls.h"
#include "files/save.h"
#include "files/valvelibrary.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/valveseat.h"

namespace kelmodex::files {

namespace {

std::string listSize(const std::vector<std::string>& items) {
    return "the list of " + std::to_string(items.size()) + (items.size() == 1 ? " item" : " items");
}

bool isItemNumber(double n, std::size_t count) {
    return n >= 1 && n <= static_cast<double>(count) && n == std::floor(n);
}

}  // namespace

core::CarCorner cornerFromSetup(const core::Setup& setup) {
    core::CarCorner corner;
    corner.setup.compressionValve = setup.compressionValve;
    corner.setup.reboundValve = setup.reboundValve;
    corner.setup.lsc = setup.lsc;
    corner.setup.hsc = setup.hsc;
    corner.setup.lsr = setup.lsr;
    corner.setup.hsr = setup.hsr;
    corner.setup.piston = setup.piston;
    corner.setup.internalShaft = setup.internalShaft;
    corner.setup.externalShaft = setup.externalShaft;
    corner.setup.motionRatio = setup.motionRatio;
    return corner;
}

core::CarCorner cornerFromSetup(const core::Setup& setup, const model::QuarterCar& ride,
                                const std::string& note) {
    core::CarCorner corner = cornerFromSetup(setup);
    corner.ride = ride;
    corner.note = note;
    return corner;
}

DamperSetup damperSetupOf(const core::Setup& s) {
    DamperSetup d;
    // A pop-up the set-up does not hold keeps the first item, as a new damper file has it.
    const auto item = [](const core::Choice& c) { return c.present ? c.item : 1.0; };
    d.cvalvevalue = item(s.compressionValve);
    d.cbleedvalue = item(s.lsc);
    d.chighvalue = item(s.hsc);
    d.rvalvevalue = item(s.reboundValve);
    d.rbleedvalue = item(s.lsr);
    d.rhighvalue = item(s.hsr);
    d.mrstr = s.motionRatio.value_or("");
    d.internalstr = s.internalShaft.value_or("");
    d.externalstr = s.externalShaft.value_or("");
    d.pistonstr = s.piston.value_or("");
    return d;
}

double choiceItem(const core::Choice& choice, const std::vector<std::string>& items,
                  const std::string& field) {
    const double n = choice.item;
    // A number that can be no item at all is a damaged file, whatever the text says.
    if (!(n >= 1) || n != std::floor(n) || !std::isfinite(n)) {
        throw Error(field + ": item " + text::numberToText(n) + " is not a whole item number");
    }
    const bool numberFits = isItemNumber(n, items.size());
    if (choice.text.empty()) {
        if (numberFits) return n;
        throw Error(field + ": item " + text::numberToText(n) + " is not in " + listSize(items));
    }
    if (numberFits && items[static_cast<std::size_t>(n) - 1] == choice.text) return n;
    const auto it = std::find(items.begin(), items.end(), choice.text);
    if (it != items.end()) return static_cast<double>(it - items.begin() + 1);
    // The number alone would select whatever now stands there: another valve or click than the
    // one the corner was set up with.
    if (numberFits) {
        throw Error(field + ": \"" + choice.text + "\" is not in " + listSize(items) + " (item " +
                    text::numberToText(n) + " there is \"" +
                    items[static_cast<std::size_t>(n) - 1] +
                    "\"); correct the text, or remove it to take item " + text::numberToText(n));
    }
    throw Error(field + ": item " + text::numberToText(n) + " is not in " + listSize(items) +
                ", and \"" + choice.text + "\" names none of its items");
}

void applyCorner(core::App& app, const core::CarCorner& corner) {
    graphics::Graphics& g = app.gfx;
    const model::ItemLists lists = mainWindowItemLists(g);
    const core::Setup& s = corner.setup;
    // Everything is resolved first: a corner the pop-ups cannot show changes nothing.
    core::Setup resolved = s;
    const struct {
        core::Choice core::Setup::*choice;
        std::vector<std::string> model::ItemLists::*items;
        const char* tag;
        const char* what;
    } popups[] = {
        {&core::Setup::compressionValve, &model::ItemLists::compressionValves, "CompressionValve",
         "compression valve"},
        {&core::Setup::lsc, &model::ItemLists::lsc, "LSC", "low-speed compression click"},
        {&core::Setup::hsc, &model::ItemLists::hsc, "HSC", "high-speed compression click"},
        {&core::Setup::reboundValve, &model::ItemLists::reboundValves, "ReboundValve",
         "rebound valve"},
        {&core::Setup::lsr, &model::ItemLists::lsr, "LSR", "low-speed rebound click"},
        {&core::Setup::hsr, &model::ItemLists::hsr, "HSR", "high-speed rebound click"},
    };
    for (const auto& p : popups) {
        const core::Choice& c = s.*(p.choice);
        const graphics::Control* control = g.findControl(core::kMainWindow, p.tag);
        if (!control) continue;
        if (!c.present) {  // a pop-up the corner does not hold stays as it is
            resolved.*(p.choice) = core::Choice{true, control->value, {}};
            continue;
        }
        try {
            (resolved.*(p.choice)).item = choiceItem(c, lists.*(p.items), p.what);
        } catch (const Error& e) {
            throw Error("The corner cannot be put into the main window (pop-up " +
                        std::string(p.tag) + "): " + e.what() + ". Nothing was changed.");
        }
    }
    const DamperSetup d = damperSetupOf(resolved);
    applyDamperSetup(g, d);
    // Load leaves the two globals with the values it put into the controls.
    if (resolved.lsc.present) app.state.cbleedvalue = d.cbleedvalue;
    app.state.mrstr = d.mrstr;
    // The seat displays follow the valves just set.
    plot::valveseatcompression(app);
    plot::valveseatrebound(app);
}

void writeCornerDamperFile(const core::App& app, const std::string& file,
                           const core::CarCorner& corner) {
    refuseToReplace(app, file);
    const core::State& state = app.state;
    datafile::NamedValues vars = damperVariables(corner.setup);
    // Beside the numbers, the names of the saved valves, as Save writes them: Load finds a
    // saved valve by its name wherever the library holds it.
    const auto isSaved = [&state](const core::Choice& c) {
        return c.present && !c.text.empty() &&
               std::find(state.savedValves.begin(), state.savedValves.end(), c.text) !=
                   state.savedValves.end();
    };
    if (isSaved(corner.setup.compressionValve)) {
        vars.emplace_back(kCompressionValveName,
                          datafile::Value::text(corner.setup.compressionValve.text));
    }
    if (isSaved(corner.setup.reboundValve)) {
        vars.emplace_back(kReboundValveName, datafile::Value::text(corner.setup.reboundValve.text));
    }
    try {
        datafile::writeVariables(file, vars);
    } catch (const Error& e) {
        throw Error("The corner's damper file was not saved: " + std::string(e.what()) +
                    ". A file that was there before is unchanged.");
    }
}

}  // namespace kelmodex::files
