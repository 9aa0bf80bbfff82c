// Shared set-up of the Qt view tests: one QApplication, a model with its
// view, and lookup of a figure's widgets by tag.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/qt/qtview.h"

namespace kelmodex::qtui::test {

inline constexpr graphics::Color kBeige{0.6509803922, 0.6352941176, 0.5490196078};

QApplication& application();

class QtViewTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The shown window of figure n, or nullptr.
    static QWidget* window(int n);
    template <class W>
    W* widget(int figure, const char* tag) {
        QWidget* w = window(figure);
        return w ? w->findChild<W*>(tag) : nullptr;
    }
    // A figure of width x height pixels that cannot be resized.
    graphics::Figure& addFigure(int width, int height);

    graphics::Graphics model;
    std::unique_ptr<QtView> view;
};

// Answers the modal dialog of type Dialog once it is up (it may take a while
// on a busy machine). Any other modal window is a failure, reported with its
// text and rejected, so a test cannot hang. Polls while the result lives.
template <class Dialog, class Answer>
std::unique_ptr<QTimer> answerDialog(Answer answer) {
    auto poll = std::make_unique<QTimer>();
    auto answered = std::make_shared<QPointer<QWidget>>();
    auto done = std::make_shared<bool>(false);
    QObject::connect(poll.get(), &QTimer::timeout, [answered, done, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w == answered->data()) continue;
            if (auto* dialog = qobject_cast<Dialog*>(w); dialog && !*done) {
                *answered = dialog;
                *done = true;
                answer(dialog);
            } else if (auto* other = qobject_cast<QDialog*>(w); other && other->isModal()) {
                QString text = other->windowTitle();
                if (auto* box = qobject_cast<QMessageBox*>(other)) text += ": " + box->text();
                ADD_FAILURE() << "unexpected dialog " << text.toStdString();
                other->reject();
            }
        }
    });
    poll->start(20);
    return poll;
}

// Answers each modal dialog that comes up, in turn, by answer(dialog), which
// returns false for a dialog it did not expect (reported and rejected).
template <class Answer>
std::unique_ptr<QTimer> answerDialogs(Answer answer) {
    auto poll = std::make_unique<QTimer>();
    auto seen = std::make_shared<std::vector<QPointer<QWidget>>>();
    QObject::connect(poll.get(), &QTimer::timeout, [seen, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible() || !dialog->isModal()) continue;
            if (std::find(seen->begin(), seen->end(), QPointer<QWidget>(dialog)) != seen->end()) {
                continue;
            }
            seen->push_back(dialog);
            if (!answer(dialog)) {
                ADD_FAILURE() << "unexpected dialog " << dialog->windowTitle().toStdString();
                dialog->reject();
            }
        }
    });
    poll->start(20);
    return poll;
}

}  // namespace kelmodex::qtui::test
