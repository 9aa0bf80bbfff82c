// The list of measured curves on the chart: Import and Roehrig adding to it, the Hold boxes
// keeping each entry through a redraw, the unit switch and Clear over every entry, Show, labels,
// styles and Remove, and the % differences at the speed points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <tuple>

#include "model/units.h"
#include "plot/curvenumberswindow.h"
#include "plot/curvetable.h"
#include "plot/measuredlist.h"
#include "plot/measuredwindow.h"
#include "plot/speedlabels.h"
#include "tests/files/files_session.h"

namespace kelmodex {
namespace {

using testing::errorOf;
using testing::writeFileBytes;
namespace fs = std::filesystem;

// A Roehrig export: three header lines, the zero row, then the compression velocity (negative),
// compression force, rebound velocity and rebound force, in inches/s and lbs.
std::string roehrigText(double scale) {
    return "Roehrig export\nTest\nVelocity Force\n0, 0, 0, 0\n-1, " + std::to_string(100 * scale) +
           ", 1, " + std::to_string(-90 * scale) + "\n-2, " + std::to_string(180 * scale) + ", 2, " +
           std::to_string(-170 * scale) + "\n";
}

core::MeasuredCurve runCurve(double scale, model::Units units = model::Units::US) {
    core::MeasuredCurve c;
    c.kind = core::MeasuredKind::DynoRun;
    c.source = "run.csv";
    c.compressionVelocity = {0, 1.5, 3};
    c.compressionForce = {0, 70 * scale, 130 * scale};
    c.reboundVelocity = {0, 1.5, 3};
    c.reboundForce = {0, -60 * scale, -120 * scale};
    c.units = units;
    return c;
}

class Measured : public ::testing::Test, public testing::FilesSession {
  protected:
    fs::path file(const std::string& name, const std::string& bytes) {
        const fs::path p = scratch.curveFolder() / name;
        writeFileBytes(p, bytes);
        return p;
    }
    void importText(const std::string& name, const std::string& text) {
        willOpen(file(name, text));
        run("import");
        ASSERT_EQ(services.errors, 0) << services.lastError;
    }
    void roehrigFile(const std::string& name, double scale) {
        willOpen(file(name, roehrigText(scale)));
        run("roehrig");
        ASSERT_EQ(services.errors, 0) << services.lastError;
    }
    // Two imports, two Roehrig exports and a raw run's curve, in US units.
    void fillList() {
        importText("a.txt", "0 0 0\n1 50 -40\n2 90 -70\n");
        importText("b.txt", "0 0 0\n1 60 -45\n2 110 -80\n");
        roehrigFile("d1.txt", 1);
        roehrigFile("d2.txt", 1.2);
        plot::addMeasuredCurve(app, runCurve(1));
        ASSERT_EQ(app.state.measured.size(), 5u);
    }
    // How many chart lines draw the entry's compression branch in its own colour and style.
    long drawn(const core::MeasuredCurve& c) {
        const graphics::Line style = plot::measuredLine(c);
        return std::count_if(chart().lines.begin(), chart().lines.end(), [&](const auto& l) {
            return l.color == style.color && l.style == style.style && l.x == c.compressionVelocity &&
                   l.y == c.compressionForce;
        });
    }
    bool named(const std::string& label) {
        const auto& n = app.state.chartNotes;
        return std::find(n.begin(), n.end(), label) != n.end();
    }
    const core::MeasuredCurve& entry(std::size_t i) { return app.state.measured.at(i); }
};

TEST_F(Measured, ImportAndRoehrigAddEntriesAndTheGlobalsKeepTheLastOfEach) {
    fillList();
    const auto& m = app.state.measured;
    const std::vector<std::string> labels = {"Imported curve", "Imported curve 2",
                                             "Dynamometer curve", "Dynamometer curve 2",
                                             "Dyno run"};
    std::set<std::pair<std::string, std::string>> styles;
    std::set<int> ids;
    for (std::size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].label, labels[i]);
        EXPECT_TRUE(m[i].show);
        EXPECT_EQ(m[i].units, model::Units::US);
        styles.insert({m[i].color, m[i].lineStyle});
        ids.insert(m[i].id);
    }
    EXPECT_EQ(styles.size(), m.size()) << "every entry has a colour and style of its own";
    EXPECT_EQ(ids.size(), m.size());
    // The first import and the first export keep the lines they always had.
    EXPECT_EQ(std::make_pair(m[0].color, m[0].lineStyle), std::make_pair(std::string("b"), std::string("--")));
    EXPECT_EQ(std::make_pair(m[2].color, m[2].lineStyle), std::make_pair(std::string("k"), std::string("--")));
    // The globals hold the last import and the last export.
    EXPECT_EQ(app.state.import.at(2, 1), 110);
    EXPECT_EQ(app.state.Cforce, (core::Row{0, 120, 216}));
    ASSERT_NE(plot::importEntry(app.state), nullptr);
    EXPECT_EQ(plot::importEntry(app.state)->id, m[1].id);
    ASSERT_NE(plot::roehrigEntry(app.state), nullptr);
    EXPECT_EQ(plot::roehrigEntry(app.state)->id, m[3].id);
    // Each was drawn at once, whatever the Hold boxes say.
    for (const core::MeasuredCurve& c : m) EXPECT_GE(drawn(c), 1) << c.label;

