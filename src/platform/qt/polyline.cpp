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

namespace {

// Liang-Barsky: the part of segment a-b inside rect as fractions t0..t1 of
// its length; false when none of it is inside.
bool clipSegment(QPointF a, QPointF b, const QRectF& rect, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - rect.left(), rect.right() - a.x(), a.y() - rect.top(),
                         rect.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;  // parallel to this edge and outside it
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    return t0 <= t1;
}

}  // namespace

QVector<QVector<QPointF>> clipPolyline(const QVector<QPointF>& line, const QRectF& rect) {
    QVector<QVector<QPointF>> parts;
    QVector<QPointF> part;
    auto finish = [&] {
        if (part.size() >= 2) parts.push_back(part);
        part.clear();
    };
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i], b = line[i + 1];
        if (std::isnan(a.x()) || std::isnan(a.y()) || std::isnan(b.x()) || std::isnan(b.y())) {
            finish();
            continue;
        }
        double t0, t1;
        if (!clipSegment(a, b, rect, t0, t1)) {
            finish();
            continue;
        }
        const QPointF from = a + t0 * (b - a), to = a + t1 * (b - a);
        if (part.isEmpty() || t0 > 0) {
            finish();
            part.push_back(from);
        }
        part.push_back(to);
        if (t1 < 1) finish();
    }
    finish();
    return parts;
}

}  // namespace kelmodex::qtui
