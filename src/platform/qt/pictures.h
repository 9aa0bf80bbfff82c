// Pictures of a window: the dialog that asks for the file, format and size,
// and writing the window as PNG, SVG or PDF.
#pragma once

#include <QSize>
#include <QWidget>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/graphics/services.h"
#include "platform/qt/figurewindow.h"

namespace kelmodex::qtui {

// A save dialog opening in folder with PNG, SVG and PDF filters; for a PNG
// then a size dialog ("Picture size") whose width and height start at
// windowSize. The format comes from the file's suffix, else from the chosen
// filter (whose suffix is then added). Cancelled when either dialog is.
graphics::ImageChoice choosePictureFile(const std::string& folder, QSize windowSize,
                                        QWidget* parent);

// Writes the window as it is shown: a PNG of choice.width x choice.height
// pixels (the window stretched to fill it), or an SVG or PDF of the window's
// size as vectors. Throws kelmodex::Error saying what to fix.
void saveWindowPicture(FigureWindow& window, const graphics::Figure& figure,
                       const graphics::ImageChoice& choice);

// The largest PNG side accepted, in pixels.
inline constexpr int kMaxPictureSide = 10000;

}  // namespace kelmodex::qtui
