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
    return kelmodex_interface_v22(app);
}

}  // namespace kelmodex::app
