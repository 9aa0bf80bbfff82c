// The program as a user meets it: a failed click leaves everything as it
// was, the identification list shows in full, the close box is EXIT, and
// Tab walks the main window in reading order.
#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/kelmodex_processor.h"
#include "platform/error.h"
#include "platform/qt/qtview.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using core::App;

// One QApplication serves every test in the process: it is built on the first call and never
// deleted. argc and argv are static because QApplication keeps referring to them for as long as it
// lives.
QApplication& application() {
    static int argc = 1;
    static char name[] = "interaction_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The program after start-up on the shipped data, headless.
// Its controls are read leaving the current window as it was.
struct Started : testing::Session {
    // Finds the tag in figure 1, then goes back to the figure that was current before, except when
    // that was 0 (none) or 1 itself. So after a read with no figure current, the main window stays
    // current. A missing tag throws only after that restore.
    graphics::Control& control(const std::string& tag) {
        const int current = app.gfx.currentFigureNumber();
        app.gfx.selectFigure(1);
        graphics::Control* c = app.gfx.findControl(tag);
        if (current != 0 && current != 1) app.gfx.selectFigure(current);
        if (!c) throw Error("no control " + tag);
        return *c;
    }
};

// What a later action depends on, to compare before and after a failure.
struct Snapshot {
    int current;
    double counter, counter2;
    std::size_t stored;
    std::vector<std::pair<std::string, double>> values;
    std::vector<std::pair<std::string, std::string>> texts;
    std::size_t chartLines;
    bool operator==(const Snapshot&) const = default;
};

// Reads the counters, the number of stored curves, two groups of controls and the chart's line
// count. The groups are the unit buttons, valve pop-ups and clear tick by value, and the limit and
// piston boxes by text.
Snapshot snapshot(Started& p) {
    Snapshot s;
    s.current = p.app.gfx.currentFigureNumber();
    s.counter = p.app.state.counter;
    s.counter2 = p.app.state.counter2;
    s.stored = p.app.state.plotdata.size();
    for (const char* tag : {"SIUnits", "USUnits", "CompressionValve", "LSC", "clearall"}) {
        s.values.emplace_back(tag, p.control(tag).value);
    }
    for (const char* tag : {"xmin", "xmax", "ymin", "ymax", "piston"}) {
        s.texts.emplace_back(tag, p.control(tag).string);
    }
    s.chartLines = p.app.gfx.axes(p.app.state.plothandle).lines.size();
    // control() may have changed the current figure, so the figure current at the start is
    // selected again. The comparison at the end of each case depends on this.
    p.app.gfx.selectFigure(s.current);
    return s;
}

// Each case breaks something and runs an action that must fail. It then checks that the main
// window is current and in front, the chart's axes and both pointers are as before, and that after
// mending, Plot adds exactly one curve.
TEST(FailedAction, LeavesTheMainWindowCurrentAndTheNextPlotWorks) {
    Started p;
    core::runAction(p.app, "view");
    ASSERT_EQ(p.services.errors, 0) << p.services.lastError;
    // counter is the number the next curve will get, so after one Plot it is 2.
    ASSERT_EQ(p.app.state.counter, 2);

    struct Case {
        std::string name;
        std::function<void(Started&)> breakIt, mendIt;
        std::string action;
    };
    const std::vector<Case> cases = {
        {"a limit box that holds no number", [](Started& s) { s.control("xmax").string = "abc"; },
         [](Started& s) { s.control("xmax").string = "10"; }, "view"},
        {"a force range upside down", [](Started& s) { s.control("ymax").string = "-600"; },
         [](Started& s) { s.control("ymax").string = "500"; }, "view"},
        {"a handler that fails after selecting the chart window",
         [](Started& s) {
             // Replaces the scan handler with one that leaves the chart window current, with the
             // identification axes as its current axes, and then throws. The runner must undo
             // both.
             s.app.actions.install("lscscan", [](App& a) {
                 a.gfx.selectFigure(2);
                 a.gfx.setCurrentAxes(a.state.IDhandle);
                 throw Error("The scan found no data for LSC 41.");
             });
         },
         [](Started&) {}, "lscscan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The error count is taken before breaking. After the mended Plot it must be exactly one
        // higher: the failure's single message, and nothing from Plot.
        const int errors = p.services.errors;
        c.breakIt(p);
        const Snapshot before = snapshot(p);
        // Taken before the failing action, so the next check shows that the handler's
        // setCurrentAxes on figure 2 did not last.
        const graphics::ObjectId chartAxes = p.app.gfx.figure(2).currentAxes;
        EXPECT_FALSE(core::runAction(p.app, c.action));
        // Takes the failure's message off the services, so it is not counted again as a later
        // error.
        p.services.takeError();  // the failure's one message
        EXPECT_EQ(p.app.gfx.currentFigureNumber(), 1) << "the main window is current again";
        EXPECT_EQ(p.app.gfx.openFigures().back(), 1) << "and in front";
        EXPECT_EQ(p.app.gfx.figure(2).currentAxes, chartAxes);
        EXPECT_EQ(p.app.gfx.figure(1).pointer, "arrow");
        EXPECT_EQ(p.app.gfx.figure(2).pointer, "arrow");
        EXPECT_EQ(snapshot(p).current, before.current);

        // Once mended, Plot works as if nothing had happened.
        c.mendIt(p);
        const double counter = p.app.state.counter;
        EXPECT_TRUE(core::runAction(p.app, "view")) << p.services.lastError;
        EXPECT_EQ(p.services.errors, errors + 1) << p.services.lastError;
        EXPECT_EQ(p.app.state.counter, counter + 1);
        EXPECT_EQ(p.app.gfx.currentFigureNumber(), 1);
        const graphics::Axes& id = p.app.gfx.axes(p.app.state.IDhandle);
        // The identification axes hold two texts per stored curve. For example, after the first
        // case's mended Plot, counter is 3, so 2 curves and 4 texts.
        EXPECT_EQ(id.texts.size(), 2 * static_cast<std::size_t>(p.app.state.counter - 1))
            << "every curve has its identification";
    }
}

// The Qt side: a failed Metric click leaves both unit buttons as they were.
TEST(FailedAction, AFailedUnitClickLeavesBothButtons) {
    // The shared QApplication must exist before any widget is made.
    application();
    Started p;
    qtui::QtView view(p.app.gfx);
    p.app.services = &view.services();
    view.sync();
    // A limit box with no number makes the Metric click fail. sync() pushes that text to the
    // widgets before the click.
    p.control("xmax").string = "abc";
    view.sync();

    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == "Norrsten Racing") main = w;
    }
    ASSERT_NE(main, nullptr);
    auto* metric = main->findChild<QRadioButton*>("SIUnits");
    auto* imperial = main->findChild<QRadioButton*>("USUnits");
    ASSERT_TRUE(metric && imperial);
    // The click lands at (7, 6), near the button's left edge, where a radio button draws its
    // indicator.
    QTest::mouseClick(metric, Qt::LeftButton, {}, QPoint(7, 6));
    // The model must still say US units, and the two widgets below must agree with it.
    EXPECT_EQ(p.control("SIUnits").value, 0);
    EXPECT_EQ(p.control("USUnits").value, 1);
    EXPECT_FALSE(metric->isChecked());
    EXPECT_TRUE(imperial->isChecked());
    EXPECT_EQ(p.app.gfx.currentFigureNumber(), 1);
    // Message boxes from the failure are deleted so they do not stay among the shared
    // application's top-level windows for later tests.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("QMessageBox")) delete w;
    }
}

