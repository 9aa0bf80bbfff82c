// Window pictures: PNG through a QImage, SVG through QSvgGenerator, PDF
// through QPdfWriter, all drawn by the same vector painting as printing.
#include "platform/qt/pictures.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSpinBox>
#include <QSvgGenerator>
#include <algorithm>

#include "platform/error.h"
#include "platform/qt/printing.h"

namespace kelmodex::qtui {

namespace {

const QString kPngFilter = "PNG picture (*.png)";
const QString kSvgFilter = "SVG drawing (*.svg)";
const QString kPdfFilter = "PDF document (*.pdf)";

// Returns the lower-cased suffix only for the three written formats. "Chart.PNG" gives "png",
// while "chart.jpg" gives empty, so the caller appends the filter's suffix and the file becomes
// "chart.jpg.png".
std::string formatOfSuffix(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == "png" || suffix == "svg" || suffix == "pdf") return suffix.toStdString();
    return {};
}

// Width and height of a PNG; false when cancelled.
bool askPictureSize(QWidget* parent, QSize start, QSize& chosen) {
    // The dialog lives on the stack and owns the spin boxes, buttons and layout, so all of them go
    // when the function returns.
    QDialog dialog(parent);
    dialog.setObjectName("PictureSize");
    dialog.setWindowTitle("Picture size");
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    width->setObjectName("width");
    height->setObjectName("height");
    for (QSpinBox* box : {width, height}) {
        // QSpinBox clamps setValue to this range, so a window 10 pixels wide starts the width at
        // 16.
        box->setRange(16, kMaxPictureSide);
        box->setSuffix(" px");
    }
    width->setValue(start.width());
    height->setValue(start.height());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow("Width", width);
    form->addRow("Height", height);
    form->addRow(buttons);
    // On cancel, chosen is left as it was.
    if (dialog.exec() != QDialog::Accepted) return false;
    chosen = QSize(width->value(), height->value());
    return true;
}

std::string quoted(const std::string& file) {
    return "\"" + file + "\"";
}

// Creating the file first gives a clear message for a folder that cannot be
// written; the picture writers themselves say little.
void requireWritable(const QString& file, const std::string& name) {
    // Opening for writing creates the file or empties an existing one before any drawing. The
    // QFile closes it when it goes out of scope.
    QFile probe(file);
    if (!probe.open(QIODevice::WriteOnly)) {
        throw Error("The picture cannot be written to " + quoted(name) + ": " +
                    probe.errorString().toStdString() + ". Choose another folder or file name.");
    }
}

}  // namespace

graphics::ImageChoice choosePictureFile(const std::string& folder, QSize windowSize,
                                        QWidget* parent) {
    graphics::ImageChoice choice;
    // An empty folder opens the dialog in the process's current directory.
    const QString start = folder.empty() ? QDir::currentPath() : QString::fromStdString(folder);
    // The dialog writes the filter the user picked back into this variable, and that filter
    // decides the format when the name has no known suffix.
    QString filter = kPngFilter;
    QString file = QFileDialog::getSaveFileName(
        parent, "Save chart as image", QDir(start).filePath("chart.png"),
        kPngFilter + ";;" + kSvgFilter + ";;" + kPdfFilter, &filter);
    // An empty name means the save dialog was cancelled. The choice goes back without the fields
    // set below; only the end of this function clears cancelled.
    if (file.isEmpty()) return choice;
    std::string format = formatOfSuffix(file);
    if (format.empty()) {
        format = filter == kSvgFilter ? "svg" : filter == kPdfFilter ? "pdf" : "png";
        file += "." + QString::fromStdString(format);
    }
    if (format == "png") {
        QSize size;
        if (!askPictureSize(parent, windowSize, size)) return choice;
        choice.width = size.width();
        choice.height = size.height();
    } else {
        // SVG and PDF record the window's size, and saveWindowPicture uses window.size() for them
        // rather than these fields.
        choice.width = windowSize.width();
        choice.height = windowSize.height();
    }
    choice.cancelled = false;
    choice.file = file.toStdString();
    choice.format = format;
    return choice;
}

