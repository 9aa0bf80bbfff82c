// Polyline simplification by a shrinking cone of directions: from the last
// kept point, each later point within the cone narrows it by the directions
// that pass within the tolerance of that point; the first point outside it
// ends the segment. One pass, no trigonometry.
#include "platform/qt/polyline.h"

#include <algorithm>
#include <cmath>

namespace kelmodex::qtui {

namespace {

struct Direction {
    double x, y;
};

double cross(Direction a, Direction b) {
    return a.x * b.y - a.y * b.x;
}

bool isGap(const QPointF& p) {
    return std::isnan(p.x()) || std::isnan(p.y());
}

}  // namespace

QVector<QPointF> simplifyPolyline(const QVector<QPointF>& line, double tolerance) {
    const qsizetype n = line.size();
    if (n <= 2 || !(tolerance > 0)) return line;
    QVector<QPointF> out;
    out.reserve(std::min<qsizetype>(n, 256));
    const QPointF* const points = line.constData();
    qsizetype i = 0;
    while (i < n) {
        if (isGap(points[i])) {
            out.push_back(points[i]);
            ++i;
            continue;
        }
        const QPointF anchor = points[i];
        out.push_back(anchor);
        // left and right bound the cone (unit vectors, left counter-clockwise of right).
        Direction left{0, 0}, right{0, 0};
        bool cone = false;
        double farthest = 0;
        qsizetype last = i;
        qsizetype j = i + 1;
        for (; j < n && !isGap(points[j]); ++j) {
            const Direction d{points[j].x() - anchor.x(), points[j].y() - anchor.y()};
            // Outside the cone (the test needs no unit vector): the segment ends before j.
            if (cone && (cross(right, d) < 0 || cross(d, left) < 0)) {
                if (d.x * d.x + d.y * d.y > tolerance * tolerance) break;
            }
            const double r = std::sqrt(d.x * d.x + d.y * d.y);
            // Back towards the anchor past a point that would then lie beyond
            // the segment's end.
            if (r + tolerance < farthest) break;
            if (r <= tolerance) {  // as good as the anchor itself
                last = j;
                continue;
            }
            farthest = std::max(farthest, r);
            last = j;
            const Direction u{d.x / r, d.y / r};
            const double s = tolerance / r, c = std::sqrt(1 - s * s);
            const Direction l{u.x * c - u.y * s, u.x * s + u.y * c};
            const Direction rr{u.x * c + u.y * s, -u.x * s + u.y * c};
            if (!cone) {
                left = l;
                right = rr;
                cone = true;
            } else {
                if (cross(left, l) < 0) left = l;
                if (cross(right, rr) > 0) right = rr;
            }
        }
        if (j >= n || isGap(points[j])) {
            // The run ended with every point taken: its last point closes it.
            if (last != i) out.push_back(points[last]);
            i = j;
        } else {
            i = last;  // the next segment starts where this one ends
        }
    }
    return out;
}

}  // namespace kelmodex::qtui
