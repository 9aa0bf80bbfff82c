// Raw dynamometer runs: speeds, cycles, peak-velocity forces, energy and the gas force.
#include "model/dynorun.h"

namespace kelmodex::model {

DynoAnalysis analyseDynoRun(const RawRun&, std::optional<double>) {
    throw DynoRunError("not yet");
}

PeakVelocityCurve peakVelocityCurve(const DynoAnalysis& analysis) {
    PeakVelocityCurve c;
    for (const DynoSpeed& s : analysis.speeds) {
        c.velocity.push_back(s.peakVelocity);
        c.compressionForce.push_back(s.compressionForce);
        c.reboundForce.push_back(s.reboundForce);
    }
    return c;
}

}  // namespace kelmodex::model
