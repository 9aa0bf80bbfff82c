// Reading the main window into the typed set-up.
#include "core/setup.h"

#include <cmath>

#include "core/windows.h"
#include "platform/text/textutil.h"

namespace kelmodex::core {

// Turns the main window's controls into a typed Setup and decides the unit system from the SI
// button. readSetup walks the main window's children once and keeps the first control of each tag.
// From them it fills the pop-up choices, the text boxes, the unit button values, the limit numbers
// and the ticks. unitsOf reads only the SI button, and both functions share one SI-when-exactly-1
// rule. choiceOf always marks the choice present but gives text only for a whole item number
// within the list: with items {"A","B","C"}, 2 gives "B", while 0, 4 or 2.5 give empty text.
Choice choiceOf(const std::vector<std::string>& items, double item) {
    Choice c{true, item, {}};
    if (item >= 1 && item <= static_cast<double>(items.size()) && item == std::floor(item)) {
        c.text = items[static_cast<std::size_t>(item) - 1];
    }
    return c;
}

namespace {

// SI only when the button exists and its value is exactly 1; a missing button or any other value,
// such as 0, gives US.
model::Units unitsFromButton(std::optional<double> siValue) {
    return siValue && *siValue == 1 ? model::Units::SI : model::Units::US;
}

}  // namespace

Setup readSetup(const graphics::Graphics& g) {
    Setup s;
    // Without a main window the set-up keeps its defaults: no choice present, no texts or numbers,
    // unticked ticks and units US.
    if (!g.exists(kMainWindow)) return s;
    // The first control of each tag counts, as a lookup by tag finds it.
    auto seen = [](bool& flag) {
        // Returns false and sets the flag on the first control of a tag, true on every later one,
        // so later duplicates fall through the chain unread.
        if (flag) return true;
        flag = true;
        return false;
    };
    // One flag per tag, indexed in the order of the chain below; a new tag needs its own index and
    // a larger array.
    bool got[20] = {};
    for (graphics::ObjectId id : g.figure(kMainWindow).children) {
        if (!g.isControl(id)) continue;
        const graphics::Control& c = g.control(id);
        const std::string& t = c.tag;
        auto choice = [&c] { return Choice{true, c.value, c.selectedItem()}; };
        auto number = [&c] { return text::toNumber(c.string); };
        if (t == "CompressionValve" && !seen(got[0])) s.compressionValve = choice();
        else if (t == "ReboundValve" && !seen(got[1])) s.reboundValve = choice();
        else if (t == "LSC" && !seen(got[2])) s.lsc = choice();
        else if (t == "HSC" && !seen(got[3])) s.hsc = choice();
        else if (t == "LSR" && !seen(got[4])) s.lsr = choice();
        else if (t == "HSR" && !seen(got[5])) s.hsr = choice();
        else if (t == "piston" && !seen(got[6])) s.piston = c.string;
        else if (t == "internalshaft" && !seen(got[7])) s.internalShaft = c.string;
        else if (t == "externalshaft" && !seen(got[8])) s.externalShaft = c.string;
        else if (t == "motionratio" && !seen(got[9])) s.motionRatio = c.string;
        else if (t == "SIUnits" && !seen(got[10])) s.siunits = c.value;
        else if (t == "USUnits" && !seen(got[11])) s.usunits = c.value;
        else if (t == "xmin" && !seen(got[12])) s.xmin = number();
        else if (t == "xmax" && !seen(got[13])) s.xmax = number();
        else if (t == "ymin" && !seen(got[14])) s.ymin = number();
        else if (t == "ymax" && !seen(got[15])) s.ymax = number();
        else if (t == "holdimport" && !seen(got[16])) s.holdImport = c.value == 1;
        else if (t == "holdroehrig" && !seen(got[17])) s.holdRoehrig = c.value == 1;
        else if (t == "clearall" && !seen(got[18])) s.clearAll = c.value == 1;
        else if (t == "curveselect" && !seen(got[19])) s.curveSelect = c.string;
    }
    // Units follow the SI value just read, so a main window without an SI button reads as US.
    s.units = unitsFromButton(s.siunits);
    return s;
}

model::Units unitsOf(const graphics::Graphics& g) {
    const graphics::Control* c = g.findControl(kMainWindow, "SIUnits");
    return unitsFromButton(c ? std::optional<double>(c->value) : std::nullopt);
}

}  // namespace kelmodex::core
