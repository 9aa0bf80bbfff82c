// The globals' name table: which names exist, how file values replace them,
// and what is refused.
#include <gtest/gtest.h>

#include <set>

#include "core/state.h"
#include "files/globaltable.h"
#include "platform/error.h"

namespace kelmodex::files {
namespace {

using core::BleedTable;
using core::CurveTable;
using core::OverlayRecord;
using core::Row;
using core::State;

using datafile::CellTable;
using datafile::NumberMatrix;
using datafile::StructArray;
using datafile::Value;

// Builds a 1-by-N struct array with the single field "data", one element per row; the rows may
// differ in length, e.g. {{0, 0.1}, {0, 0.2, 0.3}} gives cols 2 with rows of two and three
// numbers.
Value records(const std::vector<Row>& rows) {
    StructArray s;
    s.rows = 1;
    s.cols = rows.size();
    s.fieldNames = {"data"};
    for (const Row& r : rows) s.elements.push_back({Value(NumberMatrix::row(r))});
    return Value(s);
}

// Builds a one-element struct whose field names keep the given order; nesting calls shapes values
// such as ShockData.Speed_1.Force.Data.
Value structOf(std::vector<std::pair<std::string, Value>> fields) {
    StructArray s;
    std::vector<Value> element;
    for (auto& [name, v] : fields) {
        s.fieldNames.push_back(name);
        element.push_back(std::move(v));
    }
    s.elements.push_back(std::move(element));
    return Value(s);
}

// The load list is the 45 table names followed by 21 entries that begin with mat0 and end with
// mat20; only the first and last of those 21 are checked by name.
TEST(GlobalNames, FiftySevenDistinctNamesAndTheStartupLoadList) {
    const auto& names = globalNames();
    EXPECT_EQ(names.size(), 57u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 57u);
    const auto& load = startupLoadList();
    ASSERT_EQ(load.size(), 45u + 21u);
    const std::set<std::string> all(names.begin(), names.end());
    for (std::size_t i = 0; i < 45; ++i) EXPECT_TRUE(all.count(load[i])) << load[i];
    EXPECT_EQ(load[45], "mat0");
    EXPECT_EQ(load.back(), "mat20");
    // Never taken from a start-up file.
    for (const char* name : {"LSC", "HSC", "CompressionValve", "bleedvel", "Cvel"}) {
        EXPECT_EQ(std::count(load.begin(), load.end(), name), 0) << name;
    }
}

// A fresh State starts with both counters at 1, no xmin, no plot data and plothandle 0.
TEST(GlobalNames, FirstValues) {
    State s;
    EXPECT_EQ(s.counter, 1);
    EXPECT_EQ(s.counter2, 1);
    EXPECT_FALSE(s.xmin.has_value());
    EXPECT_TRUE(s.plotdata.empty());
    EXPECT_EQ(s.plothandle, 0u);
}

TEST(AssignGlobal, ReplacesTypedMembersFromFileValues) {
    State s;
    EXPECT_TRUE(assignGlobal(s, "counter", Value::number(5), "f.mat"));
    EXPECT_EQ(s.counter, 5);
    // An empty Value is accepted and leaves the optional xmin without a value.
    EXPECT_TRUE(assignGlobal(s, "xmin", Value(), "f.mat"));
    EXPECT_FALSE(s.xmin.has_value());
    EXPECT_TRUE(assignGlobal(s, "mrstr", Value::text("1.2 "), "f.mat"));
    EXPECT_EQ(s.mrstr, "1.2 ");
    // A number 0 for pn is stored as no value, not as 0.
    EXPECT_TRUE(assignGlobal(s, "pn", Value::number(0), "f.mat"));
    EXPECT_FALSE(s.pn.has_value());  // 0: the last dialog was cancelled
    // A 3-by-1 column matrix becomes the flat Row {1, 2, 3}.
    EXPECT_TRUE(assignGlobal(s, "Cvel", Value(NumberMatrix::column({1, 2, 3})), "f.mat"));
    EXPECT_EQ(s.Cvel, (Row{1, 2, 3}));
    EXPECT_TRUE(assignGlobal(s, "bleedvel", records({{0, 0.1}, {0, 0.2, 0.3}}), "f.mat"));
    ASSERT_EQ(s.bleedvel.size(), 2u);
    EXPECT_EQ(s.bleedvel[1], (Row{0, 0.2, 0.3}));

    // A 2-by-1 cell table of record arrays becomes a list of row lists: cell 0 gives compvel[0]
    // with two rows, cell 1 gives compvel[1] with one.
    CellTable table;
    table.rows = 2;
    table.cols = 1;
    table.cells = {records({{0, 1}, {0, 2}}), records({{0, 3}})};
    EXPECT_TRUE(assignGlobal(s, "compvel", Value(table), "f.mat"));
    ASSERT_EQ(s.compvel.size(), 2u);
    EXPECT_EQ(s.compvel[0][1], (Row{0, 2}));
    EXPECT_EQ(s.compvel[1][0], (Row{0, 3}));

    const Value shock = structOf(
        {{"Speed_1", structOf({{"Force", structOf({{"Data", Value(NumberMatrix::row({5, 6}))}})},
                              {"Velocity", structOf({{"Data", Value(NumberMatrix::row({0, 1}))}})}})}});
    EXPECT_TRUE(assignGlobal(s, "ShockData", shock, "f.mat"));
    EXPECT_EQ(s.ShockData.forceData, (Row{5, 6}));
    EXPECT_EQ(s.ShockData.velocityData, (Row{0, 1}));
}

// These names make assignGlobal return false instead of throwing, and nothing in the State
// changes, as plothandle staying 7 shows.
TEST(AssignGlobal, WindowReferencesAndUnknownNamesAreNeverTaken) {
    State s;
    s.plothandle = 7;
    for (const char* name : {"plothandle", "IDhandle", "plothandle_lht", "balance_lht", "ID_lht",
                             "plothandle_rht", "balance_rht", "ID_rht", "mat3", "nosuch"}) {
        EXPECT_FALSE(assignGlobal(s, name, Value::number(99), "f.mat")) << name;
    }
    EXPECT_EQ(s.plothandle, 7u);
}

TEST(AssignGlobal, AValueOfTheWrongKindNamesTheFileAndTheVariable) {
    struct Case {
        const char* name;
        Value value;
    };
    // Each case gives a value of the wrong shape: text or a 1-by-2 row where a scalar belongs, a
    // number where text belongs, a ShockData without Speed_1, and text for import and plotdata.
    const std::vector<Case> cases = {
        {"counter", Value::text("one")},
        {"counter", Value(NumberMatrix::row({1, 2}))},
        {"mrstr", Value::number(1)},
        {"xmin", Value::text("0")},
        {"compvel", Value::number(1)},
        {"ShockData", structOf({{"Speed_2", Value()}})},
        {"import", Value::text("1 2 3")},
        {"plotdata", Value::text("x")},
    };
    for (const Case& c : cases) {
        // A fresh State per case, so one refusal cannot affect the next.
        State s;
        try {
            assignGlobal(s, c.name, c.value, "/some/folder/setup.mat");
            ADD_FAILURE() << c.name << " accepted a " << c.value.kindName();
        } catch (const Error& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find("/some/folder/setup.mat"), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.name), std::string::npos) << msg;
        }
    }
}

}  // namespace
}  // namespace kelmodex::files
