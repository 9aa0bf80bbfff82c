// The Balance button end to end on the shipped data: what the two turn
// windows show after four Plots, in both unit systems, and what is refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>

#include "core/kelmodex_processor.h"
#include "model/synthesis.h"
#include "platform/error.h"
#include "tests/support/session.h"

namespace kelmodex {
namespace {

using graphics::Axes;
using graphics::Color;

// Tests the Balance action through a headless session. Each test sets main-window controls, plots
// corner dampers with the "view" action, runs "balance", and then inspects the six axes of the
// left- and right-hand-turn windows. The Balance fixture wraps control writes and actions.
// pictures() turns all six axes into one string through describe(), so most tests show that a
// later action left or redrew the same drawing by comparing two strings. Records are read from
// app.state.plotdata by index 0 to 3 as LF, RF, LR, RR. The lookup helper recomputes expected
// forces from a record's stored rows. Refusals are expected as an Error exception with the picture
// string unchanged.
struct Damper {
    // Written straight into the controls' values; plot() gives valve to both the compression and
    // the rebound valve.
    double valve, lsc, hsc, lsr, hsr;
    const char* motionratio = "1";
};
// Four different dampers: a soft and a stiff degressive stack, two linear stacks.
const std::array<Damper, 4> kCorners = {
    {{1, 21, 31, 21, 31}, {4, 11, 21, 15, 25}, {9, 31, 41, 26, 36}, {16, 6, 11, 11, 16}}};

// %.17g prints enough digits to round-trip any double, so two descriptions differ whenever any
// coordinate or colour differs by even one bit.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Everything an axes shows, as text, so that two pictures compare as strings.
std::string describe(const Axes& a) {
    // Fonts, line styles and markers are not part of the description, so tests that care about
    // them check those fields directly.
    std::string out = a.tag + (a.visible ? " shown" : " hidden") + " title:" + a.title.text +
                      " x:" + a.xlabel.text + " y:" + a.ylabel.text;
    // A missing optional prints "auto", so automatic limits never compare equal to any set range.
    auto limits = [&out](const char* name, const std::optional<graphics::Limits>& l) {
        out += std::string(" ") + name + (l ? num(l->min) + ".." + num(l->max) : "auto");
    };
    limits("xlim", a.xlim);
    limits("ylim", a.ylim);
    out += a.grid ? " grid" : "";
    for (const auto& line : a.lines) {
        out += "\nline " + num(line.color.r) + "," + num(line.color.g) + "," + num(line.color.b);
        // Points are written as x:y pairs in index order, so reordered or resampled curves change
        // the string.
        for (std::size_t i = 0; i < line.x.size(); ++i)
            out += " " + num(line.x[i]) + ":" + num(line.y[i]);
    }
    // Texts come after all lines, so both their order and their positions take part in the
    // comparison.
    for (const auto& t : a.texts) out += "\ntext " + num(t.x) + "," + num(t.y) + " " + t.string;
    return out;
}

// Session supplies app, control() and act(). None of the setters here redraws, so a picture
// changes only through plot() or balance().
class Balance : public ::testing::Test, public testing::Session {
  public:
    // Selects the unit radio buttons as a click leaves them, without redrawing.
    void selectUnits(bool si) {
        control("SIUnits").value = si ? 1 : 0;
        control("USUnits").value = si ? 0 : 1;
        // Choosing SI also rewrites the four limit boxes to the values the SI tests expect.
        // Choosing US leaves the boxes as they were.
        if (si) setLimits("0", "0.254", "-2227", "2227");
    }
    void setLimits(const char* xmin, const char* xmax, const char* ymin, const char* ymax) {
        control("xmin").string = xmin;
        control("xmax").string = xmax;
        control("ymin").string = ymin;
        control("ymax").string = ymax;
    }
    // Each call runs "view" once and, as the tests show, stores one record in the slot the
    // session's counter names.
    void plot(const Damper& s) {
        control("CompressionValve").value = s.valve;
        control("ReboundValve").value = s.valve;
        control("LSC").value = s.lsc;
        control("HSC").value = s.hsc;
        control("LSR").value = s.lsr;
        control("HSR").value = s.hsr;
        control("motionratio").string = s.motionratio;
        act("view");
    }
    void plotFour() {
        // Plotted in kCorners order, so the records land as LF, RF, LR, RR.
        for (const Damper& s : kCorners) plot(s);
    }
    void balance() { act("balance"); }
    const Axes& axes(graphics::ObjectId id) { return app.gfx.axes(id); }
    // The six axes of both turn windows.
    std::string pictures() {
        // The order is LHT force, shares and legend, then the same three for RHT. Equal strings
        // therefore mean equal axes one by one.
        const core::State& s = app.state;
        std::string out;
        for (auto id : {s.plothandle_lht, s.balance_lht, s.ID_lht, s.plothandle_rht, s.balance_rht,
                        s.ID_rht}) {
            out += describe(axes(id)) + "\n";
        }
        return out;
    }
    // The window number is found as the figure that owns the force axes, which exist even while
    // the window is closed.
    int lhtWindow() { return app.gfx.figureOf(app.state.plothandle_lht); }
    int rhtWindow() { return app.gfx.figureOf(app.state.plothandle_rht); }

