// The file tests' program: started on the shipped data in a scratch working
// folder, with the open and save dialogs scripted; and file helpers.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/error.h"
#include "tests/support/folders.h"
#include "tests/support/session.h"

namespace kelmodex::testing {

namespace fs = std::filesystem;

inline std::string readFileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFileBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// The message of the kelmodex::Error that f throws; a failure when none.
template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    ADD_FAILURE() << "no kelmodex::Error was thrown";
    return {};
}

// The started program working in a scratch folder of its own. The folder is
// a base so that it exists before the program starts in it.
struct WithWorkingFolder {
    WorkingFolder scratch;
};

class FilesSession : public WithWorkingFolder, public Session {
  public:
    FilesSession() : Session(scratch.root()) {}
    void run(const std::string& word) { act(word); }
    // The next open (or save) dialog answers with this file.
    void willOpen(const fs::path& file) {
        services.nextOpen = {false, file.filename().string(), file.parent_path().string() + "/"};
    }
    void willSave(const fs::path& file) {
        services.nextSave = {false, file.filename().string(), file.parent_path().string() + "/"};
    }
    void units(bool us) {
        control("SIUnits").value = us ? 0 : 1;
        control("USUnits").value = us ? 1 : 0;
    }
};

}  // namespace kelmodex::testing
