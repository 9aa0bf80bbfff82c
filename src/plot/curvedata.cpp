// The curves on the chart as tab-separated text, for pasting into a spreadsheet.
#include "plot/curvedata.h"

#include <algorithm>

#include "model/synthesis.h"
#include "platform/error.h"
#include "platform/text/textutil.h"
#include "plot/plotfunctionmk2.h"

namespace kelmodex::plot {

// The row count is the longest column's length, taken while the header line is built. For example,
// columns of 3 and 5 values give a header line and then 5 data lines. An empty list of columns
// gives just "\n".
std::string tabSeparatedColumns(const std::vector<DataColumn>& columns) {
    std::string out;
    std::size_t rows = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c) out += '\t';
        out += columns[c].header;
        rows = std::max(rows, columns[c].values.size());
    }
    out += '\n';
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c) out += '\t';
            const auto& v = columns[c].values;
            // A column that has run out writes nothing here, but the tab from the line above is
            // still written, so the later columns stay under their own headers.
            if (r < v.size()) out += text::numberToText(v[r]);
        }
        out += '\n';
    }
    return out;
}

namespace {

// Appends the velocity column and then the force column of one branch, with headers such as "Curve
// 2 rebound velocity (m/s)" or "Import compression force (as imported)".
void addBranch(std::vector<DataColumn>& out, const std::string& name, const char* branch,
               const char* unitSuffixVelocity, const char* unitSuffixForce, core::Row velocity,
               core::Row force) {
    out.push_back({name + " " + branch + " velocity" + unitSuffixVelocity, std::move(velocity)});
    out.push_back({name + " " + branch + " force" + unitSuffixForce, std::move(force)});
}

// Copies column c of the matrix, one value per matrix row.
core::Row matrixColumn(const core::NumberMatrix& m, std::size_t c) {
    core::Row out(m.rows);
    for (std::size_t r = 0; r < m.rows; ++r) out[r] = m.at(r, c);
    return out;
}

}  // namespace

// The columns come in drawing order: overlays first, then the import, then the dynamometer
// branches, then the recording.
std::vector<DataColumn> chartColumns(const core::Overlays& overlays, const core::MeasuredCurves& measured, bool si, bool holdimport,
                                     bool holdroehrig) {
    std::vector<DataColumn> out;
    const model::UnitFactors units = model::unitFactors(si);
    const char* velocityUnit = si ? " (m/s)" : " (inches/s)";
    const char* forceUnit = si ? " (N)" : " (lbs)";
    // With counter 3, overlays 1 and 2 are listed. A counter of 0 or 1 lists none, and the loop
    // also stops at the last record in plotdata.
    const int shown = static_cast<int>(overlays.counter) - 1;
    for (int i = 1; i <= shown && static_cast<std::size_t>(i) <= overlays.plotdata.size(); ++i) {
        // Slot i is stored at index i - 1.
        const core::OverlayRecord& r = overlays.plotdata[static_cast<std::size_t>(i - 1)];
        if (r.isEmpty()) continue;  // a slot never computed is not drawn
        const std::string name = "Curve " + std::to_string(i);
        // Compression uses compscale and rebound uses rebscale. The gas force and the motion ratio
        // are shared, and a non-empty record's optional fields are read directly.
        addBranch(
            out, name, "compression", velocityUnit, forceUnit,
            model::displayVelocity(r.cmpvelocity, units.velocity, *r.compscale, *r.motionratio),
            model::displayForce(r.cmpforce, *r.compscale, units.force, *r.gasforce,
                                *r.motionratio));
        addBranch(
            out, name, "rebound", velocityUnit, forceUnit,
            model::displayVelocity(r.rebvelocity, units.velocity, *r.rebscale, *r.motionratio),
            model::displayForce(r.rebforce, *r.rebscale, units.force, *r.gasforce, *r.motionratio));
    }
    // Measured curves are drawn as they were read, in the units of their import.
    const char* asImported = " (as imported)";
    // The start-up import, a single row of zeros, is not a curve.
    if (holdimport && measured.import.cols >= 3 && measured.import.rows > 1) {
        // The import shares its velocity column 0 between both branches. Column 1 holds the
        // compression force and column 2 the rebound force.
        const core::Row v = matrixColumn(measured.import, 0);
        addBranch(out, "Import", "compression", asImported, asImported, v,
                  matrixColumn(measured.import, 1));
        addBranch(out, "Import", "rebound", asImported, asImported, v, matrixColumn(measured.import, 2));
    }
    if (holdroehrig) {
        // If either velocity list has values, both branches are written, so a branch without data
        // gives empty columns.
        if (!measured.Cvel.empty() || !measured.Rvel.empty()) {
            addBranch(out, "Dyno", "compression", asImported, asImported, measured.Cvel, measured.Cforce);
            addBranch(out, "Dyno", "rebound", asImported, asImported, measured.Rvel, measured.Rforce);
        }
        // The start-up recording is a single point at the origin, not a curve.
        if (measured.ShockData.velocityData.size() > 1) {
            RecordingCurve rec = recordingCurve(measured.ShockData);
            out.push_back({"Dyno recording speed (as loaded)", std::move(rec.velocity)});
            out.push_back({"Dyno recording force (as loaded)", std::move(rec.force)});
        }
    }
    return out;
}

std::string curveDataText(const core::Overlays& overlays, const core::MeasuredCurves& measured, bool si,
                          bool holdimport, bool holdroehrig) {
    const std::vector<DataColumn> columns =
        chartColumns(overlays, measured, si, holdimport, holdroehrig);
    // For example, counter 1 with neither hold set leaves nothing to copy.
    if (columns.empty()) {
        throw Error("The chart shows no curve to copy. Press Plot to draw a curve first.");
    }
    return tabSeparatedColumns(columns);
}

}  // namespace kelmodex::plot
