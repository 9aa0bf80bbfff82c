// Tests of the reference valving data set: committed files, data-set check, scale and shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "datagen/valving_model.h"
#include "model/synthesis.h"
#include "platform/datafile/matfile.h"

namespace kelmodex::datagen {
namespace {

using datafile::Value;

// Folder holding the committed data files, taken from the KELMODEX_SOURCE_DATA definition that the
// build supplies.
const std::filesystem::path kDataDir = KELMODEX_SOURCE_DATA;
// 10 inches/s × 0.0254 m per inch = 0.254 m/s.
constexpr double kTenInchesPerSecond = 0.254;  // m/s
// The start set-up. Records are counted from 1 but item names from "0", so record n carries item n
// − 1: record 31 is item "30" and record 21 is item "20".
constexpr std::size_t kStartValve = 0;         // D21, item 1
constexpr int kStartHighSpeed = 31;            // item "30"
constexpr int kStartLowSpeed = 21;             // item "20"

// A function-local static, so the data set is generated once, on the first call, and every test
// shares that same instance.
const model::ValvingData& generated() {
    static const model::ValvingData data = generateValvingData();
    return data;
}

// Value for value, to 1e-12 relative: the generator uses only arithmetic and square roots, so
// another compiler may differ at most in the last bits.
::testing::AssertionResult same(const Value& a, const Value& b, const std::string& at) {
    // The kinds are compared first, so each accessor below is only called on the kind it belongs
    // to.
    if (a.kindName() != b.kindName()) {
        return ::testing::AssertionFailure()
               << at << ": " << a.kindName() << " vs " << b.kindName();
    }
    if (a.isNumbers()) {
        const auto &x = a.numbers(), &y = b.numbers();
        if (x.rows != y.rows || x.cols != y.cols) {
            return ::testing::AssertionFailure()
                   << at << ": " << x.rows << "x" << x.cols << " vs " << y.rows << "x" << y.cols;
        }
        for (std::size_t i = 0; i < x.data.size(); ++i) {
            // The tolerance is relative to the larger magnitude, so two zeros must match exactly.
            // The negated comparison also fails on NaN, because any comparison with NaN is false.
            const double tolerance = 1e-12 * std::max(std::fabs(x.data[i]), std::fabs(y.data[i]));
            if (!(std::fabs(x.data[i] - y.data[i]) <= tolerance)) {
                return ::testing::AssertionFailure()
                       << at << "[" << i + 1 << "]: " << x.data[i] << " vs " << y.data[i];
            }
        }
    } else if (a.isStruct()) {
        const auto &x = a.structs(), &y = b.structs();
        if (x.rows != y.rows || x.cols != y.cols || x.fieldNames != y.fieldNames) {
            return ::testing::AssertionFailure()
                   << at << ": struct arrays differ in shape or fields";
        }
        // Recursion builds a path such as name(3).data for the first differing leaf.
        for (std::size_t i = 0; i < x.size(); ++i) {
            for (std::size_t f = 0; f < x.fieldNames.size(); ++f) {
                auto r = same(x.elements[i][f], y.elements[i][f],
                              at + "(" + std::to_string(i + 1) + ")." + x.fieldNames[f]);
                // The first mismatch ends the comparison and carries its full path.
                if (!r) return r;
            }
        }
    } else if (a.isCells()) {
        const auto &x = a.cells(), &y = b.cells();
        if (x.rows != y.rows || x.cols != y.cols) {
            return ::testing::AssertionFailure() << at << ": cell tables differ in shape";
        }
        for (std::size_t i = 0; i < x.cells.size(); ++i) {
            auto r = same(x.cells[i], y.cells[i], at + "{" + std::to_string(i + 1) + "}");
            if (!r) return r;
        }
    } else if (!(a == b)) {
        return ::testing::AssertionFailure() << at << ": texts differ";
    }
    return ::testing::AssertionSuccess();
}

// One vector per struct element, in element order, holding the numbers of that element's "data"
// field.
std::vector<std::vector<double>> records(const Value& v) {
    std::vector<std::vector<double>> out;
    for (std::size_t i = 0; i < v.structs().size(); ++i) {
        out.push_back(v.structs().field(i, "data").numbers().data);
    }
    return out;
}

// Each cell holds a struct array of records, so the result is indexed [cell][record][sample].
model::CurveTable curveTable(const Value& v) {
    model::CurveTable out;
    for (const Value& cell : v.cells().cells) out.push_back(records(cell));
    return out;
}

// The data set as the program reads it from the committed files.
model::ValvingData shippedData() {
    const auto matrix = datafile::readAllVariables(kDataDir / "kelmodex_matrix_2008_v22.mat");
    const auto bleed = datafile::readAllVariables(kDataDir / "kelmo_bleed_2007_v1.mat");
    // The braced list follows ValvingData's member order, the same order the tests read as
    // compvel, compforce, rebvel, rebforce, bleedvel, bleedforce.
    return {curveTable(matrix.at("compvel")), curveTable(matrix.at("compforce")),
            curveTable(matrix.at("rebvel")),  curveTable(matrix.at("rebforce")),
            records(bleed.at("bleedvel")),    records(bleed.at("bleedforce"))};
}

TEST(ValvingData, CommittedFilesEqualWhatTheGeneratorWrites) {
    // Each committed file is paired with the variables the generator produces for it.
    const std::pair<const char*, datafile::NamedValues> files[] = {
        {"kelmodex_matrix_2008_v22.mat", valvingVariables(generated())},
        {"kelmo_bleed_2007_v1.mat", bleedVariables(generated())},
    };
    for (const auto& [file, variables] : files) {
        SCOPED_TRACE(file);
        const auto read = datafile::readAllVariables(kDataDir / file);
        // Equal counts, together with the name check below, leave no room for an extra variable in
        // the file.
        ASSERT_EQ(read.size(), variables.size())
            << "regenerate the data files with the datagen tool";
        for (const auto& [name, value] : variables) {
            ASSERT_TRUE(read.count(name)) << name;
            // EXPECT rather than ASSERT, so every differing variable in a file gets reported.
            EXPECT_TRUE(same(read.at(name), value, name)) << "regenerate with the datagen tool";
        }
    }
}

TEST(ValvingData, FileLayoutIsWhatTheProgramIndexes) {
    const auto variables = valvingVariables(generated());
    // The layout test relies on the order of the variables: compvel must come first.
    const Value& compvel = variables[0].second;
    ASSERT_EQ(variables[0].first, "compvel");
    ASSERT_TRUE(compvel.isCells());
    // 21 rows, one per shim stack, each a 1×51 struct array, so the fifth stack's cell is read at
    // (4, 0).
    EXPECT_EQ(compvel.cells().rows, 21u);
    EXPECT_EQ(compvel.cells().cols, 1u);
    const auto& row = compvel.cells().at(4, 0).structs();
    EXPECT_EQ(row.rows, 1u);
    EXPECT_EQ(row.cols, 51u);
    EXPECT_EQ(row.fieldNames, std::vector<std::string>{"data"});
    // Each record's data is a single row; the last record sits at index 50.
    EXPECT_EQ(row.field(50, "data").numbers().rows, 1u);
    const auto bleed = bleedVariables(generated());
    const Value& bleedvel = bleed[0].second;
    // 40 bleed records, matching the 40 low-speed items checked below.
    EXPECT_EQ(bleedvel.structs().cols, 40u);
}

TEST(ValvingData, ShippedDataPassesTheCheckWithTheShippedItems) {
    // Both valve lists must equal the stack names in order, and the speed items run "0".."50" and
    // "0".."39".
    const model::ItemLists items = shippedItemLists();
    std::vector<std::string> names;
    for (const auto& stack : shimStacks()) names.push_back(stack.name);
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names.front(), "D21");
    EXPECT_EQ(names[10], "L60");
    EXPECT_EQ(names.back(), "L140");
    EXPECT_EQ(items.compressionValves, names);
    EXPECT_EQ(items.reboundValves, names);
    ASSERT_EQ(items.hsc.size(), 51u);
    EXPECT_EQ(items.hsr.back(), "50");
    ASSERT_EQ(items.lsc.size(), 40u);
    EXPECT_EQ(items.lsr.back(), "39");

