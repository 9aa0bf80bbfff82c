// Lower-left based positions to Qt's top-left pixel rectangles.
#include "platform/qt/geometry.h"

#include <algorithm>
#include <cmath>

namespace kelmodex::qtui {

namespace {

int roundToInt(double v) {
    return static_cast<int>(std::lround(v));
}

// Places edges given in pixels from the lower-left corner (0-based).
PixelRect fromEdges(double left, double bottom, double right, double top, int areaHeight) {
    // Each edge is rounded on its own and the size is the difference of rounded edges, so two
    // children sharing an edge share a pixel column or row. For example, bottom 10.4 and top 59.6
    // in a 400-high area give y = 400 - 60 = 340 and height 60 - 10 = 50.
    const int x0 = roundToInt(left);
    const int x1 = roundToInt(right);
    const int y0 = roundToInt(bottom);
    const int y1 = roundToInt(top);
    return {x0, areaHeight - y1, x1 - x0, y1 - y0};
}

}  // namespace

PixelRect placeInArea(const graphics::Rect& p, graphics::Units units, int areaWidth,
                      int areaHeight) {
    switch (units) {
        case graphics::Units::Pixels:
            // Pixels count from 1, so 1 is subtracted before scaling. For example, L 1, B 1, W
            // 100, H 50 in a 300-high area gives edges 0, 0, 100, 50 and the rect {0, 250, 100,
            // 50}.
            return fromEdges(p.left - 1, p.bottom - 1, p.left - 1 + p.width,
                             p.bottom - 1 + p.height, areaHeight);
        case graphics::Units::Points: {
            const double k = kPixelsPerPoint;
            return fromEdges(p.left * k, p.bottom * k, (p.left + p.width) * k,
                             (p.bottom + p.height) * k, areaHeight);
        }
        case graphics::Units::Normalized:
            return fromEdges(p.left * areaWidth, p.bottom * areaHeight,
                             (p.left + p.width) * areaWidth, (p.bottom + p.height) * areaHeight,
                             areaHeight);
    }
    // Reached only for a units value outside the three cases, giving an empty rectangle at the
    // origin.
    return {};
}

PixelRect fitInside(PixelRect place, const PixelRect& available, FrameMargins frame) {
    const int left = available.x + frame.left;
    const int top = available.y + frame.top;
    // The room is at least 1 even when the frame is larger than the screen area, so both clamps
    // below always have low <= high.
    const int roomWidth = std::max(1, available.width - frame.left - frame.right);
    const int roomHeight = std::max(1, available.height - frame.top - frame.bottom);
    place.width = std::clamp(place.width, 1, roomWidth);
    place.height = std::clamp(place.height, 1, roomHeight);
    // Since width <= roomWidth, the upper bound never falls below left. A place that sticks out on
    // the right moves left until its right edge meets the room's edge.
    place.x = std::clamp(place.x, left, left + roomWidth - place.width);
    place.y = std::clamp(place.y, top, top + roomHeight - place.height);
    return place;
}

int fontPixelSize(double points) {
    // Zero or negative sizes use 8 points, which gives lround(10.67) = 11 pixels.
    const double pt = points > 0 ? points : 8.0;
    return std::max(1, roundToInt(pt * kPixelsPerPoint));
}

}  // namespace kelmodex::qtui
