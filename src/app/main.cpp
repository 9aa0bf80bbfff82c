// The kelmodex program: start-up, then the window event loop until the last
// window closes.
#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <iostream>

#include "app/kelmodex_interface_v22.h"
#include "app/userfolder.h"
#include "core/windows.h"
#include "platform/qt/qtview.h"
#include "workflow/preview.h"

namespace fs = std::filesystem;

namespace {

// See app/userfolder.h: the current folder when it holds the data files, the
// build tree's data folder beside the executable, or, installed, the
// per-user copy of the data files.
void enterDataFolder(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::canonical(fs::path("/proc/self/exe"), ec);
    if (ec) exe = fs::absolute(argv0, ec);
    kelmodex::app::SyncReport report;
    const fs::path folder = kelmodex::app::chooseWorkingFolder(fs::current_path(ec), exe, &report);
    if (!report.copied.empty() || !report.replaced.empty()) {
        std::cerr << "kelmodex: working folder " << folder.string() << ": copied "
                  << report.copied.size() << " data files, updated " << report.replaced.size()
                  << '\n';
    }
    for (const std::string& name : report.kept) {
        std::cerr << "kelmodex: kept your changed " << name
                  << "; the installed version is newer\n";
    }
    if (!folder.empty()) fs::current_path(folder, ec);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QCoreApplication::setOrganizationName("kelmodex");  // where QSettings keeps the user's choices
    QCoreApplication::setApplicationName("kelmodex");
    try {
        enterDataFolder(argv[0]);
    } catch (const std::exception& e) {
        std::cerr << "kelmodex: " << e.what() << '\n';
        if (QGuiApplication::platformName() != "offscreen") {
            QMessageBox::critical(nullptr, "kelmodex", QString::fromStdString(e.what()));
        }
        return 1;
    }

    kelmodex::core::App app;
    kelmodex::qtui::QtView view(app.gfx);
    // Actions return to the main window and draw into the chart: neither comes
    // over a window whose button started the action.
    view.setBackdrops({kelmodex::core::kMainWindow, kelmodex::core::kChartWindow});
    app.services = &view.services();
    kelmodex::app::installHandlers(app);
    try {
        kelmodex::app::kelmodex_interface_v22(app);
    } catch (const std::exception& e) {
        std::cerr << "kelmodex: " << e.what() << '\n';
        if (QGuiApplication::platformName() != "offscreen") {
            QMessageBox::critical(nullptr, "kelmodex", QString::fromStdString(e.what()));
        }
        return 1;
    }
    // The dashed preview of the set-up the main window opens with.
    kelmodex::workflow::previewMainWindow(app);
    view.sync();
    return view.exec();
}