    // Each violation the check returns becomes one test failure, so an empty list passes.
    for (const auto& v : model::checkValvingData(shippedData(), items)) {
        ADD_FAILURE() << v.where << " [" << v.requirement << "] " << v.detail;
    }
}

// Force at 10 inches/s of one synthesized branch, at the reference geometry and motion ratio 1.
double forceAt(const model::Branch& branch, double velocity) {
    const auto force = model::firstSampleAbove(branch.velocity, branch.forceGrid, velocity);
    // When no sample lies past the velocity, the expectation fails and 0 is returned so the caller
    // can go on.
    EXPECT_TRUE(force.has_value());
    return force.value_or(0.0);
}

// The same, interpolated between the 1 N grid forces, for differences smaller than 1 N.
double interpolatedForceAt(const model::Branch& branch, double velocity) {
    const auto& v = branch.velocity;
    // upper_bound gives the first sample strictly above the target, so v[i − 1] ≤ velocity < v[i]
    // and the divisor is positive. For example, samples {0.2, 0.3} and target 0.254 give i = 1 and
    // t = 0.54. A target below all samples gives 0 and one at or above the last gives size(); both
    // fail and return 0.
    const std::size_t i = std::upper_bound(v.begin(), v.end(), velocity) - v.begin();
    EXPECT_TRUE(i > 0 && i < v.size());
    if (i == 0 || i >= v.size()) return 0.0;
    const double t = (velocity - v[i - 1]) / (v[i] - v[i - 1]);
    return branch.forceGrid[i - 1] + t * (branch.forceGrid[i] - branch.forceGrid[i - 1]);
}

model::Branch branch(bool rebound, std::size_t valve, int highSpeed, int lowSpeed) {
    const model::ValvingData& d = generated();
    const auto& vel = rebound ? d.rebvel : d.compvel;
    const auto& force = rebound ? d.rebforce : d.compforce;
    // Clicks count from 1, so record lowSpeed − 1 is used, and the click alone picks the slope
    // factor.
    const double factor =
        rebound ? model::reboundSlopeFactor(lowSpeed) : model::compressionSlopeFactor(lowSpeed);
    // The bleed record at index 10 goes into every set-up, next to the record of the chosen
    // low-speed click.
    return model::synthesizeBranch(vel[valve][highSpeed - 1], force[valve][highSpeed - 1],
                                   d.bleedvel[10], d.bleedforce[10], d.bleedvel[lowSpeed - 1],
                                   d.bleedforce[lowSpeed - 1], factor);
}

TEST(ValvingData, StartUpSetUpHasTouringCarForces) {
    // Dividing a force in N by this divisor gives lbs.
    const double lbs = model::kUsForceDivisor;
    const double compression =
        forceAt(branch(false, kStartValve, kStartHighSpeed, kStartLowSpeed), kTenInchesPerSecond);
    const double rebound =
        forceAt(branch(true, kStartValve, kStartHighSpeed, kStartLowSpeed), kTenInchesPerSecond);
    EXPECT_GE(compression / lbs, 100);
    EXPECT_LE(compression / lbs, 350);
    EXPECT_GE(rebound / lbs, 150);
    EXPECT_LE(rebound / lbs, 500);

    std::vector<double> comp, reb;
    for (std::size_t v = 0; v < shimStacks().size(); ++v) {
        SCOPED_TRACE(shimStacks()[v].name);
        const model::Branch c = branch(false, v, kStartHighSpeed, kStartLowSpeed);
        const model::Branch r = branch(true, v, kStartHighSpeed, kStartLowSpeed);
        comp.push_back(forceAt(c, kTenInchesPerSecond));
        reb.push_back(forceAt(r, kTenInchesPerSecond));
        // For each stack, rebound must lie between 1.5 and 2.5 times compression.
        EXPECT_GT(reb.back(), 1.5 * comp.back());
        EXPECT_LT(reb.back(), 2.5 * comp.back());
        // A dyno curve: velocity grows with force all the way.
        EXPECT_TRUE(std::is_sorted(c.velocity.begin(), c.velocity.end(), std::less_equal<>()));
        // With std::less_equal, is_sorted fails on any pair of equal neighbours, so velocities
        // must rise strictly.
        EXPECT_TRUE(std::is_sorted(r.velocity.begin(), r.velocity.end(), std::less_equal<>()));
    }
    for (const auto* forces : {&comp, &reb}) {
        // Across all stacks, the stiffest force must be at least three times the softest, on each
        // side.
        const auto [soft, stiff] = std::minmax_element(forces->begin(), forces->end());
        EXPECT_GE(*stiff / *soft, 3.0);
    }
}

TEST(ValvingData, ClicksOrderTheCurvesLikeADamper) {
    for (std::size_t v = 0; v < shimStacks().size(); ++v) {
        for (bool rebound : {false, true}) {
            SCOPED_TRACE(shimStacks()[v].name + (rebound ? " rebound" : " compression"));
            // Fewer high-speed clicks: stiffer at 10 inches/s (four valves keep this quick).
            if (v == 0 || v == 4 || v == 5 || v == 20) {
                // Starting from infinity lets the first click always pass, so each later click
                // must be strictly below the one before it.
                double previous = INFINITY;
                for (int hs = 1; hs <= kHighSpeedClicks; ++hs) {
                    const double f =
                        interpolatedForceAt(branch(rebound, v, hs, kStartLowSpeed), 0.254);
                    EXPECT_LT(f, previous) << "high-speed record " << hs;
                    previous = f;
                }
            }
            // Fewer low-speed clicks: more force at 1 inch/s.
            const model::ValvingData& d = generated();
            const auto& vel = rebound ? d.rebvel : d.compvel;
            const auto& force = rebound ? d.rebforce : d.compforce;
            // The base is built once from the start high-speed record and bleed record 10. Each
            // click then only adds its own bleed record and slope factor.
            const model::BranchBase base =
                model::makeBranchBase(vel[v][kStartHighSpeed - 1], force[v][kStartHighSpeed - 1],
                                      d.bleedvel[10], d.bleedforce[10]);
            double previous = INFINITY;
            for (int ls = 1; ls <= kLowSpeedClicks; ++ls) {
                const double factor =
                    rebound ? model::reboundSlopeFactor(ls) : model::compressionSlopeFactor(ls);
                // Measured at 0.0254 m/s, which is 1 inch/s.
                const double f =
                    interpolatedForceAt(model::synthesizeFromBase(base, d.bleedvel[ls - 1],
                                                                  d.bleedforce[ls - 1], factor),
                                        0.0254);
                EXPECT_LT(f, previous) << "low-speed record " << ls;
                previous = f;
            }
        }
    }
}

// Slope between 0.75 and 1 m/s over the slope between 0.25 and 0.5 m/s of a reference curve.
double bend(const std::vector<double>& vel, const std::vector<double>& force) {
    // Linear interpolation with no range check: vel must rise and have samples on both sides of
    // 0.25 m/s and of 1 m/s.
    const auto at = [&](double v) {
        const std::size_t i = std::upper_bound(vel.begin(), vel.end(), v) - vel.begin();
        const double t = (v - vel[i - 1]) / (vel[i] - vel[i - 1]);
        return force[i - 1] + t * (force[i] - force[i - 1]);
    };
    // A straight line has equal slopes over the two 0.25 m/s spans and gives 1. Forces 100, 200,
    // 300, 350 at 0.25, 0.5, 0.75 and 1 m/s give 50 / 100 = 0.5.
    return (at(1.0) - at(0.75)) / (at(0.5) - at(0.25));
}

TEST(ValvingData, DegressiveStacksFlattenAndLinearStacksStayNearlyStraight) {
    const model::ValvingData& d = generated();
    for (std::size_t v = 0; v < shimStacks().size(); ++v) {
        const bool degressive = shimStacks()[v].valve.degressive;
        // Every tenth record, starting from the first (zero-based hs 0, 10, 20 …).
        for (int hs = 0; hs < kHighSpeedClicks; hs += 10) {
            SCOPED_TRACE(shimStacks()[v].name + " record " + std::to_string(hs + 1));
            for (const double b : {bend(d.compvel[v][hs], d.compforce[v][hs]),
                                   bend(d.rebvel[v][hs], d.rebforce[v][hs])}) {
                // The two ranges overlap: degressive means below 0.85, linear means between 0.75
                // and 1.3.
                if (degressive) {
                    EXPECT_LT(b, 0.85);
                } else {
                    EXPECT_GT(b, 0.75);
                    EXPECT_LT(b, 1.3);
                }
            }
        }
    }
}

TEST(ValvingData, CardAndStiffnessFollowTheShims) {
    const auto& stacks = shimStacks();
    const auto& d37 = stacks[4];
    ASSERT_EQ(d37.name, "D37");
    const auto count = [](const model::ShimStack& s, model::Shim shim) {
        // Counts the shims equal to the given one with the Shim type's operator==.
        return std::count(s.shims.begin(), s.shims.end(), shim);
    };
    // 0.15-12, five 0.20-22 (the spacer 7356-01 is no shim), 0.10-20, -18, -14, -12.
    EXPECT_EQ(d37.valve.stack.shims.size(), 10u);
    EXPECT_EQ(count(d37.valve.stack, {0.20, 22.0}), 5);
    EXPECT_EQ(count(stacks[8].valve.stack, {0.10, 22.0}), 2);  // L50: 0.10-22x2
    EXPECT_EQ(stacks[17].valve.stack.clamp, 10);                // L110
    EXPECT_EQ(stacks[17].valve.adjust, 0.7);

    // Plate bending: twice as thick, eight times as stiff; a longer free span is softer.
    const auto stiffness = [](const model::ShimStack& s) { return model::stackStiffness(s); };
    model::ShimStack thick = stacks[0].valve.stack;
    for (auto& shim : thick.shims) shim.thickness *= 2;
    // 2³ = 8: doubling every shim's thickness must scale the whole stack's stiffness by the cube.
    EXPECT_NEAR(stiffness(thick) / stiffness(stacks[0].valve.stack), 8.0, 1e-9);
    model::ShimStack narrowClamp = stacks[0].valve.stack;
    // A clamp smaller by 1 must give a lower stiffness.
    narrowClamp.clamp -= 1;
    EXPECT_LT(stiffness(narrowClamp), stiffness(stacks[0].valve.stack));
    // The card runs from the softest linear stack, L40, to the stiffest, L140.
    std::vector<double> k;
    for (const auto& s : stacks) k.push_back(stiffness(s.valve.stack));
    // L40 is the sixth stack (index 5) and L140 the last (index 20), as the name checks above fix
    // the order.
    EXPECT_EQ(std::min_element(k.begin(), k.end()) - k.begin(), 5);
    EXPECT_EQ(std::max_element(k.begin(), k.end()) - k.begin(), 20);
}

}  // namespace
}  // namespace kelmodex::datagen
