// Shared set-up of the Qt view tests.
#include "qttestsupport.h"

#include <QMessageBox>

namespace kelmodex::qtui::test {

QApplication& application() {
    // argc and argv are static because QApplication keeps referring to them for its whole life.
    // The application is built on the first call only and never deleted, so every test shares it.
    static int argc = 1;
    static char name[] = "qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

void QtViewTest::SetUp() {
    application();
    view = std::make_unique<QtView>(model);
}

void QtViewTest::TearDown() {
    view.reset();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Message boxes left open, such as error boxes, are deleted so the next test's search of
        // the top-level widgets does not find them.
        if (qobject_cast<QMessageBox*>(w)) delete w;
    }
    // No event loop runs between tests, so objects queued with deleteLater are destroyed here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget* QtViewTest::window(int n) {
    const QString name = QString("Figure%1").arg(n);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name && w->isVisible()) return w;
    }
    return nullptr;
}

graphics::Figure& QtViewTest::addFigure(int width, int height) {
    graphics::Figure& f = model.newFigure();
    f.name = "Test";
    f.position = {100, 100, static_cast<double>(width), static_cast<double>(height)};
    f.resizable = false;
    f.color = kBeige;
    return f;
}

}  // namespace kelmodex::qtui::test
