// Generates the reference valving data set from the physical model of the reference damper
// (model/valvephysics.h): every valve of the shim stack card at every high-speed click, both
// branches, and the bleed family sampled until it passes the largest reference force.
#include "valving_model.h"

#include <algorithm>

#include "model/valvephysics.h"

namespace kelmodex::datagen {
namespace {

using datafile::CellTable;
using datafile::NumberMatrix;
using datafile::StructArray;
using datafile::Value;

// The records become a 1 x N struct array with the single field data, where each record is one row
// matrix.
Value recordArray(const std::vector<std::vector<double>>& records) {
    StructArray array{1, records.size(), {"data"}, {}};
    for (const auto& record : records) array.elements.push_back({Value(NumberMatrix::row(record))});
    return Value(std::move(array));
}

// The table becomes an N x 1 cell column with one cell per valve, and each cell holds that valve's
// click records as a struct array.
Value cellColumn(const model::CurveTable& table) {
    CellTable cells{table.size(), 1, {}};
    for (const auto& valve : table) cells.cells.push_back(recordArray(valve));
    return Value(std::move(cells));
}

}  // namespace

const std::vector<StackSpec>& shimStacks() {
    return model::cardStacks();
}

// Compression is filled first, then rebound. Each stack adds one entry of kHighSpeedClicks records
// to both the velocity and force tables, so their shapes match.
model::ValvingData generateValvingData() {
    model::ValvingData data;
    double largest = 0;
    for (bool rebound : {false, true}) {
        model::CurveTable& vel = rebound ? data.rebvel : data.compvel;
        model::CurveTable& force = rebound ? data.rebforce : data.compforce;
        for (const StackSpec& stack : shimStacks()) {
            vel.emplace_back(kHighSpeedClicks);
            force.emplace_back(kHighSpeedClicks);
            for (int click = 0; click < kHighSpeedClicks; ++click) {
                model::Record r = model::referenceRecord(stack.valve, rebound, click);
                // largest tracks the last force sample of every record in both branches. The bleed
                // family is built only after that loop, because its top force depends on the
                // largest value.
                largest = std::max(largest, r.force.back());
                vel.back()[click] = std::move(r.velocity);
                force.back()[click] = std::move(r.force);
            }
        }
    }
    const double bleedTop = model::bleedTopForce(largest);
    for (int click = 0; click < kLowSpeedClicks; ++click) {
        model::Record r = model::bleedRecord(click, bleedTop);
        data.bleedvel.push_back(std::move(r.velocity));
        data.bleedforce.push_back(std::move(r.force));
    }
    return data;
}

// Both valve lists hold the stack names in card order. The click lists are the labels "0" up to
// one less than the click count, with rebound reusing the compression lists.
model::ItemLists shippedItemLists() {
    model::ItemLists lists;
    for (const StackSpec& stack : shimStacks()) lists.compressionValves.push_back(stack.name);
    lists.reboundValves = lists.compressionValves;
    for (int i = 0; i < kHighSpeedClicks; ++i) lists.hsc.push_back(std::to_string(i));
    for (int i = 0; i < kLowSpeedClicks; ++i) lists.lsc.push_back(std::to_string(i));
    lists.lsr = lists.lsc;
    lists.hsr = lists.hsc;
    return lists;
}

// These variable names match the ones that check-data reads from the matrix and bleed files.
datafile::NamedValues valvingVariables(const model::ValvingData& data) {
    return {{"compvel", cellColumn(data.compvel)},
            {"compforce", cellColumn(data.compforce)},
            {"rebvel", cellColumn(data.rebvel)},
            {"rebforce", cellColumn(data.rebforce)}};
}

datafile::NamedValues bleedVariables(const model::ValvingData& data) {
    return {{"bleedvel", recordArray(data.bleedvel)}, {"bleedforce", recordArray(data.bleedforce)}};
}

}  // namespace kelmodex::datagen