// The identification list is the only way to tell curves apart: with the
// widest items of every pop-up list, each line ends inside the window, and
// the chart keeps its size of 0.6497 x 0.8302 of 600 x 450 points.
TEST(ComparisonWindow, ShowsTheWidestIdentificationLinesInFull) {
    application();
    Started p;
    // Returns the 1-based number of the item drawn widest in 9-point Liberation Serif. On a tie
    // the first such item wins, and an empty list gives 1.
    auto widest = [&](const std::string& tag) {
        const graphics::Control& c = p.control(tag);
        const QFontMetrics fm(QFont("Liberation Serif", 9));
        double best = -1, item = 1;
        for (std::size_t i = 0; i < c.items.size(); ++i) {
            const double w = fm.horizontalAdvance(QString::fromStdString(c.items[i]));
            if (w > best) best = w, item = static_cast<double>(i + 1);
        }
        return item;
    };
    for (const char* tag : {"CompressionValve", "ReboundValve", "LSC", "HSC", "LSR", "HSR"}) {
        p.control(tag).value = widest(tag);
    }
    // Long decimal texts make the dimension part of each identification line as wide as it can be.
    p.control("motionratio").string = "1.375";
    p.control("piston").string = "46.25";
    p.control("internalshaft").string = "12.75";
    p.control("externalshaft").string = "12.75";
    // counter starts at 1, so fourteen Plots leave it at 15.
    for (int i = 0; i < 14; ++i) core::runAction(p.app, "view");
    ASSERT_EQ(p.services.errors, 0) << p.services.lastError;
    ASSERT_EQ(p.app.state.counter, 15);

    qtui::QtView view(p.app.gfx);
    view.sync();
    QCoreApplication::processEvents();
    QWidget* chartWindow = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == "Damper Curve Comparison") chartWindow = w;
    }
    ASSERT_NE(chartWindow, nullptr);
    auto* id = chartWindow->findChild<QCustomPlot*>("ID");
    auto* chart = chartWindow->findChild<QCustomPlot*>("plotwindow");
    ASSERT_TRUE(id && chart);
    // replot() brings the items' pixel positions up to date before they are read.
    id->replot();
    int lines = 0;
    for (int i = 0; i < id->itemCount(); ++i) {
        auto* text = qobject_cast<QCPItemText*>(id->item(i));
        if (!text || text->text().isEmpty()) continue;
        ++lines;
        // The text's right edge, taken in the identification widget and shifted by that widget's
        // x, gives a window coordinate. ceil counts a partly covered pixel as covered.
        const int end = id->x() + static_cast<int>(std::ceil(text->right->pixelPosition().x()));
        EXPECT_LE(end, chartWindow->width()) << text->text().toStdString();
    }
    // Two identification lines per curve, for fourteen curves.
    EXPECT_EQ(lines, 28);
    // 600 x 450 points are 800 x 600 pixels.
    const QRect box = chart->axisRect()->rect();
    // 0.6497395833 × 800 is about 519.8 pixels wide and 0.8301886792 × 600 about 498.1 high, each
    // allowed 1.5 pixels for rounding.
    EXPECT_NEAR(box.width(), 0.6497395833 * 800, 1.5);
    EXPECT_NEAR(box.height(), 0.8301886792 * 600, 1.5);
    EXPECT_EQ(chartWindow->height(), 600);
}

