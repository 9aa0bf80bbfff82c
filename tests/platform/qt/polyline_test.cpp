// Polyline simplification: what is left out stays within a fraction of a
// pixel of what is drawn, ends and gaps are kept, dense curves shrink.
#include <gtest/gtest.h>

#include <QLineF>
#include <cmath>
#include <limits>

#include "platform/qt/polyline.h"

namespace kelmodex::qtui {
namespace {

// Returns the shortest distance from p to the segment a–b. p is projected onto the line through a
// and b, and the parameter t is clamped to 0..1 so the foot of the projection stays on the segment
// rather than on its extension.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    // A segment of zero length (a equal to b) takes t = 0, so the distance is to a. For example, p
    // (1,1), a (0,0) and b (2,0) give len2 4, dot 2, t 0.5, foot (1,0) and distance 1.
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0;
    const QPointF q = a + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

// The largest distance of a point of line from the simplified polyline,
// taken over the segments between the kept points around it.
double worstDeviation(const QVector<QPointF>& line, const QVector<QPointF>& kept) {
    double worst = 0;
    for (const QPointF& p : line) {
        // A NaN point marks a gap and has no position, so it adds nothing to the worst case.
        if (std::isnan(p.x())) continue;
        double best = std::numeric_limits<double>::infinity();
        for (qsizetype k = 0; k + 1 < kept.size(); ++k) {
            // Segments that touch a gap are skipped, so no point is measured against a line drawn
            // across a gap.
            if (std::isnan(kept[k].x()) || std::isnan(kept[k + 1].x())) continue;
            best = std::min(best, distanceToSegment(p, kept[k], kept[k + 1]));
        }
        // A single kept point has no segment, so best would stay infinite; the distance to that
        // point is used instead. With nothing kept, best stays infinite and the check fails.
        if (kept.size() == 1) best = std::hypot(p.x() - kept[0].x(), p.y() - kept[0].y());
        worst = std::max(worst, best);
    }
    return worst;
}

TEST(SimplifyPolyline, KeepsTheShapeWithFarFewerPoints) {
    struct Case {
        const char* name;
        std::function<QPointF(int)> point;
        int count;
        qsizetype atMost;
    };
    // The spike holds x at 100 while y climbs from 100 to 149 and then falls from 150 to 101, so
    // start, tip and end are the three points it needs.
    const Case cases[] = {
        {"straight line", [](int i) { return QPointF(i * 0.1, 300 - i * 0.05); }, 5000, 2},
        {"damper curve, steep then flat",
         [](int i) {
             // v runs from 0 to 1. tanh(6v) is already about 0.995 at v = 0.5, so y moves by only
             // about 2.4 pixels over the second half.
             const double v = i / 4999.0;
             return QPointF(50 + 500 * v, 550 - 480 * std::tanh(6 * v));
         },
         5000, 200},
        {"sine, many turns", [](int i) { return QPointF(i * 0.1, 300 + 100 * std::sin(i * 0.01)); },
         5000, 600},
        {"spike out and back",
         [](int i) { return QPointF(100, i < 50 ? 100 + i : 200 - (i - 50)); }, 100, 3},
    };
    for (const Case& c : cases) {
        QVector<QPointF> line;
        for (int i = 0; i < c.count; ++i) line.push_back(c.point(i));
        // The tolerance is 0.2 pixel, and the check below allows 0.3, a margin above it.
        const QVector<QPointF> kept = simplifyPolyline(line, 0.2);
        EXPECT_LE(kept.size(), c.atMost) << c.name;
        EXPECT_EQ(kept.front(), line.front()) << c.name;
        EXPECT_EQ(kept.back(), line.back()) << c.name;
        EXPECT_LE(worstDeviation(line, kept), 0.3) << c.name;
    }
}

TEST(SimplifyPolyline, GapsStayGapsAndShortLinesStay) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QVector<QPointF> line;
    for (int i = 0; i < 100; ++i) line.push_back(QPointF(i, i));
    line.push_back(QPointF(nan, nan));
    line.push_back(QPointF(200, 5));  // a lone point between gaps
    line.push_back(QPointF(nan, nan));
    for (int i = 0; i < 100; ++i) line.push_back(QPointF(300 + i, 50));
    const QVector<QPointF> kept = simplifyPolyline(line, 0.2);
    // The seven points are the two ends of the diagonal run, the first gap, the lone point, the
    // second gap and the two ends of the flat run.
    ASSERT_EQ(kept.size(), 7);
    EXPECT_EQ(kept[0], QPointF(0, 0));
    EXPECT_EQ(kept[1], QPointF(99, 99));
    EXPECT_TRUE(std::isnan(kept[2].x()));
    EXPECT_EQ(kept[3], QPointF(200, 5));
    EXPECT_TRUE(std::isnan(kept[4].x()));
    EXPECT_EQ(kept[5], QPointF(300, 50));
    EXPECT_EQ(kept[6], QPointF(399, 50));

    // Two points have nothing between them to drop, so they come back unchanged.
    const QVector<QPointF> two = {QPointF(0, 0), QPointF(1, 1)};
    EXPECT_EQ(simplifyPolyline(two, 0.2), two);
    EXPECT_EQ(simplifyPolyline(line, 0), line) << "no tolerance: every point";
}

// Clipping to the plot frame, for vector pictures that ignore the painter's clip.
TEST(ClipPolyline, KeepsWhatLiesInsideAndCutsAtTheFrame) {
    const QRectF frame(0, 0, 10, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        QVector<QPointF> line;
        QVector<QVector<QPointF>> parts;
    };
    // In the out-and-back case, the segment (5,15)–(8,5) crosses y = 10 halfway, at x = 5 + 0.5·3
    // = 6.5, which starts the second part.
    const Case cases[] = {
        {"inside", {{1, 1}, {5, 5}, {9, 2}}, {{{1, 1}, {5, 5}, {9, 2}}}},
        {"leaves on the right", {{5, 5}, {15, 5}}, {{{5, 5}, {10, 5}}}},
        {"crosses twice", {{-5, 5}, {15, 5}}, {{{0, 5}, {10, 5}}}},
        {"out and back in", {{5, 5}, {5, 15}, {8, 5}}, {{{5, 5}, {5, 10}}, {{6.5, 10}, {8, 5}}}},
        {"outside", {{11, 11}, {20, 20}}, {}},
        {"a gap ends a part", {{1, 1}, {2, 2}, {nan, nan}, {3, 3}, {4, 4}},
         {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}}},
    };
    for (const Case& c : cases) {
        const QVector<QVector<QPointF>> parts = clipPolyline(c.line, frame);
        ASSERT_EQ(parts.size(), c.parts.size()) << c.what;
        for (qsizetype p = 0; p < parts.size(); ++p) {
            ASSERT_EQ(parts[p].size(), c.parts[p].size()) << c.what;
            for (qsizetype k = 0; k < parts[p].size(); ++k) {
                // Cut points come from floating-point arithmetic, so coordinates are compared
                // within 1e-12.
                EXPECT_NEAR(parts[p][k].x(), c.parts[p][k].x(), 1e-12) << c.what;
                EXPECT_NEAR(parts[p][k].y(), c.parts[p][k].y(), 1e-12) << c.what;
            }
        }
    }
}

}  // namespace
}  // namespace kelmodex::qtui
