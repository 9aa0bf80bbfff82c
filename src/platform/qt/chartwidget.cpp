// Axes as QCustomPlot charts: the plot box is pinned to the axes position by
// fixed margins, and the widget grows outward by those margins. Lines are
// QCPCurves so that points keep their order (rebound runs backward in x).
#include "platform/qt/chartwidget.h"

#include <QMenu>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/qt/polyline.h"
#include "platform/qt/qtstyle.h"

namespace kelmodex::qtui {

using graphics::Axes;
using graphics::Line;
using graphics::LineStyle;

namespace {

// QCustomPlot's own paddings between axis, tick labels and axis label.
constexpr int kLabelPadding = 5;
constexpr int kTickLabelPadding = 5;

// Bit for bit: a line with gaps (NaN) equals itself.
bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool sameLine(const Line& a, const Line& b) {
    return a.color == b.color && a.style == b.style && a.marker == b.marker &&
           a.markerFace == b.markerFace && a.markerEdge == b.markerEdge && a.width == b.width &&
           a.fill == b.fill && sameValues(a.x, b.x) && sameValues(a.y, b.y);
}

bool sameText(const graphics::TextItem& a, const graphics::TextItem& b) {
    return a.x == b.x && a.y == b.y && a.string == b.string && a.font == b.font &&
           a.color == b.color && a.visible == b.visible && a.labels == b.labels;
}

bool sameLabel(const graphics::Label& a, const graphics::Label& b) {
    return a.text == b.text && a.font == b.font && a.visible == b.visible;
}

bool sameImage(const std::optional<graphics::Image>& a, const std::optional<graphics::Image>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->rows == b->rows && a->cols == b->cols && a->pixels == b->pixels);
}

// Round outward to a tick step, as a chart's automatic limits do.
QCPRange niceRange(double lo, double hi) {
    if (!(lo <= hi)) return QCPRange(0, 1);
    // Values equal but for rounding (a balance of 50 % that reads 49.999999999999993 here and
    // 50.000000000000007 there) are one value: a range around that noise would draw it as
    // jumps from bottom to top.
    const double size = std::max(std::abs(lo), std::abs(hi));
    if (hi - lo <= 1e-9 * size) {
        const double mid = lo + (hi - lo) / 2;
        return QCPRange(mid - 1, mid + 1);
    }
    if (lo == hi) return QCPRange(lo - 1, hi + 1);
    const double raw = (hi - lo) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double n = raw / magnitude;
    const double step = (n < 1.5 ? 1 : n < 3 ? 2 : n < 7 ? 5 : 10) * magnitude;
    return QCPRange(std::floor(lo / step) * step, std::ceil(hi / step) * step);
}

// A logarithmic axis's automatic range: out to whole powers of ten around the positive values.
QCPRange decadeRange(double lo, double hi) {
    if (!(lo > 0 && lo <= hi)) return QCPRange(1, 10);
    double a = std::pow(10.0, std::floor(std::log10(lo)));
    double b = std::pow(10.0, std::ceil(std::log10(hi)));
    if (b <= a) b = a * 10;
    return QCPRange(a, b);
}

// Automatic limits: rounded around the lines, tight around an image. A logarithmic axis looks
// only at points with both coordinates drawable (above 0 on it).
void autoRanges(const Axes& a, QCPRange& x, QCPRange& y) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    double x0 = inf, x1 = -inf, y0 = inf, y1 = -inf;
    for (const Line& line : a.lines) {
        for (std::size_t i = 0; i < line.x.size() && i < line.y.size(); ++i) {
            if (!std::isfinite(line.x[i]) || !std::isfinite(line.y[i])) continue;
            if ((a.xLog && line.x[i] <= 0) || (a.yLog && line.y[i] <= 0)) continue;
            x0 = std::min(x0, line.x[i]);
            x1 = std::max(x1, line.x[i]);
            y0 = std::min(y0, line.y[i]);
            y1 = std::max(y1, line.y[i]);
        }
    }
    const bool hasLines = x0 <= x1;
    if (a.xLog || a.yLog) {
        x = a.xLog ? decadeRange(x0, x1) : hasLines ? niceRange(x0, x1) : QCPRange(0, 1);
        y = a.yLog ? decadeRange(y0, y1) : hasLines ? niceRange(y0, y1) : QCPRange(0, 1);
        return;
    }
    x = hasLines ? niceRange(x0, x1) : QCPRange(0, 1);
    y = hasLines ? niceRange(y0, y1) : QCPRange(0, 1);
    if (a.image && a.image->rows > 0 && a.image->cols > 0) {
        const QCPRange ix(0.5, a.image->cols + 0.5), iy(0.5, a.image->rows + 0.5);
        x = hasLines ? QCPRange(std::min(x.lower, ix.lower), std::max(x.upper, ix.upper)) : ix;
        y = hasLines ? QCPRange(std::min(y.lower, iy.lower), std::max(y.upper, iy.upper)) : iy;
    }
}

