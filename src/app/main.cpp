// The kelmodex program: start-up, then the window event loop until the last
// window closes.
#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <iostream>

#include "app/kelmodex_interface_v22.h"
#include "platform/datafile/matfile.h"
#include "platform/qt/qtview.h"

namespace fs = std::filesystem;

namespace {

// The data files sit in the working directory; when the program is started
// from elsewhere, the data folder beside the executable serves.
void enterDataFolder(const char* argv0) {
    auto holdsData = [](const fs::path& dir) {
        return fs::is_regular_file(
            kelmodex::datafile::locateDataFile(dir / "kelmodex_interface_v22"));
    };
    std::error_code ec;
    if (holdsData(fs::current_path(ec))) return;
    const fs::path exe = fs::canonical(fs::path("/proc/self/exe"), ec);
    const fs::path beside = (ec ? fs::absolute(argv0).parent_path() : exe.parent_path()) / "data";
    if (holdsData(beside)) fs::current_path(beside, ec);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QCoreApplication::setOrganizationName("kelmodex");  // where QSettings keeps the user's choices
    QCoreApplication::setApplicationName("kelmodex");
    enterDataFolder(argv[0]);

    kelmodex::core::App app;
    kelmodex::qtui::QtView view(app.gfx);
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
    view.sync();
    return view.exec();
}