    // A refused file adds nothing.
    willOpen(file("bad.txt", "no numbers\n"));
    EXPECT_THROW(run("roehrig"), Error);
    EXPECT_EQ(app.state.measured.size(), 5u);
}

// A curve that cannot be drawn is refused before the list or the chart changes.
TEST_F(Measured, ACurveThatCannotBeDrawnIsNotAdded) {
    plot();
    const std::size_t lines = chart().lines.size();
    struct Case {
        const char* name;
        core::MeasuredCurve curve;
        const char* says;
    };
    std::vector<Case> cases;
    cases.push_back({"unequal counts", runCurve(1), "unequal velocity and force counts"});
    cases.back().curve.reboundForce.pop_back();
    cases.push_back({"unknown colour", runCurve(1), "#rrggbb"});
    cases.back().curve.color = "#12zz56";
    cases.back().curve.lineStyle = "--";
    cases.push_back({"unknown style", runCurve(1), "use --, :, -. or -"});
    cases.back().curve.color = "r";
    cases.back().curve.lineStyle = "~~";
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.curve.label = "Bad run";
        const std::string message = errorOf([&] { plot::addMeasuredCurve(app, c.curve); });
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_TRUE(app.state.measured.empty());
        EXPECT_EQ(chart().lines.size(), lines);
    }
    // A colour alone takes a whole pair of the table.
    core::MeasuredCurve half = runCurve(1);
    half.color = "r";
    const int id = plot::addMeasuredCurve(app, half);
    EXPECT_FALSE(plot::findMeasuredCurve(app.state, id)->lineStyle.empty());
}

// A redraw keeps each shown entry while its Hold box is ticked, drawn in its own style and named
// by its label; an entry whose box is not ticked leaves the chart but stays in the list.
TEST_F(Measured, ARedrawKeepsTheEntriesTheirHoldBoxesKeep) {
    fillList();
    struct Case {
        bool holdimport, holdroehrig;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::to_string(c.holdimport) + std::to_string(c.holdroehrig));
        tick("holdimport", c.holdimport);
        tick("holdroehrig", c.holdroehrig);
        for (const char* action : {"view", "rescale"}) {
            SCOPED_TRACE(action);
            run(action);
            for (const core::MeasuredCurve& e : app.state.measured) {
                const bool held = e.kind == core::MeasuredKind::Import ? c.holdimport : c.holdroehrig;
                EXPECT_EQ(drawn(e) > 0, held) << e.label;
                EXPECT_EQ(named(e.label), held) << e.label;
            }
            EXPECT_EQ(app.state.measured.size(), 5u);
        }
    }
    // The entry the globals hold is drawn where it always was: by the chart's redraw and again
    // by the held-curve redraw after Plot; the other import once.
    run("view");
    EXPECT_EQ(drawn(entry(1)), 2);
    EXPECT_EQ(drawn(entry(0)), 1);
}

