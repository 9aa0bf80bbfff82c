// Where a figure or one of its objects lands in pixels: positions count from
// the lower-left corner, pixel positions from 1; points are shown at 96 dpi.
#pragma once

#include "platform/graphics/graphics.h"

namespace kelmodex::qtui {

// A rectangle in top-left based pixel coordinates, as Qt places widgets.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PixelRect&) const = default;
};

inline constexpr double kPixelsPerPoint = 4.0 / 3.0;  // 96 dpi

// The place of a child (control or axes) inside a client area of
// areaWidth x areaHeight pixels.
//  - Pixels: left L, bottom B count from 1, so a child at L, B, W, H covers
//    columns L-1 .. L+W-2 and its top row is areaHeight - (B-1) - H.
//  - Points: measured from the corner (0, 0) and scaled by 4/3; the edges
//    are rounded, so neighbours that touch in points touch in pixels.
//  - Normalized: fractions of the area, edges rounded the same way.
PixelRect placeInArea(const graphics::Rect& position, graphics::Units units, int areaWidth,
                      int areaHeight);

// The room a window manager's frame takes around a window's client area.
struct FrameMargins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The client area place (top-left based screen pixels) moved and, where it
// is larger, shrunk so that it lies with its frame inside available (the
// screen less panels and docks). A place that fits stays where it is; one
// that sticks out moves in just far enough.
PixelRect fitInside(PixelRect place, const PixelRect& available, FrameMargins frame);

// Font size in pixels for a size in points (0: the 8-point default).
int fontPixelSize(double points);

}  // namespace kelmodex::qtui
