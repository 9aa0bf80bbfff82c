// The view: windows for open figures, the action wrapper (one action at a
// time, errors shown without stopping the program), the event loop, and the
// services backed by Qt dialogs.
#include "platform/qt/qtview.h"

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "platform/error.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/figurewindow.h"
#include "platform/qt/pictures.h"
#include "platform/qt/printing.h"
#include "platform/qt/settingsfile.h"

namespace kelmodex::qtui {

using graphics::Graphics;

namespace {

class QtServices : public graphics::Services {
  public:
    explicit QtServices(QtView& view, Graphics& model, std::function<FigureWindow*(int)> windowOf)
        : view_(view), model_(model), windowOf_(std::move(windowOf)) {}

    graphics::FileChoice openFile(const std::string& pattern, const std::string& title) override {
        return chooseFile(FileDialogKind::Open, pattern, title, activeWindow());
    }
    std::vector<graphics::FileChoice> openFiles(const std::string& pattern,
                                                const std::string& title) override {
        return chooseFiles(pattern, title, activeWindow());
    }
    graphics::FileChoice saveFile(const std::string& pattern, const std::string& title) override {
        return chooseFile(FileDialogKind::Save, pattern, title, activeWindow());
    }
    bool print(int figure) override { return printPages({figure}); }
    bool printPages(const std::vector<int>& figures) override {
        view_.sync();
        int first = 0;
        for (int n : figures) {
            if (windowOf_(n) && model_.isOpen(n)) {
                first = n;
                break;
            }
        }
        if (first == 0) return false;
        QPrinter printer(QPrinter::ScreenResolution);
        setupPage(printer, model_.figure(first).paper);
        QPrintDialog dialog(&printer, windowOf_(first));
        if (dialog.exec() != QDialog::Accepted) return false;
        // The dialog's event loop may have let windows go.
        std::vector<PrintedWindow> pages;
        for (int n : figures) {
            FigureWindow* window = windowOf_(n);
            if (window && model_.isOpen(n)) pages.push_back({window, &model_.figure(n)});
        }
        if (pages.empty()) return false;
        if (!printWindows(printer, pages)) {
            throw Error("Printing failed: the printer \"" + printer.printerName().toStdString() +
                        "\" could not be written to. Check the printer and print again.");
        }
        return true;
    }
    graphics::ImageChoice chooseImageFile(int figure, const std::string& folder) override {
        view_.sync();
        FigureWindow* window = windowOf_(figure);
        const QSize size = window ? window->size() : QSize(800, 600);
        return choosePictureFile(folder, size, window ? window : activeWindow());
    }
    void saveFigureImage(int figure, const graphics::ImageChoice& choice) override {
        view_.sync();
        FigureWindow* window = windowOf_(figure);
        if (!window || !model_.isOpen(figure)) {
            throw Error("The chart window is not open: open it with Plot, then save its picture.");
        }
        saveWindowPicture(*window, model_.figure(figure), choice);
    }
    void copyText(const std::string& text) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) throw Error("The clipboard is not available on this display.");
        clipboard->setText(QString::fromStdString(text));
    }
    // The user's settings of the program, in its settings file. A file that is
    // no regular file (a FIFO would block the read for ever) is left alone.
    std::optional<std::string> readSetting(const std::string& key) override {
        const std::optional<std::filesystem::path> file = usableSettingsFile();
        if (!file) return std::nullopt;
        const QSettings settings(QString::fromStdString(file->string()), QSettings::IniFormat);
        const QVariant v = settings.value(QString::fromStdString(key));
        if (!v.isValid()) return std::nullopt;
        return v.toString().toStdString();
    }
    void writeSetting(const std::string& key, const std::string& value) override {
        const std::optional<std::filesystem::path> file = usableSettingsFile();
        if (!file) return;
        QSettings settings(QString::fromStdString(file->string()), QSettings::IniFormat);
        settings.setValue(QString::fromStdString(key), QString::fromStdString(value));
    }
    std::optional<graphics::Rect> freeScreenArea() const override {
        const QString platform = QGuiApplication::platformName();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || platform == "offscreen" || platform == "minimal") return std::nullopt;
        const QRect all = screen->geometry();
        const QRect free = screen->availableGeometry();
        return graphics::Rect{static_cast<double>(free.left() - all.left() + 1),
                              static_cast<double>(all.bottom() - free.bottom() + 1),
                              static_cast<double>(free.width()), static_cast<double>(free.height())};
    }
    void wait(double seconds) override { waitProcessingEvents(seconds); }
    void drawNow() override {
        view_.sync();
        QCoreApplication::processEvents();
    }
    void showError(const std::string& message) override {
        ++errorsShown_;
        // Over the window whose button raised it; the main window when that one has gone.
        QWidget* parent = nullptr;
        for (int n : {origin, 1}) {
            if (n != 0 && model_.isOpen(n) && windowOf_(n) && windowOf_(n)->isVisible()) {
                parent = windowOf_(n);
                break;
            }
        }
        messages_.push_back(showErrorBox(message, parent));
    }
    // Raises the open messages over the windows, newest on top: a sync that
    // raises the figure windows must not bury them.
    void raiseMessages() {
        std::erase_if(messages_, [](const QPointer<QWidget>& m) { return m.isNull(); });
        for (const QPointer<QWidget>& m : messages_) {
            if (!m->isVisible()) continue;
            m->raise();
            m->activateWindow();
        }
    }
    // The figure whose widget started the running action (0: unknown).
    int origin = 0;
    std::unique_ptr<graphics::Progress> startProgress(const std::string& label) override {
        view_.sync();
        return showProgressDialog(label, activeWindow());
    }
    std::optional<std::string> askText(const std::string& title, const std::string& prompt,
                                       const std::string& initial) override {
        view_.sync();
        bool ok = false;
        const QString answer =
            QInputDialog::getText(activeWindow(), QString::fromStdString(title),
                                  QString::fromStdString(prompt), QLineEdit::Normal,
                                  QString::fromStdString(initial), &ok);
        if (!ok) return std::nullopt;
        return answer.toStdString();
    }
    std::optional<std::size_t> askChoice(const std::string& title, const std::string& question,
                                         const std::vector<std::string>& answers) override {
        view_.sync();
        QMessageBox box(QMessageBox::Question, QString::fromStdString(title),
                        QString::fromStdString(question), QMessageBox::NoButton, activeWindow());
        std::vector<QAbstractButton*> buttons;
        for (const std::string& a : answers) {
            buttons.push_back(box.addButton(QString::fromStdString(a), QMessageBox::AcceptRole));
        }
        if (buttons.empty()) return std::nullopt;
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
        box.setEscapeButton(buttons.back());
        box.exec();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (box.clickedButton() == buttons[i]) return i;
        }
        return std::nullopt;  // closed, or Escape
    }
    std::optional<graphics::ScreenArea> screenArea() override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return std::nullopt;
        const QRect all = screen->geometry(), free = screen->availableGeometry();
        // Figure positions count from the lower-left corner of the whole screen, from 1.
        return graphics::ScreenArea{
            static_cast<double>(free.x() - all.x() + 1),
            static_cast<double>(all.y() + all.height() - (free.y() + free.height()) + 1),
            static_cast<double>(free.width()), static_cast<double>(free.height())};
    }
    // How many errors were shown so far; an action that raised the count failed.
    int errorsShown() const { return errorsShown_; }

  private:
    // The settings file when it may be opened; otherwise says why on stderr,
    // once for each file.
    std::optional<std::filesystem::path> usableSettingsFile() {
        const std::filesystem::path file = settingsFilePath();
        const std::optional<std::string> problem = settingsFileProblem(file);
        if (!problem) return file;
        if (settingsWarned_.insert(file.string()).second) {
            std::cerr << "kelmodex: " << *problem << '\n';
        }
        return std::nullopt;
    }

    // Dialogs open over the window whose widget started the action, else the current one.
    QWidget* activeWindow() const {
        for (int n : {origin, model_.currentFigureNumber()}) {
            if (n != 0 && model_.isOpen(n) && windowOf_(n)) return windowOf_(n);
        }
        return nullptr;
    }

    QtView& view_;
    Graphics& model_;
    std::function<FigureWindow*(int)> windowOf_;
    std::vector<QPointer<QWidget>> messages_;
    int errorsShown_ = 0;
    std::set<std::string> settingsWarned_;
};

}  // namespace