TEST_F(Measured, TheUnitSwitchConvertsEveryEntryBothWaysAndTheGlobalsStayTheirsEntries) {
    fillList();
    tick("holdimport", true);
    tick("holdroehrig", true);
    const std::vector<core::MeasuredCurve> before = app.state.measured;
    clickRadio("SIUnits", "si");
    for (std::size_t i = 0; i < before.size(); ++i) {
        const core::MeasuredCurve& c = entry(i);
        EXPECT_EQ(c.units, model::Units::SI);
        for (std::size_t k = 0; k < c.compressionVelocity.size(); ++k) {
            EXPECT_DOUBLE_EQ(c.compressionVelocity[k], before[i].compressionVelocity[k] / model::kUsVelocityFactor);
            EXPECT_DOUBLE_EQ(c.compressionForce[k], before[i].compressionForce[k] * model::kUsForceDivisor);
            EXPECT_DOUBLE_EQ(c.reboundForce[k], before[i].reboundForce[k] * model::kUsForceDivisor);
        }
        // Drawn where the SI chart puts it; the export the globals hold is drawn by the
        // held-curve redraw only, which a unit switch does not run.
        if (i != 3) EXPECT_GE(drawn(c), 1) << c.label;
    }
    ASSERT_NE(plot::importEntry(app.state), nullptr);
    EXPECT_EQ(plot::importEntry(app.state)->id, before[1].id);
    ASSERT_NE(plot::roehrigEntry(app.state), nullptr);
    EXPECT_EQ(plot::roehrigEntry(app.state)->id, before[3].id);

    // A raw run in SI joins an SI chart as it is, and goes back with the rest.
    const int id = plot::addMeasuredCurve(app, runCurve(2, model::Units::SI));
    EXPECT_EQ(plot::findMeasuredCurve(app.state, id)->compressionForce[2], 260);
    clickRadio("USUnits", "us");
    for (std::size_t i = 0; i < before.size(); ++i) {
        for (std::size_t k = 0; k < before[i].compressionForce.size(); ++k) {
            EXPECT_NEAR(entry(i).compressionForce[k], before[i].compressionForce[k], 1e-12 * 200);
            EXPECT_NEAR(entry(i).reboundVelocity[k], before[i].reboundVelocity[k], 1e-12 * 3);
        }
        EXPECT_EQ(entry(i).units, model::Units::US);
    }
    EXPECT_NEAR(plot::findMeasuredCurve(app.state, id)->compressionForce[2],
                260 / model::kUsForceDivisor, 1e-9);

    // A refused switch converts no entry.
    const std::vector<core::MeasuredCurve> kept = app.state.measured;
    type("ymax", "abc");
    EXPECT_THROW(clickRadio("SIUnits", "si"), Error);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(entry(i).compressionForce, kept[i].compressionForce);
        EXPECT_EQ(entry(i).units, kept[i].units);
    }
}

TEST_F(Measured, ClearKeepsTheHeldEntriesAndTheListWhateverItClears) {
    fillList();
    plot();
    plot();
    struct Case {
        bool clearall, holdimport, holdroehrig;
    };
    for (const Case c : {Case{true, true, false}, Case{true, false, true}, Case{false, true, true},
                         Case{true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.clearall) + std::to_string(c.holdimport) +
                     std::to_string(c.holdroehrig));
        tick("clearall", c.clearall);
        tick("holdimport", c.holdimport);
        tick("holdroehrig", c.holdroehrig);
        run("clear");
        for (const core::MeasuredCurve& e : app.state.measured) {
            const bool held = e.kind == core::MeasuredKind::Import ? c.holdimport : c.holdroehrig;
            EXPECT_EQ(drawn(e) > 0, held) << e.label;
            EXPECT_EQ(named(e.label), held) << e.label;
        }
        EXPECT_EQ(app.state.measured.size(), 5u);
        plot();
    }
}