// Dash patterns in pixels, divided by the pen width as Qt expects.
QPen linePen(const Line& line) {
    const double width = std::max(1.0, line.width * kPixelsPerPoint);
    QPen pen(toQColor(line.color), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    QList<qreal> dashes;
    switch (line.style) {
        case LineStyle::Solid:
            return pen;
        case LineStyle::None:
            return QPen(Qt::NoPen);
        case LineStyle::Dashed:
            dashes = {7, 4};
            break;
        case LineStyle::DashDot:
            dashes = {7, 3, 2, 3};
            break;
        case LineStyle::Dotted:
            dashes = {2, 3};
            break;
    }
    for (qreal& d : dashes) d /= width;
    pen.setDashPattern(dashes);
    return pen;
}

// How far (in pixels) a drawn line may stray from its points: too little to
// see, enough to draw a dense curve with a few hundred points instead of
// thousands.
constexpr double kScreenTolerance = 0.2;
constexpr double kVectorTolerance = 0.02;  // printing and vector pictures

double tolerance(const QCPPainter* painter) {
    return painter->modes().testFlag(QCPPainter::pmVectorized) ? kVectorTolerance
                                                               : kScreenTolerance;
}

// Lines whose x never turns back: only the visible part is mapped to pixels,
// then drawn with the points that matter at this size.
class LineGraph : public QCPGraph {
  public:
    using QCPGraph::QCPGraph;

  protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        const QVector<QPointF> drawn = simplifyPolyline(lines, tolerance(painter));
        if (!painter->modes().testFlag(QCPPainter::pmVectorized)) {
            QCPGraph::drawLinePlot(painter, drawn);
            return;
        }
        // Vector pictures: an SVG drawing ignores the painter's clip, so the
        // line is cut at the plot frame here.
        for (const QVector<QPointF>& part : clipPolyline(drawn, clipRect())) {
            QCPGraph::drawLinePlot(painter, part);
        }
    }
};

// Lines in point order (a line that turns back), simplified the same way.
class LineCurve : public QCPCurve {
  public:
    using QCPCurve::QCPCurve;

  protected:
    void drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        const QVector<QPointF> drawn = simplifyPolyline(lines, tolerance(painter));
        if (!painter->modes().testFlag(QCPPainter::pmVectorized)) {
            QCPCurve::drawCurveLine(painter, drawn);
            return;
        }
        for (const QVector<QPointF>& part : clipPolyline(drawn, clipRect())) {
            QCPCurve::drawCurveLine(painter, part);
        }
    }
};

}  // namespace

KeyOrder keyOrder(const std::vector<double>& x) {
    bool rising = true, falling = true;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::isnan(x[i])) return KeyOrder::None;
        if (i > 0) {
            rising = rising && x[i] >= x[i - 1];
            falling = falling && x[i] <= x[i - 1];
            if (!rising && !falling) return KeyOrder::None;
        }
    }
    return rising ? KeyOrder::Rising : KeyOrder::Falling;
}