std::vector<int> raiseOrder(const std::vector<int>& open, const std::vector<int>& raised,
                            const std::vector<int>& opened, int origin,
                            const std::vector<int>& backdrops) {
    const auto has = [](const std::vector<int>& list, int n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    };
    if (origin == 0 || !has(open, origin)) return open;
    // The backdrops first, then the window clicked and the others raised, in
    // the model's order; then the windows opened.
    std::vector<int> order;
    for (int n : open) {
        if (n != origin && has(raised, n) && !has(opened, n) && has(backdrops, n)) order.push_back(n);
    }
    for (int n : open) {
        if (has(opened, n)) continue;
        if (n == origin || (has(raised, n) && !has(backdrops, n))) order.push_back(n);
    }
    for (int n : open) {
        if (has(opened, n)) order.push_back(n);
    }
    return order;
}

struct QtView::Impl : ViewHost {
    Impl(QtView& view, Graphics& g)
        : graphicsModel(g), services(view, g, [this](int n) { return window(n); }) {}

    Graphics& model() override { return graphicsModel; }
    bool acceptsActions() const override { return !busy; }

    FigureWindow* window(int n) const {
        auto it = windows.find(n);
        return it != windows.end() ? it->second.data() : nullptr;
    }

    // origin: the figure whose control started the action that just ran or
    // runs now (-1: the running action's, if any).
    void sync(int origin = -1) {
        if (origin < 0) origin = services.origin;
        syncQueued = false;
        for (auto it = windows.begin(); it != windows.end();) {
            if (graphicsModel.isOpen(it->first) && it->second) {
                ++it;
                continue;
            }
            retire(it->second);
            it = windows.erase(it);
        }
        const std::vector<int> open = graphicsModel.openFigures();
        std::vector<int> opened;
        for (int n : open) {
            QPointer<FigureWindow>& w = windows[n];
            if (!w) w = new FigureWindow(n, *this);
            w->showFigure(graphicsModel.figure(n));
            if (!w->isVisible()) {
                w->show();
                opened.push_back(n);
            }
        }
        if (open != stacking || raiseRequested || !opened.empty()) {
            // Headless platforms have no stacking (and say so on every raise).
            const QString platform = QGuiApplication::platformName();
            if (platform != "offscreen" && platform != "minimal") {
                const std::vector<int> order = raiseOrder(open, raised, opened, origin, backdrops);
                for (int n : order) windows[n]->raise();  // back to front
                if (!order.empty()) windows[order.back()]->activateWindow();
            }
            stacking = open;
            raiseRequested = false;
            raised.clear();
            if (platform != "offscreen" && platform != "minimal") services.raiseMessages();
        }
    }

