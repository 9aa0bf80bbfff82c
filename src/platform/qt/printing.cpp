// Printing a figure as a vector page. QWidget::render straight onto a printer
// rasterises; recording each control into a QPicture keeps it vector, and
// QCustomPlot draws its charts onto the painter itself.
#include "platform/qt/printing.h"

#include <QPageLayout>
#include <QPicture>
#include <algorithm>
#include <cctype>

#include "platform/qt/qtstyle.h"

namespace kelmodex::qtui {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Where the figure goes on the page, in device pixels, top-left based.
QRectF targetRect(const graphics::Paper& paper, QRectF page, double dpi, QSize window) {
    const graphics::Rect& p = paper.position;
    if (p.width > 0 && p.height > 0) {
        const std::string units = lower(paper.units);
        if (units == "normalized") {
            return QRectF(p.left * page.width(), (1 - p.bottom - p.height) * page.height(),
                          p.width * page.width(), p.height * page.height());
        }
        const double k = units == "inches"        ? dpi
                         : units == "centimeters" ? dpi / 2.54
                         : units == "pixels"      ? dpi / 96
                                                  : dpi / 72;  // points
        return QRectF(p.left * k, page.height() - (p.bottom + p.height) * k, p.width * k,
                      p.height * k);
    }
    const QSizeF size(window.width() * dpi / 96, window.height() * dpi / 96);
    return QRectF(page.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

}  // namespace

void setupPage(QPrinter& printer, const graphics::Paper& paper) {
    const std::string type = lower(paper.type);
    const QPageSize size(type == "usletter" || type == "letter" ? QPageSize::Letter
                                                                : QPageSize::A4);
    const auto orientation =
        lower(paper.orientation) == "landscape" ? QPageLayout::Landscape : QPageLayout::Portrait;
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0)));
}

void paintWindow(QCPPainter& painter, FigureWindow& window, const graphics::Figure& figure,
                 const QRectF& target) {
    const QSize size = window.size();
    if (size.isEmpty()) return;
    painter.save();
    // The window fills the target, as a figure laid out at that size would.
    painter.translate(target.topLeft());
    painter.scale(target.width() / size.width(), target.height() / size.height());
    painter.setClipRect(QRect(QPoint(0, 0), size));
    painter.fillRect(QRect(QPoint(0, 0), size), toQColor(figure.color));

    for (QWidget* w : window.childWidgets()) {
        if (!w->isVisibleTo(&window)) continue;
        if (auto* chart = dynamic_cast<ChartWidget*>(w)) {
            painter.save();
            painter.translate(w->pos());
            chart->toPainter(&painter, w->width(), w->height());
            painter.restore();
        } else {
            QPicture picture;
            QPainter recorder(&picture);
            w->render(&recorder, QPoint(), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
            recorder.end();
            painter.drawPicture(w->pos(), picture);
        }
    }
    painter.restore();
}

bool printWindow(QPrinter& printer, FigureWindow& window, const graphics::Figure& figure) {
    return printWindows(printer, {{&window, &figure}});
}

bool printWindows(QPrinter& printer, const std::vector<PrintedWindow>& pages) {
    if (pages.empty()) return false;
    QCPPainter painter;
    if (!painter.begin(&printer)) return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    bool first = true;
    for (const PrintedWindow& page : pages) {
        if (!first) {
            // A window on other paper than the first gets its own layout; it
            // applies from the next page on. Otherwise the dialog's choice stays.
            const graphics::Paper& p = page.figure->paper;
            const graphics::Paper& q = pages.front().figure->paper;
            if (lower(p.type) != lower(q.type) || lower(p.orientation) != lower(q.orientation)) {
                setupPage(printer, p);
            }
            if (!printer.newPage()) return false;
        }
        first = false;
        const double dpi = printer.resolution();
        const QRectF full = printer.pageLayout().fullRectPixels(printer.resolution());
        paintWindow(painter, *page.window, *page.figure,
                    targetRect(page.figure->paper, full, dpi, page.window->size()));
    }
    return painter.end();
}

}  // namespace kelmodex::qtui
