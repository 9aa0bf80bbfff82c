// Widths of texts without a display: the advance widths of the standard
// serif face, so a window can be laid out for its longest texts in advance.
#pragma once

#include <string>

#include "platform/graphics/graphics.h"

namespace kelmodex::graphics {

// The width in points of text set in font: exact advance widths for
// "times" (Times New Roman and its metric twin Liberation Serif), and a
// generous 0.6 em a character for other faces. Bold and italic faces are
// taken as 10 % wider; a size of 0 is the 8-point default.
double textWidthPoints(const std::string& text, const Font& font);

// text cut to at most points wide in font, as textWidthPoints measures it: the
// longest start of it, on a whole UTF-8 character, followed by "...". Text
// that fits is returned as it is; room for not even "..." gives "".
std::string elideToWidth(const std::string& text, double points, const Font& font);

}  // namespace kelmodex::graphics
