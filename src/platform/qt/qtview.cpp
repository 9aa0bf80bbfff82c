// The view: windows for open figures, the action wrapper (one action at a
// time, errors shown without stopping the program), the event loop, and the
// services backed by Qt dialogs.
#include "platform/qt/qtview.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <map>
#include <vector>

#include "platform/qt/dialogs.h"
#include "platform/qt/figurewindow.h"
#include "platform/error.h"
#include "platform/qt/printing.h"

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
    graphics::FileChoice saveFile(const std::string& pattern, const std::string& title) override {
        return chooseFile(FileDialogKind::Save, pattern, title, activeWindow());
    }
    bool print(int figure) override {
        view_.sync();
        FigureWindow* window = windowOf_(figure);
        if (!window) return false;
        QPrinter printer(QPrinter::ScreenResolution);
        setupPage(printer, model_.figure(figure).paper);
        QPrintDialog dialog(&printer, window);
        if (dialog.exec() != QDialog::Accepted) return false;
        // The dialog's event loop may have let the window go.
        window = windowOf_(figure);
        return window && model_.exists(figure) &&
               printWindow(printer, *window, model_.figure(figure));
    }
    bool printPages(const std::vector<int>& figures) override {
        // Placeholder: the first page only, until multi-page printing lands.
        return !figures.empty() && print(figures.front());
    }
    graphics::ImageChoice chooseImageFile(int, const std::string&) override { return {}; }
    void saveFigureImage(int, const graphics::ImageChoice&) override {
        throw Error("Saving the chart as an image is not available yet in this version.");
    }
    void copyText(const std::string&) override {
        throw Error("Copying curve data is not available yet in this version.");
    }
    void wait(double seconds) override { waitProcessingEvents(seconds); }
    void drawNow() override {
        view_.sync();
        QCoreApplication::processEvents();
    }
    void showError(const std::string& message) override { showErrorBox(message); }

  private:
    QWidget* activeWindow() const {
        const int n = model_.currentFigureNumber();
        return n != 0 ? windowOf_(n) : nullptr;
    }

    QtView& view_;
    Graphics& model_;
    std::function<FigureWindow*(int)> windowOf_;
};

}  // namespace

struct QtView::Impl : ViewHost {
    Impl(QtView& view, Graphics& g)
        : graphicsModel(g), services(view, g, [this](int n) { return window(n); }) {}

    Graphics& model() override { return graphicsModel; }
    bool acceptsActions() const override { return !busy; }

    FigureWindow* window(int n) const {
        auto it = windows.find(n);
        return it != windows.end() ? it->second.data() : nullptr;
    }

    void sync() {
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
        for (int n : open) {
            QPointer<FigureWindow>& w = windows[n];
            if (!w) w = new FigureWindow(n, *this);
            w->showFigure(graphicsModel.figure(n));
            if (!w->isVisible()) w->show();
        }
        if (open != stacking || raiseRequested) {
            // Headless platforms have no stacking (and say so on every raise).
            const QString platform = QGuiApplication::platformName();
            if (platform != "offscreen" && platform != "minimal") {
                for (int n : open) windows[n]->raise();  // back to front
                if (!open.empty()) windows[open.back()]->activateWindow();
            }
            stacking = open;
            raiseRequested = false;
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

    void runAction(graphics::ObjectId id) override {
        if (busy || !graphicsModel.isControl(id)) return;
        // A copy: the action may delete its own control.
        const std::function<void()> action = graphicsModel.control(id).onClick;
        busy = true;
        try {
            if (action) action();
        } catch (const std::exception& e) {
            failed(e.what());
        } catch (...) {
            failed("The action failed for an unknown reason");
        }
        busy = false;
        for (int n : std::exchange(pendingCloses, {})) graphicsModel.closeFigure(n);
        afterChange();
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
        graphicsModel.closeFigure(n);
        afterChange();
    }

    void afterChange() {
        sync();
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
};

QtView::QtView(Graphics& model) : impl_(std::make_unique<Impl>(*this, model)) {
    // Figures end the program, not Qt's own last-window rule.
    QApplication::setQuitOnLastWindowClosed(false);
    model.setListener([impl = impl_.get()](const graphics::Change& change) {
        if (change.kind == graphics::Change::Raised) impl->raiseRequested = true;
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
    sync();
    QCoreApplication::processEvents();
    FigureWindow* w = impl_->window(figure);
    if (!w) return false;
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(file));
    setupPage(printer, impl_->graphicsModel.figure(figure).paper);
    return printWindow(printer, *w, impl_->graphicsModel.figure(figure));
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