bool sameFrame(const Axes& a, const Axes& b) {
    return a.position == b.position && a.units == b.units && a.visible == b.visible &&
           a.grid == b.grid && a.box == b.box && a.xlim == b.xlim && a.ylim == b.ylim &&
           a.yReversed == b.yReversed && a.xLog == b.xLog && a.yLog == b.yLog &&
           a.background == b.background &&
           a.axisColor == b.axisColor && a.tickFont == b.tickFont && sameLabel(a.title, b.title) &&
           sameLabel(a.xlabel, b.xlabel) && sameLabel(a.ylabel, b.ylabel) &&
           // Automatic limits follow the lines.
           ((a.xlim && a.ylim) ||
            std::equal(a.lines.begin(), a.lines.end(), b.lines.begin(), b.lines.end(), sameLine));
}

std::size_t firstChangedLine(const std::vector<Line>& a, const std::vector<Line>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && sameLine(a[i], b[i])) ++i;
    return i;
}

bool sameDecoration(const Axes& a, const Axes& b) {
    return a.visible == b.visible &&
           std::equal(a.texts.begin(), a.texts.end(), b.texts.begin(), b.texts.end(), sameText) &&
           sameImage(a.image, b.image);
}

ChartWidget::ChartWidget(QWidget* parent) : QCustomPlot(parent) {
    // The figure shows around the plot box (and through a hidden axes):
    // QCustomPlot declares itself opaque, which would leave garbage there.
    setBackground(QBrush(Qt::NoBrush));
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_NoSystemBackground, false);
    // A line draws faster as one polyline than as separate segments.
    setPlottingHint(QCP::phFastPolylines, false);
    setPlottingHint(QCP::phCacheLabels, true);
    setNoAntialiasingOnDrag(true);
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator);
    setLocale(numbers);
    axisRect()->setMinimumMargins(QMargins(0, 0, 0, 0));
    // The box's top and right axes follow the data axes.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), xAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), yAxis2,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    // Line labels follow a zoom by mouse.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { placeLabels(); });
    connect(yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { placeLabels(); });
    connect(this, &QCustomPlot::mouseDoubleClick, this, [this] {
        if (zoom_ && isAxesVisible()) restoreLimits();
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { showContextMenu(at); });
}

void ChartWidget::resizeEvent(QResizeEvent*) {
    // QCustomPlot replots at once on every resize; the sync that moved the
    // box has already asked for one replot, after all its changes.
    setViewport(rect());
    // Drawn at the screen's full resolution: on a high-DPI screen (or with
    // QT_SCALE_FACTOR) the buffers hold device pixels, not a low-resolution
    // picture scaled up. The ratio is the window's, known once it is placed
    // on a screen, which is after the constructor ran.
    const double ratio = devicePixelRatioF();
    if (!qFuzzyCompare(bufferDevicePixelRatio(), ratio)) setBufferDevicePixelRatio(ratio);
    replot(QCustomPlot::rpQueuedReplot);
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
    // The right button opens the menu, which takes the release: a zoom rectangle started by
    // it would never end and stay on the chart as a dot.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void ChartWidget::setMenuSource(MenuSource source, MenuRunner runner) {
    menuSource_ = std::move(source);
    menuRunner_ = std::move(runner);
}

std::unique_ptr<QMenu> ChartWidget::buildContextMenu() {
    if (!menuSource_ || !isAxesVisible()) return nullptr;
    const std::vector<graphics::MenuEntry> entries = menuSource_();
    if (entries.empty()) return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("chartMenu");
    for (const graphics::MenuEntry& entry : entries) {
        QAction* action = menu->addAction(toQString(entry.label));
        action->setEnabled(!entry.enabled || entry.enabled());
        if (entry.checked) {
            action->setCheckable(true);
            action->setChecked(entry.checked());
        }
        // The entry is copied: the model's menu may change while this one is open.
        connect(action, &QAction::triggered, this, [this, run = entry.run] {
            if (run && menuRunner_) menuRunner_(run);
        });
    }
    return menu;
}

void ChartWidget::showContextMenu(const QPoint& at) {
    std::unique_ptr<QMenu> menu = buildContextMenu();
    if (menu) menu->exec(mapToGlobal(at));
}

