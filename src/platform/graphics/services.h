// The platform services an action may ask for besides drawing: file
// dialogs, printing, waiting, showing an error. The Qt layer implements
// them; tests script them.
#pragma once

#include <string>

namespace kelmodex::graphics {

// What a file dialog returns: the chosen file name and its folder (ending in
// a separator), or cancelled.
struct FileChoice {
    bool cancelled = true;
    std::string file;
    std::string folder;
};

class Services {
public:
    virtual ~Services() = default;
    // pattern: a folder followed by a file pattern such as "*.txt".
    virtual FileChoice openFile(const std::string& pattern, const std::string& title) = 0;
    virtual FileChoice saveFile(const std::string& pattern, const std::string& title) = 0;
    // Prints figure n after the system print dialog; false when cancelled.
    virtual bool print(int figure) = 0;
    virtual void wait(double seconds) = 0;
    // Draws pending changes now.
    virtual void drawNow() = 0;
    // Shows a failed action's message without blocking the program.
    virtual void showError(const std::string& message) = 0;
};

// Services for tests and the command-line tool: dialogs answer what was
// scripted, nothing waits or prints, errors are remembered.
class ScriptedServices : public Services {
public:
    FileChoice nextOpen;
    FileChoice nextSave;
    std::string lastOpenPattern, lastOpenTitle, lastSavePattern, lastSaveTitle;
    int printed = 0;
    int lastPrintedFigure = 0;
    double waited = 0;
    std::string lastError;
    int errors = 0;

    FileChoice openFile(const std::string& pattern, const std::string& title) override {
        lastOpenPattern = pattern;
        lastOpenTitle = title;
        return nextOpen;
    }
    FileChoice saveFile(const std::string& pattern, const std::string& title) override {
        lastSavePattern = pattern;
        lastSaveTitle = title;
        return nextSave;
    }
    bool print(int figure) override {
        ++printed;
        lastPrintedFigure = figure;
        return true;
    }
    void wait(double seconds) override { waited += seconds; }
    void drawNow() override {}
    void showError(const std::string& message) override {
        lastError = message;
        ++errors;
    }
};

}  // namespace kelmodex::graphics