TEST_F(Measured, ShowLabelStyleAndRemoveRedrawTheChart) {
    fillList();
    tick("holdimport", true);
    tick("holdroehrig", true);
    plot();
    const int first = entry(0).id, run = entry(4).id, current = entry(3).id;

    plot::setMeasuredShown(app, first, false);
    EXPECT_EQ(drawn(entry(0)), 0);
    EXPECT_FALSE(named("Imported curve"));
    plot::setMeasuredShown(app, first, true);
    EXPECT_EQ(drawn(entry(0)), 1);

    // The entry the globals hold follows its Show tick and style too.
    plot::setMeasuredShown(app, current, false);
    EXPECT_EQ(drawn(entry(3)), 0);
    EXPECT_FALSE(named("Dynamometer curve 2"));
    plot::setMeasuredShown(app, current, true);
    plot::setMeasuredStyle(app, current, "#008080", ":");
    EXPECT_EQ(drawn(entry(3)), 1);
    EXPECT_EQ(entry(3).lineStyle, ":");

    plot::setMeasuredLabel(app, run, "  Baseline run ");
    EXPECT_EQ(entry(4).label, "Baseline run");
    EXPECT_TRUE(named("Baseline run"));
    // Refusals say what to do and change nothing.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"Imported curve", "Another measured curve is labelled"}, {"   ", "needs a label"}};
    for (const auto& [typed, says] : refused) {
        // A lambda may not capture a structured binding before C++20 in every compiler.
        const std::string label = typed;
        const std::string message = errorOf([&] { plot::setMeasuredLabel(app, run, label); });
        EXPECT_NE(message.find(says), std::string::npos) << message;
        EXPECT_EQ(entry(4).label, "Baseline run");
    }
    const std::string bad = errorOf([&] { plot::setMeasuredStyle(app, run, "#12345z", "--"); });
    EXPECT_NE(bad.find("#rrggbb"), std::string::npos) << bad;

    // A refused redraw takes the change back.
    type("xmax", "none");
    EXPECT_THROW(plot::setMeasuredShown(app, run, false), Error);
    EXPECT_TRUE(plot::findMeasuredCurve(app.state, run)->show);
    type("xmax", "10");

    const core::MeasuredCurve gone = entry(4);
    plot::removeMeasuredCurve(app, run);
    EXPECT_EQ(plot::findMeasuredCurve(app.state, run), nullptr);
    EXPECT_EQ(drawn(gone), 0);
    EXPECT_FALSE(named("Baseline run"));
    plot::removeMeasuredCurve(app, run);  // nothing left to remove
    EXPECT_EQ(app.state.measured.size(), 4u);

    // Removing the curve the globals hold hands them the one before it, and the chart follows.
    const core::MeasuredCurve second = entry(3);
    plot::removeMeasuredCurve(app, current);
    EXPECT_EQ(app.state.Cforce, entry(2).compressionForce);
    EXPECT_EQ(plot::roehrigEntry(app.state)->id, entry(2).id);
    EXPECT_EQ(drawn(second), 0);
    plot::removeMeasuredCurve(app, entry(2).id);
    EXPECT_TRUE(app.state.Cvel.empty());
    EXPECT_FALSE(named("Dynamometer curve"));
    plot::removeMeasuredCurve(app, entry(1).id);
    const core::MeasuredCurve lastImport = entry(0);
    plot::removeMeasuredCurve(app, entry(0).id);
    EXPECT_EQ(app.state.import, core::NumberMatrix::row({0, 0, 0}));
    EXPECT_TRUE(app.state.measured.empty());
    EXPECT_EQ(drawn(lastImport), 0);
}