// Closing the main window with its close box is EXIT: the comparison window
// goes too, and the hidden turn windows do not keep the program running. A
// window EXIT leaves open (the shim stack card) does, until it is closed.
TEST(EventLoop, TheMainWindowsCloseBoxIsExit) {
    application();
    Started p;
    std::vector<std::string> sent;
    // EXIT as specified: the comparison window, then the main window.
    p.app.actions.install("exit", [&sent](App& a) {
        sent.push_back("exit");
        a.gfx.selectFigure(2);
        a.gfx.closeCurrentFigure();
        a.gfx.selectFigure(1);
        a.gfx.closeCurrentFigure();
    });
    // A window the handler above never closes. It must keep the event loop running after the main
    // window goes.
    graphics::Figure& card = p.app.gfx.newFigure();
    card.name = "Setting information";
    const int cardNumber = card.number;
    // newFigure() may have made the new window current, so the main window is selected again
    // before the view is built.
    p.app.gfx.selectFigure(1);
    qtui::QtView view(p.app.gfx);
    p.app.services = &view.services();
    view.sync();

    auto window = [](const QString& title) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == title) return w;
        }
        return nullptr;
    };
    ASSERT_NE(window("Norrsten Racing"), nullptr);
    bool cardKeptItRunning = false;
    // Both timers fire inside the loop started by view.exec(). At 50 ms the main window closes.
    // About 50 ms later the state is recorded, and closing the card must end the loop with 0.
    QTimer::singleShot(50, [&] {
        window("Norrsten Racing")->close();
        QTimer::singleShot(50, [&] {
            cardKeptItRunning =
                !p.app.gfx.isOpen(1) && !p.app.gfx.isOpen(2) && p.app.gfx.isOpen(cardNumber);
            window("Setting information")->close();
        });
    });
    // If the loop hangs, exec() returns 99 after five seconds and the first check after it fails.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });  // a hang fails, not blocks
    EXPECT_EQ(view.exec(), 0);
    EXPECT_EQ(sent, (std::vector<std::string>{"exit"}));
    EXPECT_TRUE(cardKeptItRunning);
    EXPECT_TRUE(p.app.gfx.openFigures().empty());
    // Figures 3 and 4 still exist but are not open, which shows hidden windows do not hold the
    // loop.
    EXPECT_TRUE(p.app.gfx.exists(3) && p.app.gfx.exists(4)) << "the turn windows stay hidden";
}

