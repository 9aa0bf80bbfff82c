// Fewer points for a dense polyline in pixels, drawn the same: a point is
// left out when the line past it stays within a fraction of a pixel of it.
#pragma once

#include <QPointF>
#include <QVector>

namespace kelmodex::qtui {

// The points of line (pixel coordinates) that draw it within tolerance
// pixels: the first and last point of every run between NaN points are
// kept, and every point left out lies within 1.5 x tolerance of the segment
// that replaces it. NaN points (gaps) are kept as they are.
QVector<QPointF> simplifyPolyline(const QVector<QPointF>& line, double tolerance);

}  // namespace kelmodex::qtui
