// The valving search over the main window's pop-up lists, with the typed geometry.
#include "find/search.h"

#include <cmath>
#include <stdexcept>

#include "core/setup.h"
#include "core/controls.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/chart.h"
#include "synthesis/view.h"

namespace kelmodex::find {
namespace {

// Looks the pop-up up by tag in figure 1, the main window. A missing pop-up throws with its tag
// named, so setupLists fails before any search starts.
const graphics::Control& popup(const graphics::Graphics& g, const std::string& tag) {
    const graphics::Control* c = controlIn(g, 1, tag);
    if (!c) throw Error("The main window has no pop-up menu \"" + tag + "\".");
    return *c;
}

// A valve's number and its pop-up position are both its 1-based place in the list: items "A", "B"
// give {1, 1, "A"} and {2, 2, "B"}.
std::vector<model::Choice> valveChoices(const std::vector<std::string>& items) {
    std::vector<model::Choice> out;
    for (std::size_t i = 0; i < items.size(); ++i) out.push_back({i + 1, i + 1, items[i]});
    return out;
}

// An adjuster item's number plus 1 is the record it selects.
std::vector<model::Choice> adjusterChoices(const std::vector<std::string>& items) {
    // The pop-up position i + 1 is kept even when items are skipped. For example, items {"3",
    // "soft", "5"} give {4, 1, "3"} and {6, 3, "5"}. Negative or fractional numbers offer nothing,
    // and the 1e9 bound keeps the conversion to size_t in range.
    std::vector<model::Choice> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto n = text::toNumber(items[i]);
        if (!n || *n != std::floor(*n) || *n < 0 || *n > 1e9) continue;
        out.push_back({static_cast<std::size_t>(*n) + 1, i + 1, items[i]});
    }
    return out;
}

// Reads an edit box of the main window. Text that is not a number, or that is NaN, infinite or
// negative, is refused with the label and an example; zero is accepted.
double typedNumber(const graphics::Graphics& g, const std::string& tag, const char* label,
                   const char* example) {
    const graphics::Control* c = controlIn(g, 1, tag);
    if (!c) throw Error("The main window has no edit box \"" + tag + "\".");
    const auto n = text::toNumber(c->string);
    if (!n || !std::isfinite(*n) || *n < 0) {
        throw Error(std::string("The ") + label + " \"" + c->string + "\" is not " + example + ".");
    }
    return *n;
}

}  // namespace

// Scans the figure's children in order and returns the first control with the tag. A figure that
// does not exist gives nullptr. The const overload below does the same.
graphics::Control* controlIn(graphics::Graphics& g, int figure, const std::string& tag) {
    if (!g.exists(figure)) return nullptr;
    for (graphics::ObjectId id : g.figure(figure).children) {
        if (g.isControl(id) && g.control(id).tag == tag) return &g.control(id);
    }
    return nullptr;
}

const graphics::Control* controlIn(const graphics::Graphics& g, int figure,
                                   const std::string& tag) {
    if (!g.exists(figure)) return nullptr;
    for (graphics::ObjectId id : g.figure(figure).children) {
        if (g.isControl(id) && g.control(id).tag == tag) return &g.control(id);
    }
    return nullptr;
}

// A branch is named only when more samples were in range than were compared. For example,
// compression with 5000 in range and 2000 compared, and rebound untouched, gives "...: compression
// from 5000 to 2000 samples.".
std::string thinningNote(const model::SearchResult& result) {
    std::string parts;
    const std::pair<const char*, const model::BranchResult*> branches[] = {
        {"compression", &result.compression}, {"rebound", &result.rebound}};
    for (const auto& [name, r] : branches) {
        if (r->inRange <= r->samples) continue;
        if (!parts.empty()) parts += ", ";
        parts += std::string(name) + " from " + std::to_string(r->inRange) + " to " +
                 std::to_string(r->samples) + " samples";
    }
    if (parts.empty()) return {};
    return "Target thinned for the search, keeping samples at even steps in velocity order: " +
           parts + ".";
}

