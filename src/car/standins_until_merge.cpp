// STAND-IN, to be deleted when the car file module (files/carfile.cpp, files/carcorner.*) and
// the ride model (model/ride.cpp) are in: just enough of them for the Car window to link and run
// on this branch. Not the real file format nor the real ride model.
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "car/carcorner_standin.h"
#include "core/windows.h"
#include "files/carfile.h"
#include "files/damperfile.h"
#include "model/curvenumbers.h"
#include "model/ride.h"
#include "platform/datafile/matfile.h"
#include "platform/error.h"

namespace kelmodex::files {

namespace {
nlohmann::json choiceJson(const core::Choice& c) { return {{"item", c.item}, {"text", c.text}}; }
core::Choice choiceFrom(const nlohmann::json& j) {
    core::Choice c;
    c.present = true;
    c.item = j.at("item").get<double>();
    c.text = j.at("text").get<std::string>();
    return c;
}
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
            o.ride = {c.at("sprungMass"), c.at("unsprungMass"), c.at("springRate"), c.at("tyreRate")};
            o.note = c.at("note");
        }
        return car;
    } catch (const nlohmann::json::exception& e) {
        throw Error(what + " is not a car file: " + e.what());
    }
}

core::Car readCarFile(const std::string& file, const model::ItemLists& lists) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("The car file '" + file + "' cannot be read.");
    std::stringstream ss;
    ss << in.rdbuf();
    return carFromJson(ss.str(), lists, "'" + file + "'");
}

void writeCarFile(const std::string& file, const core::Car& car) {
    std::ofstream out(file, std::ios::binary);
    out << carToJson(car);
    if (!out) throw Error("The car file '" + file + "' could not be written.");
}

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

namespace kelmodex::model {

void checkQuarterCar(const QuarterCar& car) {
    for (auto [v, n] : {std::pair{car.sprungMass, "sprung mass"}, std::pair{car.unsprungMass, "unsprung mass"},
                        std::pair{car.springRate, "spring rate"}, std::pair{car.tyreRate, "tyre rate"}}) {
        if (!std::isfinite(v) || v <= 0) throw RideError(std::string("The ") + n + " is not a positive number.");
    }
}

double lowSpeedDamping(const CurveBranch& compression, const CurveBranch& rebound) {
    std::vector<double> rf(rebound.force.size());
    for (std::size_t i = 0; i < rf.size(); ++i) rf[i] = std::abs(rebound.force[i]);
    try {
        const double c = fitTwoSlopes({compression.velocity, compression.force, "curve", "compression", "m/s"}, 0.254).lowSpeed;
        const double r = fitTwoSlopes({rebound.velocity, rf, "curve", "rebound", "m/s"}, 0.254).lowSpeed;
        return (c + r) / 2;
    } catch (const CurveNumbersError& e) {
        throw RideError(e.what());
    }
}

RideModes rideModes(const QuarterCar& car, double c) {
    RideModes m;
    const double ks = car.springRate * 1000, kt = car.tyreRate * 1000;
    const double wb = std::sqrt(ks * kt / (ks + kt) / car.sprungMass);
    const double ww = std::sqrt((ks + kt) / car.unsprungMass);
    m.bodyFrequency = wb / (2 * M_PI);
    m.bodyDamping = c / (2 * std::sqrt(ks * kt / (ks + kt) * car.sprungMass));
    m.wheelFrequency = ww / (2 * M_PI);
    m.wheelDamping = c / (2 * std::sqrt((ks + kt) * car.unsprungMass));
    return m;
}

std::vector<RideResponse> rideResponses(const QuarterCar&, double, const std::vector<double>& f) {
    std::vector<RideResponse> out;
    for (double x : f) out.push_back({x, 0, 0});
    return out;
}

void checkKerb(const Kerb&) {}

KerbStrike kerbStrike(const QuarterCar&, const CurveBranch&, const CurveBranch&, const Kerb&) {
    return {};
}

RideNumbers rideNumbers(const QuarterCar& car, const CurveBranch& compression,
                        const CurveBranch& rebound, const std::vector<double>& frequencies,
                        const Kerb& kerb) {
    checkQuarterCar(car);
    RideNumbers r;
    r.damping = lowSpeedDamping(compression, rebound);
    r.modes = rideModes(car, r.damping);
    r.responses = rideResponses(car, r.damping, frequencies);
    r.kerb = kerbStrike(car, compression, rebound, kerb);
    return r;
}

std::vector<double> defaultRideFrequencies() { return {1, 2, 4, 8, 12, 16, 20}; }
std::vector<double> rideSweepFrequencies() { return {}; }
void checkFrequencies(const std::vector<double>&) {}

}  // namespace kelmodex::model
