// The platform services an action may ask for besides drawing: file
// dialogs, printing, waiting, showing an error. The Qt layer implements
// them; tests script them.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/graphics.h"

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

// The progress of a long task, shown with a Cancel button while the object lives.
class Progress {
public:
    virtual ~Progress() = default;
    // Shows that done of total steps are finished and lets the windows answer (repaint, the
    // Cancel button); false once the user asked to cancel.
    virtual bool update(std::size_t done, std::size_t total) = 0;
};

// A progress that shows nothing and never cancels.
class NoProgress : public Progress {
public:
    bool update(std::size_t, std::size_t) override { return true; }
};

// The part of the screen that windows may take (without panels and task bars), in pixels
// counted as figure positions count: from the screen's lower-left corner.
struct ScreenArea {
    double left = 1, bottom = 1, width = 0, height = 0;
};

class Services {
public:
    virtual ~Services() = default;
    // pattern: a folder followed by a file pattern such as "*.txt".
    virtual FileChoice openFile(const std::string& pattern, const std::string& title) = 0;
    virtual FileChoice saveFile(const std::string& pattern, const std::string& title) = 0;
    // An open dialog in which several files may be chosen at once: the files chosen, in the
    // order the dialog gives them, none when cancelled. The default offers one file.
    virtual std::vector<FileChoice> openFiles(const std::string& pattern, const std::string& title) {
        FileChoice one = openFile(pattern, title);
        if (one.cancelled) return {};
        return {std::move(one)};
    }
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
    // Starts showing the progress of a task that may take long, labelled label, with a
    // Cancel button; it closes when the object returned is destroyed. The default shows
    // nothing and never cancels.
    virtual std::unique_ptr<Progress> startProgress(const std::string& label) {
        (void)label;
        return std::make_unique<NoProgress>();
    }
    // Texts remembered between runs of the program (per user), by key; the default keeps
    // them for this run only, so tests and the command-line tool never touch a user's.
    virtual std::optional<std::string> readSetting(const std::string& key) {
        const auto it = settings_.find(key);
        if (it == settings_.end()) return std::nullopt;
        return it->second;
    }
    virtual void writeSetting(const std::string& key, const std::string& value) {
        settings_[key] = value;
    }
    // The part of the screen that windows may take (less panels and docks), as a
    // figure position in pixels: from the screen's lower-left corner, pixel positions
    // counting from 1. A window is shrunk to fit it when shown, so a window that lays
    // out its own content can choose a size that fits. Nothing when there is no real
    // screen (the default, and headless displays).
    virtual std::optional<Rect> freeScreenArea() const { return std::nullopt; }
    // Asks for one line of text, offering initial; no value when the user cancels. The
    // default answers as a cancel.
    virtual std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                               const std::string& initial) {
        (void)title, (void)prompt, (void)initial;
        return std::nullopt;
    }

    // Asks a question with the answers given: the first is the default (Return), the last is
    // what Escape and the close box answer; the index of the answer chosen. None when no
    // question could be asked (the default: no screen).
    virtual std::optional<std::size_t> askChoice(const std::string& title,
                                                 const std::string& question,
                                                 const std::vector<std::string>& answers) {
        (void)title, (void)question, (void)answers;
        return std::nullopt;
    }
    // Where windows may go; none without a screen (tests, the command-line tool).
    virtual std::optional<ScreenArea> screenArea() { return std::nullopt; }

private:
    std::map<std::string, std::string> settings_;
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
    // Progress: how many were started, the last label, every update seen, and after how many
    // updates of one progress the user presses Cancel (never by default).
    int progressStarted = 0;
    std::string lastProgressLabel;
    std::vector<std::pair<std::size_t, std::size_t>> progressUpdates;
    std::size_t cancelAfterUpdates = std::numeric_limits<std::size_t>::max();

    FileChoice openFile(const std::string& pattern, const std::string& title) override {
        lastOpenPattern = pattern;
        lastOpenTitle = title;
        return nextOpen;
    }
    // The answer of the next dialog for several files; without one it answers as openFile.
    std::optional<std::vector<FileChoice>> nextOpenFiles;
    std::vector<FileChoice> openFiles(const std::string& pattern,
                                      const std::string& title) override {
        if (!nextOpenFiles) return Services::openFiles(pattern, title);
        lastOpenPattern = pattern;
        lastOpenTitle = title;
        return *nextOpenFiles;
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
    // Text asked for: the answer given (none: cancel) and the last prompt.
    std::optional<std::string> nextText;
    std::string lastTextPrompt;
    std::optional<std::string> askText(const std::string&, const std::string& prompt,
                                       const std::string&) override {
        lastTextPrompt = prompt;
        return nextText;
    }
    // Questions: the answer given (none: Escape), the last question and how many were asked.
    std::optional<std::size_t> nextChoice;
    std::string lastQuestion;
    int questions = 0;
    std::optional<std::size_t> askChoice(const std::string&, const std::string& question,
                                         const std::vector<std::string>&) override {
        lastQuestion = question;
        ++questions;
        return nextChoice;
    }
    // The screen a test pretends to have (none: no screen).
    std::optional<ScreenArea> screen;
    std::optional<ScreenArea> screenArea() override { return screen; }
    std::unique_ptr<Progress> startProgress(const std::string& label) override {
        ++progressStarted;
        lastProgressLabel = label;
        return std::make_unique<Scripted>(*this);
    }

private:
    class Scripted : public Progress {
    public:
        explicit Scripted(ScriptedServices& s) : s_(s) {}
        bool update(std::size_t done, std::size_t total) override {
            s_.progressUpdates.emplace_back(done, total);
            return ++seen_ <= s_.cancelAfterUpdates;
        }

    private:
        ScriptedServices& s_;
        std::size_t seen_ = 0;
    };
};

}  // namespace kelmodex::graphics