// Two raw runs on an SI chart, worked by hand at the default speed points 0.025, 0.05, 0.125 and
// 0.25 m/s (the last beyond both curves, so none there).
TEST_F(Measured, TheDifferencesAtTheSpeedPointsMatchAHandWorkedCase) {
    clickRadio("SIUnits", "si");
    tick("holdroehrig", true);
    core::MeasuredCurve base, other;
    for (core::MeasuredCurve* c : {&base, &other}) {
        c->kind = core::MeasuredKind::DynoRun;
        c->units = model::Units::SI;
        c->compressionVelocity = c->reboundVelocity = {0, 0.1, 0.2};
    }
    base.label = "Base";
    base.compressionForce = {0, 100, 200};
    base.reboundForce = {0, -100, -200};
    other.label = "Other";
    other.compressionForce = {0, 120, 180};
    other.reboundForce = {0, -90, -250};
    const int b = plot::addMeasuredCurve(app, base);
    plot::addMeasuredCurve(app, other);
    const std::string baseName = plot::measuredRowName(app.state, *plot::findMeasuredCurve(app.state, b));

    plot::setSpeedDifferences(app, baseName, true);
    std::set<std::tuple<double, double, std::string>> shown;
    for (const graphics::TextItem& t : chart().texts) {
        if (t.tag == "speeddifference") shown.insert({t.x, std::round(t.y * 1000) / 1000, t.string});
    }
    const std::set<std::tuple<double, double, std::string>> expected = {
        {0.025, 30, "+20%"},   {0.05, 60, "+20%"},    {0.125, 135, "+8.0%"},
        {0.025, -22.5, "-10%"}, {0.05, -45, "-10%"}, {0.125, -130, "+4.0%"}};
    EXPECT_EQ(shown, expected);

    // Off with the tick, and without a baseline.
    plot::setSpeedDifferences(app, baseName, false);
    EXPECT_TRUE(std::none_of(chart().texts.begin(), chart().texts.end(),
                             [](const auto& t) { return t.tag == "speeddifference"; }));
    EXPECT_EQ(plot::percentText(-0.04), "0%");
    EXPECT_EQ(plot::percentText(9.96), "+10%");
    EXPECT_EQ(plot::percentText(-12.4), "-12%");
}

// Curve numbers' rows and baseline pop-up hold every measured curve the chart shows.
TEST_F(Measured, CurveNumbersListsEveryShownEntry) {
    fillList();
    tick("holdimport", true);
    tick("holdroehrig", true);
    plot();
    const auto branches = plot::chartBranches(app.state, app.state, false);
    std::set<std::string> ids;
    for (const plot::ChartBranch& b : branches) ids.insert(b.id);
    for (const core::MeasuredCurve& c : app.state.measured) {
        EXPECT_EQ(ids.count("Comp: " + c.label), 1u) << c.label;
        EXPECT_EQ(ids.count("Reb: " + c.label), 1u) << c.label;
    }
    // Curve numbers offers each of them as a baseline.
    const int numbers = plot::openCurveNumbers(app);
    const std::vector<std::string> items = app.gfx.findControl(numbers, "baseline")->items;
    for (const char* want : {"Import 1 compression", "Import 2 rebound", "Dyno 3 compression",
                             "Dyno 4 rebound", "Run compression"}) {
        EXPECT_NE(std::find(items.begin(), items.end(), want), items.end()) << want;
    }
    // The rows keep their names while one import is in the list.
    plot::removeMeasuredCurve(app, entry(0).id);
    bool import = false;
    for (const plot::ChartBranch& b : plot::chartBranches(app.state, app.state, false)) {
        import = import || (b.curve == "Import" && b.id == "Comp: Imported curve 2");
    }
    EXPECT_TRUE(import);
}

