// The measured curves a valving search can aim at, taken as the chart shows them.
#include "find/targets.h"

#include <cmath>

#include "files/curvetext.h"
#include "files/textfile.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::find {
namespace {

// The single row 0, 0, 0 counts as no import, so it is never offered as a target.
bool isStartupImport(const core::NumberMatrix& m) {
    return m.rows == 1 && m.cols == 3 && m.data == std::vector<double>{0, 0, 0};
}

// A recording that holds one zero velocity and one zero force counts as no recording.
bool isStartupRecording(const core::ShockRecording& r) {
    return r.velocityData == core::Row{0.0} && r.forceData == core::Row{0.0};
}

// Rows of (velocity, compression force, rebound force) read by at(row, column).
template <class At>
Target threeColumns(std::size_t rows, std::size_t cols, const At& at, const std::string& what) {
    // An empty matrix gets its own message before the column count is checked.
    if (rows == 0 || cols == 0) {
        throw Error(what +
                    " holds no numbers; a curve needs rows of velocity, compression force "
                    "and rebound force.");
    }
    if (cols < 3) {
        throw Error(what + " has " + std::to_string(cols) + (cols == 1 ? " column" : " columns") +
                    "; a curve needs three: velocity, compression force and rebound force.");
    }
    Target t;
    t.name = what;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            // The first three cells of a row are all checked before the row is kept, and errors
            // give 1-based row and column numbers. Columns after the third are ignored.
            if (!std::isfinite(at(r, c))) {
                throw Error(what + " holds " + text::numberToText(at(r, c)) + " in row " +
                            std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                            "; every velocity and force must be a finite number.");
            }
            // Only the force columns (c > 0) are bounded by kLargestTargetForce; velocities are
            // not.
            if (c > 0 && std::fabs(at(r, c)) > model::kLargestTargetForce) {
                throw Error(what + " holds the force " + text::numberToText(at(r, c)) +
                            " in row " + std::to_string(r + 1) + ", column " +
                            std::to_string(c + 1) +
                            ", too large to compare: the error sums would overflow. Forces "
                            "must lie within " +
                            text::numberToText(model::kLargestTargetForce) + ".");
            }
        }
        // Each row feeds both branches with the same velocity: the row (2, 150, -120) gives
        // compression (2, 150) and rebound (2, -120).
        t.compression.velocity.push_back(at(r, 0));
        t.compression.force.push_back(at(r, 1));
        t.rebound.velocity.push_back(at(r, 0));
        t.rebound.force.push_back(at(r, 2));
    }
    return t;
}

// Only the lengths are compared; the values are checked by the callers, where they are checked at
// all.
void requirePairs(const core::Row& v, const core::Row& f, const char* branch,
                  const std::string& what) {
    if (v.size() != f.size()) {
        throw Error("The " + std::string(branch) + " branch of " + what + " has " +
                    std::to_string(v.size()) + " velocities but " + std::to_string(f.size()) +
                    " forces; import the file again.");
    }
}

}  // namespace

bool importLoaded(const core::MeasuredCurves& state) {
    return !state.import.isEmpty() && !isStartupImport(state.import);
}

// Text columns count as loaded even when only one branch holds points. Otherwise a recording
// counts when it is non-empty and is not the startup recording.
bool dynoLoaded(const core::MeasuredCurves& state) {
    return !state.Cvel.empty() || !state.Rvel.empty() ||
           (!state.ShockData.velocityData.empty() && !isStartupRecording(state.ShockData));
}

Target importTarget(const core::NumberMatrix& import) {
    return threeColumns(
        import.rows, import.cols, [&](std::size_t r, std::size_t c) { return import.at(r, c); },
        "The imported curve");
}