    // Closed windows go later: the close may come from one of their own widgets.
    void retire(QPointer<FigureWindow> w) {
        std::erase_if(retired, [](const QPointer<FigureWindow>& p) { return p.isNull(); });
        if (!w) return;
        w->hide();
        w->deleteLater();
        retired.push_back(w);
    }

    bool runAction(graphics::ObjectId id) override {
        if (busy || !graphicsModel.isControl(id)) return false;
        // A copy: the action may delete its own control.
        const std::function<void()> action = graphicsModel.control(id).onClick;
        return runWork(action, graphicsModel.figureOf(id));
    }

    // Runs work as one action: one at a time, errors shown, then the closes
    // asked for meanwhile and a sync. True when it ran and reported no error.
    bool runWork(const std::function<void()>& work, int origin = 0) override {
        if (busy) return false;
        const int errorsBefore = services.errorsShown();
        busy = true;
        services.origin = origin;
        bool threw = false;
        try {
            if (work) work();
        } catch (const std::exception& e) {
            threw = true;
            failed(e.what());
        } catch (...) {
            threw = true;
            failed("The action failed for an unknown reason");
        }
        busy = false;
        services.origin = 0;
        for (int n : std::exchange(pendingCloses, {})) closeRequested(n);
        afterChange(origin);
        return !threw && services.errorsShown() == errorsBefore;
    }