    // The Part's lookup on a record's stored snapshot: first sample strictly above v.
    static std::vector<double> lookup(const core::Row& vel, const core::Row& force,
                                      const std::vector<double>& x) {
        // Applies model::firstSampleAbove to each speed of x in turn, giving one force per speed
        // in the same order.
        std::vector<double> out;
        for (double v : x) out.push_back(*model::firstSampleAbove(vel, force, v));
        return out;
    }
};

TEST_F(Balance, ShowsBothTurnWindowsWithForcesSharesAndLegend) {
    // Both figures start closed: only balance() may open them.
    plotFour();
    ASSERT_FALSE(app.gfx.isOpen(lhtWindow()));
    ASSERT_FALSE(app.gfx.isOpen(rhtWindow()));
    balance();
    EXPECT_TRUE(app.gfx.isOpen(lhtWindow()));
    EXPECT_TRUE(app.gfx.isOpen(rhtWindow()));
    // After drawing, the current figure number is 1 again, and the unit radio state is untouched
    // (US by default).
    EXPECT_EQ(app.gfx.currentFigureNumber(), 1);
    EXPECT_EQ(app.state.siunits, 0);
    EXPECT_EQ(app.state.usunits, 1);

    const core::State& s = app.state;
    const Color blue{0, 0, 1}, red{1, 0, 0}, black{0, 0, 0}, green{0, 1, 0};
    struct Turn {
        int window;
        graphics::ObjectId force, shares, id;
        const char* title;
        std::array<const char*, 4> labels;
    };
    // Each turn draws four force curves: the left turn lists right-corner compression and
    // left-corner rebound, and the right turn swaps the sides.
    for (const Turn& t : {Turn{lhtWindow(),
                               s.plothandle_lht,
                               s.balance_lht,
                               s.ID_lht,
                               "Left Hand Turn",
                               {"RF Compression", "RR Compression", "LF Rebound", "LR Rebound"}},
                          Turn{rhtWindow(),
                               s.plothandle_rht,
                               s.balance_rht,
                               s.ID_rht,
                               "Right Hand Turn",
                               {"LF Compression", "LR Compression", "RF Rebound", "RR Rebound"}}}) {
        SCOPED_TRACE(t.title);
        const graphics::Figure& f = app.gfx.figure(t.window);
        // A fixed figure colour, compared exactly.
        EXPECT_EQ(f.color, (Color{0.6509803922, 0.6352941176, 0.5490196078}));
        EXPECT_TRUE(f.zoom);

        const Axes& force = axes(t.force);
        ASSERT_EQ(force.lines.size(), 4u);
        const std::array<Color, 4> forceColours = {blue, red, blue, red};
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(force.lines[k].color, forceColours[k]) << k;
            EXPECT_EQ(force.lines[k].style, graphics::LineStyle::Solid);
            // 167 speed points: in US units 0 to 9.96 in steps of 0.06, since 166 × 0.06 = 9.96.
            ASSERT_EQ(force.lines[k].x.size(), 167u);
        }
        // Index 100 is 6 inches/s in US units. Rebound is drawn negative.
        EXPECT_GT(force.lines[0].y[100], 0);  // compression above the zero line
        EXPECT_LT(force.lines[2].y[100], 0);  // rebound below it
        EXPECT_EQ(force.title.text, t.title);
        EXPECT_EQ(force.ylabel.text, "Force (lbs)");
        EXPECT_EQ(force.xlabel.text, "");
        EXPECT_EQ(force.title.font, (graphics::Font{"times", 10, "normal", "italic"}));
        EXPECT_EQ(force.ylabel.font, (graphics::Font{"times", 10, "normal", "italic"}));
        // The same ranges the refusal test writes into the limit boxes as its good baseline.
        EXPECT_EQ(force.xlim, (graphics::Limits{0, 10}));
        EXPECT_EQ(force.ylim, (graphics::Limits{-500, 500}));
        EXPECT_TRUE(force.grid);
        EXPECT_TRUE(force.hold);

        const Axes& shares = axes(t.shares);
        ASSERT_EQ(shares.lines.size(), 2u);
        EXPECT_EQ(shares.lines[0].color, black);
        EXPECT_EQ(shares.lines[1].color, green);
        // The shares share the force plot's speed axis point for point.
        EXPECT_EQ(shares.lines[0].x, force.lines[0].x);
        EXPECT_EQ(shares.ylabel.text, "% Front");
        EXPECT_EQ(shares.xlabel.text, "Velocity (inches/s)");
        EXPECT_EQ(shares.title.text, "");
        EXPECT_FALSE(shares.xlim.has_value());  // automatic
        EXPECT_FALSE(shares.ylim.has_value());
        EXPECT_TRUE(shares.grid);
        for (std::size_t i = 0; i < 167; ++i) {
            const double front = force.lines[0].y[i], rear = force.lines[1].y[i];
            // The front share of compression: for example front 300 lbs and rear 100 lbs give 100
            // × 300 / 400 = 75.
            ASSERT_DOUBLE_EQ(shares.lines[0].y[i], 100 * front / (front + rear));
            ASSERT_GT(shares.lines[1].y[i], 0);
            ASSERT_LT(shares.lines[1].y[i], 100);
        }

        const Axes& legend = axes(t.id);
        // The legend axes are hidden, yet their markers and texts are still drawn into them.
        EXPECT_FALSE(legend.visible);
        ASSERT_EQ(legend.lines.size(), 6u);
        ASSERT_EQ(legend.texts.size(), 6u);
        const std::array<Color, 6> colours = {blue, red, blue, red, black, green};
        const std::array<std::string, 6> labels = {t.labels[0],           t.labels[1],
                                                   t.labels[2],           t.labels[3],
                                                   "Compression Balance", "Rebound Balance"};
        for (std::size_t k = 0; k < 6; ++k) {
            // Rows are 0.05 apart from the top: k = 0 gives 0.98 and k = 5 gives 0.73. NEAR is
            // used because 0.05 × k is not exact in binary.
            const double height = 0.98 - 0.05 * static_cast<double>(k);
            const graphics::Line& m = legend.lines[k];
            EXPECT_EQ(m.marker, graphics::Marker::Square);
            EXPECT_EQ(m.style, graphics::LineStyle::None);
            EXPECT_EQ(m.markerFace, colours[k]);
            EXPECT_EQ(m.markerEdge, colours[k]);
            // Each marker sits at x = 0.05 with its label at x = 0.1 on the same height.
            EXPECT_EQ(m.x, std::vector<double>{0.05});
            EXPECT_NEAR(m.y.at(0), height, 1e-12);
            EXPECT_EQ(legend.texts[k].string, labels[k]);
            EXPECT_EQ(legend.texts[k].x, 0.1);
            EXPECT_NEAR(legend.texts[k].y, height, 1e-12);
            EXPECT_EQ(legend.texts[k].font, (graphics::Font{"times", 7}));
        }
        EXPECT_EQ(legend.xlim, (graphics::Limits{0, 1}));
        EXPECT_EQ(legend.ylim, (graphics::Limits{0, 1}));
    }
}

TEST_F(Balance, ForcesAreTheFirstStoredSampleAboveEachSpeedOfTheRightCorner) {
    struct Case {
        bool si;
        double last, end;
    };
    // US ends at 9.96 inches/s (166 × 0.06) and SI at 0.249 m/s (166 × 0.0015). The force x range
    // is 0 to 10 or 0 to 0.25, not the 0.254 that the SI limit box holds.
    for (const Case& c : {Case{false, 9.96, 10}, Case{true, 0.249, 0.25}}) {
        SCOPED_TRACE(c.si ? "SI" : "US");
        // Resetting the counter to 1 makes this loop's four plots overwrite records 1 to 4 instead
        // of appending, so each unit system is balanced on its own curves.
        app.state.counter = 1;
        selectUnits(c.si);
        plotFour();
        balance();
        const core::State& s = app.state;
        const auto& x = axes(s.balance_lht).lines[0].x;
        ASSERT_EQ(x.size(), 167u);
        EXPECT_EQ(x.front(), 0);
        EXPECT_NEAR(x.back(), c.last, 1e-12);
        EXPECT_EQ(axes(s.plothandle_lht).xlim, (graphics::Limits{0, c.end}));
        EXPECT_EQ(axes(s.plothandle_rht).ylabel.text, c.si ? "Force (N)" : "Force (lbs)");
        EXPECT_EQ(axes(s.balance_rht).xlabel.text, c.si ? "Velocity (m/s)" : "Velocity (inches/s)");

        // Curves made in the units now selected: exactly the lookup on the stored snapshot.
        const auto& lf = s.plotdata[0];
        const auto& rf = s.plotdata[1];
        const auto& lr = s.plotdata[2];
        const auto& rr = s.plotdata[3];
        const auto comp = [&x](const core::OverlayRecord& r) {
            return lookup(r.compression_velocity, r.compression_force, x);
        };
        const auto reb = [&x](const core::OverlayRecord& r) {
            return lookup(r.rebound_velocity, r.rebound_force, x);
        };
        const auto& left = axes(s.plothandle_lht).lines;
        const auto& right = axes(s.plothandle_rht).lines;
        // Left turn: RF and RR compression, then LF and LR rebound. The right turn mirrors this.
        // Exact equality means no interpolation, only the stored sample lookup.
        EXPECT_EQ(left[0].y, comp(rf));
        EXPECT_EQ(left[1].y, comp(rr));
        EXPECT_EQ(left[2].y, reb(lf));
        EXPECT_EQ(left[3].y, reb(lr));
        EXPECT_EQ(right[0].y, comp(lf));
        EXPECT_EQ(right[1].y, comp(lr));
        EXPECT_EQ(right[2].y, reb(rf));
        EXPECT_EQ(right[3].y, reb(rr));
    }
}

TEST_F(Balance, IdenticalCornersGiveFiftyPercentInBothTurns) {
    // The same damper in all four records makes front equal rear at every speed, so each share is
    // 100 × f / (f + f) = 50.
    for (int k = 0; k < 4; ++k) plot(kCorners[1]);
    balance();
    for (auto id : {app.state.balance_lht, app.state.balance_rht}) {
        // Both shares drawn (compression and rebound), each along the whole velocity axis.
        const auto& lines = axes(id).lines;
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& line : lines) {
            ASSERT_EQ(line.y.size(), line.x.size());
            // Only a lower bound on length here, so the check does not depend on the unit system's
            // point count.
            ASSERT_GE(line.y.size(), 100u);
            for (double v : line.y) ASSERT_NEAR(v, 50, 1e-9);
        }
    }
}

