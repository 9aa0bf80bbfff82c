// File dialogs, the error message box and waiting.
#include "platform/qt/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/qt/geometry.h"

namespace kelmodex::qtui {

void splitPattern(const std::string& pattern, std::string& folder, std::string& filter) {
    const std::filesystem::path p(pattern);
    folder = p.parent_path().string();
    std::string name = p.filename().string();
    filter = name.empty() ? std::string(1, '*') : std::move(name);
}

namespace {

// The folder is made absolute, in native separators, and always ends in a separator. On Unix,
// "/tmp/a.txt" gives file "a.txt" and folder "/tmp/".
graphics::FileChoice choiceOf(const QString& chosen) {
    graphics::FileChoice choice;
    const QFileInfo info(chosen);
    choice.cancelled = false;
    choice.file = info.fileName().toStdString();
    QString chosenFolder = QDir::toNativeSeparators(info.absolutePath());
    if (!chosenFolder.endsWith(QDir::separator())) chosenFolder += QDir::separator();
    choice.folder = chosenFolder.toStdString();
    return choice;
}

}  // namespace

graphics::FileChoice chooseFile(FileDialogKind kind, const std::string& pattern,
                                const std::string& title, QWidget* parent) {
    std::string folder, filter;
    splitPattern(pattern, folder, filter);
    // An empty folder part opens the dialog in the process's working folder.
    const QString start = folder.empty() ? QDir::currentPath() : QString::fromStdString(folder);
    const QString filterText = QString::fromStdString(filter);
    const QString caption = QString::fromStdString(title);
    const QString chosen = kind == FileDialogKind::Open
                               ? QFileDialog::getOpenFileName(parent, caption, start, filterText)
                               : QFileDialog::getSaveFileName(parent, caption, start, filterText);
    // A default FileChoice is what the caller gets when the dialog returns no name.
    graphics::FileChoice choice;
    if (chosen.isEmpty()) return choice;  // cancelled
    return choiceOf(chosen);
}

std::vector<graphics::FileChoice> chooseFiles(const std::string& pattern, const std::string& title,
                                              QWidget* parent) {
    std::string folder, filter;
    splitPattern(pattern, folder, filter);
    const QString start = folder.empty() ? QDir::currentPath() : QString::fromStdString(folder);
    const QStringList chosen =
        QFileDialog::getOpenFileNames(parent, QString::fromStdString(title), start,
                                      QString::fromStdString(filter));
    // A cancelled dialog returns an empty list, so the result is empty too.
    std::vector<graphics::FileChoice> out;
    for (const QString& file : chosen) out.push_back(choiceOf(file));
    return out;
}

QString messageForBox(const std::string& message) {
    QString text = QString::fromStdString(message);
    // A message quoting a huge name keeps its start and end.
    constexpr int kMost = 1200;
    // A 2000-character message keeps its first 600 and last 600 characters around " … ", for 1203
    // in all.
    if (text.size() > kMost) {
        text = text.left(kMost / 2) + QString::fromUtf8(" \u2026 ") + text.right(kMost / 2);
    }
    // A long run without spaces (a name, a path) may wrap anywhere, so it
    // cannot make the box wider than the screen.
    QString out;
    // run counts characters since the last space. The 41st character of a run gets a zero-width
    // space before it, and counting starts again at 1 with that character. So a 90-character name
    // can break before characters 41 and 81.
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > 40) {
            out += QChar(0x200B);  // zero-width space: a place to break the line
            run = 1;
        }
        out += c;
    }
    return out;
}

