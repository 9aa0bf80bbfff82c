// The progress service of the Qt view: a dialog with a Cancel button that shows up once a
// task has run a moment, keeps the windows answering, and reports the cancel.
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QThread>

#include "qttestsupport.h"

namespace kelmodex::qtui::test {
namespace {

QProgressDialog* shownProgress() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
    }
    return nullptr;
}

class Progress : public QtViewTest {};

TEST_F(Progress, ShowsALabelledDialogWhoseCancelStopsTheTask) {
    std::unique_ptr<graphics::Progress> p = view->services().startProgress("Searching\u2026");
    ASSERT_NE(p, nullptr);
    // Updated as a task would, until the dialog shows (after its short delay).
    QElapsedTimer clock;
    clock.start();
    QProgressDialog* dialog = nullptr;
    for (std::size_t done = 0; !dialog && clock.elapsed() < 10000; done = (done + 1) % 100) {
        EXPECT_TRUE(p->update(done, 100));
        QThread::msleep(20);
        dialog = shownProgress();
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(), QString::fromUtf8("Searching\u2026"));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);

    dialog->cancel();  // as the Cancel button does
    EXPECT_FALSE(p->update(50, 100));
    p.reset();
    QApplication::processEvents();
    EXPECT_EQ(shownProgress(), nullptr);
}

}  // namespace
}  // namespace kelmodex::qtui::test