TEST_F(Balance, CurvesMadeInOtherUnitsAreConvertedAsTheChartDoes) {
    // Reference: all four corners plotted in SI.
    selectUnits(true);
    plotFour();
    balance();
    // The reference drawing: every record made while SI was selected.
    const std::string allSi = pictures();

    // The same dampers, the first two plotted in US units, then SI selected.
    app.state.counter = 1;
    selectUnits(false);
    plot(kCorners[0]);
    plot(kCorners[1]);
    selectUnits(true);
    plot(kCorners[2]);
    plot(kCorners[3]);
    // The record keeps both a snapshot in the units it was plotted in and the raw rows. They
    // differ here because the snapshot is in inches/s.
    ASSERT_NE(app.state.plotdata[0].compression_velocity,
              app.state.plotdata[0].cmpvelocity);  // the snapshot is in inches/s
    balance();
    // Equality of %.17g strings means the conversion gives bit-for-bit the same curves as plotting
    // in SI directly.
    EXPECT_EQ(pictures(), allSi);
}

TEST_F(Balance, SpeedLimitsLeaveTheForceAxesAloneAndForceLimitsMoveThem) {
    plotFour();
    balance();
    const std::string first = pictures();

    // The speed boxes set to 2..3: the force axes keep 0..10 and the drawing is unchanged.
    setLimits("2", "3", "-500", "500");
    balance();
    EXPECT_EQ(pictures(), first);
    EXPECT_EQ(axes(app.state.plothandle_lht).xlim, (graphics::Limits{0, 10}));

    // A speed box that holds no number does not matter either.
    setLimits("abc", "", "-500", "500");
    balance();
    EXPECT_EQ(pictures(), first);

    // Force limits do reach both force axes, while the x range stays at its fixed 0..10.
    setLimits("0", "10", "-300", "700");
    balance();
    for (auto id : {app.state.plothandle_lht, app.state.plothandle_rht}) {
        EXPECT_EQ(axes(id).xlim, (graphics::Limits{0, 10}));
        EXPECT_EQ(axes(id).ylim, (graphics::Limits{-300, 700}));
    }
}

