// The program started without windows on screen.
#include "app/headless.h"

#include "app/handlers.h"
#include "app/kelmodex_interface_v22.h"

namespace kelmodex::app {

int startHeadless(core::App& app, graphics::Services& services,
                  const std::filesystem::path& dir) {
    app.services = &services;
    app.workingDirectoryOverride = dir;
    installHandlers(app);
    const int result = kelmodex_interface_v22(app);
    // A session without windows on screen draws only what it is asked to: the preview starts
    // off (a test that looks at it switches it on).
    app.state.previewOn = false;
    return result;
}

}  // namespace kelmodex::app
