// Model colours, fonts and alignments as Qt values.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "platform/graphics/graphics.h"
#include "platform/qt/geometry.h"

namespace kelmodex::qtui {

QColor toQColor(const graphics::Color& c);
// "arial" shows as Liberation Sans, "times" as Liberation Serif; the size is
// set in pixels (points x 4/3) so text looks the same on every screen.
QFont toQFont(const graphics::Font& font);
Qt::Alignment toQtAlignment(graphics::Align align);
QString toQString(const std::string& s);
inline QRect toQRect(const PixelRect& r) {
    return QRect(r.x, r.y, r.width, r.height);
}

}  // namespace kelmodex::qtui
