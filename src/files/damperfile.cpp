// Damper files: the twelve set-up variables, reading them from the main
// window for "save", and checking a file whole before "load" takes it.
#include "files/globaltable.h"
#include "files/damperfile.h"

#include <algorithm>
#include <cmath>

#include "core/controls.h"
#include "files/loadedglobals.h"
#include "files/valvelibrary.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::files {

using datafile::Value;

// The names live in a function-local static built on the first call, so every caller gets the same
// vector for the whole run. readDamperControls and damperVariables write these names, and
// checkDamperLoad counts a file against this list.
const std::vector<std::string>& damperVariableNames() {
    static const std::vector<std::string> names = {
        "cvalvevalue", "cspringvalue", "cbleedvalue", "chighvalue",  "rvalvevalue", "rspringvalue",
        "rbleedvalue", "rhighvalue",   "mrstr",       "internalstr", "externalstr", "pistonstr"};
    return names;
}

// The order is the twelve, then the two valve-name variables, then each global not already listed.
// The find check keeps a name that is both a set-up variable and a global, such as cbleedvalue or
// mrstr, from appearing twice.
std::vector<std::string> damperLoadList() {
    std::vector<std::string> list = damperVariableNames();
    list.push_back(kCompressionValveName);
    list.push_back(kReboundValveName);
    for (const auto& g : files::globalNames()) {
        if (std::find(list.begin(), list.end(), g) == list.end()) list.push_back(g);
    }
    return list;
}

namespace {

// The control is looked up by tag in the main window; a missing control gives the default Value,
// which is written as the empty matrix.
Value controlValue(graphics::Graphics& g, const std::string& tag) {
    const graphics::Control* c = g.findControl(core::kMainWindow, tag);
    return c ? Value::number(c->value) : Value();
}

// Same lookup as controlValue, but it takes the control's string, for the four edit boxes.
Value controlString(graphics::Graphics& g, const std::string& tag) {
    const graphics::Control* c = g.findControl(core::kMainWindow, tag);
    return c ? Value::text(c->string) : Value();
}

// A pop-up variable: its name in the file and its control.
struct PopupVariable {
    // The variable's name as it is stored in the damper file.
    const char* name;
    // The tag of the pop-up control in the main window.
    const char* tag;
    // The words that name the pop-up in error messages.
    const char* what;
    // A pointer to the member of ItemLists that holds this pop-up's items. This lets one table
    // drive both mainWindowItemLists and the range check in itemNumber.
    std::vector<std::string> model::ItemLists::*items;
};

// Lists only the six pop-ups. The spring values and the four text boxes are checked by springValue
// and setupText instead. The popup lambda in readSetup finds entries here by name.
const PopupVariable kPopups[] = {
    {"cvalvevalue", "CompressionValve", "compression valve", &model::ItemLists::compressionValves},
    {"cbleedvalue", "LSC", "low-speed compression adjuster", &model::ItemLists::lsc},
    {"chighvalue", "HSC", "high-speed compression adjuster", &model::ItemLists::hsc},
    {"rvalvevalue", "ReboundValve", "rebound valve", &model::ItemLists::reboundValves},
    {"rbleedvalue", "LSR", "low-speed rebound adjuster", &model::ItemLists::lsr},
    {"rhighvalue", "HSR", "high-speed rebound adjuster", &model::ItemLists::hsr},
};

// The ten set-up variables a damper file must hold; cbleedvalue and mrstr are
// globals as well, and the globals' values stand in for them.
bool isStandIn(const std::string& name) {
    // checkDamperLoad skips these two when it counts held and missing variables, so a file without
    // them still counts as a whole set-up, and readSetup then falls back on the state.
    return name == "cbleedvalue" || name == "mrstr";
}

// Builds the phrase that error messages use for a wrong value. A 1 x 1 matrix gives "the number
// 3", a 2 x 3 matrix gives "a 2 x 3 matrix", and any non-number gives its kind name.
std::string describe(const Value& v) {
    if (v.isNumbers()) {
        const auto& m = v.numbers();
        if (m.isEmpty()) return "an empty matrix";
        if (m.data.size() == 1) return "the number " + text::numberToText(m.data[0]);
        return "a " + std::to_string(m.rows) + " x " + std::to_string(m.cols) + " matrix";
    }
    return "a " + v.kindName();
}

// The allowed range comes from the list the pop-up's member pointer selects. The value must be
// exactly one number, and that number must be whole and between 1 and the list's size. With four
// items, 2 passes, while 0, 2.5 and 5 are refused. An empty list refuses every number, and the
// message says so.
double itemNumber(const Value& v, const PopupVariable& p, const model::ItemLists& lists,
                  const std::string& file) {
    const std::size_t count = (lists.*(p.items)).size();
    const std::string range = count == 0 ? std::string("the main window has no such pop-up")
                                         : "valid item numbers are 1 to " + std::to_string(count);
    const std::string head = "The variable '" + std::string(p.name) + "' in the damper file '" +
                             file + "' (the " + p.what + ", pop-up " + p.tag + ")";
    if (!v.isNumbers() || v.numbers().data.size() != 1) {
        throw Error(head + " should be one item number, but it is " + describe(v) + "; " + range +
                    ". Nothing was loaded.");
    }
    const double n = v.numbers().data[0];
    // The negated test also refuses NaN, because any comparison with NaN is false.
    if (!(n >= 1) || n != std::floor(n) || n > static_cast<double>(count)) {
        throw Error(head + " is item " + text::numberToText(n) + ", outside the pop-up's list; " +
                    range +
                    ". The file may have been saved with other item lists. Nothing was "
                    "loaded.");
    }
    return n;
}

// A text must fit on one line (checkOneLineText). An empty Value is read as the empty string,
// since a box that did not exist at save time was written as the empty matrix. Any other kind of
// value throws.
std::string setupText(const Value& v, const std::string& name, const std::string& file) {
    if (v.isText()) {
        checkOneLineText(v.text(), name, file);
        return v.text();
    }
    if (v.isEmpty()) return {};
    throw Error("The variable '" + name + "' in the damper file '" + file +
                "' should be a text (the box's contents as typed), but it is " + describe(v) +
                ". Nothing was loaded.");
}

// Accepts only the empty matrix or a single number and returns it unchanged, so applyDamperSetup
// can tell "set nothing" from a value.
Value springValue(const Value& v, const std::string& name, const std::string& file) {
    if (v.isNumbers() && v.numbers().data.size() <= 1) return v;
    throw Error("The variable '" + name + "' in the damper file '" + file +
                "' should be an empty matrix (or one number), but it is " + describe(v) +
                ". Nothing was loaded.");
}

// A linear search in which the first entry with the name wins. The pointer refers into vars and
// stays valid only as long as vars does.
const Value* find(const datafile::NamedValues& vars, const std::string& name) {
    for (const auto& [n, v] : vars) {
        if (n == name) return &v;
    }
    return nullptr;
}

// Joins names for messages: ["a"] gives "a", ["a","b"] gives "a and b", and ["a","b","c"] gives
// "a, b and c".
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return out;
}

