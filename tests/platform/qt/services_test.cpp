// The Qt services beside drawing: printing several windows as vector pages,
// pictures of a window, the clipboard, the chart's right-button menu, and
// what the view does after a failed click or a close box.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest/QTest>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/qt/chartwidget.h"
#include "platform/qt/figurewindow.h"
#include "platform/qt/qtstyle.h"
#include "qttestsupport.h"

namespace kelmodex::qtui::test {
namespace {

using graphics::Control;
using graphics::ControlStyle;
using graphics::Units;

// Runs a command-line tool; its standard output, or nothing when it is
// missing or fails.
std::optional<QString> run(const QString& program, const QStringList& args) {
    if (QStandardPaths::findExecutable(program).isEmpty()) return std::nullopt;
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct WordBox {
    double xMin, yMin, xMax, yMax;
};

// Where each word stands on a PDF page, in points from the top-left corner.
std::map<QString, WordBox> wordsOnPage(const QString& pdf, int page) {
    std::map<QString, WordBox> out;
    const auto html = run(
        "pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    if (!html) return out;
    static const QRegularExpression word(
        R"re(<word xMin="([-\d.]+)" yMin="([-\d.]+)" xMax="([-\d.]+)" yMax="([-\d.]+)">([^<]*)</word>)re");
    for (auto it = word.globalMatch(*html); it.hasNext();) {
        const auto m = it.next();
        out[m.captured(5)] = {m.captured(1).toDouble(), m.captured(2).toDouble(),
                              m.captured(3).toDouble(), m.captured(4).toDouble()};
    }
    return out;
}

Control label(const std::string& text, graphics::Rect position, graphics::Align align) {
    Control c;
    c.style = ControlStyle::Text;
    c.tag = text;
    c.string = text;
    c.position = position;
    c.align = align;
    c.font = {"arial", 10};
    c.background = kBeige;
    return c;
}

// An 800 x 600 pixel window with a word in its top-left and one in its
// bottom-right corner, a chart between them, on the paper the Print button
// sets: landscape A4, the left 0.90909 of the width and the full height.
graphics::Figure& pageFigure(graphics::Graphics& model, const std::string& topLeft,
                             const std::string& bottomRight) {
    graphics::Figure& f = model.newFigure();
    f.name = "Damper Curve Comparison";
    f.position = {100, 100, 800, 600};
    f.resizable = false;
    f.color = kBeige;
    f.paper = {"A4", "landscape", "normalized", {0, 0, 0.90909, 1}};
    model.addControl(f.number, label(topLeft, {1, 581, 200, 20}, graphics::Align::Left));
    model.addControl(f.number, label(bottomRight, {601, 1, 200, 20}, graphics::Align::Right));
    graphics::Axes chart;
    chart.tag = "plotwindow";
    chart.position = {0.1, 0.1, 0.6, 0.8};
    chart.box = true;
    chart.xlim = graphics::Limits{0, 10};
    chart.ylim = graphics::Limits{-500, 500};
    graphics::Line line;
    line.x = {0, 5, 10};
    line.y = {0, 300, 400};
    chart.lines.push_back(line);
    model.addAxes(f.number, chart);
    return f;
}

TEST_F(QtViewTest, PrintsEachWindowOnItsOwnLandscapeA4PageAsVectors) {
    // The skip checks only for pdftotext; the later pdfinfo calls are asserted through run, so a
    // machine with one tool and not the other fails there instead of skipping.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        GTEST_SKIP() << "poppler-utils are not installed";
    }
    // The two figures become numbers 1 and 2, the numbers printPages receives, and each carries
    // its own pair of corner words so the pages can be told apart.
    pageFigure(model, "CHARTTOP", "CHARTEND");
    pageFigure(model, "TURNTOP", "TURNEND");
    view->sync();
    QTemporaryDir temp;
    // Kept in KELMODEX_SHOT_DIR when set, so that a person can look at it.
    const char* keep = std::getenv("KELMODEX_SHOT_DIR");
    // An empty KELMODEX_SHOT_DIR counts as unset; when it is set, the PDF outlives the test,
    // otherwise it goes with the temporary folder.
    const QString pdf = (keep && *keep ? QDir(keep) : QDir(temp.path())).filePath("printed.pdf");

    // Cancelled: nothing is printed.
    {
        // Scoping this handle to the block keeps the cancelling answer apart from the accepting
        // one below.
        auto cancel = answerDialog<QPrintDialog>([](QPrintDialog* d) { d->reject(); });
        EXPECT_FALSE(view->services().printPages({1, 2}));
    }
    // Accepted: the job goes to a PDF file, as a user may choose in the dialog.
    auto accept = answerDialog<QPrintDialog>([&](QPrintDialog* d) {
        // The dialog must already show landscape, taken from the figures' paper, before the test
        // touches the printer.
        EXPECT_EQ(d->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        d->printer()->setOutputFormat(QPrinter::PdfFormat);
        d->printer()->setOutputFileName(pdf);
        static_cast<QDialog*>(d)->done(QDialog::Accepted);
    });
    // Asserted, because every later check reads the PDF this job writes.
    ASSERT_TRUE(view->services().printPages({1, 2}));
    // Dropping the handler here means no dialog answer is pending while the external tools read
    // the file.
    accept.reset();

    const auto info = run("pdfinfo", {pdf});
    ASSERT_TRUE(info);
    // The word boundary keeps a count such as 20 from matching 2.
    EXPECT_TRUE(info->contains(QRegularExpression(R"(Pages:\s+2\b)"))) << info->toStdString();
    for (int page : {1, 2}) {
        const auto pageInfo =
            run("pdfinfo", {"-f", QString::number(page), "-l", QString::number(page), pdf});
        ASSERT_TRUE(pageInfo);
        EXPECT_TRUE(
            pageInfo->contains(QRegularExpression(R"(size:\s+84[12](\.\d+)? x 595(\.\d+)? pts)")))
            << "landscape A4 on page " << page << ": " << pageInfo->toStdString();
    }
    // The window fills the left 0.90909 of the width (765.4 points) and the
    // full height: its corner words lie in its corners, stretched with it.
    const double right = 0.90909 * 841.89, bottom = 595.28;
    const std::pair<QString, QString> corners[] = {{"CHARTTOP", "CHARTEND"},
                                                   {"TURNTOP", "TURNEND"}};
    for (int page = 1; page <= 2; ++page) {
        const auto words = wordsOnPage(pdf, page);
        const auto& [top, end] = corners[page - 1];
        ASSERT_TRUE(words.count(top) && words.count(end)) << "page " << page;
        // The top word starts within 8 points of the page's left edge and 10 of its top: the label
        // at y 581 of 600 maps to the page top because y counts up from the window's bottom.
        EXPECT_LT(words.at(top).xMin, 8);
        EXPECT_LT(words.at(top).yMin, 10);
        // The end word must reach within 12 points of 765.35 (0.90909 x 841.89) but not more than
        // half a point past it, which shows the window was scaled to the paper's 0.90909 and not
        // to the full width.
        EXPECT_GT(words.at(end).xMax, right - 12);
        EXPECT_LE(words.at(end).xMax, right + 0.5);
        EXPECT_GT(words.at(end).yMax, bottom - 12);
        // Each page must hold only its own window's words.
        EXPECT_EQ(words.count(page == 1 ? "TURNTOP" : "CHARTTOP"), 0u) << "one window a page";
    }
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A raster picture of the window would appear in the file as an image object, so its absence
    // shows the page was drawn as text and lines.
    EXPECT_FALSE(file.readAll().contains("/Subtype /Image")) << "no picture of the window";
}

TEST_F(QtViewTest, SavesThePictureOfAWindowAsPngSvgAndPdf) {
    pageFigure(model, "CHARTTOP", "CHARTEND");
    view->sync();
    QTemporaryDir temp;
    // Width and height matter only for PNG here; SVG and PDF are saved with 0 x 0 and take the
    // window's own size.
    auto save = [&](const std::string& format, int width, int height) {
        graphics::ImageChoice choice;
        choice.cancelled = false;
        choice.file = temp.filePath(QString::fromStdString("chart." + format)).toStdString();
        choice.format = format;
        choice.width = width;
        choice.height = height;
        view->services().saveFigureImage(1, choice);
        return QString::fromStdString(choice.file);
    };

    // PNG at the size asked for, not the window's, with the chart drawn in it.
    const QImage png(save("png", 1200, 500));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(1200, 500));
    // Column 5 of the middle row lies left of the chart box, which starts at 0.1 x 1200 = 120, so
    // it shows the window's beige.
    EXPECT_EQ(QColor(png.pixel(5, 250)), toQColor(kBeige));
    int dark = 0;
    // On row 250, the middle of 500, the box's sides fall at x 120 and 0.7 x 1200 = 840, both
    // inside 100 to 879; a pixel counts as dark when its red and green are both below 60.
    for (int x = 100; x < 880; ++x) {
        dark += qRed(png.pixel(x, 250)) < 60 && qGreen(png.pixel(x, 250)) < 60 ? 1 : 0;
    }
    EXPECT_GE(dark, 2) << "the chart's box crosses the middle row at 0.1 and 0.7 of the width";

    // SVG that another program reads.
    const QString svg = save("svg", 0, 0);
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QByteArray svgText = svgFile.readAll();
    EXPECT_TRUE(svgText.contains("<svg"));
    EXPECT_TRUE(svgText.contains("CHARTTOP")) << "words stay text";
    if (!QStandardPaths::findExecutable("rsvg-convert").isEmpty()) {
        const QString rendered = temp.filePath("svg.png");
        // run yields a value only when the tool exits with status 0; its output goes to the file
        // named by -o.
        EXPECT_TRUE(run("rsvg-convert", {"-o", rendered, svg}));
        const QImage back(rendered);
        EXPECT_NEAR(back.width(), 800, 1);  // the size goes through millimetres
        EXPECT_NEAR(back.height(), 600, 1);
    }

    // PDF of the window's size in points.
    const QString pdf = save("pdf", 0, 0);
    // The 800 x 600 pixel window comes out as 600 x 450 points, 0.75 points a pixel.
    if (const auto info = run("pdfinfo", {pdf})) {
        EXPECT_TRUE(info->contains(QRegularExpression(R"(size:\s+600(\.0+)? x 450(\.0+)? pts)")))
            << info->toStdString();
    } else {
        // Without pdfinfo, only the PDF header is checked.
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    }

    // Failures say what to fix.
    struct Bad {
        std::string file, format;
        int width, height;
        const char* says;
    };
    // The folders on this path do not exist, and saving must fail rather than make them, for PNG
    // and SVG alike.
    const std::string missing = temp.filePath("no/such/folder/chart.png").toStdString();
    const std::string fine = temp.filePath("x.png").toStdString();
    for (const Bad& b : {Bad{missing, "png", 100, 100, "cannot be written"},
                         Bad{missing, "svg", 0, 0, "cannot be written"},
                         Bad{fine, "png", 0, 100, "choose a width"},
                         Bad{fine, "png", 100, 20000, "choose a width"},
                         Bad{fine, "gif", 100, 100, "PNG, SVG or PDF"}}) {
        // Aggregate order: cancelled, file, format, width, height.
        graphics::ImageChoice choice{false, b.file, b.format, b.width, b.height};
        try {
            view->services().saveFigureImage(1, choice);
            // Reached only when nothing was thrown; a throw of any type other than Error leaves
            // the try and fails the test by itself.
            ADD_FAILURE() << b.format << " " << b.width << " x " << b.height << " was accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
    graphics::ImageChoice closed{false, fine, "png", 100, 100};
    // Only figure 1 was made, so figure 5 names no window.
    EXPECT_THROW(view->services().saveFigureImage(5, closed), Error) << "no such window";
}

TEST_F(QtViewTest, ImageDialogAsksForFileFormatAndPngSize) {
    pageFigure(model, "CHARTTOP", "CHARTEND");
    view->sync();
    QTemporaryDir temp;
    const std::string folder = temp.path().toStdString();
    auto chooseFile = [](QDialog* d, const QString& name) {
        auto* files = qobject_cast<QFileDialog*>(d);
        // Returning false leaves dialogs other than the file dialog to the caller's own handling.
        if (!files) return false;
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        files->selectFile(name);
        d->done(QDialog::Accepted);
        return true;
    };

    {
        bool sizeAsked = false;
        auto answers = answerDialogs([&](QDialog* d) {
            if (qobject_cast<QFileDialog*>(d)) {
                EXPECT_EQ(d->windowTitle(), "Save chart as image");
                // The file dialog must open in the folder passed to chooseImageFile.
                EXPECT_EQ(qobject_cast<QFileDialog*>(d)->directory().absolutePath(), temp.path());
                return chooseFile(d, "shot.png");
            }
            // The size dialog is recognised by its object name, and its spin boxes by the names
            // width and height.
            if (d->objectName() != "PictureSize") return false;
            sizeAsked = true;
            auto* width = d->findChild<QSpinBox*>("width");
            auto* height = d->findChild<QSpinBox*>("height");
            EXPECT_EQ(width->value(), 800) << "starts at the window's size";
            EXPECT_EQ(height->value(), 600);
            width->setValue(1024);
            height->setValue(768);
            d->accept();
            return true;
        });
        // The format comes from the chosen file's .png ending, and the size from the values typed
        // into the size dialog.
        const graphics::ImageChoice png = view->services().chooseImageFile(1, folder);
        EXPECT_TRUE(sizeAsked);
        EXPECT_FALSE(png.cancelled);
        EXPECT_EQ(png.format, "png");
        EXPECT_EQ(png.file, temp.filePath("shot.png").toStdString());
        EXPECT_EQ(png.width, 1024);
        EXPECT_EQ(png.height, 768);
    }
    {
        // This handler answers file dialogs only, so the SVG choice is expected to finish without
        // a size dialog, with its format taken from the .svg ending.
        auto answers = answerDialogs([&](QDialog* d) { return chooseFile(d, "drawing.svg"); });
        const graphics::ImageChoice svg = view->services().chooseImageFile(1, folder);
        EXPECT_FALSE(svg.cancelled);
        EXPECT_EQ(svg.format, "svg");
    }
    {
        // Cancelling the size dialog cancels the whole choice.
        auto answers = answerDialogs([&](QDialog* d) {
            if (qobject_cast<QFileDialog*>(d)) return chooseFile(d, "shot.png");
            // Any dialog other than the file dialog, here the size dialog, is rejected.
            d->reject();
            return true;
        });
        EXPECT_TRUE(view->services().chooseImageFile(1, folder).cancelled);
    }
}

TEST_F(QtViewTest, CopiedTextReachesTheClipboard) {
    // Tabs and newlines must reach the clipboard unchanged, as they separate columns and rows.
    view->services().copyText("velocity\tforce\n0.1\t25\n");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "velocity\tforce\n0.1\t25\n");
}

TEST_F(QtViewTest, RightClickOnTheChartShowsItsMenu) {
    graphics::Figure& f = addFigure(400, 300);
    graphics::Axes chart;
    chart.tag = "plotwindow";
    chart.position = {0.1, 0.1, 0.6, 0.8};
    int saved = 0;
    const graphics::ObjectId status =
        model.addControl(f.number, label("waiting", {300, 10, 90, 20}, graphics::Align::Left));
    // Each entry holds its text, its action and an enabled test: the first, with nullptr, shows
    // enabled and the second, whose test returns false, shows disabled.
    chart.contextMenu = {
        {"Save chart as image\u2026",
         [&] {
             ++saved;
             model.control(status).string = "saved";
         },
         nullptr},
        {"Find valving for the imported curve\u2026", [] {}, [] { return false; }},
    };
    model.addAxes(f.number, chart);
    // A hidden axes over the whole window, as the identification list lies.
    graphics::Axes overlay;
    overlay.position = {0, 0, 1, 1};
    overlay.visible = false;
    model.addAxes(f.number, overlay);
    view->sync();

    auto* plot = widget<ChartWidget>(1, "plotwindow");
    ASSERT_NE(plot, nullptr);
    QStringList shown;
    std::vector<bool> enabled;
    auto chooser = std::make_unique<QTimer>();
    // Every 20 ms the timer looks for a visible menu, records each entry's text and enabled state,
    // triggers the first entry and hides the menu.
    QObject::connect(chooser.get(), &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* menu = qobject_cast<QMenu*>(w);
            if (!menu || !menu->isVisible()) continue;
            for (QAction* a : menu->actions()) {
                shown << a->text();
                enabled.push_back(a->isEnabled());
            }
            menu->actions().front()->trigger();
            menu->hide();
        }
    });
    chooser->start(20);
    // The click goes to the window at the plot box's centre rather than straight to the chart, so
    // it passes through what lies on top, the hidden overlay here.
    QTest::mouseClick(window(1)->windowHandle(), Qt::RightButton, {}, plot->plotBox().center());
    // Waits up to 250 x 20 ms, about 5 seconds, for the entry's action to run.
    for (int i = 0; i < 250 && saved == 0; ++i) QTest::qWait(20);
    // Stopping the timer before the checks keeps it from touching later menus.
    chooser.reset();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(shown, (QStringList{"Save chart as image\u2026",
                                  "Find valving for the imported curve\u2026"}));
    EXPECT_EQ(enabled, (std::vector<bool>{true, false}));
    // The entry ran as an action: the window shows what it changed.
    EXPECT_EQ(widget<QLabel>(1, "waiting")->text(), "saved");

    // A menu of no entries shows nothing.
    model.axes(f.children[1]).contextMenu.clear();
    EXPECT_EQ(plot->buildContextMenu(), nullptr);
}

TEST_F(QtViewTest, FailedRadioActionUndoesTheClicksToggle) {
    addFigure(200, 100);
    Control radio;
    radio.style = ControlStyle::RadioButton;
    radio.tag = "SIUnits";
    radio.position = {69, 37, 14, 13};
    graphics::ObjectId id = 0;
    std::string failure;
    radio.onClick = [&] {
        // The first failure mode throws an Error out of the click action.
        if (failure == "throws") throw Error("The limit box \"vmax\" holds \"abc\", not a number.");
        // The dispatcher's guard reports an error without throwing.
        if (failure == "reports") view->services().showError("The action failed.");
    };
    id = model.addControl(1, radio);
    view->sync();
    auto* button = widget<QRadioButton>(1, "SIUnits");
    ASSERT_NE(button, nullptr);
    for (const char* how : {"throws", "reports"}) {
        SCOPED_TRACE(how);
        failure = how;
        // (7, 6) lies inside the 14 x 13 button.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, 6));
        // After a failed action the model keeps value 0 and the button shows unchecked again: the
        // click's toggle was undone.
        EXPECT_EQ(model.control(id).value, 0);
        EXPECT_FALSE(button->isChecked());
    }
    failure.clear();
    // With no failure the same click sets value 1 and leaves the button checked.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, 6));
    EXPECT_EQ(model.control(id).value, 1);
    EXPECT_TRUE(button->isChecked());
}

TEST_F(QtViewTest, CloseBoxRunsTheWindowsCloseRequest) {
    graphics::Figure& main = addFigure(200, 100);
    // Figure 2 hides instead of closing on its own close box, so only the request's closeFigure
    // call removes it.
    addFigure(200, 100).hideOnClose = true;
    int requests = 0;
    // The request closes figure 2 before figure 1, its own window.
    main.closeRequest = [&] {
        ++requests;
        model.closeFigure(2);
        model.closeFigure(1);
    };
    view->sync();
    // The close box runs the request once, and the request does the closing.
    window(1)->close();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(model.openFigures().empty()) << "both windows went";
    // The figure is gone, so the view has no window for number 1.
    EXPECT_EQ(window(1), nullptr);

    // A request that fails still lets the close box close its window.
    graphics::Figure& other = addFigure(200, 100);
    // The number is kept for the checks after the window has gone.
    const int n = other.number;
    other.closeRequest = [] { throw Error("The action \"exit\" is not available yet."); };
    view->sync();
    window(n)->close();
    // Although the request threw, the figure is closed.
    EXPECT_FALSE(model.isOpen(n));
}

TEST(TabOrder, FollowsRowsTopToBottomThenLeftToRight) {
    // A Qt application object must exist before any QWidget is made.
    application();
    QWidget parent;
    // Geometry in Qt's top-left pixels, cut from the main window's lower rows.
    struct Place {
        const char* name;
        QRect rect;
    };
    // The places are in no order, so the result can come from their geometry alone.
    const Place places[] = {
        {"Rescale", QRect(301, 477, 53, 17)}, {"xmin", QRect(92, 477, 40, 17)},
        {"USUnits", QRect(68, 489, 14, 13)},  {"SIUnits", QRect(68, 472, 14, 13)},
        {"xmax", QRect(145, 477, 40, 17)},    {"Import", QRect(198, 429, 53, 17)},
        {"Save", QRect(73, 429, 53, 17)},     {"holdimport", QRect(198, 448, 14, 13)},
        {"Setting", QRect(348, 64, 40, 17)},  {"EXIT", QRect(335, 602, 53, 19)},
    };
    std::vector<QWidget*> widgets;
    for (const Place& p : places) {
        auto* w = new QWidget(&parent);
        w->setObjectName(p.name);
        w->setGeometry(p.rect);
        widgets.push_back(w);
    }
    QStringList order;
    for (QWidget* w : tabOrder(widgets)) order << w->objectName();
    // The expected order puts USUnits (y 489) before xmin (y 477): the radio pair at x 68 and the
    // boxes from x 92 to 301 overlap in height and are taken as one row, read left to right.
    EXPECT_EQ(order, (QStringList{"Setting", "Save", "Import", "holdimport", "SIUnits", "USUnits",
                                  "xmin", "xmax", "Rescale", "EXIT"}));
}

TEST(PlaceBeside, MovesAWindowOffAnotherWhereTheScreenHasRoom) {
    // Given as x, y, width, height, this window spans x 322 to 710 and y 400 to 1022.
    const PixelRect mainWindow{322, 400, 388, 622};
    struct Case {
        const char* name;
        PixelRect place;
        int screenWidth;
        int expectedX;
    };
    // "Above it" ends at y 390, short of the main window's 400, so it does not overlap and stays
    // where it is; "not overlapping" starts at x 900, right of 710.
    const Case cases[] = {
        {"room on the right", {200, 300, 880, 600}, 1920, 322 + 388 + kBesideGap},
        {"room on the left only", {600, 300, 300, 600}, 1000, 322 - kBesideGap - 300},
        {"no room on either side", {200, 300, 880, 600}, 1280, 200},
        {"not overlapping", {900, 300, 300, 600}, 1920, 900},
        {"above it", {200, 0, 880, 390}, 1280, 200},
    };
    for (const Case& c : cases) {
        const PixelRect placed = placeBeside(c.place, mainWindow, c.screenWidth);
        EXPECT_EQ(placed.x, c.expectedX) << c.name;
        // Only x may change: y, width and every case's place keep their values.
        EXPECT_EQ(placed.y, c.place.y) << c.name;
        EXPECT_EQ(placed.width, c.place.width) << c.name;
    }
}

}  // namespace
}  // namespace kelmodex::qtui::test
