// Find valving in the program: the chart's right-button menu, the results window, choosing a
// row into the main window's pop-ups, plotting it over the target, and refusals that change
// nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "find/findvalving.h"
#include "find/resultswindow.h"
#include "find_fixture.h"
#include "platform/error.h"

namespace kelmodex::findtest {
namespace {

// entry() matches labels exactly, so any change to this wording in the chart's menu makes it
// throw; the last character is one ellipsis character, not three dots.
const std::string kImportEntry = "Find valving for the imported curve\u2026";
const std::string kDynoEntry = "Find valving for the dynamometer curve\u2026";

// A set-up away from the start-up one, in US units with another geometry.
const Damper kKnown = {"L55", "12", "27", "D35", "30", "9", false, "44", "0", "14", "1.2"};

// The main window's pop-up values, the chart's lines, the figures and the layouts: what a
// refused search must leave as it was.
struct Snapshot {
    // values, strings and places hold one entry for each control child of figure 1, in child
    // order, so the comparison also catches a control that was added, removed or moved.
    std::vector<double> values;
    std::vector<std::string> strings;
    std::vector<graphics::Rect> places;
    std::vector<int> figures;
    std::vector<graphics::Rect> figurePlaces;
    std::size_t chartLines = 0;
    double counter = 0;
    std::vector<std::uint64_t> importBits;  // bit for bit, so that a NaN equals itself
    bool operator==(const Snapshot&) const = default;
};

// Gives each test a fresh Session; the lookup helpers throw a runtime_error when something is
// absent, so a missing entry or control fails the test at once rather than acting on a wrong
// object.
class Program : public ::testing::Test, public Session {
  protected:
    // The first entry with this label in the right-button menu of the chart's axes
    // (state.plothandle) is returned.
    graphics::MenuEntry& entry(const std::string& label) {
        for (graphics::MenuEntry& e : app.gfx.axes(app.state.plothandle).contextMenu) {
            if (e.label == label) return e;
        }
        throw std::runtime_error("no menu entry " + label);
    }
    bool enabled(const std::string& label) {
        const graphics::MenuEntry& e = entry(label);
        // An entry without an enabled callback counts as always enabled; otherwise the callback
        // decides at the moment of asking.
        return !e.enabled || e.enabled();
    }
    // Returns the number of the first open figure tagged find::kResultsTag, or 0 when none is
    // open, which the refusal test uses to check that no results window appeared.
    int resultsWindow() {
        for (int n : app.gfx.allFigures()) {
            if (app.gfx.figure(n).tag == find::kResultsTag && app.gfx.isOpen(n)) return n;
        }
        return 0;
    }
    graphics::Control& resultControl(const std::string& tag) {
        // resultsWindow() may give 0 here; a null control from find::controlIn becomes an
        // exception, not a dereference.
        graphics::Control* c = find::controlIn(app.gfx, resultsWindow(), tag);
        if (!c) throw std::runtime_error("the results window has no " + tag);
        return *c;
    }
    Snapshot snapshot() {
        Snapshot s;
        // Only children that are controls are recorded; axes and other objects of figure 1 are
        // covered by chartLines instead.
        for (graphics::ObjectId id : app.gfx.figure(1).children) {
            if (!app.gfx.isControl(id)) continue;
            const graphics::Control& c = app.gfx.control(id);
            s.values.push_back(c.value);
            s.strings.push_back(c.string);
            s.places.push_back(c.position);
        }
        s.figures = app.gfx.openFigures();
        for (int n : s.figures) s.figurePlaces.push_back(app.gfx.figure(n).position);
        s.chartLines = app.gfx.axes(app.state.plothandle).lines.size();
        s.counter = app.state.counter;
        // The NaN case of the refusal test puts a NaN into the import, and comparing doubles would
        // make that snapshot differ from itself.
        for (double d : app.state.import.data) {
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            s.importBits.push_back(bits);
        }
        return s;
    }
    // The known set-up's curve as an import: its compression samples with the rebound force
    // at the same velocities.
    core::NumberMatrix importOf(const core::OverlayRecord& r, std::size_t step) {
        // For every step-th compression sample, the rebound force is interpolated at the same
        // speed; the loop stops at the first speed the rebound curve does not reach, so the import
        // can be shorter than the curve.
        std::vector<double> v, c, b;
        for (std::size_t i = 0; i < r.compression_velocity.size(); i += step) {
            double reb;
            const double speed = r.compression_velocity[i];
            if (!model::forceAtVelocity(r.rebound_velocity, r.rebound_force, speed, reb)) break;
            v.push_back(speed);
            c.push_back(r.compression_force[i]);
            b.push_back(reb);
        }
        // The three columns are stored one after another: all velocities, then all compression
        // forces, then all rebound forces, each rows long, so data[rows + 2] is the third
        // compression force.
        core::NumberMatrix m{v.size(), 3, {}};
        for (const auto* col : {&v, &c, &b}) m.data.insert(m.data.end(), col->begin(), col->end());
        return m;
    }
    // Moves all six pop-ups away from kKnown, so that choosing a result row visibly changes them
    // and an unchosen branch still shows D21.
    void startElsewhere() {
        choose("CompressionValve", "D21");
        choose("LSC", "20");
        choose("HSC", "30");
        choose("ReboundValve", "D21");
        choose("LSR", "20");
        choose("HSR", "30");
    }
    // The velocity limits that show the whole known curve.
    void showWholeCurve() {
        // The search reads its velocity range from these texts; widening them keeps every sample
        // of the import inside it.
        control("xmin").string = "0";
        control("xmax").string = "1000";
    }
};

// The dynamometer entry is enabled by either source alone: the Cvel/Cforce pair, or ShockData's
// velocity and force data; clearing Cvel and Cforce disables it again while ShockData is empty.
TEST_F(Program, TheMenuEntriesAreOfferedOnlyWhenTheirCurveIsLoaded) {
    EXPECT_FALSE(enabled(kImportEntry));
    EXPECT_FALSE(enabled(kDynoEntry));
    // In column order: velocities 0 and 1, compression forces 0 and 100, rebound forces 0 and -80.
    app.state.import = core::NumberMatrix{2, 3, {0, 1, 0, 100, 0, -80}};
    EXPECT_TRUE(enabled(kImportEntry));
    app.state.Cvel = {0, 0.1};
    app.state.Cforce = {0, 250};
    EXPECT_TRUE(enabled(kDynoEntry));
    app.state.Cvel.clear();
    app.state.Cforce.clear();
    EXPECT_FALSE(enabled(kDynoEntry));
    app.state.ShockData.velocityData = {-0.1, 0, 0.1};
    app.state.ShockData.forceData = {-30, 0, 40};
    EXPECT_TRUE(enabled(kDynoEntry));
}

TEST_F(Program, TheImportedCurveIsFoundChosenAndPlottedOverTheTarget) {
    set(kKnown);
    const core::OverlayRecord known = plot();
    // Every 11th sample of the known curve, so the search has to place a sparse target on the full
    // curves.
    app.state.import = importOf(known, 11);
    startElsewhere();
    showWholeCurve();
    const Snapshot before = snapshot();

    // The snapshot is taken before running, while the pop-ups still hold startElsewhere's values.
    entry(kImportEntry).run();
    ASSERT_EQ(services.errors, 0) << services.lastError;
    const int n = resultsWindow();
    ASSERT_GT(n, 0);
    EXPECT_EQ(app.gfx.figure(n).name, "Find valving");
    // The busy pointer must be back to the arrow on both figures once the search returns.
    EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");
    EXPECT_EQ(app.gfx.figure(2).pointer, "arrow");
    // Opening the results changes no pop-up, no layout and no chart.
    Snapshot after = snapshot();
    // The results window is the only figure added; the test expects openFigures to list it last,
    // and drops it so the rest can be compared with the state before.
    after.figures.pop_back();
    after.figurePlaces.pop_back();
    EXPECT_EQ(after, before);

    for (int r = 1; r <= 10; ++r) {
        EXPECT_FALSE(resultControl("compressionRow" + std::to_string(r)).string.empty());
        EXPECT_FALSE(resultControl("reboundRow" + std::to_string(r)).string.empty());
    }
    const std::string comp = resultControl("compressionRow1").string;
    const std::string reb = resultControl("reboundRow1").string;
    // rfind(..., 0) == 0 tests that the row starts with the text: rank 1 and the known valve; both
    // errors print as 0.000 because the import is sampled from that exact curve.
    EXPECT_EQ(comp.rfind(" 1  L55", 0), 0u) << comp;
    EXPECT_NE(comp.find("  12    27         0.000         0.000"), std::string::npos) << comp;
    EXPECT_EQ(reb.rfind(" 1  D35", 0), 0u) << reb;
    EXPECT_NE(reb.find("  30     9         0.000         0.000"), std::string::npos) << reb;

    // Choosing a row writes its valve and both clickers into the main window's pop-ups for that
    // branch only.
    resultControl("compressionChoice1").onClick();
    EXPECT_EQ(chosen("CompressionValve"), "L55");
    EXPECT_EQ(chosen("LSC"), "12");
    EXPECT_EQ(chosen("HSC"), "27");
    EXPECT_EQ(chosen("ReboundValve"), "D21");  // the rebound row is not chosen yet
    // Clicking choice 2 and then choice 1 leaves only choice 1 set, so each branch's choices act
    // as one group.
    resultControl("reboundChoice2").onClick();
    resultControl("reboundChoice1").onClick();
    EXPECT_EQ(resultControl("reboundChoice1").value, 1);
    EXPECT_EQ(resultControl("reboundChoice2").value, 0);
    EXPECT_EQ(chosen("ReboundValve"), "D35");
    EXPECT_EQ(chosen("LSR"), "30");
    EXPECT_EQ(chosen("HSR"), "9");

    // Plotting the chosen rows adds exactly one record, and its curves must equal the known
    // set-up's bit for bit, since the choices restored every pop-up of kKnown.
    const std::size_t stored = app.state.plotdata.size();
    resultControl("plotchosen").onClick();
    ASSERT_EQ(app.state.plotdata.size(), stored + 1);
    const core::OverlayRecord& plotted = app.state.plotdata.back();
    EXPECT_EQ(plotted.compression_velocity, known.compression_velocity);
    EXPECT_EQ(plotted.compression_force, known.compression_force);
    EXPECT_EQ(plotted.rebound_velocity, known.rebound_velocity);
    EXPECT_EQ(plotted.rebound_force, known.rebound_force);
    // The target stays in sight over the new curve: the blue dashed import, both branches.
    const auto& lines = app.gfx.axes(app.state.plothandle).lines;
    // The import is drawn as one dashed blue line for each branch, each with one point per import
    // row.
    int dashedBlue = 0;
    for (const auto& l : lines) {
        if (l.style == graphics::LineStyle::Dashed && l.color == graphics::Color{0, 0, 1}) {
            ++dashedBlue;
            EXPECT_EQ(l.x.size(), app.state.import.rows);
        }
    }
    EXPECT_EQ(dashedBlue, 2);
    // After plotting, the main window is current again and stays at this position.
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
    EXPECT_EQ(app.gfx.figure(1).position, (graphics::Rect{323, 54, 388, 622}));
}

TEST_F(Program, TheDynamometerCurveIsFoundInItsOwnBranches) {
    set(kKnown);
    const core::OverlayRecord known = plot();
    // Compression is taken every 23rd sample and rebound every 31st, so the two branches have
    // velocities of their own, unlike an import, which shares one velocity column.
    for (std::size_t i = 0; i < known.compression_velocity.size(); i += 23) {
        app.state.Cvel.push_back(known.compression_velocity[i]);
        app.state.Cforce.push_back(known.compression_force[i]);
    }
    for (std::size_t i = 0; i < known.rebound_velocity.size(); i += 31) {
        app.state.Rvel.push_back(known.rebound_velocity[i]);
        app.state.Rforce.push_back(known.rebound_force[i]);
    }
    showWholeCurve();
    entry(kDynoEntry).run();
    ASSERT_EQ(services.errors, 0) << services.lastError;
    EXPECT_EQ(resultControl("compressionRow1").string.rfind(" 1  L55", 0), 0u);
    EXPECT_EQ(resultControl("reboundRow1").string.rfind(" 1  D35", 0), 0u);
    EXPECT_NE(app.gfx.figure(resultsWindow()).name.find("Find valving"), std::string::npos);
    // A second search replaces the first window.
    const std::size_t figures = app.gfx.openFigures().size();
    entry(kDynoEntry).run();
    EXPECT_EQ(app.gfx.openFigures().size(), figures);
}

TEST_F(Program, ARefusedSearchSaysWhyAndChangesNothing) {
    set(kKnown);
    const core::OverlayRecord known = plot();
    struct Case {
        std::string name;
        std::function<void(Program&)> change;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"two columns",
         [](Program& p) {
             // Two columns: velocity and compression force only, without the rebound column the
             // import needs.
             p.app.state.import = core::NumberMatrix{2, 2, {0, 1, 0, 100}};
         },
         "has 2 columns"},
        {"a force that is not a number",
         [](Program& p) { p.app.state.import.data[p.app.state.import.rows + 2] = NAN; },
         "every velocity and force must be a finite number"},
        {"no sample in the velocity limits",
         [](Program& p) {
             // Limits above every sample of the import, which tops out below 1000 because
             // showWholeCurve covers it.
             p.control("xmin").string = "5000";
             p.control("xmax").string = "6000";
         },
         "no sample in the velocity range"},
        {"a velocity limit that is not a number",
         [](Program& p) { p.control("xmax").string = "ten"; }, "vmax"},
        {"a piston text that is not a number",
         [](Program& p) { p.control("piston").string = "4O"; }, "piston diameter \"4O\""},
        // The refusals Plot gives, word for word, since both check the geometry in one place.
        {"a piston of 1e201 mm", [](Program& p) { p.control("piston").string = "1e201"; },
         "The piston diameter 1e+201 mm gives no curve the chart can show"},
        {"a motion ratio of 1e-320", [](Program& p) { p.control("motionratio").string = "1e-320"; },
         "The motion ratio 1e-320 gives a curve that is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the import, kKnown and the wide limits, so a change from one
        // case does not leak into the next.
        app.state.import = importOf(known, 17);
        set(kKnown);
        showWholeCurve();
        c.change(*this);
        // Taken after the case's change, so the comparison checks only what the search itself
        // does.
        const Snapshot before = snapshot();
        entry(kImportEntry).run();
        // takeError returns the reported message; the refusal is reported through services, not
        // thrown to the caller.
        const std::string m = services.takeError();
        EXPECT_NE(m.find(c.expect), std::string::npos) << m;
        EXPECT_EQ(resultsWindow(), 0);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(app.gfx.figure(1).pointer, "arrow");
        EXPECT_EQ(app.gfx.figure(2).pointer, "arrow");
    }
}

// Services that note the pointers when the search asks for the screen to be drawn.
struct WatchingServices : testing::CheckedServices {
    // Must be set before the search runs, since drawNow dereferences it.
    graphics::Graphics* g = nullptr;
    std::vector<std::string> seen;
    void drawNow() override {
        // Each call to drawNow adds the pointers of figures 1 and 2, in that order.
        for (int n : {1, 2}) seen.push_back(g->figure(n).pointer);
    }
};

TEST(ProgramPointer, TheSearchShowsTheBusyPointerWhileItRuns) {
    Session s;
    WatchingServices watching;
    watching.g = &s.app.gfx;
    s.app.services = &watching;
    s.set(kKnown);
    const core::OverlayRecord known = s.plot();
    // The slow part of the compression curve, and its mirror as the rebound.
    const std::size_t rows = 300;
    // Velocity column, compression forces, then the compression forces negated as the rebound
    // column; the test expects known to have at least 300 compression samples.
    core::NumberMatrix m{rows, 3, {}};
    m.data.assign(known.compression_velocity.begin(), known.compression_velocity.begin() + rows);
    m.data.insert(m.data.end(), known.compression_force.begin(),
                  known.compression_force.begin() + rows);
    for (std::size_t i = 0; i < rows; ++i) m.data.push_back(-known.compression_force[i]);
    s.app.state.import = m;
    s.control("xmax").string = "1000";
    // Drawing done while setting up and plotting is forgotten, so only the search's own requests
    // are counted.
    watching.seen.clear();
    find::findValvingForImport(s.app);
    // Two entries mean exactly one drawNow call, made while both figures showed the busy pointer.
    EXPECT_EQ(watching.seen, (std::vector<std::string>{"watch", "watch"}));
    EXPECT_EQ(s.app.gfx.figure(1).pointer, "arrow");
    EXPECT_EQ(s.app.gfx.figure(2).pointer, "arrow");
}

}  // namespace
}  // namespace kelmodex::findtest