DamperSetup readSetup(const datafile::NamedValues& vars, const core::State& before,
                      const model::ItemLists& lists, const std::string& file) {
    // A missing cbleedvalue or mrstr takes the global's value from before the
    // load; the file did not bring one, so that is what the global still holds.
    Value cbleed;
    if (const Value* v = find(vars, "cbleedvalue")) {
        cbleed = *v;
    } else if (before.cbleedvalue) {
        cbleed = Value::number(*before.cbleedvalue);
    } else {
        throw Error("The damper file '" + file +
                    "' has no variable 'cbleedvalue' (the low-speed compression item), and no "
                    "Plot, Save or Load has set one since the program started. Press Plot or "
                    "Save once, or load a file that holds it. Nothing was loaded.");
    }
    std::string mrstr;
    if (const Value* v = find(vars, "mrstr")) {
        // A file's mrstr is checked as one-line text. The state's mrstr is used only when it is
        // non-empty, because an empty one counts as never set.
        mrstr = setupText(*v, "mrstr", file);
    } else if (!before.mrstr.empty()) {
        mrstr = before.mrstr;
    } else {
        throw Error("The damper file '" + file +
                    "' has no variable 'mrstr' (the motion ratio), and no Plot, Save or Load has "
                    "set one since the program started. Press Plot or Save once, or load a file "
                    "that holds it. Nothing was loaded.");
    }

    // Each item number starts at 1 and is overwritten below.
    DamperSetup s;
    // Looks up the pop-up's table entry by variable name. The plain error fires only if a name
    // used below is missing from kPopups.
    auto popup = [&](const char* name, const Value& v) {
        for (const PopupVariable& p : kPopups) {
            if (p.name == std::string(name)) return itemNumber(v, p, lists, file);
        }
        throw Error(std::string("no pop-up for ") + name);
    };
    // A saved valve is found by the name the file gives, wherever the library holds it now.
    s.cvalvevalue = damperFileValveItem(
        vars, kCompressionValveName, [&] { return popup("cvalvevalue", *find(vars, "cvalvevalue")); },
        lists.compressionValves, before, file);
    // A cbleedvalue taken from the state is range-checked against the current lists just like one
    // from the file, so a value left over from other lists is refused.
    s.cbleedvalue = popup("cbleedvalue", cbleed);
    s.chighvalue = popup("chighvalue", *find(vars, "chighvalue"));
    // The rebound valve is resolved in the same way as the compression valve: the item-number
    // check is handed to damperFileValveItem as a lambda.
    s.rvalvevalue = damperFileValveItem(
        vars, kReboundValveName, [&] { return popup("rvalvevalue", *find(vars, "rvalvevalue")); },
        lists.reboundValves, before, file);
    s.rbleedvalue = popup("rbleedvalue", *find(vars, "rbleedvalue"));
    s.rhighvalue = popup("rhighvalue", *find(vars, "rhighvalue"));
    // The spring values stay as Values, because they may be empty.
    s.cspringvalue = springValue(*find(vars, "cspringvalue"), "cspringvalue", file);
    s.rspringvalue = springValue(*find(vars, "rspringvalue"), "rspringvalue", file);
    s.mrstr = mrstr;
    s.internalstr = setupText(*find(vars, "internalstr"), "internalstr", file);
    s.externalstr = setupText(*find(vars, "externalstr"), "externalstr", file);
    s.pistonstr = setupText(*find(vars, "pistonstr"), "pistonstr", file);
    return s;
}

}  // namespace

