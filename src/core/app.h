// The running program: the graphics model, the platform services, the
// shared state and the action table, owned in one place and passed around.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/setup.h"
#include "core/state.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/services.h"

namespace kelmodex::synthesis {
class PlotMemory;
}

namespace kelmodex::core {

struct App;
using Handler = std::function<void(App&)>;

// The 23 action words in the order in which they are compared; each word has
// one handler slot. A word whose handler is not installed answers with a
// "not available yet" error instead of doing nothing.
class ActionTable {
public:
    static constexpr std::size_t kSize = 23;
    static const std::array<const char*, kSize>& words();

    ActionTable();
    // Installs the handler of a listed word; an unlisted word throws.
    void install(const std::string& word, Handler handler);
    // The handler of the first row whose word equals action exactly, or
    // nullptr when no row matches.
    const Handler* match(const std::string& action) const;

private:
    std::array<Handler, kSize> handlers_;
};

struct App {
    graphics::Graphics gfx;
    graphics::Services* services = nullptr;  // set by whoever runs the program
    State state;
    // The main window as the running action found it, read once by the dispatcher's prologue.
    // A handler reads the set-up from here, never the controls again; an action that changes
    // the controls and then runs another (Load, then Plot) reads the set-up again for it.
    Setup setup;
    ActionTable actions;
    // The folder the program works in; the process's current directory
    // unless the command-line tool or a test points it elsewhere.
    std::optional<std::filesystem::path> workingDirectoryOverride;
    // What Plot and the valving search remember between actions (the bleed data file as read,
    // recent resamplings, reusable buffers). Made by app/ at start-up, or by the first Plot of
    // an App that a test or a benchmark builds; the hub only holds it.
    std::shared_ptr<synthesis::PlotMemory> plotMemory;
    // Run after every action word's handler that returned normally (windows that follow
    // the chart refresh here); must not throw. Installed by app/, none by default.
    std::function<void(App&)> afterAction;

    std::filesystem::path workingDirectory() const;
};

// The working directory as text, without a trailing separator.
std::string workingDirectoryText(const App& app);
// A folder text followed by the platform's separator and "data" and a separator.
std::string dataDirectoryText(const std::string& folder);

}  // namespace kelmodex::core
