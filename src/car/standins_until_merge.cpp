// STAND-IN, to be deleted when the car file module (files/carfile.cpp, files/carcorner.*) is in:
// just enough of it for the Car window to link and run on this branch. Not the real file format.
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "car/carcorner_standin.h"
#include "core/windows.h"
#include "files/carfile.h"
#include "files/damperfile.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"

namespace kelmodex::files {

namespace {
// Only the item and the text are stored. Reading a choice back always sets present to true.
nlohmann::json choiceJson(const core::Choice& c) { return {{"item", c.item}, {"text", c.text}}; }
core::Choice choiceFrom(const nlohmann::json& j) {
    core::Choice c;
    c.present = true;
    c.item = j.at("item").get<double>();
    c.text = j.at("text").get<std::string>();
    return c;
}
// An absent text is written as JSON null, and textFrom turns null back into nullopt, so "absent"
// survives a save and load; an empty string stays an empty string.
nlohmann::json text(const std::optional<std::string>& t) { return t ? nlohmann::json(*t) : nlohmann::json(); }
std::optional<std::string> textFrom(const nlohmann::json& j) {
    if (j.is_null()) return std::nullopt;
    return j.get<std::string>();
}
}  // namespace

std::string carToJson(const core::Car& car) {
    nlohmann::json j;
    j["version"] = kCarFormatVersion;
    j["name"] = car.name;
    j["date"] = car.date;
    j["track"] = car.track;
    j["session"] = car.session;
    j["note"] = car.note;
    for (std::size_t k = 0; k < 4; ++k) {
        const core::CarCorner& c = car.corners[k];
        const core::Setup& s = c.setup;
        // Corners are keyed by their names, so the reader finds them by name and their order in
        // the file does not matter.
        j["corners"][model::kCornerNames[k]] = {
            {"compressionValve", choiceJson(s.compressionValve)},
            {"reboundValve", choiceJson(s.reboundValve)},
            {"lsc", choiceJson(s.lsc)}, {"hsc", choiceJson(s.hsc)},
            {"lsr", choiceJson(s.lsr)}, {"hsr", choiceJson(s.hsr)},
            {"piston", text(s.piston)}, {"internalShaft", text(s.internalShaft)},
            {"externalShaft", text(s.externalShaft)}, {"motionRatio", text(s.motionRatio)},
            {"sprungMass", c.ride.sprungMass}, {"unsprungMass", c.ride.unsprungMass},
            {"springRate", c.ride.springRate}, {"tyreRate", c.ride.tyreRate}, {"note", c.note}};
    }
    return j.dump(2) + "\n";
}

// Any missing key, wrong type or parse error raises a nlohmann::json exception. It becomes an
// Error prefixed with what, e.g. "'a.car' is not a car file: ...". The version field is not read.
core::Car carFromJson(const std::string& t, const model::ItemLists&, const std::string& what) {
    try {
        const nlohmann::json j = nlohmann::json::parse(t);
        core::Car car;
        car.name = j.at("name");
        car.date = j.at("date");
        car.track = j.at("track");
        car.session = j.at("session");
        car.note = j.at("note");
        for (std::size_t k = 0; k < 4; ++k) {
            const nlohmann::json& c = j.at("corners").at(model::kCornerNames[k]);
            core::CarCorner& o = car.corners[k];
            o.setup.compressionValve = choiceFrom(c.at("compressionValve"));
            o.setup.reboundValve = choiceFrom(c.at("reboundValve"));
            o.setup.lsc = choiceFrom(c.at("lsc"));
            o.setup.hsc = choiceFrom(c.at("hsc"));
            o.setup.lsr = choiceFrom(c.at("lsr"));
            o.setup.hsr = choiceFrom(c.at("hsr"));
            o.setup.piston = textFrom(c.at("piston"));
            o.setup.internalShaft = textFrom(c.at("internalShaft"));
            o.setup.externalShaft = textFrom(c.at("externalShaft"));
            o.setup.motionRatio = textFrom(c.at("motionRatio"));
            // Positional, in the order sprung mass, unsprung mass, spring rate, tyre rate, the
            // same order as the QuarterCar default in car.h.
            o.ride = {c.at("sprungMass"), c.at("unsprungMass"), c.at("springRate"), c.at("tyreRate")};
            o.note = c.at("note");
        }
        return car;
    } catch (const nlohmann::json::exception& e) {
        throw Error(what + " is not a car file: " + e.what());
    }
}

// Reads the whole file as bytes; only a file that cannot be opened throws here. Content errors
// come from carFromJson, naming the file in quotes.
core::Car readCarFile(const std::string& file, const model::ItemLists& lists) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("The car file '" + file + "' cannot be read.");
    std::stringstream ss;
    ss << in.rdbuf();
    return carFromJson(ss.str(), lists, "'" + file + "'");
}

// The stream is checked after writing, so one check covers both a file that could not be opened
// and a write that failed.
void writeCarFile(const std::string& file, const core::Car& car) {
    std::ofstream out(file, std::ios::binary);
    out << carToJson(car);
    if (!out) throw Error("The car file '" + file + "' could not be written.");
}

// Copies only the damper fields; the ride values and note keep CarCorner's defaults (400, 60, 200,
// 400 and an empty note).
core::CarCorner cornerFromSetup(const core::Setup& setup) {
    core::CarCorner c;
    c.setup.compressionValve = setup.compressionValve;
    c.setup.reboundValve = setup.reboundValve;
    c.setup.lsc = setup.lsc;
    c.setup.hsc = setup.hsc;
    c.setup.lsr = setup.lsr;
    c.setup.hsr = setup.hsr;
    c.setup.piston = setup.piston;
    c.setup.internalShaft = setup.internalShaft;
    c.setup.externalShaft = setup.externalShaft;
    c.setup.motionRatio = setup.motionRatio;
    return c;
}

// Writes a corner's set-up into the main window by tag: each pop-up takes the choice's item, and
// each box takes the text only when one is present, so an absent text leaves the box as it is.
// Tags with no control are skipped.
void applyCorner(core::App& app, const core::CarCorner& corner) {
    graphics::Graphics& g = app.gfx;
    const core::Setup& s = corner.setup;
    const auto pop = [&](const char* tag, const core::Choice& c) {
        if (graphics::Control* x = g.findControl(core::kMainWindow, tag)) x->value = c.item;
    };
    const auto box = [&](const char* tag, const std::optional<std::string>& t) {
        if (graphics::Control* x = g.findControl(core::kMainWindow, tag); x && t) x->string = *t;
    };
    pop("CompressionValve", s.compressionValve);
    pop("ReboundValve", s.reboundValve);
    pop("LSC", s.lsc);
    pop("HSC", s.hsc);
    pop("LSR", s.lsr);
    pop("HSR", s.hsr);
    box("piston", s.piston);
    box("internalshaft", s.internalShaft);
    box("externalshaft", s.externalShaft);
    box("motionratio", s.motionRatio);
    g.touch(core::kMainWindow);
}

void writeCornerDamperFile(const std::string& file, const core::CarCorner& corner) {
    datafile::writeVariables(file, damperVariables(corner.setup));
}

}  // namespace kelmodex::files
