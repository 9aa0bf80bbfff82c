// The Qt view's windows and controls: placement from the lower-left corner,
// clicks and typing reaching the model, failed actions, and the event loop.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <memory>

#include "platform/error.h"
#include "qttestsupport.h"

namespace kelmodex::qtui::test {
namespace {

using graphics::Control;
using graphics::ControlStyle;
using graphics::Units;

// Only style, tag and position are set; every other field keeps the Control default, so tests that
// need other units or an action set them afterwards.
Control makeControl(ControlStyle style, const std::string& tag, graphics::Rect position) {
    Control c;
    c.style = style;
    c.tag = tag;
    c.position = position;
    return c;
}

TEST_F(QtViewTest, PlacesWindowAndChildrenFromTheLowerLeftCorner) {
    graphics::Figure& f = addFigure(388, 622);
    f.position = {323, 54, 388, 622};
    f.name = "Norrsten Racing";
    struct Case {
        const char* tag;
        graphics::Rect position;
        Units units;
        QRect expected;
    };
    // In points, the band's left is -11.25 × 4/3 = -15, its width 311.25 × 4/3 = 415 and its
    // height 6.75 × 4/3 = 9. Its bottom lies 459.75 × 4/3 = 613 above the lower edge, so its top
    // is 622 - 613 - 9 = 0.
    const Case cases[] = {
        // Pixels count from 1: left 336 + width 53 ends flush with the 388-pixel edge.
        {"exit", {336, 1, 53, 19}, Units::Pixels, QRect(335, 622 - 19, 53, 19)},
        {"corner", {1, 1, 10, 10}, Units::Pixels, QRect(0, 612, 10, 10)},
        // Points scale by 4/3 from the corner: this band ends at the top edge.
        {"band", {-11.25, 459.75, 311.25, 6.75}, Units::Points, QRect(-15, 0, 415, 9)},
        {"middle", {0.5, 0.5, 0.25, 0.25}, Units::Normalized, QRect(194, 155, 97, 156)},
    };
    for (const Case& c : cases) {
        Control control = makeControl(ControlStyle::Frame, c.tag, c.position);
        control.units = c.units;
        model.addControl(1, control);
    }
    // A second figure with numberTitle gets its number put before its name in the title.
    graphics::Figure& numbered = model.newFigure();
    numbered.name = "Turn";
    numbered.numberTitle = true;
    view->sync();

    QWidget* w = window(1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Norrsten Racing");
    const int screenHeight = QGuiApplication::primaryScreen()->geometry().height();
    // The model's bottom of 54 counts from 1, so the window's lower edge sits 53 pixels above the
    // primary screen's bottom and its top is that less the 622-pixel height. The left of 323
    // likewise becomes 322.
    EXPECT_EQ(w->geometry(), QRect(322, screenHeight - 53 - 622, 388, 622));
    // addFigure sets resizable to false, so the minimum and maximum sizes must match.
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "a window without Resize is fixed";
    // In the normalized case, 0.5 × 388 = 194 and 0.25 × 388 = 97 across. Upward, 0.25 × 622 =
    // 155.5, and the expected box spans rows 155 to 310, so its lower edge lies 311 = 0.5 × 622
    // pixels above the bottom.
    for (const Case& c : cases) {
        auto* child = widget<QWidget>(1, c.tag);
        ASSERT_NE(child, nullptr) << c.tag;
        EXPECT_EQ(child->geometry(), c.expected) << c.tag;
    }
    // The exit button's left of 336 becomes 335, and 335 + 53 = 388, the window's width.
    EXPECT_EQ(widget<QWidget>(1, "exit")->geometry().right() + 1, 388);
    ASSERT_NE(window(2), nullptr);
    EXPECT_EQ(window(2)->windowTitle(), "Figure 2: Turn");
}

TEST_F(QtViewTest, ClickRunsTheActionAndShowsWhatItChanged) {
    addFigure(200, 100);
    Control button = makeControl(ControlStyle::PushButton, "plot", {10, 10, 53, 17});
    button.string = "Plot";
    // The label is added first so that its id exists for the button's action to write to.
    const graphics::ObjectId label =
        model.addControl(1, makeControl(ControlStyle::Text, "status", {10, 40, 100, 17}));
    int runs = 0;
    // The action writes only into the model; the test expects the label to show the new text after
    // the click, so the view must update its widgets.
    button.onClick = [&] {
        ++runs;
        model.control(label).string = "drawn " + std::to_string(runs);
    };
    model.addControl(1, button);
    // A hidden axes over the whole window, created last, lets clicks through.
    graphics::Axes overlay;
    overlay.position = {0, 0, 1, 1};
    overlay.visible = false;
    overlay.texts.push_back({0.5, 0.5, "", {}, graphics::kBlack, "", true});
    model.addAxes(1, overlay);
    view->sync();

    auto* plot = widget<QPushButton>(1, "plot");
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->text(), "Plot");
    const QPoint onButton = plot->geometry().center();
    // The button, not the hidden overlay added after it, must be the widget under this point, or
    // the click would go elsewhere.
    EXPECT_EQ(window(1)->childAt(onButton), plot);
    // The click goes to the window's native handle, so the window picks the target widget as it
    // would for a real click instead of the event being sent straight to the button.
    QTest::mouseClick(window(1)->windowHandle(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(widget<QLabel>(1, "status")->text(), "drawn 1");
}

TEST_F(QtViewTest, RadioClickTogglesTheValueBeforeTheAction) {
    addFigure(200, 100);
    Control radio = makeControl(ControlStyle::RadioButton, "SIUnits", {69, 37, 14, 13});
    std::vector<double> seen;
    graphics::ObjectId id = 0;
    // The action reads the value through id, captured by reference, so it sees the id that
    // addControl returns below.
    radio.onClick = [&] { seen.push_back(model.control(id).value); };
    id = model.addControl(1, radio);
    view->sync();

    auto* button = widget<QRadioButton>(1, "SIUnits");
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, 6));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, 6));
    // The first click turns the value to 1 and the second back to 0, each before the action reads
    // it.
    EXPECT_EQ(seen, (std::vector<double>{1, 0}));
    EXPECT_FALSE(button->isChecked());