QWidget* showErrorBox(const std::string& message, QWidget* parent) {
    // A parent makes the box a transient dialog of that window: a window
    // manager keeps it above it. Without one, raising it is what shows it.
    auto* box = new QMessageBox(QMessageBox::Warning, "kelmodex", messageForBox(message),
                                QMessageBox::Ok, parent);
    // The box is created with new and never kept, so Qt deletes it when it closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->setWindowModality(Qt::NonModal);
    box->show();
    if (parent) {
        // Centred over the window whose button raised it.
        const QRect area = parent->frameGeometry();
        // adjustSize gives the box its final size before it is centred; otherwise the half-width
        // offset would use a stale size.
        box->adjustSize();
        box->move(area.center() - QPoint(box->width() / 2, box->height() / 2));
    }
    // Inside the free part of the screen, whatever the parent's place.
    if (QScreen* screen = box->screen()) {
        const QRect free = screen->availableGeometry();
        const QRect frame = box->frameGeometry();
        const QRect inner = box->geometry();
        // fitInside gets the client rectangle plus the frame margins, so the frame lands inside
        // the free area as well.
        const PixelRect fitted =
            fitInside({inner.x(), inner.y(), inner.width(), inner.height()},
                      {free.x(), free.y(), free.width(), free.height()},
                      {inner.left() - frame.left(), inner.top() - frame.top(),
                       frame.right() - inner.right(), frame.bottom() - inner.bottom()});
        if (fitted.x != inner.x() || fitted.y != inner.y()) {
            // The box moves by the difference and keeps its size; the client's offset from pos()
            // stays the same.
            box->move(box->pos() + QPoint(fitted.x - inner.x(), fitted.y - inner.y()));
        }
    }
    box->raise();
    box->activateWindow();
    return box;
}

namespace {

class DialogProgress : public graphics::Progress {
  public:
    DialogProgress(const std::string& label, QWidget* parent)
        : dialog_(new QProgressDialog(QString::fromStdString(label), "Cancel", 0, kSteps, parent)) {
        dialog_->setWindowTitle("kelmodex");
        dialog_->setWindowModality(Qt::ApplicationModal);
        // The dialog appears only if the task still runs after 400 ms. With auto-close and
        // auto-reset off, reaching the maximum neither hides nor resets it, so it stays until
        // destroyed.
        dialog_->setMinimumDuration(400);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setValue(0);
    }
    ~DialogProgress() override {
        if (dialog_) {
            dialog_->close();
            delete dialog_.data();
        }
    }
    DialogProgress(const DialogProgress&) = delete;
    DialogProgress& operator=(const DialogProgress&) = delete;

    bool update(std::size_t done, std::size_t total) override {
        if (!dialog_) return false;
        // For done 250 of total 1000 the share is 0.25, giving value 250. A total of 0 gives 0,
        // and done above total is clamped to 1000.
        const double share = total ? static_cast<double>(done) / static_cast<double>(total) : 0;
        const int value = static_cast<int>(std::clamp(share, 0.0, 1.0) * kSteps);
        if (value != dialog_->value()) dialog_->setValue(value);
        // Pending events are processed here, so the dialog paints and a Cancel click is seen. The
        // dialog may be gone afterwards, so the pointer is checked again.
        QCoreApplication::processEvents();
        return dialog_ && !dialog_->wasCanceled();
    }

  private:
    static constexpr int kSteps = 1000;
    QPointer<QProgressDialog> dialog_;
};

}  // namespace

std::unique_ptr<graphics::Progress> showProgressDialog(const std::string& label, QWidget* parent) {
    return std::make_unique<DialogProgress>(label, parent);
}

void waitProcessingEvents(double seconds) {
    // Written as !(seconds > 0), the test returns at once for zero, negative and NaN.
    if (!(seconds > 0)) return;
    QEventLoop loop;
    // The wait is capped at 2e9 ms, under the int maximum of 2147483647. lround turns 0.0015 s, or
    // 1.5 ms, into 2.
    const double ms = std::min(seconds * 1000, 2.0e9);  // a timer takes an int
    QTimer::singleShot(static_cast<int>(std::lround(ms)), &loop, &QEventLoop::quit);
    // The nested loop keeps other events flowing until the timer, tied to the loop, calls quit.
    loop.exec();
}

}  // namespace kelmodex::qtui
