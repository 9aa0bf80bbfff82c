// Text widths from advance-width tables.
#include "platform/graphics/textmetrics.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kelmodex::graphics {

namespace {

// Times New Roman advance widths of the printable ASCII characters (32..126),
// in thousandths of an em.
constexpr std::array<int, 95> kTimesWidths = {
    250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278,  // ' '../
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444,  // 0..?
    921, 722, 667, 667, 722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,  // @..O
    556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611, 333, 278, 333, 469, 500,  // P.._
    333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500,  // `..o
    500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541};      // p..~

bool isTimes(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "times" || name == "times new roman" || name == "liberation serif";
}

}  // namespace

double textWidthPoints(const std::string& text, const Font& font) {
    const double size = font.size > 0 ? font.size : 8.0;
    const bool times = isTimes(font.name);
    double em = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // continuation bytes of one UTF-8 character
        if (times && c >= 32 && c <= 126) {
            em += kTimesWidths[c - 32] / 1000.0;
        } else {
            em += times ? 1.0 : 0.6;  // unknown characters count as wide
        }
    }
    const bool heavy = font.weight == "bold" || font.weight == "demi" || font.angle == "italic";
    return em * size * (heavy ? 1.1 : 1.0);
}

std::string elideToWidth(const std::string& text, double points, const Font& font) {
    if (textWidthPoints(text, font) <= points) return text;
    const std::string dots = "...";
    const double room = points - textWidthPoints(dots, font);
    if (room < 0) return {};
    // Adds whole characters while they fit: one pass, whatever the length.
    Font one = font;
    double used = 0;
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t next = end + 1;
        while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
        const double w = textWidthPoints(text.substr(end, next - end), one);
        if (used + w > room + 1e-9) break;  // sums of widths carry rounding
        used += w;
        end = next;
    }
    return text.substr(0, end) + dots;
}

}  // namespace kelmodex::graphics
