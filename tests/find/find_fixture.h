// A started program on the shipped data for the valving search tests, and targets made from
// the program's own curves.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "find/search.h"
#include "find/targets.h"
#include "model/valvingsearch.h"
#include "platform/graphics/services.h"
#include "synthesis/view.h"
#include "tests/support/session.h"

namespace kelmodex::findtest {

// A set-up as the main window shows it: pop-up item texts and typed boxes.
struct Damper {
    std::string compressionValve, lsc, hsc, reboundValve, lsr, hsr;
    bool si = true;
    std::string piston = "40", internalshaft = "12", externalshaft = "12", motionratio = "1";
};

// The started program; its controls are read and set without making the main
// window current, so that a results window stays where a test left it.
struct Session : testing::Session {
    graphics::Control& control(const std::string& tag) {
        graphics::Control* c = find::controlIn(app.gfx, 1, tag);
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    void choose(const std::string& tag, const std::string& item) {
        graphics::Control& c = control(tag);
        const auto it = std::find(c.items.begin(), c.items.end(), item);
        if (it == c.items.end()) throw std::runtime_error(tag + " has no item " + item);
        c.value = static_cast<double>(it - c.items.begin() + 1);
    }
    std::string chosen(const std::string& tag) { return control(tag).selectedItem(); }
    void set(const Damper& s) {
        choose("CompressionValve", s.compressionValve);
        choose("LSC", s.lsc);
        choose("HSC", s.hsc);
        choose("ReboundValve", s.reboundValve);
        choose("LSR", s.lsr);
        choose("HSR", s.hsr);
        control("SIUnits").value = s.si ? 1 : 0;
        control("USUnits").value = s.si ? 0 : 1;
        control("piston").string = s.piston;
        control("internalshaft").string = s.internalshaft;
        control("externalshaft").string = s.externalshaft;
        control("motionratio").string = s.motionratio;
    }
    // Presses Plot and returns the stored record.
    const core::OverlayRecord& plot() {
        act("view");
        return app.state.plotdata.at(static_cast<std::size_t>(app.state.counter) - 2);
    }
    model::SearchSettings settings(const Damper& s) {
        model::SearchSettings out;
        out.geometry = {std::stod(s.piston), std::stod(s.internalshaft), std::stod(s.externalshaft),
                        std::stod(s.motionratio), s.si};
        return out;
    }
    model::SearchResult search(const find::Target& target, const model::SearchSettings& s) {
        return find::runSearch(app, find::setupLists(app.gfx), target, s);
    }
};

// The curve fields of a stored record as a target: each branch at its own samples, every
// step-th one (and the last).
inline find::Target recordTarget(const core::OverlayRecord& r, std::size_t step = 1) {
    find::Target t;
    t.name = "The plotted curve";
    auto take = [step](const std::vector<double>& v, const std::vector<double>& f,
                       model::TargetCurve& out) {
        for (std::size_t i = 0; i < v.size(); i += step) {
            out.velocity.push_back(v[i]);
            out.force.push_back(f[i]);
        }
        if ((v.size() - 1) % step != 0) {
            out.velocity.push_back(v.back());
            out.force.push_back(f.back());
        }
    };
    take(r.compression_velocity, r.compression_force, t.compression);
    take(r.rebound_velocity, r.rebound_force, t.rebound);
    return t;
}

// Every force scaled by 1 + 0.03 d, d from -1 to 1, the same numbers every run.
inline void addNoise(model::TargetCurve& c, unsigned seed) {
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (double& f : c.force) {
        x = x * 1664525u + 1013904223u;
        const double d = (static_cast<double>(x >> 8) / double(1u << 24)) * 2 - 1;
        f *= 1 + 0.03 * d;
    }
}

// The error of one set-up against a target, computed the plain way: the candidate's curve,
// the force at each target velocity in the range by a linear walk, the root mean square.
struct PlainError {
    bool reaches = false;
    double rms = 0, max = 0;
};
inline PlainError plainError(const model::CandidateCurve& c, const model::TargetCurve& t,
                             double from = 0, double to = INFINITY) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < t.velocity.size(); ++i) {
        if (t.velocity[i] >= from && t.velocity[i] <= to) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return t.velocity[a] < t.velocity[b]; });
    PlainError e;
    double sse = 0;
    for (std::size_t i : order) {
        double f;
        if (!model::forceAtVelocity(c.velocity, c.force, t.velocity[i], f)) return e;
        const double d = f - t.force[i];
        sse += d * d;
        e.max = std::max(e.max, std::fabs(d));
    }
    e.reaches = true;
    e.rms = std::sqrt(sse / static_cast<double>(order.size()));
    return e;
}

}  // namespace kelmodex::findtest