    void failed(const std::string& message) {
        for (int n : graphicsModel.allFigures()) graphicsModel.figure(n).pointer = "arrow";
        services.showError(message);
    }

    void closeRequested(int n) override {
        if (busy) {  // the running action may still hold on to this figure
            pendingCloses.push_back(n);
            return;
        }
        if (!graphicsModel.isOpen(n)) return;
        // A copy: the request may close and delete the figure.
        const std::function<void()> request = graphicsModel.figure(n).closeRequest;
        if (request) {
            runWork(request, n);
            if (!graphicsModel.isOpen(n)) return;
        }
        // The close box always closes, even when the request failed.
        graphicsModel.closeFigure(n);
        afterChange();
    }

    void afterChange(int origin = 0) {
        sync(origin);
        if (graphicsModel.openFigures().empty() && loop) loop->quit();
    }

    void scheduleSync() override {
        if (syncQueued) return;
        syncQueued = true;
        QTimer::singleShot(0, &context, [this] {
            if (syncQueued) sync();
        });
    }

    Graphics& graphicsModel;
    QtServices services;
    QObject context;  // ends queued calls with the view
    std::map<int, QPointer<FigureWindow>> windows;
    std::vector<QPointer<FigureWindow>> retired;
    std::vector<int> stacking;
    std::vector<int> pendingCloses;
    QEventLoop* loop = nullptr;
    bool busy = false;
    bool syncQueued = false;
    bool raiseRequested = false;  // a figure was selected: show the model's order again
    std::vector<int> raised;      // figures selected since the last sync, in that order
    std::vector<int> backdrops;   // see raiseOrder
};

QtView::QtView(Graphics& model) : impl_(std::make_unique<Impl>(*this, model)) {
    // Figures end the program, not Qt's own last-window rule.
    QApplication::setQuitOnLastWindowClosed(false);
    model.setListener([impl = impl_.get()](const graphics::Change& change) {
        if (change.kind == graphics::Change::Raised) {
            impl->raiseRequested = true;
            std::erase(impl->raised, change.figure);
            impl->raised.push_back(change.figure);
        }
        impl->scheduleSync();
    });
}

QtView::~QtView() {
    impl_->graphicsModel.setListener(nullptr);
    for (auto& [n, w] : impl_->windows) delete w.data();
    for (auto& w : impl_->retired) delete w.data();
}

void QtView::sync() {
    impl_->sync();
}

graphics::Services& QtView::services() {
    return impl_->services;
}

bool QtView::savePng(int figure, const std::string& file) {
    sync();
    QCoreApplication::processEvents();  // queued chart replots
    FigureWindow* w = impl_->window(figure);
    if (!w) return false;
    return w->grab().save(QString::fromStdString(file), "PNG");
}

bool QtView::savePdf(int figure, const std::string& file) {
    return savePdfPages({figure}, file);
}

bool QtView::savePdfPages(const std::vector<int>& figures, const std::string& file) {
    sync();
    QCoreApplication::processEvents();
    std::vector<PrintedWindow> pages;
    for (int n : figures) {
        FigureWindow* w = impl_->window(n);
        if (!w || !impl_->graphicsModel.isOpen(n)) return false;
        pages.push_back({w, &impl_->graphicsModel.figure(n)});
    }
    if (pages.empty()) return false;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    setupPage(printer, pages.front().figure->paper);
    return printWindows(printer, pages);
}

bool QtView::paintOffscreen(int figure) {
    sync();
    QCoreApplication::sendPostedEvents();  // queued chart replots, as the event loop runs them
    FigureWindow* w = impl_->window(figure);
    if (!w) return false;
    QImage frame(w->size(), QImage::Format_ARGB32_Premultiplied);
    w->render(&frame);
    return true;
}

void QtView::setBackdrops(std::vector<int> figures) {
    impl_->backdrops = std::move(figures);
}

int QtView::exec() {
    sync();
    if (impl_->graphicsModel.openFigures().empty()) return 0;
    QEventLoop loop;
    impl_->loop = &loop;
    loop.exec();
    impl_->loop = nullptr;
    return 0;
}

}  // namespace kelmodex::qtui
