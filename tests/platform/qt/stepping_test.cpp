// Stepping pop-ups: the wheel and the arrow and page keys move the choice without opening the
// list, stopping at the ends, and each step reaches the model's change listener (or the
// pop-up's action); window key shortcuts and tick entries of a chart menu.
#include <QAbstractItemView>
#include <QComboBox>
#include <QShortcut>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "qttestsupport.h"

namespace kelmodex::qtui::test {
namespace {

using graphics::Control;
using graphics::ControlStyle;

class Stepping : public QtViewTest {
  protected:
    // Adds a popup menu to figure 1 whose items read "0" up to items-1 and returns its id. Each
    // new control sits 80 units to the right of the figure's current children, so the first one is
    // at x 10 and the second at x 90. The value is one-based: value 1 selects the first item, as
    // the tests' currentIndex()+1 checks show.
    graphics::ObjectId addPopup(const char* tag, int items, double value, bool stepping) {
        Control c;
        c.style = ControlStyle::PopupMenu;
        c.tag = tag;
        c.position = {10 + 80.0 * static_cast<double>(model.figure(1).children.size()), 10, 67, 19};
        for (int i = 0; i < items; ++i) c.items.push_back(std::to_string(i));
        c.value = value;
        c.stepping = stepping;
        return model.addControl(1, c);
    }
    // Delivers a vertical wheel event at (5,5) inside the combo through sendEvent, so the handler
    // runs before the call returns. A positive delta turns toward the first item, and the step
    // table treats 120 as one notch.
    void wheel(QComboBox* combo, int delta) {
        const QPoint at(5, 5);
        QWheelEvent e(at, combo->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &e);
    }
};

TEST_F(Stepping, WheelAndKeysStepTheChoiceAndStopAtTheEnds) {
    addFigure(300, 100);
    // With 51 items and value 1, the popup starts on its first item, so the opening steps test the
    // lower end.
    const graphics::ObjectId p = addPopup("LSC", 51, 1, true);
    std::vector<double> heard;  // the value the listener saw at each change
    model.setControlChangeListener([&](graphics::ObjectId id) {
        ASSERT_EQ(id, p);
        heard.push_back(model.control(id).value);
    });
    view->sync();
    auto* combo = widget<QComboBox>(1, "LSC");
    ASSERT_NE(combo, nullptr);
    combo->setFocus();

    // Each row is either a wheel turn (key 0, with its delta) or a key click, plus the one-based
    // value expected afterwards. The rows run in order, and each row starts where the one before
    // it stopped.
    struct Step {
        const char* what;
        int key;    // 0: the wheel
        int delta;  // wheel angle
        double expected;
    };
    // Worked through from value 1: up moves stay at 1. Wheel -120 gives 2, and -240 gives 4. A
    // single -60 is held back until a second -60 completes the notch, giving 5. Down gives 6. Page
    // Down gives 11, a page of 5. Up gives 10, and Page Up gives 5. The last Page Up would reach
    // 0, so it stops at 1.
    const Step steps[] = {
        {"wheel up at the first item stays", 0, 120, 1},
        {"Up at the first item stays", Qt::Key_Up, 0, 1},
        {"Page Up at the first item stays", Qt::Key_PageUp, 0, 1},
        {"wheel down one notch", 0, -120, 2},
        {"wheel down two notches at once", 0, -240, 4},
        {"half a notch does nothing yet", 0, -60, 4},
        {"the other half completes it", 0, -60, 5},
        {"Down", Qt::Key_Down, 0, 6},
        {"Page Down", Qt::Key_PageDown, 0, 11},
        {"Up", Qt::Key_Up, 0, 10},
        {"Page Up", Qt::Key_PageUp, 0, 5},
        {"Page Up stops at the first item", Qt::Key_PageUp, 0, 1},
    };
    // Holds the value before each step, so the loop can tell whether the choice moved and
    // therefore whether the listener should have been called.
    double last = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Recorded before the step, so the check afterwards counts only the notifications this
        // step caused.
        const std::size_t heardBefore = heard.size();
        if (s.key == 0) {
            wheel(combo, s.delta);
        } else {
            QTest::keyClick(combo, static_cast<Qt::Key>(s.key));
        }
        EXPECT_EQ(model.control(p).value, s.expected);
        // The combo index is zero-based and the model value is one-based, hence the +1.
        EXPECT_EQ(combo->currentIndex() + 1, s.expected);
        // The listener hears each change once, with the new value; nothing when nothing moved.
        if (s.expected != last) {
            ASSERT_EQ(heard.size(), heardBefore + 1);
            EXPECT_EQ(heard.back(), s.expected);
        } else {
            EXPECT_EQ(heard.size(), heardBefore);
        }
        EXPECT_FALSE(combo->view()->isVisible()) << "the list never opens";
        last = s.expected;
    }