TEST_F(Balance, UsesRecordsOneToFourWhateverTheCounterSays) {
    plotFour();
    balance();
    const std::string four = pictures();

    // Goes to record 5, which balance never reads.
    plot({2, 1, 1, 1, 1});  // a fifth curve is not a corner
    balance();
    EXPECT_EQ(pictures(), four);

    // With the counter back at 1 but all records kept, balance still finds four corners.
    app.state.counter = 1;  // as "clear" with All leaves it: the records stay
    balance();
    EXPECT_EQ(pictures(), four);

    // Replacing record 2 in place changes the RF corner.
    app.state.counter = 2;
    plot(kCorners[3]);
    // The counter is set back past the records so nothing reads as missing.
    app.state.counter = 6;
    balance();
    EXPECT_NE(pictures(), four);
    // RF and RR now hold the same damper, so the two compression curves of the left turn match
    // exactly.
    EXPECT_EQ(axes(app.state.plothandle_lht).lines[0].y, axes(app.state.plothandle_lht).lines[1].y);
}

TEST_F(Balance, RunningItTwiceDrawsTheSamePictures) {
    plotFour();
    balance();
    const std::string once = pictures();
    // Closing a window must not stop the next balance from drawing into it.
    app.gfx.closeFigure(lhtWindow());  // closed by hand in between
    balance();
    EXPECT_EQ(pictures(), once);
    EXPECT_TRUE(app.gfx.isOpen(lhtWindow()));
    // Redrawing replaces lines and texts instead of adding to them: still 4 curves and 6 legend
    // labels.
    EXPECT_EQ(axes(app.state.plothandle_lht).lines.size(), 4u);
    EXPECT_EQ(axes(app.state.ID_rht).texts.size(), 6u);
}

