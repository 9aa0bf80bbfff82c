// A memory of resampled curves: the bleed curves and branch bases of recent Plots, found again
// by the exact curves they were computed from.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "model/interpolation.h"
#include "model/synthesis.h"

namespace kelmodex::model {

// Resampling a bleed curve onto a force grid of thousands of points costs far more than the
// rest of a Plot, and a user plots the same grids again and again. The memory answers with
// exactly what bleedVelocities and makeBranchBase return for those inputs (inputs compare
// bit for bit), keeps the most recently used entries, and may be shared between threads.
class ResampleMemo {
  public:
    explicit ResampleMemo(std::size_t capacity = 32);

    // bleedVelocities(xmeasured, ymeasured, grid).
    std::shared_ptr<const std::vector<double>> bleed(const std::vector<double>& xmeasured,
                                                     const std::vector<double>& ymeasured,
                                                     const std::vector<double>& grid);
    // makeBranchBase(refVel, refForce, refBleedVel, refBleedForce), its reference bleed taken
    // through bleed() above.
    std::shared_ptr<const BranchBase> base(const std::vector<double>& refVel,
                                           const std::vector<double>& refForce,
                                           const std::vector<double>& refBleedVel,
                                           const std::vector<double>& refBleedForce);
    // base(refVel, refForce, refBleedVel, refBleedForce) and bleed(selBleedVel, selBleedForce,
    // base->forceGrid), the same values, remembered the same way. When neither bleed is
    // remembered, the two are resampled together: they share the grid, and their inverse
    // splines are fitted side by side. Errors are those of the two calls in that order.
    struct BranchParts {
        std::shared_ptr<const BranchBase> base;
        std::shared_ptr<const std::vector<double>> selected;
    };
    BranchParts branch(const std::vector<double>& refVel, const std::vector<double>& refForce,
                       const std::vector<double>& refBleedVel,
                       const std::vector<double>& refBleedForce,
                       const std::vector<double>& selBleedVel,
                       const std::vector<double>& selBleedForce);
    // branch() for two branches (a Plot's compression and rebound), their four bleeds
    // resampled in one batch. Answers false, remembering nothing new, where that does not
    // apply: a part already remembered, grids of one size, or any input the separate calls
    // refuse (they are then to be made one by one, which meets the errors in their order).
    struct BranchInputs {
        const std::vector<double>* refVel;
        const std::vector<double>* refForce;
        const std::vector<double>* refBleedVel;
        const std::vector<double>* refBleedForce;
        const std::vector<double>* selBleedVel;
        const std::vector<double>* selBleedForce;
    };
    bool branchesTogether(const BranchInputs& first, const BranchInputs& second,
                          BranchParts& firstParts, BranchParts& secondParts);
    void clear();
    std::size_t size() const;

  private:
    struct Entry {
        std::vector<std::vector<double>> key;
        std::shared_ptr<const void> value;
    };
    std::shared_ptr<const void> find(const std::vector<const std::vector<double>*>& key);
    void remember(const std::vector<const std::vector<double>*>& key,
                  std::shared_ptr<const void> value);

    std::size_t capacity_;
    mutable std::mutex lock_;
    // The resampling scratch of branch(), reused from Plot to Plot (a caller that finds it in
    // use takes scratch of its own).
    std::mutex batchLock_;
    BleedBatch batch_;
    std::vector<std::vector<double>> pair_;
    std::vector<BleedOnGrid> curves_;
    std::list<Entry> entries_;  // most recently used first
};

}  // namespace kelmodex::model
