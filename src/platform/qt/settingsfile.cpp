// The settings file is checked by its type before Qt opens it.
#include "platform/qt/settingsfile.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace kelmodex::qtui {

namespace fs = std::filesystem;

// The path is the config folder, then the organization, then the application name (or the
// organization when the name is empty) with ".conf". For example, org "org" and name "app" give
// folder/org/app.conf, and an empty name gives folder/org/org.conf.
fs::path settingsFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString org = QCoreApplication::organizationName();
    const QString name = QCoreApplication::applicationName();
    fs::path p = fs::path(folder.toStdString());
    if (!org.isEmpty()) p /= org.toStdString();
    return p / ((name.isEmpty() ? org : name).toStdString() + ".conf");
}

std::optional<std::string> settingsFileProblem(const fs::path& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    // A missing file is no problem, because saving a setting creates it.
    if (ec || st.type() == fs::file_type::not_found || st.type() == fs::file_type::regular) {
        return std::nullopt;  // a status that cannot be read shows when Qt opens the file
    }
    std::string what;
    // Each remaining type gets a wording for the message; any type not listed, such as unknown,
    // falls to the default.
    switch (st.type()) {
        case fs::file_type::fifo: what = "a FIFO (named pipe)"; break;
        case fs::file_type::character:
        case fs::file_type::block: what = "a device"; break;
        case fs::file_type::socket: what = "a socket"; break;
        case fs::file_type::directory: what = "a folder"; break;
        default: what = "not a regular file"; break;
    }
    // The text is returned to the caller, which reports it.
    return "the settings file " + file.string() + " is " + what +
           ", so it is not read and settings are not saved this time; remove it (a new one is "
           "made when a setting is saved)";
}

}  // namespace kelmodex::qtui
