// Shared set-up of the Qt view tests: one QApplication, a model with its
// view, and lookup of a figure's widgets by tag.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <memory>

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

}  // namespace kelmodex::qtui::test
