// The platform services an action may ask for besides drawing: file
// dialogs, printing, waiting, showing an error. The Qt layer implements
// them; tests script them.
#pragma once

#include <string>
#include <vector>

namespace kelmodex::graphics {

// What a file dialog returns: the chosen file name and its folder (ending in
// a separator), or cancelled.
struct FileChoice {
    bool cancelled = true;
    std::string file;
    std::string folder;
};

// What the chart-image dialog returns: the file, its format ("png", "svg" or
// "pdf") and, for PNG, the picture size in pixels.
struct ImageChoice {
    bool cancelled = true;
    std::string file;
    std::string format;
    int width = 0, height = 0;
};

class Services {
public:
    virtual ~Services() = default;
    // pattern: a folder followed by a file pattern such as "*.txt".
    virtual FileChoice openFile(const std::string& pattern, const std::string& title) = 0;
    virtual FileChoice saveFile(const std::string& pattern, const std::string& title) = 0;
    // Prints figure n after the system print dialog; false when cancelled.
    virtual bool print(int figure) = 0;
    // Prints several figures after one print dialog, one page each, in the
    // order given, each where its Figure::paper puts it; false when cancelled
    // (nothing is printed). Throws kelmodex::Error when the printer cannot be
    // written to.
    virtual bool printPages(const std::vector<int>& figures) = 0;
    // Asks where to save a picture of figure n and in which format and size;
    // the dialog opens in folder.
    virtual ImageChoice chooseImageFile(int figure, const std::string& folder) = 0;
    // Saves figure n as the window shows it, in the chosen format; throws
    // kelmodex::Error saying what went wrong.
    virtual void saveFigureImage(int figure, const ImageChoice& choice) = 0;
    // Puts text on the system clipboard.
    virtual void copyText(const std::string& text) = 0;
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
    ImageChoice nextImage;
    int printed = 0;
    int lastPrintedFigure = 0;
    std::vector<int> lastPrintedPages;
    std::vector<std::pair<int, ImageChoice>> savedImages;
    std::string clipboard;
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
    bool printPages(const std::vector<int>& figures) override {
        ++printed;
        lastPrintedPages = figures;
        if (!figures.empty()) lastPrintedFigure = figures.front();
        return true;
    }
    ImageChoice chooseImageFile(int, const std::string&) override { return nextImage; }
    void saveFigureImage(int figure, const ImageChoice& choice) override {
        savedImages.emplace_back(figure, choice);
    }
    void copyText(const std::string& text) override { clipboard = text; }
    void wait(double seconds) override { waited += seconds; }
    void drawNow() override {}
    void showError(const std::string& message) override {
        lastError = message;
        ++errors;
    }
};

}  // namespace kelmodex::graphics
