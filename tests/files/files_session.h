// A program after start-up on the shipped data, without windows on screen,
// working in a scratch folder of its own so that exports and saves never
// touch the committed files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "app/kelmodex_interface_v22.h"
#include "core/kelmodex_processor.h"
#include "platform/error.h"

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

// A scratch working folder: every shipped data file linked in, and a data/
// folder of its own with an empty export.txt.
class ScratchFolder {
  public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                ("kelmodex_files_" + std::string(info ? info->test_suite_name() : "x") + "_" +
                 std::string(info ? info->name() : "x") + "_" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data");
        for (const auto& e : fs::directory_iterator(KELMODEX_SOURCE_DATA)) {
            if (e.is_regular_file()) fs::create_symlink(e.path(), root_ / e.path().filename());
        }
        writeFileBytes(curveFolder() / "export.txt", "");
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& root() const { return root_; }
    fs::path curveFolder() const { return root_ / "data"; }

  private:
    fs::path root_;
};

class FilesSession {
  public:
    FilesSession() {
        app.services = &services;
        app.workingDirectoryOverride = scratch.root();
        app::installHandlers(app);
        app::kelmodex_interface_v22(app);
    }
    graphics::Control& control(const std::string& tag) {
        app.gfx.selectFigure(1);
        graphics::Control* c = app.gfx.findControl(tag);
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    }
    void choose(const std::string& tag, const std::string& item) {
        graphics::Control& c = control(tag);
        const auto it = std::find(c.items.begin(), c.items.end(), item);
        if (it == c.items.end()) throw std::runtime_error(tag + " has no item " + item);
        c.value = static_cast<double>(it - c.items.begin() + 1);
    }
    void run(const std::string& word) {
        app.gfx.selectFigure(1);
        core::kelmodex_processor(app, word);
    }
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
    const graphics::Axes& chart() { return app.gfx.axes(app.state.plothandle); }

    ScratchFolder scratch;
    graphics::ScriptedServices services;
    core::App app;
};

}  // namespace kelmodex::testing