    // An action that sets the value itself wins over the click.
    model.control(id).onClick = [&] { model.control(id).value = 1; };
    // The first click toggles the value to 1; the second would toggle it to 0, but the action sets
    // 1 again and the button follows the model.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, 6));
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, 6));
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(model.control(id).value, 1);
}

TEST_F(QtViewTest, TypingAndChoosingWriteIntoTheModel) {
    addFigure(300, 100);
    Control edit = makeControl(ControlStyle::Edit, "piston", {10, 10, 49, 19});
    edit.string = "40";
    Control popup = makeControl(ControlStyle::PopupMenu, "LSC", {70, 10, 67, 19});
    popup.items = {"0", "1", "2"};
    popup.value = 1;
    Control check = makeControl(ControlStyle::CheckBox, "clearall", {150, 10, 14, 13});
    const graphics::ObjectId e = model.addControl(1, edit);
    const graphics::ObjectId p = model.addControl(1, popup);
    const graphics::ObjectId c = model.addControl(1, check);
    view->sync();

    auto* line = widget<QLineEdit>(1, "piston");
    auto* combo = widget<QComboBox>(1, "LSC");
    auto* box = widget<QCheckBox>(1, "clearall");
    ASSERT_TRUE(line && combo && box);
    line->setFocus();
    // end(false) moves the cursor to the end without selecting, so the typed 5 is appended and 40
    // becomes 405.
    line->end(false);
    QTest::keyClicks(line, "5");
    // Popup values count items from 1: value 1 shows "0", and one step down gives value 2, which
    // shows "1".
    QTest::keyClick(combo, Qt::Key_Down);
    // The check box starts at value 0, and the click makes it 1.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, 6));
    EXPECT_EQ(model.control(e).string, "405");
    EXPECT_EQ(model.control(p).value, 2);
    EXPECT_EQ(model.control(c).value, 1);

    // A sync keeps the user's input, and shows what an action writes.
    view->sync();
    EXPECT_EQ(line->text(), "405");
    EXPECT_EQ(combo->currentText(), "1");
    // An action putting back the values of the last sync still shows them.
    model.control(e).string = "40";
    model.control(p).value = 1;
    model.control(c).value = 0;
    view->sync();
    EXPECT_EQ(line->text(), "40");
    EXPECT_EQ(combo->currentText(), "0");
    EXPECT_FALSE(box->isChecked());
}