bool ChartWidget::showAxes(const Axes& axes, bool zoom, QSize areaSize) {
    return rebuild(axes, zoom, areaSize);
}

QRect ChartWidget::plotBox() const {
    return axisRect()->rect().translated(pos());
}

bool ChartWidget::rebuild(const Axes& a, bool zoom, QSize area) {
    // Only what differs is redone: a redraw with new limits keeps every
    // line's plottable, and a new overlay adds one.
    const Axes* old = shown_ ? &*shown_ : nullptr;
    const bool frame = !old || zoom != zoom_ || area != area_ || !sameFrame(*old, a);
    const bool decoration = !old || !sameDecoration(*old, a);
    const std::size_t firstChanged = old ? firstChangedLine(old->lines, a.lines) : 0;
    const bool lines = !old || firstChanged < std::max(old->lines.size(), a.lines.size());
    if (!frame && !decoration && !lines) return false;
    if (frame) {
        styleAxes(a);
        placeBox(a, area);
        setSelectionRectMode(zoom && a.visible ? QCP::srmZoom : QCP::srmNone);
        // A hidden axes only shows its content and lets clicks reach what lies below.
        setAttribute(Qt::WA_TransparentForMouseEvents, !a.visible);
    } else {
        // A redraw shows the axes' limits again, even after a zoom by mouse.
        xAxis->setRange(homeX_);
        yAxis->setRange(homeY_);
    }
    if (decoration) {
        labels_.clear();
        clearItems();
        addItems(a);
    }
    if (lines) updateLines(a, firstChanged);
    shown_ = a;
    zoom_ = zoom;
    area_ = area;
    placeLabels();
    replot(QCustomPlot::rpQueuedReplot);
    return true;
}

