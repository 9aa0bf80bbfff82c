// Export block formatting: first-sample-above lookup at fixed velocities.
#include "files/exportblock.h"

#include <cmath>
#include <limits>

#include "model/synthesis.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::files {

// Returns one of two fixed tables, chosen by `us`. Both start at 0 and rise, so row 1 of every
// block samples at zero velocity. The arrays are function-local statics, so the returned reference
// stays valid after the call.
const std::array<double, 20>& exportVelocities(bool us) {
    static const std::array<double, 20> si = {0,     0.005, 0.01, 0.015, 0.02, 0.025, 0.03,
                                              0.035, 0.04,  0.05, 0.06,  0.07, 0.08,  0.09,
                                              0.1,   0.125, 0.15, 0.175, 0.2,  0.25};
    static const std::array<double, 20> imperial = {
        0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3, 3.5, 4, 4.5, 5, 6, 8, 10};
    return us ? imperial : si;
}

// Converts each branch to display units with the record's own scale, gas force and motion ratio.
// Then, for each of the twenty velocities, it takes the force of the first sample above that
// velocity. An empty record throws first, so an uncomputed slot never reaches the conversion.
ExportSamples sampleForExport(const core::OverlayRecord& r, double sitous_vel, double sitous_force,
                              bool us) {
    if (r.isEmpty()) throw Error("The curve to export has not been computed.");
    const auto cvel =
        model::displayVelocity(r.cmpvelocity, sitous_vel, *r.compscale, *r.motionratio);
    const auto cforce =
        model::displayForce(r.cmpforce, *r.compscale, sitous_force, *r.gasforce, *r.motionratio);
    const auto rvel =
        model::displayVelocity(r.rebvelocity, sitous_vel, *r.rebscale, *r.motionratio);
    const auto rforce =
        model::displayForce(r.rebforce, *r.rebscale, sitous_force, *r.gasforce, *r.motionratio);

    // A velocity with no sample above it gets NaN instead of an exception, so a branch that ends
    // early still exports; undefinedRows later finds those rows.
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    ExportSamples out;
    out.velocity = exportVelocities(us);
    for (std::size_t i = 0; i < out.velocity.size(); ++i) {
        const double v = out.velocity[i];
        out.comp[i] = model::firstSampleAbove(cvel, cforce, v).value_or(nan);
        out.reb[i] = model::firstSampleAbove(rvel, rforce, v).value_or(nan);
    }
    return out;
}

std::vector<int> undefinedRows(const ExportSamples& samples) {
    std::vector<int> rows;
    for (std::size_t i = 0; i < samples.velocity.size(); ++i) {
        if (std::isnan(samples.comp[i]) || std::isnan(samples.reb[i])) {
            // Rows are reported from 1, as the user counts them in the block: index 0 is row 1.
            rows.push_back(static_cast<int>(i) + 1);
        }
    }
    return rows;
}

std::string exportBlock(const core::OverlayRecord& r, const ExportSamples& samples) {
    // The pattern below takes three values per line, so the values are laid out row after row in
    // that order.
    std::vector<double> table;  // velocity, comp, reb per row: the columns of a 3 x 20 table
    for (std::size_t i = 0; i < samples.velocity.size(); ++i) {
        table.push_back(samples.velocity[i]);
        table.push_back(samples.comp[i]);
        table.push_back(samples.reb[i]);
    }
    // Two indented identification lines and a blank line come before the twenty rows.
    std::string out = "\n   " + r.curveID1 + "\n   " + r.curveID2 + "\n\n";
    // Velocity is written with three decimals, both forces with five.
    out += text::format("%0.3f\\t%0.5f\\t%0.5f\\n", table);
    return out;
}

// Samples and formats in one call, for callers that do not need to know which rows came out NaN.
std::string exportBlock(const core::OverlayRecord& r, double sitous_vel, double sitous_force,
                        bool us) {
    return exportBlock(r, sampleForExport(r, sitous_vel, sitous_force, us));
}

}  // namespace kelmodex::files