// An edit box marked live runs its action at every key, keeping the cursor where the user
// types; an ordinary one only on Return. A text with an action runs it when clicked.
TEST_F(QtViewTest, LiveEditBoxesActAsTheUserTypesAndTextsWithAnActionAreClicked) {
    addFigure(300, 100);
    std::vector<std::string> liveSeen, plainSeen;
    int textClicks = 0;
    graphics::ObjectId live = 0, plain = 0;
    Control a = makeControl(ControlStyle::Edit, "thickness1", {10, 10, 60, 19});
    a.string = "0.1";
    a.liveEdit = true;
    // The action reads the model's string, so the text must be written into the model before the
    // action runs.
    a.onClick = [&] { liveSeen.push_back(model.control(live).string); };
    Control b = makeControl(ControlStyle::Edit, "piston", {80, 10, 60, 19});
    b.string = "40";
    b.onClick = [&] { plainSeen.push_back(model.control(plain).string); };
    Control name = makeControl(ControlStyle::Text, "stackname", {150, 10, 60, 19});
    name.string = "D21";
    name.onClick = [&] { ++textClicks; };
    Control label = makeControl(ControlStyle::Text, "label", {220, 10, 60, 19});
    label.string = "Clamp 9";
    live = model.addControl(1, a);
    plain = model.addControl(1, b);
    model.addControl(1, name);
    model.addControl(1, label);
    view->sync();

    auto* liveBox = widget<QLineEdit>(1, "thickness1");
    auto* plainBox = widget<QLineEdit>(1, "piston");
    ASSERT_TRUE(liveBox && plainBox);
    liveBox->setFocus();
    liveBox->end(false);
    QTest::keyClicks(liveBox, "25");
    // There is one action per key: "0.1" plus 2 gives "0.12", and plus 5 gives "0.125".
    EXPECT_EQ(liveSeen, (std::vector<std::string>{"0.12", "0.125"}));
    EXPECT_EQ(liveBox->text(), "0.125");
    // Position 5 is the end of "0.125", so the running actions did not move the cursor back.
    EXPECT_EQ(liveBox->cursorPosition(), 5);
    plainBox->setFocus();
    plainBox->end(false);
    QTest::keyClicks(plainBox, "5");
    EXPECT_TRUE(plainSeen.empty());
    QTest::keyClick(plainBox, Qt::Key_Return);
    EXPECT_EQ(plainSeen, (std::vector<std::string>{"405"}));

    auto* nameText = widget<QLabel>(1, "stackname");
    ASSERT_NE(nameText, nullptr);
    QTest::mouseClick(nameText, Qt::LeftButton, {}, nameText->rect().center());
    EXPECT_EQ(textClicks, 1);
    // Only the text with an action gets the pointing hand; the plain label keeps the arrow.
    EXPECT_EQ(nameText->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(widget<QLabel>(1, "label")->cursor().shape(), Qt::ArrowCursor);
}

// Returns the first visible message box among the top-level windows, or nullptr when none is
// shown.
QMessageBox* shownMessage() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    }
    return nullptr;
}

TEST_F(QtViewTest, FailedActionShowsItsMessageAndTheProgramCarriesOn) {
    addFigure(200, 100);
    model.newFigure();  // a second window whose pointer the action also changed
    Control failing = makeControl(ControlStyle::PushButton, "view", {10, 10, 53, 17});
    // The action changes the pointer of both figures and then throws; the test expects the view to
    // set both back to arrow.
    failing.onClick = [&] {
        model.figure(1).pointer = "watch";
        model.figure(2).pointer = "watch";
        throw Error("Piston diameter 12 must be larger than the external shaft 12");
    };
    Control working = makeControl(ControlStyle::PushButton, "clear", {80, 10, 53, 17});
    int cleared = 0;
    working.onClick = [&] { ++cleared; };
    model.addControl(1, failing);
    model.addControl(1, working);
    view->sync();

    QTest::mouseClick(widget<QPushButton>(1, "view"), Qt::LeftButton);
    QMessageBox* box = shownMessage();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Piston diameter 12 must be larger than the external shaft 12");
    EXPECT_EQ(box->windowTitle(), "kelmodex");
    // The box is not modal, so the click below still reaches the other button while the box stays
    // open.
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(model.figure(1).pointer, "arrow");
    EXPECT_EQ(model.figure(2).pointer, "arrow");
    EXPECT_NE(window(1)->cursor().shape(), Qt::WaitCursor);

    QTest::mouseClick(widget<QPushButton>(1, "clear"), Qt::LeftButton);
    EXPECT_EQ(cleared, 1);
}