void ChartWidget::styleAxes(const Axes& a) {
    const QColor color = toQColor(a.axisColor);
    const QFont tickFont = toQFont(a.tickFont);
    for (QCPAxis* axis : {xAxis, yAxis, xAxis2, yAxis2}) {
        axis->setBasePen(QPen(color, 1));
        axis->setTickPen(QPen(color, 1));
        axis->setSubTicks(false);
        axis->setTickLengthIn(4);
        axis->setTickLengthOut(0);
        axis->setTickLabelFont(tickFont);
        axis->setTickLabelColor(color);
        axis->setLabelColor(color);
        axis->setTickLabels(false);
        axis->setLabel(QString());
        axis->grid()->setVisible(false);
        axis->grid()->setSubGridVisible(false);
        axis->grid()->setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
        axis->grid()->setZeroLinePen(Qt::NoPen);
    }
    yAxis->setRangeReversed(a.yReversed);
    yAxis2->setRangeReversed(a.yReversed);
    // Logarithmic scales tick at each power of ten with small ticks between; the box's far
    // axes follow, so that its grid and ticks line up.
    const auto setScale = [](QCPAxis* axis, bool log) {
        axis->setSubTicks(log);
        const bool isLog = axis->scaleType() == QCPAxis::stLogarithmic;
        if (log == isLog) return;
        axis->setScaleType(log ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
        if (log) {
            auto ticker = QSharedPointer<QCPAxisTickerLog>::create();
            ticker->setLogBase(10);
            ticker->setSubTickCount(8);
            axis->setTicker(ticker);
        } else {
            axis->setTicker(QSharedPointer<QCPAxisTicker>::create());
        }
    };
    setScale(xAxis, a.xLog);
    setScale(xAxis2, a.xLog);
    setScale(yAxis, a.yLog);
    setScale(yAxis2, a.yLog);

    auto setLabel = [](QCPAxis* axis, const graphics::Label& label) {
        axis->setLabel(label.visible ? toQString(label.text) : QString());
        axis->setLabelFont(toQFont(label.font));
    };
    const bool hasTitle = a.title.visible && !a.title.text.empty();
    xAxis->setVisible(a.visible);
    yAxis->setVisible(a.visible);
    xAxis->setTickLabels(true);
    yAxis->setTickLabels(true);
    setLabel(xAxis, a.xlabel);
    setLabel(yAxis, a.ylabel);
    // The title is the top axis's label, so that it too sits outside the box.
    xAxis2->setVisible(a.visible && (a.box || hasTitle));
    xAxis2->setTicks(a.box);
    xAxis2->setBasePen(a.box ? QPen(color, 1) : QPen(Qt::NoPen));
    setLabel(xAxis2, a.title);
    yAxis2->setVisible(a.visible && a.box);
    xAxis->grid()->setVisible(a.visible && a.grid);
    yAxis->grid()->setVisible(a.visible && a.grid);
    xAxis->grid()->setSubGridVisible(a.visible && a.grid && a.xLog);
    yAxis->grid()->setSubGridVisible(a.visible && a.grid && a.yLog);
    axisRect()->setBackground(a.visible ? QBrush(toQColor(a.background)) : QBrush(Qt::NoBrush));

    QCPRange x, y;
    if (!a.xlim || !a.ylim) autoRanges(a, x, y);
    if (a.xlim) x = QCPRange(a.xlim->min, a.xlim->max);
    if (a.ylim) y = QCPRange(a.ylim->min, a.ylim->max);
    // A logarithmic axis cannot reach 0: limits at or below it fall back to the automatic ones.
    if ((a.xLog && x.lower <= 0) || (a.yLog && y.lower <= 0)) {
        QCPRange ax, ay;
        autoRanges(a, ax, ay);
        if (a.xLog && x.lower <= 0) x = ax;
        if (a.yLog && y.lower <= 0) y = ay;
    }
    homeX_ = x;
    homeY_ = y;
    xAxis->setRange(x);
    yAxis->setRange(y);
}

void ChartWidget::placeBox(const Axes& a, QSize area) {
    const QRect box = toQRect(placeInArea(a.position, a.units, area.width(), area.height()));
    QMargins margins;
    if (a.visible) {
        // Let QCustomPlot measure what the labels need (it does not depend on
        // the box size), then freeze that.
        axisRect()->setAutoMargins(QCP::msAll);
        yAxis->setLabelPadding(kLabelPadding);
        yAxis->setTickLabelPadding(kTickLabelPadding);
        plotLayout()->update(QCPLayoutElement::upPreparation);
        plotLayout()->update(QCPLayoutElement::upMargins);
        margins = axisRect()->margins();
        // Wide force ticks ("-2000") would push the force label out of the
        // window: move the label in towards the ticks instead.
        const int overflow = margins.left() + 4 - box.left();
        if (overflow > 0 && !yAxis->label().isEmpty()) {
            yAxis->setLabelPadding(std::max(0, kLabelPadding - overflow));
            yAxis->setTickLabelPadding(
                std::max(1, kTickLabelPadding - std::max(0, overflow - kLabelPadding)));
            plotLayout()->update(QCPLayoutElement::upMargins);
            margins = axisRect()->margins();
        }
        // The end tick labels stand half outside the box.
        const QFontMetrics fm(xAxis->tickLabelFont());
        margins += QMargins(4, fm.height() / 2 + 2, fm.horizontalAdvance("-00000") / 2 + 4, 2);
    } else {
        // Hidden: cover the window, so texts beside the box still show.
        const QRect outer = QRect(QPoint(0, 0), area).united(box);
        margins = QMargins(box.left() - outer.left(), box.top() - outer.top(),
                           outer.right() - box.right(), outer.bottom() - box.bottom());
    }
    axisRect()->setAutoMargins(QCP::msNone);
    axisRect()->setMargins(margins);
    setGeometry(box.marginsAdded(margins));
    setViewport(rect());
    plotLayout()->setOuterRect(rect());
    plotLayout()->update(QCPLayoutElement::upLayout);
}

void ChartWidget::addItems(const Axes& a) {
    if (a.image && a.image->rows > 0 && a.image->cols > 0) {
        const graphics::Image& img = *a.image;
        QImage picture(static_cast<int>(img.cols), static_cast<int>(img.rows),
                       QImage::Format_RGB32);
        for (std::size_t r = 0; r < img.rows; ++r) {
            for (std::size_t c = 0; c < img.cols; ++c) {
                picture.setPixel(static_cast<int>(c), static_cast<int>(r),
                                 toQColor(img.at(r, c)).rgb());
            }
        }
        auto* item = new QCPItemPixmap(this);
        item->setLayer("grid");  // under the lines
        item->setPixmap(QPixmap::fromImage(picture));
        item->setScaled(true, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        item->setPen(Qt::NoPen);
        item->setSelectable(false);
        // Row r covers y = r+0.5 .. r+1.5: a reversed axes shows row 0 on top.
        item->topLeft->setCoords(0.5, 0.5);
        item->bottomRight->setCoords(img.cols + 0.5, img.rows + 0.5);
    }
    for (const graphics::TextItem& t : a.texts) {
        if (!t.visible && t.labels < 0) continue;  // a line's label shows where the line does
        auto* item = new QCPItemText(this);
        item->position->setType(QCPItemPosition::ptPlotCoords);
        item->position->setCoords(t.x, t.y);
        item->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setText(toQString(t.string));
        item->setFont(toQFont(t.font));
        item->setColor(toQColor(t.color));
        item->setPadding(QMargins());
        // Chart texts vanish outside the limits; texts of a hidden axes (a
        // legend beside the chart) may run past its box.
        item->setClipToAxisRect(a.visible);
        item->setSelectable(false);
        if (t.labels >= 0) labels_.push_back({item, static_cast<std::size_t>(t.labels)});
    }
}

void ChartWidget::placeLabels() {
    if (!shown_ || labels_.empty()) return;
    const QCPRange xr = xAxis->range();
    const QCPRange yr = yAxis->range();
    const QRectF box = axisRect()->rect();
    std::vector<QRectF> taken;
    for (const LineLabel& label : labels_) {
        QCPItemText* item = label.item;
        item->setVisible(false);
        if (label.line >= shown_->lines.size()) continue;
        const graphics::Line& line = shown_->lines[label.line];
        const auto i = graphics::lastPointInside(line.x, line.y, graphics::Limits{xr.lower, xr.upper},
                                                 graphics::Limits{yr.lower, yr.upper});
        if (!i) continue;
        const QRectF r = labelRect(QPointF(xAxis->coordToPixel(line.x[*i]),
                                           yAxis->coordToPixel(line.y[*i])),
                                   textSize(item->font(), item->text()), box);
        // Labels never overlap: one that would is left out (the earlier ones stay).
        // A pixel apart at least, so that neighbours read as two.
        const QRectF spaced = r.adjusted(-1, -1, 1, 1);
        if (r.isEmpty() || std::any_of(taken.begin(), taken.end(), [&spaced](const QRectF& t) {
                return t.intersects(spaced);
            })) {
            continue;
        }
        taken.push_back(r);
        item->position->setType(QCPItemPosition::ptAbsolute);
        item->position->setCoords(r.topLeft());
        item->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        item->setVisible(true);
    }
}

QSizeF textSize(const QFont& font, const QString& text) {
    // Measured as QCPItemText measures what it draws (whole pixels).
    return QFontMetrics(font).boundingRect(QRect(), Qt::TextDontClip | Qt::AlignLeft | Qt::AlignTop, text).size();
}

QRectF labelRect(QPointF at, QSizeF size, const QRectF& box) {
    if (size.width() > box.width() || size.height() > box.height()) return {};
    constexpr double gap = 2;
    // Right of the point where the box has room, else left of it; above it
    // (off its own line), else below; moved in where that would leave the box.
    double left = at.x() + gap;
    if (left + size.width() > box.right()) left = at.x() - gap - size.width();
    left = std::clamp(left, box.left(), box.right() - size.width());
    double top = at.y() - gap - size.height();
    if (top < box.top()) top = at.y() + gap;
    top = std::clamp(top, box.top(), box.bottom() - size.height());
    return QRectF(QPointF(left, top), size);
}

void ChartWidget::updateLines(const Axes& a, std::size_t firstChanged) {
    static const std::vector<Line> none;
    const std::vector<Line>& old = shown_ ? shown_->lines : none;
    // Plottables draw in creation order, so a line keeps its plottable only
    // while every line before it does; from the first one that cannot be
    // updated in place, the rest are made anew.
    std::size_t i = std::min(firstChanged, lines_.size());
    for (; i < a.lines.size() && i < lines_.size(); ++i) {
        if (i < old.size() && sameLine(old[i], a.lines[i])) continue;
        if (!showLine(lines_[i], a.lines[i])) break;
    }
    for (std::size_t k = i; k < lines_.size(); ++k) removePlottable(lines_[k]);
    lines_.resize(std::min(i, lines_.size()));
    for (; i < a.lines.size(); ++i) {
        QCPAbstractPlottable* p = newLinePlottable(a.lines[i]);
        showLine(p, a.lines[i]);
        lines_.push_back(p);
    }
}

QCPAbstractPlottable* ChartWidget::newLinePlottable(const Line& line) {
    QCPAbstractPlottable* p = nullptr;
    if (keyOrder(line.x) != KeyOrder::None) {
        auto* graph = new LineGraph(xAxis, yAxis);
        // Sampling by pixel column draws steep lines bold; the simplification
        // above keeps every line as thin as it is.
        graph->setAdaptiveSampling(false);
        p = graph;
    } else {
        p = new LineCurve(xAxis, yAxis);
    }
    p->setSelectable(QCP::stNone);
    return p;
}

bool ChartWidget::showLine(QCPAbstractPlottable* p, const Line& line) {
    const KeyOrder order = keyOrder(line.x);
    const QCPScatterStyle scatter =
        line.marker == graphics::Marker::Square
            ? QCPScatterStyle(QCPScatterStyle::ssSquare, QPen(toQColor(line.markerEdge), 1),
                              QBrush(toQColor(line.markerFace)), 6)
            : QCPScatterStyle();
    const bool drawn = line.style != LineStyle::None;
    const std::size_t n = std::min(line.x.size(), line.y.size());
    if (auto* graph = qobject_cast<QCPGraph*>(p)) {
        if (order == KeyOrder::None) return false;
        // A line that runs backward in x (rebound) is stored forward: the
        // same points, joined in the same sequence.
        QVector<QCPGraphData> data(static_cast<qsizetype>(n));
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t from = order == KeyOrder::Falling ? n - 1 - k : k;
            data[static_cast<qsizetype>(k)] = QCPGraphData(line.x[from], line.y[from]);
        }
        graph->data()->set(data, true);
        // A filled line fills down (or up) to the zero baseline; QCPGraph fills only where it
        // draws a line, so a fill without a line style draws its outline in the fill colour.
        graph->setLineStyle(drawn || line.fill ? QCPGraph::lsLine : QCPGraph::lsNone);
        graph->setScatterStyle(scatter);
        graph->setBrush(line.fill ? QBrush(toQColor(*line.fill)) : QBrush(Qt::NoBrush));
    } else if (auto* curve = qobject_cast<QCPCurve*>(p)) {
        if (order != KeyOrder::None) return false;
        QVector<QCPCurveData> data(static_cast<qsizetype>(n));
        for (std::size_t k = 0; k < n; ++k) {
            data[static_cast<qsizetype>(k)] =
                QCPCurveData(static_cast<double>(k), line.x[k], line.y[k]);
        }
        curve->data()->set(data, true);
        curve->setLineStyle(drawn ? QCPCurve::lsLine : QCPCurve::lsNone);
        curve->setScatterStyle(scatter);
        // A line that turns back has no area down to the baseline: never filled.
        curve->setBrush(Qt::NoBrush);
    } else {
        return false;
    }
    p->setPen(!drawn && line.fill ? QPen(toQColor(*line.fill), 1) : linePen(line));
    return true;
}

void ChartWidget::restoreLimits() {
    xAxis->setRange(homeX_);
    yAxis->setRange(homeY_);
    replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace kelmodex::qtui