void saveWindowPicture(FigureWindow& window, const graphics::Figure& figure,
                       const graphics::ImageChoice& choice) {
    const QString file = QString::fromStdString(choice.file);
    const QSize size = window.size();
    // The file name is checked before the format, so an empty name with a bad format reports the
    // name.
    if (choice.file.empty()) throw Error("No file name was given for the picture.");
    if (choice.format == "png") {
        // The bound here is 1, not the dialog's 16, so other callers may ask for smaller pictures.
        if (choice.width < 1 || choice.height < 1 || choice.width > kMaxPictureSide ||
            choice.height > kMaxPictureSide) {
            throw Error("A PNG picture of " + std::to_string(choice.width) + " x " +
                        std::to_string(choice.height) + " pixels cannot be made: choose a width " +
                        "and height from 1 to " + std::to_string(kMaxPictureSide) + ".");
        }
        requireWritable(file, choice.file);
        QImage image(choice.width, choice.height, QImage::Format_ARGB32_Premultiplied);
        // paintWindow returns without drawing for an empty window, which leaves this white
        // picture.
        image.fill(Qt::white);
        QCPPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The whole image is the target, so a size of another aspect ratio stretches the window
        // unevenly.
        paintWindow(painter, window, figure, QRectF(0, 0, choice.width, choice.height));
        // The painter is ended before saving so that everything drawn has reached the image.
        painter.end();
        if (!image.save(file, "PNG")) {
            throw Error("The PNG picture could not be written to " + quoted(choice.file) +
                        ". Check that the disk has room and try again.");
        }
    } else if (choice.format == "svg") {
        requireWritable(file, choice.file);
        QSvgGenerator svg;
        svg.setFileName(file);
        svg.setSize(size);
        // The view box matches the size and the resolution is 96, so one SVG unit is one window
        // pixel.
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(96);
        svg.setTitle(window.windowTitle());
        QCPPainter painter;
        if (!painter.begin(&svg)) {
            throw Error("The SVG drawing could not be written to " + quoted(choice.file) + ".");
        }
        painter.setMode(QCPPainter::pmVectorized);
        paintWindow(painter, window, figure, QRectF(QPointF(0, 0), size));
        painter.end();
        // requireWritable left the file empty, so a size of zero after end means nothing was
        // written.
        if (QFileInfo(file).size() == 0) {
            throw Error("The SVG drawing could not be written to " + quoted(choice.file) +
                        ". Check that the disk has room and try again.");
        }
    } else if (choice.format == "pdf") {
        requireWritable(file, choice.file);
        QPdfWriter pdf(file);
        // At 96 dpi a device pixel equals a window pixel, so paintWindow's target in window pixels
        // fills the page.
        pdf.setResolution(96);
        // 72/96 = 0.75 points per pixel, so an 800 x 600 window gives a 600 x 450 point page.
        // ExactMatch keeps this custom size instead of snapping it to a standard paper.
        pdf.setPageSize(QPageSize(QSizeF(size.width() * 0.75, size.height() * 0.75),
                                  QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(window.windowTitle());
        QCPPainter painter;
        if (!painter.begin(&pdf)) {
            throw Error("The PDF document could not be written to " + quoted(choice.file) + ".");
        }
        painter.setMode(QCPPainter::pmVectorized);
        // The second call adds no-caching to the vectorized mode, so both apply while painting the
        // PDF.
        painter.setMode(QCPPainter::pmNoCaching);
        paintWindow(painter, window, figure, QRectF(QPointF(0, 0), size));
        painter.end();
    } else {
        throw Error("\"" + choice.format +
                    "\" is not a picture format kelmodex writes: choose PNG, SVG or PDF.");
    }
}

}  // namespace kelmodex::qtui
