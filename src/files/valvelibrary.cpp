// The valve library: reading, checking, writing, and adding saved valves to the program.
#include "files/valvelibrary.h"

#include "platform/error.h"

namespace kelmodex::files {

namespace fs = std::filesystem;

fs::path valveLibraryPath(const core::App& app) {
    return app.workingDirectory() / "data" / kValveLibraryFileName;
}

ValveLibrary readValveLibrary(const fs::path&) { return {}; }

void checkValveLibrary(const ValveLibrary&, const model::ItemLists&, const core::BleedTable&,
                       const core::BleedTable&, const std::string&) {}

void writeValveLibrary(const fs::path&, const ValveLibrary&) {}

bool hasSavedValve(const core::App& app, const std::string& name) {
    for (const std::string& n : app.state.savedValves) {
        if (n == name) return true;
    }
    return false;
}

void saveValve(core::App&, const SavedValve&) {
    throw Error("Saving valves is not available yet.");
}

std::string loadValveLibrary(core::App&) { return {}; }

}  // namespace kelmodex::files