// The window from the chart menu: a row per entry that follows every action, and its Show tick,
// label box, style pop-up, Remove button and baseline pop-up acting on the list and the chart.
TEST_F(Measured, TheWindowShowsARowPerEntryAndActsOnIt) {
    tick("holdimport", true);
    tick("holdroehrig", true);
    importText("a.txt", "0 0 0\n1 50 -40\n2 90 -70\n");
    plot();
    const auto menu = [this](const std::string& label) -> graphics::MenuEntry& {
        for (graphics::MenuEntry& e : app.gfx.axes(app.state.plothandle).contextMenu) {
            if (e.label == label) return e;
        }
        throw std::runtime_error("no menu entry " + label);
    };
    menu("Measured curves\u2026").run();
    const int n = app.state.measuredWindow;
    ASSERT_TRUE(app.gfx.isOpen(n));
    EXPECT_EQ(app.gfx.figure(n).name, "Measured curves");
    const auto in = [this, n](const std::string& tag) -> graphics::Control& {
        graphics::Control* c = app.gfx.findControl(n, tag);
        if (!c) throw std::runtime_error("no control " + tag);
        return *c;
    };
    EXPECT_TRUE(in("show1").visible);
    EXPECT_FALSE(in("show2").visible);
    EXPECT_EQ(in("label1").string, "Imported curve");

    // The window follows the actions that add to the list.
    roehrigFile("d.txt", 1);
    plot::addMeasuredCurve(app, runCurve(1));
    plot();
    EXPECT_TRUE(in("show3").visible);
    EXPECT_EQ(in("label2").string, "Dynamometer curve");
    EXPECT_NE(in("source3").string.find("run.csv"), std::string::npos) << in("source3").string;

    in("show3").value = 0;
    in("show3").onClick();
    EXPECT_FALSE(entry(2).show);
    EXPECT_EQ(drawn(entry(2)), 0);
    in("show3").value = 1;
    in("show3").onClick();
    EXPECT_EQ(drawn(entry(2)), 1);

    in("label3").string = "Test day run";
    in("label3").onClick();
    EXPECT_EQ(entry(2).label, "Test day run");
    EXPECT_TRUE(named("Test day run"));
    in("label3").string = "Imported curve";
    EXPECT_THROW(in("label3").onClick(), Error);
    EXPECT_EQ(in("label3").string, "Test day run") << "the box shows the label kept";

    in("style3").value = 5;
    in("style3").onClick();
    EXPECT_EQ(entry(2).color, plot::measuredStyles()[4].color);
    EXPECT_EQ(drawn(entry(2)), 1);

    // The baseline offers every curve on the chart; the tick puts the labels on it.
    const std::vector<std::string> items = in("baseline").items;
    for (const char* want : {"None", "Curve 1", "Imported curve", "Dynamometer curve", "Test day run"}) {
        EXPECT_NE(std::find(items.begin(), items.end(), want), items.end()) << want;
    }
    in("baseline").value = static_cast<double>(
        std::find(items.begin(), items.end(), "Test day run") - items.begin() + 1);
    in("labels").value = 1;
    in("labels").onClick();
    EXPECT_TRUE(app.state.differenceLabels);
    EXPECT_EQ(app.state.differenceBaseline, plot::measuredRowName(app.state, entry(2)));
    const auto labels = [this] {
        return std::count_if(chart().texts.begin(), chart().texts.end(),
                             [](const auto& t) { return t.tag == "speeddifference"; });
    };
    EXPECT_GT(labels(), 0);
    plot();  // every redraw draws them again
    EXPECT_GT(labels(), 0);

    const core::MeasuredCurve removed = entry(2);
    in("remove3").onClick();
    EXPECT_EQ(app.state.measured.size(), 2u);
    EXPECT_EQ(drawn(removed), 0);
    EXPECT_FALSE(in("show3").visible);
    // Its baseline went with it: no labels, and the pop-up says so.
    EXPECT_EQ(labels(), 0);
}

}  // namespace
}  // namespace kelmodex