    // At the last item.
    model.control(p).value = 49;
    // Pushes value 49 into the combo. Page Down would reach 54, so it must stop at 51, the last
    // item. The Down and wheel moves that follow are already at the end and must leave 51 in
    // place; the last value heard is still the 51 from the Page Down.
    view->sync();
    QTest::keyClick(combo, Qt::Key_PageDown);
    EXPECT_EQ(model.control(p).value, 51);
    QTest::keyClick(combo, Qt::Key_Down);
    wheel(combo, -120);
    EXPECT_EQ(model.control(p).value, 51);
    EXPECT_EQ(heard.back(), 51);
}

// With onClick set, a step calls the popup's action and not the change listener. One wheel notch
// down moves value 3 to 4, runs the action once and notifies the listener zero times.
TEST_F(Stepping, AStepRunsThePopupsActionInsteadOfTheListener) {
    addFigure(300, 100);
    const graphics::ObjectId p = addPopup("HSC", 5, 3, true);
    int actions = 0, notes = 0;
    model.control(p).onClick = [&] { ++actions; };
    model.setControlChangeListener([&](graphics::ObjectId) { ++notes; });
    view->sync();
    auto* combo = widget<QComboBox>(1, "HSC");
    ASSERT_NE(combo, nullptr);
    wheel(combo, -120);
    EXPECT_EQ(model.control(p).value, 4);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(notes, 0);
}

// A popup without stepping that is picked from its list: emitting activated(3) acts as if the
// fourth entry were chosen. The value becomes 4, since it is one-based, and the listener hears
// this popup's id exactly once.
TEST_F(Stepping, APlainPopupChosenFromItsListTellsTheListener) {
    addFigure(300, 100);
    const graphics::ObjectId p = addPopup("CompressionValve", 5, 1, false);
    std::vector<graphics::ObjectId> heard;
    model.setControlChangeListener([&](graphics::ObjectId id) { heard.push_back(id); });
    view->sync();
    auto* combo = widget<QComboBox>(1, "CompressionValve");
    ASSERT_NE(combo, nullptr);
    emit combo->activated(3);
    EXPECT_EQ(model.control(p).value, 4);
    EXPECT_EQ(heard, std::vector<graphics::ObjectId>{p});
}

// Sync must turn each figure shortcut into a QShortcut on the window. Every one found is fired
// once, and the counts show that each shortcut runs its own callback. The key texts are sorted
// first, because findChildren's order is not relied on.
TEST_F(Stepping, WindowShortcutsRunTheFiguresWork) {
    graphics::Figure& f = addFigure(300, 100);
    int back = 0, forward = 0;
    f.shortcuts = {{"Alt+Left", [&] { ++back; }}, {"Alt+Right", [&] { ++forward; }}};
    view->sync();
    QWidget* w = window(1);
    ASSERT_NE(w, nullptr);
    std::vector<std::string> keys;
    for (QShortcut* s : w->findChildren<QShortcut*>()) {
        keys.push_back(s->key().toString().toStdString());
        emit s->activated();
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Alt+Left", "Alt+Right"}));
    EXPECT_EQ(back, 1);
    EXPECT_EQ(forward, 1);
}

}  // namespace
}  // namespace kelmodex::qtui::test
