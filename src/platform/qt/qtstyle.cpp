// Model colours, fonts and alignments as Qt values.
#include "platform/qt/qtstyle.h"

#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace kelmodex::qtui {

// Each channel is clamped to 0..1, scaled to 0..255 and rounded, so 0.5 becomes 127.5 and then
// 128, 1.2 becomes 255 and -0.1 becomes 0; no alpha is set.
QColor toQColor(const graphics::Color& c) {
    auto channel = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return QColor(channel(c.r), channel(c.g), channel(c.b));
}

QFont toQFont(const graphics::Font& font) {
    std::string name = font.name;
    // The name is lowercased byte by byte so that "Arial" and "ARIAL" match the same family list.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    QStringList families;
    // An empty name gets the sans-serif list as well.
    if (name.empty() || name == "arial" || name == "helvetica" || name == "ms sans serif") {
        families = {"Liberation Sans", "Arial", "Helvetica"};
    } else if (name == "times" || name == "times new roman") {
        families = {"Liberation Serif", "Times New Roman", "Times"};
    } else if (name == "courier" || name == "courier new") {
        families = {"Liberation Mono", "Courier New", "Courier"};
    } else {
        // An unknown family keeps the name as written and falls back to Liberation Sans when it is
        // missing.
        families = {toQString(font.name), "Liberation Sans"};
    }
    QFont f;
    f.setFamilies(families);
    f.setPixelSize(fontPixelSize(font.size));
    // Weight is matched case-sensitively, unlike the name; any other value, including an empty
    // one, gives Normal.
    if (font.weight == "light") {
        f.setWeight(QFont::Light);
    } else if (font.weight == "demi") {
        f.setWeight(QFont::DemiBold);
    } else if (font.weight == "bold") {
        f.setWeight(QFont::Bold);
    } else {
        f.setWeight(QFont::Normal);
    }
    f.setItalic(font.angle == "italic" || font.angle == "oblique");
    return f;
}

Qt::Alignment toQtAlignment(graphics::Align align) {
    switch (align) {
        case graphics::Align::Left:
            return Qt::AlignLeft;
        case graphics::Align::Right:
            return Qt::AlignRight;
        case graphics::Align::Center:
            return Qt::AlignHCenter;
    }
    // This line is reached only for a value outside the three enumerators, such as a cast integer.
    return Qt::AlignHCenter;
}

QString toQString(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace kelmodex::qtui
