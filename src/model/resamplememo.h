// A memory of resampled curves: the bleed curves and branch bases of recent Plots, found again
// by the exact curves they were computed from.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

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
    std::list<Entry> entries_;  // most recently used first
};

}  // namespace kelmodex::model