// A control missing from the main window gives an empty value in its slot, so the result always
// holds all twelve names.
datafile::NamedValues readDamperControls(graphics::Graphics& g) {
    // Read in the order "save" reads them; written in the order of the file.
    const Value lsc = controlValue(g, "LSC");
    const Value hsc = controlValue(g, "HSC");
    const Value cvalve = controlValue(g, "CompressionValve");
    const Value cspring = controlValue(g, "CompressionSpring");
    const Value lsr = controlValue(g, "LSR");
    const Value hsr = controlValue(g, "HSR");
    const Value rvalve = controlValue(g, "ReboundValve");
    const Value rspring = controlValue(g, "ReboundSpring");
    const Value mr = controlString(g, "motionratio");
    const Value internal = controlString(g, "internalshaft");
    const Value external = controlString(g, "externalshaft");
    const Value piston = controlString(g, "piston");
    return {{"cvalvevalue", cvalve},   {"cspringvalue", cspring}, {"cbleedvalue", lsc},
            {"chighvalue", hsc},       {"rvalvevalue", rvalve},   {"rspringvalue", rspring},
            {"rbleedvalue", lsr},      {"rhighvalue", hsr},       {"mrstr", mr},
            {"internalstr", internal}, {"externalstr", external}, {"pistonstr", piston}};
}

// An absent pop-up choice or text gives the empty matrix. Both spring entries are always empty
// because the set-up carries no spring values.
datafile::NamedValues damperVariables(const core::Setup& s) {
    const auto item = [](const core::Choice& c) { return c.present ? Value::number(c.item) : Value(); };
    const auto text = [](const std::optional<std::string>& t) {
        return t ? Value::text(*t) : Value();
    };
    return {{"cvalvevalue", item(s.compressionValve)},
            {"cspringvalue", Value()},
            {"cbleedvalue", item(s.lsc)},
            {"chighvalue", item(s.hsc)},
            {"rvalvevalue", item(s.reboundValve)},
            {"rspringvalue", Value()},
            {"rbleedvalue", item(s.lsr)},
            {"rhighvalue", item(s.hsr)},
            {"mrstr", text(s.motionRatio)},
            {"internalstr", text(s.internalShaft)},
            {"externalstr", text(s.externalShaft)},
            {"pistonstr", text(s.piston)}};
}

// A list is filled only from a control that exists and is a pop-up menu. Any other case leaves
// that list empty, and itemNumber then reports that the main window has no such pop-up.
model::ItemLists mainWindowItemLists(graphics::Graphics& g) {
    model::ItemLists lists;
    for (const PopupVariable& p : kPopups) {
        const graphics::Control* c = g.findControl(core::kMainWindow, p.tag);
        if (c && c->style == graphics::ControlStyle::PopupMenu) lists.*(p.items) = c->items;
    }
    return lists;
}

