// Fewer points for a dense polyline in pixels, drawn the same: a point is
// left out when the line past it stays within a fraction of a pixel of it.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>

namespace kelmodex::qtui {

// The points of line (pixel coordinates) that draw it within tolerance
// pixels: the first and last point of every run between NaN points are
// kept, and every point left out lies within 1.5 x tolerance of the segment
// that replaces it. NaN points (gaps) are kept as they are.
QVector<QPointF> simplifyPolyline(const QVector<QPointF>& line, double tolerance);

// The parts of line (pixel coordinates) inside rect, each a polyline of its
// own: a segment that crosses the edge ends (or starts) where it crosses.
// Vector outputs that cannot clip (SVG) draw these instead of the whole line.
// NaN points end a part.
QVector<QVector<QPointF>> clipPolyline(const QVector<QPointF>& line, const QRectF& rect);

}  // namespace kelmodex::qtui