TEST_F(QtViewTest, PointerFollowsTheModel) {
    addFigure(200, 100);
    model.setPointer("watch");
    view->sync();
    EXPECT_EQ(window(1)->cursor().shape(), Qt::WaitCursor);
    model.setPointer("arrow");
    view->sync();
    EXPECT_EQ(window(1)->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(QtViewTest, FileDialogsOpenInThePatternsFolderAndReturnNameAndFolder) {
    addFigure(200, 100);
    view->sync();
    QTemporaryDir dir;
    for (const char* name : {"curve.txt", "curve.mat"}) {
        // Opening each file for writing creates it empty; the dialog only needs the files to be
        // listed.
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The folder carries a trailing slash, in the form openFile is expected to return it.
    const std::string folder = dir.path().toStdString() + "/";
    auto opener = answerDialog<QFileDialog>([&](QFileDialog* d) {
        EXPECT_EQ(d->directory().absolutePath(), dir.path());
        EXPECT_EQ(d->windowTitle(), "Import curve");
        EXPECT_TRUE(d->nameFilters().join(" ").contains("*.txt"));
        // selectFile() leaves the name box alone while it has the focus.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        d->selectFile("curve.txt");
        // done() rather than accept(): accept() checks against the folder listing,
        // which the dialog may still be loading.
        static_cast<QDialog*>(d)->done(QDialog::Accepted);
    });
    // The folder part of the pattern picks where the dialog opens, and its *.txt part sets the
    // name filter.
    const graphics::FileChoice chosen = view->services().openFile(folder + "*.txt", "Import curve");
    EXPECT_FALSE(chosen.cancelled);
    EXPECT_EQ(chosen.file, "curve.txt");
    EXPECT_EQ(chosen.folder, folder);
    // Each answerDialog answers only one dialog; if left running, this poll would report the save
    // dialog as unexpected and reject it.
    opener.reset();

    // Rejecting the save dialog must come back as cancelled.
    auto saver = answerDialog<QFileDialog>([](QFileDialog* d) { d->reject(); });
    EXPECT_TRUE(view->services().saveFile(folder + "*.mat", "Save curve").cancelled);
}

TEST_F(QtViewTest, CancelledPrintDialogPrintsNothing) {
    // The paper orientation set in the model should reach the print dialog's printer.
    addFigure(200, 100).paper.orientation = "landscape";
    view->sync();
    auto printer = answerDialog<QPrintDialog>([](QPrintDialog* d) {
        EXPECT_EQ(d->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        d->reject();
    });
    EXPECT_FALSE(view->services().print(1));
    // The poll has used its one answer, so any dialog shown for window 7 would be reported as
    // unexpected; print must return false without one.
    EXPECT_FALSE(view->services().print(7)) << "no such window";
}

TEST_F(QtViewTest, WaitAndDrawNowKeepTheWindowsCurrent) {
    addFigure(200, 100);
    const graphics::ObjectId label =
        model.addControl(1, makeControl(ControlStyle::Text, "status", {10, 10, 100, 17}));
    view->sync();
    bool ticked = false;
    // The timer fires at 10 ms, inside the 0.1-second wait, only if wait runs the event loop.
    QTimer::singleShot(10, [&] { ticked = true; });
    view->services().wait(0.1);
    EXPECT_TRUE(ticked) << "events run while waiting";
    model.control(label).string = "scanning";
    // No sync is called here: drawNow alone must bring the label up to date.
    view->services().drawNow();
    EXPECT_EQ(widget<QLabel>(1, "status")->text(), "scanning");
}

// Runs exec() with a guard that ends it should the view never quit.
bool execEnds(QtView& view) {
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    // After 5 seconds the guard ends exec with code 1, which fails the check below and makes
    // execEnds return false.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(5000);
    EXPECT_EQ(view.exec(), 0);
    return !timedOut;
}

TEST_F(QtViewTest, ClosingTheLastWindowEndsTheEventLoop) {
    addFigure(200, 100);
    // The second figure hides on close instead of being removed.
    addFigure(200, 100).hideOnClose = true;
    view->sync();
    // Both timers fire only once exec is running: first the window that hides on close is closed,
    // then, 20 ms later, the last open one.
    QTimer::singleShot(0, [this] { window(2)->close(); });
    QTimer::singleShot(20, [this] {
        // A window that hides on close is no longer open, yet it still exists in the model.
        EXPECT_FALSE(model.isOpen(2));
        window(1)->close();
    });
    EXPECT_TRUE(execEnds(*view));
    EXPECT_TRUE(model.openFigures().empty());
    EXPECT_FALSE(model.exists(1));
    EXPECT_TRUE(model.exists(2)) << "a window that hides on close keeps its content";
}

TEST_F(QtViewTest, ActionThatClosesItsOwnWindowEndsTheEventLoop) {
    addFigure(200, 100);
    Control exit = makeControl(ControlStyle::PushButton, "exit", {136, 1, 53, 19});
    // The action closes its own figure, which is the only one, so the loop has no window left.
    exit.onClick = [&] { model.closeFigure(1); };
    model.addControl(1, exit);
    view->sync();
    // The click is queued so that it happens inside exec rather than before exec starts.
    QTimer::singleShot(
        0, [this] { QTest::mouseClick(widget<QPushButton>(1, "exit"), Qt::LeftButton); });
    EXPECT_TRUE(execEnds(*view));
    // window() finds only visible windows, so nullptr means the window is gone or hidden.
    EXPECT_EQ(window(1), nullptr);
}

}  // namespace
}  // namespace kelmodex::qtui::test