// Requires context.current to be non-null. All work is done on out.state, a copy of the current
// state, so a throw at any step leaves the caller's state untouched.
CheckedLoad checkDamperLoad(const datafile::NamedValues& vars, const LoadContext& context,
                            const std::string& file) {
    const core::State& before = *context.current;
    CheckedLoad out{before, std::nullopt, {}, {}};

    const auto& twelve = damperVariableNames();
    std::vector<std::string> missing;
    std::size_t held = 0;
    for (const auto& name : twelve) {
        if (isStandIn(name)) continue;
        if (find(vars, name)) {
            ++held;
        } else {
            missing.push_back(name);
        }
    }
    // A file with four of the ten is refused, naming the other six. A file with none of them skips
    // the set-up and may still bring globals.
    if (held > 0 && !missing.empty()) {
        throw Error("The damper file '" + file + "' holds only part of a damper set-up: it lacks " +
                    joined(missing) + ". Nothing was loaded; save the damper again.");
    }

    // The set-up first, for its messages say which pop-up and which range.
    if (held > 0) out.setup = readSetup(vars, before, context.popups, file);

    // Every global of the file, converted into a copy of the state: the real
    // one changes only when the whole file has passed.
    const CheckedGlobals checked = checkDataFileGlobals(vars, context, file);
    takeCheckedGlobals(out.state, checked);
    // Records the names of the globals taken, for the caller.
    for (const auto& taken : checked.globals) out.globals.push_back(taken.first);
    for (const auto& [name, value] : vars) {
        if (std::find(twelve.begin(), twelve.end(), name) != twelve.end()) {
            out.setupVariables.push_back(name);
        }
    }

    if (out.setup) {
        // "load" leaves the two globals with the values it put into the controls.
        out.state.cbleedvalue = out.setup->cbleedvalue;
        out.state.mrstr = out.setup->mrstr;
    } else if (out.globals.empty()) {
        throw Error("The file '" + file +
                    "' holds no damper set-up (cvalvevalue ... pistonstr) and nothing else the "
                    "program can load. Nothing was loaded.");
    }
    return out;
}

// Each item number is turned into a choice from the matching list. The siunits and usunits flags
// are always opposite: SI units give 1 and 0, and any other units give 0 and 1.
core::Setup setupOf(const DamperSetup& d, const model::ItemLists& lists, model::Units units) {
    core::Setup s;
    s.compressionValve = core::choiceOf(lists.compressionValves, d.cvalvevalue);
    s.reboundValve = core::choiceOf(lists.reboundValves, d.rvalvevalue);
    s.lsc = core::choiceOf(lists.lsc, d.cbleedvalue);
    s.hsc = core::choiceOf(lists.hsc, d.chighvalue);
    s.lsr = core::choiceOf(lists.lsr, d.rbleedvalue);
    s.hsr = core::choiceOf(lists.hsr, d.rhighvalue);
    s.motionRatio = d.mrstr;
    s.internalShaft = d.internalstr;
    s.externalShaft = d.externalstr;
    s.piston = d.pistonstr;
    s.units = units;
    s.siunits = model::isSI(units) ? 1 : 0;
    s.usunits = model::isSI(units) ? 0 : 1;
    return s;
}

// The controls are set in the order readDamperControls reads them, pop-ups first and then the four
// boxes. An empty spring value leaves its control as it was.
void applyDamperSetup(graphics::Graphics& g, const DamperSetup& s) {
    auto value = [&g](const char* tag, const Value& v) {
        graphics::Control* c = g.findControl(core::kMainWindow, tag);
        // The spring controls do not exist in the main window; an empty value sets nothing.
        if (c && v.isNumbers() && v.numbers().data.size() == 1) c->value = v.numbers().data[0];
    };
    auto string = [&g](const char* tag, const std::string& text) {
        if (graphics::Control* c = g.findControl(core::kMainWindow, tag)) c->string = text;
    };
    value("LSC", Value::number(s.cbleedvalue));
    value("HSC", Value::number(s.chighvalue));
    value("CompressionValve", Value::number(s.cvalvevalue));
    value("CompressionSpring", s.cspringvalue);
    value("LSR", Value::number(s.rbleedvalue));
    value("HSR", Value::number(s.rhighvalue));
    value("ReboundValve", Value::number(s.rvalvevalue));
    value("ReboundSpring", s.rspringvalue);
    string("motionratio", s.mrstr);
    string("internalshaft", s.internalstr);
    string("externalshaft", s.externalstr);
    string("piston", s.pistonstr);
    g.touch(core::kMainWindow);
}

// Because std::map iterates in key order, the variables reach the check in alphabetical order, not
// in file order.
void applyDamperVariables(core::App& app, const std::map<std::string, Value>& vars,
                          const std::string& file) {
    LoadContext context;
    context.current = &app.state;
    // The lists are read from the main window as it is now, so item numbers are checked against
    // what the pop-ups hold at this moment.
    context.popups = mainWindowItemLists(app.gfx);
    // Captures app by reference. The context is local, so the lambda is used only during this
    // call.
    context.bleedData = [&app] { return bleedDataOf(app); };
    const datafile::NamedValues ordered(vars.begin(), vars.end());
    CheckedLoad checked = checkDamperLoad(ordered, context, file);
    // The state is replaced only after the whole check has returned, and the controls are set
    // afterwards. A throw therefore changes neither.
    app.state = std::move(checked.state);
    if (checked.setup) applyDamperSetup(app.gfx, *checked.setup);
}

}  // namespace kelmodex::files
