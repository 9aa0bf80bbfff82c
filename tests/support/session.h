// The program after start-up without windows on screen, driven the way a user
// drives the main window. Tests start it on the shipped data (the default), on
// a folder of their own, and with the scripted dialogs below or services of
// their own. The scripted services fail the test over any error message it did
// not expect (tests/support/checked_services.h): a test that provokes one says
// so with services.expectError("part of it") or reads services.takeErrors().
#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/headless.h"
#include "core/kelmodex_processor.h"
#include "platform/graphics/services.h"
#include "tests/support/checked_services.h"

namespace kelmodex::testing {

class Session {
  public:
    Session() : Session(std::filesystem::path(KELMODEX_SOURCE_DATA)) {}
    explicit Session(const std::filesystem::path& dir) : Session(dir, services) {}
    explicit Session(graphics::Services& dialogs)
        : Session(std::filesystem::path(KELMODEX_SOURCE_DATA), dialogs) {}
    // The members are built before this body runs, so services may be this
    // session's own.
    Session(const std::filesystem::path& dir, graphics::Services& dialogs) {
        app::startHeadless(app, dialogs, dir);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A control of the main window; the main window becomes current, as a
    // click into it makes it.
    graphics::Control& control(const std::string& tag) {
        app.gfx.selectFigure(1);
        graphics::Control* c = app.gfx.findControl(tag);
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    // Selects the pop-up item whose text is item.
    void choose(const std::string& tag, const std::string& item) {
        graphics::Control& c = control(tag);
        const auto it = std::find(c.items.begin(), c.items.end(), item);
        if (it == c.items.end()) throw std::runtime_error(tag + " has no item " + item);
        c.value = static_cast<double>(it - c.items.begin() + 1);
    }
    void tick(const std::string& tag, bool on) { control(tag).value = on ? 1 : 0; }
    void type(const std::string& tag, const std::string& text) { control(tag).string = text; }
    // A control's action word, sent from the main window.
    void act(const std::string& word) {
        app.gfx.selectFigure(1);
        core::kelmodex_processor(app, word);
    }
    void plot() { act("view"); }
    // A radio button click: the button toggles its own value, then sends its word.
    void clickRadio(const std::string& tag, const std::string& word) {
        graphics::Control& c = control(tag);
        c.value = c.value != 0 ? 0 : 1;
        act(word);
    }
    const graphics::Axes& chart() { return app.gfx.axes(app.state.plothandle); }
    const graphics::Axes& ids() { return app.gfx.axes(app.state.IDhandle); }

    CheckedServices services;
    core::App app;
};

}  // namespace kelmodex::testing