Target dynoTarget(const core::MeasuredCurves& s) {
    // The text columns take precedence over the recording and are copied as they stand, once each
    // branch has as many forces as velocities.
    if (!s.Cvel.empty() || !s.Rvel.empty()) {
        const std::string what = "the dynamometer curve";
        requirePairs(s.Cvel, s.Cforce, "compression", what);
        requirePairs(s.Rvel, s.Rforce, "rebound", what);
        Target t;
        t.name = "The dynamometer curve";
        t.compression = {s.Cvel, s.Cforce};
        t.rebound = {s.Rvel, s.Rforce};
        return t;
    }
    const core::ShockRecording& r = s.ShockData;
    const std::string what = "the dynamometer recording ShockData";
    requirePairs(r.velocityData, r.forceData, "recorded", what);
    // The pair check runs first, so mismatched lengths are reported rather than an empty
    // recording.
    if (r.velocityData.empty() || isStartupRecording(r)) {
        throw Error("There is no dynamometer curve: import one with the Roehrig button.");
    }
    // The force at the last sample at or below zero velocity is the recording's zero.
    double offset = 0;
    // The last index with velocity at or below zero wins. With velocities {-1, 0, 1, 0, 2}, the
    // force at index 3 becomes the offset; with no such velocity, the offset stays 0.
    for (std::size_t i = 0; i < r.velocityData.size(); ++i) {
        if (r.velocityData[i] <= 0) offset = r.forceData[i];
    }
    Target t;
    t.name = "The dynamometer recording";
    for (std::size_t i = 0; i < r.velocityData.size(); ++i) {
        // The velocity is taken as its magnitude, and the sign of the corrected force chooses the
        // branch. A force of exactly 0 goes into both branches.
        const double v = std::fabs(r.velocityData[i]);
        const double f = r.forceData[i] - offset;
        if (f >= 0) {
            t.compression.velocity.push_back(v);
            t.compression.force.push_back(f);
        }
        if (f <= 0) {
            t.rebound.velocity.push_back(v);
            t.rebound.force.push_back(f);
        }
    }
    return t;
}

Target measuredTarget(const core::MeasuredCurve& c) {
    const std::string what = "the measured curve \"" + c.label + "\"";
    requirePairs(c.compressionVelocity, c.compressionForce, "compression", what);
    requirePairs(c.reboundVelocity, c.reboundForce, "rebound", what);
    // One branch may be empty, but not both.
    if (c.compressionVelocity.empty() && c.reboundVelocity.empty()) {
        throw Error("The measured curve \"" + c.label + "\" holds no points.");
    }
    // Each point must have a finite velocity and force, and its force must lie within
    // kLargestTargetForce; errors give the branch and a 1-based point number.
    const auto check = [&](const core::Row& v, const core::Row& f, const char* branch) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (!std::isfinite(v[i]) || !std::isfinite(f[i])) {
                throw Error("The " + std::string(branch) + " branch of " + what +
                            " holds a value that is not a finite number at point " +
                            std::to_string(i + 1) + ".");
            }
            if (std::fabs(f[i]) > model::kLargestTargetForce) {
                throw Error("The " + std::string(branch) + " branch of " + what +
                            " holds the force " + text::numberToText(f[i]) + " at point " +
                            std::to_string(i + 1) + ", too large to compare. Forces must lie within " +
                            text::numberToText(model::kLargestTargetForce) + ".");
            }
        }
    };
    check(c.compressionVelocity, c.compressionForce, "compression");
    check(c.reboundVelocity, c.reboundForce, "rebound");
    Target t;
    t.name = "The measured curve \"" + c.label + "\"";
    t.compression = {c.compressionVelocity, c.compressionForce};
    t.rebound = {c.reboundVelocity, c.reboundForce};
    return t;
}

Target fileTarget(std::string_view content, const std::string& file) {
    const std::string what = "The curve file '" + file + "'";
    // Decimal commas are refused before parsing. Each matrix problem then gets its own message,
    // and threeColumns refuses a matrix with fewer than three columns.
    files::refuseDecimalCommas(content, what);
    text::MatrixProblem problem;
    const text::Matrix m = text::readMatrix(content, &problem);
    switch (problem.kind) {
        case text::MatrixProblem::None:
            break;
        case text::MatrixProblem::Empty:
            throw Error(what +
                        " holds no numbers; a curve needs rows of velocity, compression "
                        "force and rebound force.");
        case text::MatrixProblem::NotANumber:
            throw Error(what + " is not a numeric matrix: line " + std::to_string(problem.line) +
                        " holds \"" + files::printable(problem.token) +
                        "\", which is not a number.");
        case text::MatrixProblem::RowLength:
            throw Error(what + " is not a numeric matrix: line " + std::to_string(problem.line) +
                        " holds " + std::to_string(problem.found) + " numbers, the first row " +
                        std::to_string(problem.expected) + ".");
    }
    return threeColumns(
        m.rows, m.cols, [&](std::size_t r, std::size_t c) { return m.at(r, c); }, what);
}

}  // namespace kelmodex::find
