// A memory of resampled curves, keyed by the exact curves they were computed from.
#include "model/resamplememo.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "model/interpolation.h"

namespace kelmodex::model {
namespace {

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// A tag that keeps bleed and base entries apart even when their inputs agree.
const std::vector<double> kBleedTag = {1.0};
const std::vector<double> kBaseTag = {2.0};

}  // namespace

ResampleMemo::ResampleMemo(std::size_t capacity) : capacity_(capacity) {}

std::shared_ptr<const void> ResampleMemo::find(const std::vector<const std::vector<double>*>& key) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key.size() != key.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < key.size(); ++i) same = sameBits(it->key[i], *key[i]);
        if (!same) continue;
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().value;
    }
    return nullptr;
}

void ResampleMemo::remember(const std::vector<const std::vector<double>*>& key,
                            std::shared_ptr<const void> value) {
    if (capacity_ == 0) return;
    Entry e;
    for (const auto* k : key) e.key.push_back(*k);
    e.value = std::move(value);
    std::lock_guard<std::mutex> guard(lock_);
    entries_.push_front(std::move(e));
    while (entries_.size() > capacity_) entries_.pop_back();
}

std::shared_ptr<const std::vector<double>> ResampleMemo::bleed(const std::vector<double>& xmeasured,
                                                               const std::vector<double>& ymeasured,
                                                               const std::vector<double>& grid) {
    // The grid is 0, 1, ... F: its size stands for all of it.
    const std::vector<double> size = {static_cast<double>(grid.size()),
                                      grid.empty() ? 0.0 : grid.back()};
    const std::vector<const std::vector<double>*> key = {&kBleedTag, &xmeasured, &ymeasured, &size};
    if (auto hit = find(key)) return std::static_pointer_cast<const std::vector<double>>(hit);
    auto value =
        std::make_shared<const std::vector<double>>(bleedVelocities(xmeasured, ymeasured, grid));
    remember(key, value);
    return value;
}

std::shared_ptr<const BranchBase> ResampleMemo::base(const std::vector<double>& refVel,
                                                     const std::vector<double>& refForce,
                                                     const std::vector<double>& refBleedVel,
                                                     const std::vector<double>& refBleedForce) {
    const std::vector<const std::vector<double>*> key = {&kBaseTag, &refVel, &refForce,
                                                         &refBleedVel, &refBleedForce};
    if (auto hit = find(key)) return std::static_pointer_cast<const BranchBase>(hit);
    if (refForce.empty()) throw std::invalid_argument("The reference curve holds no forces");
    std::vector<double> grid = forceGrid(refForce.back());
    const auto refBleed = bleed(refBleedVel, refBleedForce, grid);
    auto value = std::make_shared<const BranchBase>(
        makeBranchBaseOnGrid(refVel, refForce, std::move(grid), *refBleed));
    remember(key, value);
    return value;
}

void ResampleMemo::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
}

std::size_t ResampleMemo::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}

}  // namespace kelmodex::model
