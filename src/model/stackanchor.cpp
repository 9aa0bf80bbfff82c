// Anchoring a modelled stack change on a measured record.
#include "model/stackanchor.h"

#include <string>

namespace kelmodex::model {

// The two early returns keep the exact cases exact; otherwise the ratio is taken first and then
// applied, e.g. measured 0.5, base 0.4, edited 0.3 gives 0.5 * 0.75 = 0.375.
double anchoredVelocity(double measured, double base, double edited) {
    // The two exact cases first: the ratio form rounds twice and would lose the last bit.
    if (edited == base) return measured;
    if (measured == base) return edited;
    return measured * (edited / base);
}

Record anchoredRecord(const std::vector<double>& baseVelocity, const std::vector<double>& baseForce,
                      const ValveModel& base, const ValveModel& edited) {
    // Velocities and forces are paired by index, and the extension below reads the last pair, so
    // both lists must be equally long with at least two entries.
    if (baseVelocity.size() != baseForce.size() || baseForce.size() < 2) {
        throw StackError("The base record must hold as many velocities as forces, at least two");
    }
    // The forces are copied from the base record and only velocities are recomputed here; the
    // extension loop may then append further forces.
    Record out{std::vector<double>(baseVelocity.size()), baseForce};
    for (std::size_t i = 0; i < baseForce.size(); ++i) {
        const double f = baseForce[i];
        // A force that is zero, negative or NaN has no model velocity to compare against, so the
        // measured velocity is kept as it is.
        if (!(f > 0)) {
            out.velocity[i] = baseVelocity[i];
            continue;
        }
        out.velocity[i] = anchoredVelocity(baseVelocity[i], base.velocityAtForce(f),
                                           edited.velocityAtForce(f));
    }
    // A stiffer edit reaches the measured top velocity only at a higher force.
    const double topForce = baseForce.back(), topVelocity = baseVelocity.back();
    // This is the measured-to-model ratio at the top force; it carries the measurement's offset
    // into the extrapolated points.
    const double topRatio = topVelocity / base.velocityAtForce(topForce);
    // Forces grow in 5 % steps of the top force, at most 60 of them (up to 4 times the top force),
    // until the last velocity reaches the measured top; a top of 1000 N tries 1050, 1100 and so
    // on.
    for (int step = 1; out.velocity.back() < topVelocity && step <= 60; ++step) {
        const double f = topForce * (1 + 0.05 * step);
        out.force.push_back(f);
        const double e = edited.velocityAtForce(f);
        out.velocity.push_back(topRatio == 1 ? e : e * topRatio);
    }
    // Both columns must rise strictly from one point to the next, so equal neighbours or a NaN are
    // refused as well.
    for (std::size_t i = 1; i < out.velocity.size(); ++i) {
        if (!(out.velocity[i] > out.velocity[i - 1]) || !(out.force[i] > out.force[i - 1])) {
            throw StackError("The edited stack's record would not rise with force at " +
                             std::to_string(out.force[i]) + " N");
        }
    }
    if (!(out.velocity.front() >= 0)) throw StackError("The edited stack's record starts below 0");
    return out;
}

Record anchoredRecord(const std::vector<double>& baseVelocity, const std::vector<double>& baseForce,
                      const ValveSpec& base, const ValveSpec& edited, bool rebound, int click) {
    // Both models get the same rebound flag and click, so only the valve spec differs between
    // them.
    return anchoredRecord(baseVelocity, baseForce, ValveModel(base, rebound, click),
                          ValveModel(edited, rebound, click));
}

}  // namespace kelmodex::model