// The name of a main-window control as a user would call it.
QString nameOf(QWidget* w) {
    // A push button is named by its trimmed label and any other control by its object name, so a
    // label and an object name can both show as "LSC".
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text().trimmed();
    return w->objectName();
}

TEST(MainWindow, TabWalksTheControlsInReadingOrderAndShowsWhereItIs) {
    application();
    Started p;
    qtui::QtView view(p.app.gfx);
    view.sync();
    QWidget* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == "Norrsten Racing") main = w;
    }
    ASSERT_NE(main, nullptr);

    // The focus chain from the first stop, as Tab follows it.
    std::vector<QWidget*> stops;
    // Candidate stops are the direct children that take Tab focus and are visible and enabled.
    for (QWidget* w : main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(main) && w->isEnabled()) {
            stops.push_back(w);
        }
    }
    ASSERT_FALSE(stops.empty());
    // The topmost stop starts the walk. Among stops at the same height, the first found is kept.
    QWidget* first = stops.front();
    for (QWidget* w : stops) {
        if (w->y() < first->y()) first = w;
    }
    QStringList order;
    QWidget* w = first;
    // Follows Qt's focus chain and lists only the main window's own Tab stops. The walk ends back
    // at the start or after 200 entries, in case the chain never returns.
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(main) && w->parent() == main) {
            order << nameOf(w);
        }
        w = w->nextInFocusChain();
    } while (w != first && order.size() < 200);
    EXPECT_EQ(order, (QStringList{"Setting",       "CompressionValve",
                                  "ReboundValve",  "LSC",
                                  "LSC",           "LSR",
                                  "LSR",           "HSC",
                                  "HSC",           "HSR",
                                  "HSR",           "internalshaft",
                                  "externalshaft", "piston",
                                  "motionratio",   "Add 3rd",
                                  "slope",         "Linear",
                                  "Plot",          "Clear",
                                  "clearall",      "Update #",
                                  "curveselect",   "Export #",
                                  "plotindex",     "Save",
                                  "Load",          "Import",
                                  "Roehrig",       QString::fromUtf8("Dyno run\u2026"),
                                  "holdimport",
                                  "holdroehrig",   "SIUnits",
                                  "USUnits",       "xmin",
                                  "xmax",          "ymin",
                                  "ymax",          "Rescale",
                                  "Balance",       "Print",
                                  "printall",      QString::fromUtf8("Track data\u2026"), "EXIT"}));

    // The first stop gets the focus when the window opens.
    main->activateWindow();
    // The window is activated and events are processed so that Qt hands the first focus to a
    // widget.
    QApplication::setActiveWindow(main);
    QCoreApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(nameOf(QApplication::focusWidget()), "Setting");

    // Every stop shows that it has the focus.
    for (QWidget* stop : stops) {
        // The area is 3 pixels wider on every side than the widget, so a focus frame drawn just
        // outside it is caught.
        const QRect around = stop->geometry().adjusted(-3, -3, 3, 3);
        // The window takes the focus first, so the "without" picture shows the stop unfocused.
        main->setFocus();
        QCoreApplication::processEvents();
        const QImage without = main->grab(around).toImage();
        stop->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(stop->hasFocus()) << nameOf(stop).toStdString();
        // Gaining focus must change the stop's picture.
        EXPECT_NE(main->grab(around).toImage(), without) << nameOf(stop).toStdString();
    }
}

}  // namespace
}  // namespace kelmodex