SetupLists setupLists(const model::ItemLists& items) {
    SetupLists l;
    l.compressionValves = valveChoices(items.compressionValves);
    l.reboundValves = valveChoices(items.reboundValves);
    l.hsc = adjusterChoices(items.hsc);
    l.lsc = adjusterChoices(items.lsc);
    l.hsr = adjusterChoices(items.hsr);
    l.lsr = adjusterChoices(items.lsr);
    return l;
}

// Reads all six pop-ups before building anything, so any missing one throws before a search can
// start.
SetupLists setupLists(const graphics::Graphics& g) {
    model::ItemLists items;
    items.compressionValves = popup(g, "CompressionValve").items;
    items.reboundValves = popup(g, "ReboundValve").items;
    items.hsc = popup(g, "HSC").items;
    items.lsc = popup(g, "LSC").items;
    items.hsr = popup(g, "HSR").items;
    items.lsr = popup(g, "LSR").items;
    return setupLists(items);
}

// The boxes are read in order and the first bad one throws, so the piston is reported before the
// shafts and the motion ratio.
model::SearchGeometry typedGeometry(const graphics::Graphics& g) {
    model::SearchGeometry geo;
    const char* mm = "a dimension in millimetres; type a number such as 12";
    geo.piston = typedNumber(g, "piston", "piston diameter", mm);
    geo.internalshaft = typedNumber(g, "internalshaft", "internal shaft", mm);
    geo.externalshaft = typedNumber(g, "externalshaft", "external shaft", mm);
    geo.motionratio = typedNumber(g, "motionratio", "motion ratio",
                                  "a positive number; type the wheel-to-damper ratio, such as 1");
    geo.si = model::isSI(core::unitsOf(g));
    return geo;
}

// A negative lower limit is raised to 0: limits -2 and 5 give the range 0 to 5. Errors from the
// limit check are prefixed so the message explains why the chart limits matter.
VelocityRange chartVelocityRange(const graphics::Graphics& g) {
    // The same check of the limit boxes as every chart action's.
    try {
        const plot::ChartLimits l = plot::checkedLimits(
            core::numberInBox(g, core::kMainWindow, "xmin"),
            core::numberInBox(g, core::kMainWindow, "xmax"),
            core::numberInBox(g, core::kMainWindow, "ymin"),
            core::numberInBox(g, core::kMainWindow, "ymax"));
        return {std::max(0.0, l.xmin), l.xmax};
    } catch (const Error& e) {
        throw Error(std::string("The search fits the velocities the chart shows. ") + e.what());
    }
}

// The queries point at the state's data-set vectors rather than copying them, so the state must
// not change while the search runs. The bleed tables are read again on every call.
model::SearchResult runSearch(const core::App& app, const SetupLists& lists, const Target& target,
                              const model::SearchSettings& settings) {
    const core::State& s = app.state;
    const synthesis::BleedTables bleed = synthesis::readBleedTables(app);
    model::BranchQuery comp;
    comp.kind = model::BranchKind::Compression;
    comp.velocities = &s.compvel;
    comp.forces = &s.compforce;
    comp.valves = lists.compressionValves;
    comp.highSpeed = lists.hsc;
    comp.lowSpeed = lists.lsc;
    comp.target = target.compression;
    model::BranchQuery reb;
    reb.kind = model::BranchKind::Rebound;
    reb.velocities = &s.rebvel;
    reb.forces = &s.rebforce;
    reb.valves = lists.reboundValves;
    reb.highSpeed = lists.hsr;
    reb.lowSpeed = lists.lsr;
    reb.target = target.rebound;
    try {
        return model::searchValving(comp, reb, bleed.bleedvel, bleed.bleedforce, settings);
    } catch (const std::invalid_argument& e) {
        throw Error(e.what());
    }
}

}  // namespace kelmodex::find
