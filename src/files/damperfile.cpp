// Putting a damper file's settings into the main window.
#include "files/damperfile.h"

#include "platform/error.h"

namespace kelmodex::files {

using datafile::Value;

const std::vector<std::string>& damperVariableNames() {
    static const std::vector<std::string> names = {
        "cvalvevalue", "cspringvalue", "cbleedvalue", "chighvalue", "rvalvevalue", "rspringvalue",
        "rbleedvalue", "rhighvalue",   "mrstr",       "internalstr", "externalstr", "pistonstr"};
    return names;
}

std::vector<std::string> damperLoadList() {
    std::vector<std::string> list = damperVariableNames();
    for (const auto& g : core::globalNames()) list.push_back(g);
    return list;
}

namespace {

const Value& need(const std::map<std::string, Value>& vars, const std::string& name,
                  const std::string& file) {
    auto it = vars.find(name);
    if (it == vars.end()) {
        throw Error("The damper file '" + file + "' has no variable '" + name +
                    "'; it was not written by Save.");
    }
    return it->second;
}

void setPopup(core::App& app, const std::string& tag, const Value& v, const std::string& name,
              const std::string& file) {
    graphics::Control* c = app.gfx.findControl(tag);
    if (!c) return;  // setting a control that does not exist has no effect
    if (!v.isNumbers() || v.numbers().data.size() != 1) {
        throw Error("The variable '" + name + "' in the damper file '" + file +
                    "' should be one item number, but it is a " + v.kindName() + ".");
    }
    c->value = v.numbers().data[0];
}

void setEdit(core::App& app, const std::string& tag, const Value& v, const std::string& name,
             const std::string& file) {
    graphics::Control* c = app.gfx.findControl(tag);
    if (!c) return;
    if (!v.isText() && !v.isEmpty()) {
        throw Error("The variable '" + name + "' in the damper file '" + file +
                    "' should be a text, but it is a " + v.kindName() + ".");
    }
    c->string = v.isText() ? v.text() : std::string();
}

}  // namespace

void applyDamperVariables(core::App& app, const std::map<std::string, Value>& vars,
                          const std::string& file) {
    core::State& s = app.state;
    for (const auto& [name, value] : vars) core::assignGlobal(s, name, value, file);

    const Value cbleed = s.cbleedvalue ? Value::number(*s.cbleedvalue) : Value();
    setPopup(app, "LSC", cbleed, "cbleedvalue", file);
    setPopup(app, "HSC", need(vars, "chighvalue", file), "chighvalue", file);
    setPopup(app, "CompressionValve", need(vars, "cvalvevalue", file), "cvalvevalue", file);
    setPopup(app, "CompressionSpring", need(vars, "cspringvalue", file), "cspringvalue", file);
    setPopup(app, "LSR", need(vars, "rbleedvalue", file), "rbleedvalue", file);
    setPopup(app, "HSR", need(vars, "rhighvalue", file), "rhighvalue", file);
    setPopup(app, "ReboundValve", need(vars, "rvalvevalue", file), "rvalvevalue", file);
    setPopup(app, "ReboundSpring", need(vars, "rspringvalue", file), "rspringvalue", file);
    setEdit(app, "motionratio", Value::text(s.mrstr), "mrstr", file);
    setEdit(app, "internalshaft", need(vars, "internalstr", file), "internalstr", file);
    setEdit(app, "externalshaft", need(vars, "externalstr", file), "externalstr", file);
    setEdit(app, "piston", need(vars, "pistonstr", file), "pistonstr", file);
    app.gfx.touch(app.gfx.currentFigureNumber());
}

}  // namespace kelmodex::files