TEST_F(Balance, RefusesWhatItCannotDrawAndChangesNothing) {
    struct Case {
        const char* name;
        // Records beyond this count are dropped before the refused balance, as if never plotted.
        int curves;  // plotted before the refused balance
        std::function<void(Balance&)> spoil;
        std::vector<std::string> said;
    };
    const std::vector<Case> cases = {
        {"no curve", 0, nullptr, {"curve 1 (LF)", "curve 4 (RR)", "Plot them"}},
        {"three curves", 3, nullptr, {"This curve is missing: curve 4 (RR)", "Plot it"}},
        {"a corner that ends early",
         4,
         [](Balance& b) {
             // Keep the LR compression samples up to 4 inches/s at the wheel.
             core::OverlayRecord& r = b.app.state.plotdata[2];
             std::size_t n = 0;
             // Converts each stored compression speed to wheel inches/s (speed × kUsVelocityFactor
             // / compscale) and keeps the samples up to 4.
             while (n < r.cmpvelocity.size() &&
                    r.cmpvelocity[n] * model::kUsVelocityFactor / *r.compscale <= 4.0) {
                 ++n;
             }
             // Force is cut to the same length so the two rows stay paired.
             r.cmpvelocity.resize(n);
             r.cmpforce.resize(n);
         },
         {"curve 3 (LR) at 4.02 inches/s", "compression", "up to 10 inches/s"}},
        {"a force limit that is not a number",
         4,
         [](Balance& b) { b.control("ymax").string = "lots"; },
         {"fmax does not hold a number"}},
        {"force limits the wrong way round",
         4,
         [](Balance& b) { b.setLimits("0", "10", "500", "-500"); },
         {"fmin must be below fmax"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.state.counter = 1;
        // Clearing the records and the counter gives each case the same fresh start, whatever the
        // previous case left.
        app.state.plotdata.clear();
        setLimits("0", "10", "-500", "500");
        for (int k = 0; k < 4; ++k) plot(kCorners[static_cast<std::size_t>(k)]);
        balance();  // a good balance first, to see that the refused one leaves it
        const std::string before = pictures();

        app.state.counter = 1;
        // Resizing to 0 or 3 drops records, while resizing to 4 keeps all of them for the cases
        // that spoil something else.
        app.state.plotdata.resize(static_cast<std::size_t>(c.curves));
        if (c.spoil) c.spoil(*this);
        try {
            balance();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            // Each expected fragment must appear somewhere in the message, so wording around it
            // may change.
            for (const std::string& part : c.said) {
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
                    << "message: " << e.what();
            }
        }
        // A refused balance must leave the earlier good drawing untouched.
        EXPECT_EQ(pictures(), before);
    }
}

TEST_F(Balance, ARefusedBalanceLeavesTheHiddenWindowsHidden) {
    // One record only: balance must refuse.
    plot(kCorners[0]);
    EXPECT_THROW(balance(), Error);
    EXPECT_FALSE(app.gfx.isOpen(lhtWindow()));
    EXPECT_FALSE(app.gfx.isOpen(rhtWindow()));
    // The turn axes exist with their titles before any balance, and nothing is drawn into them
    // when it is refused.
    EXPECT_EQ(axes(app.state.plothandle_lht).title.text, "Left Hand Turn");
    EXPECT_EQ(axes(app.state.balance_rht).lines.size(), 0u);
}

}  // namespace
}  // namespace kelmodex
