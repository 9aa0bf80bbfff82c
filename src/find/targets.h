// The measured curves a valving search can aim at: the imported curve, the dynamometer curve
// and a curve file of the import format, each as the chart shows it.
#pragma once

#include <string>
#include <string_view>

#include "core/measured.h"
#include "model/valvingsearch.h"

namespace kelmodex::find {

// Both branches of a measured curve in the units shown; rebound forces negative.
struct Target {
    model::TargetCurve compression, rebound;
    std::string name;  // "the imported curve", ...
};

// Whether there is a curve to search for: an import other than the start-up row 0, 0, 0; a
// dynamometer text export (roehrig), or a dynamometer recording other than the start-up one.
bool importLoaded(const core::MeasuredCurves& state);
bool dynoLoaded(const core::MeasuredCurves& state);

// Column 1 velocity, column 2 compression force, column 3 rebound force (further columns are
// ignored, as the import ignores them). Throws kelmodex::Error saying what is wrong: fewer
// than three columns, no rows, a value that is not a finite number, a force beyond
// model::kLargestTargetForce (naming its row and column).
Target importTarget(const core::NumberMatrix& import);

// The text export of the dynamometer (Cvel, Cforce, Rvel, Rforce) when there is one, else the
// recording ShockData as the chart draws it (speed against force less its zero offset; the
// samples above zero force are compression, those below rebound).
Target dynoTarget(const core::MeasuredCurves& state);

// An entry of the list of measured curves, both branches as the chart draws them. Throws
// kelmodex::Error naming the entry when a branch is empty, its counts differ, a value is not a
// finite number or a force is too large to compare.
Target measuredTarget(const core::MeasuredCurve& c);

// The text of a curve file in the import format, read as the import reads it (a file written
// with decimal commas is refused, and a token in a message is shown printable); what stands
// for the file in messages.
Target fileTarget(std::string_view text, const std::string& file);

}  // namespace kelmodex::find
