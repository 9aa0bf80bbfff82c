// A memory of resampled curves, keyed by the exact curves they were computed from.
#include "model/resamplememo.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "model/interpolation.h"

namespace kelmodex::model {
namespace {

// Sizes must match before any bytes are compared, and two empty vectors match without calling
// memcmp, so memcmp is never handed the data pointer of an empty vector. The match is on raw
// bytes: 0.0 and -0.0 differ, and two NaNs with the same bits are equal.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// A tag that keeps bleed and base entries apart even when their inputs agree.
const std::vector<double> kBleedTag = {1.0};
// A bleed key and a base key are told apart at their first vector, since the two tags hold
// different values.
const std::vector<double> kBaseTag = {2.0};

}  // namespace

// A capacity of 0 makes remember() store nothing, so every call computes afresh.
ResampleMemo::ResampleMemo(std::size_t capacity) : capacity_(capacity) {}

// Scans the entries under lock_, skipping any whose part count differs, then compares part by part
// with sameBits. A miss gives nullptr. A hit returns the stored type-erased value, and the caller
// casts it back by the tag it put first in the key.
std::shared_ptr<const void> ResampleMemo::find(const std::vector<const std::vector<double>*>& key) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key.size() != key.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < key.size(); ++i) same = sameBits(it->key[i], *key[i]);
        if (!same) continue;
        // The splice moves the hit node to the front without copying it, which marks the entry as
        // most recently used.
        entries_.splice(entries_.begin(), entries_, it);
        return entries_.front().value;
    }
    return nullptr;
}

// Each key part is copied into the entry before the lock is taken, so large curves are not copied
// while lock_ is held. No check is made for an equal key already present. Two threads that both
// miss can store twice, and find() then returns whichever copy is nearer the front.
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

// Example: a grid 0, 1, … 2500 is keyed as {2501, 2500}. If bleedVelocities throws, nothing is
// remembered and the error reaches the caller.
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

// The reference bleed goes through bleed(), so it is remembered and reused on its own. The base is
// remembered after it, which leaves the base nearer the front.
std::shared_ptr<const BranchBase> ResampleMemo::base(const std::vector<double>& refVel,
                                                     const std::vector<double>& refForce,
                                                     const std::vector<double>& refBleedVel,
                                                     const std::vector<double>& refBleedForce) {
    const std::vector<const std::vector<double>*> key = {&kBaseTag, &refVel, &refForce,
                                                         &refBleedVel, &refBleedForce};
    if (auto hit = find(key)) return std::static_pointer_cast<const BranchBase>(hit);
    // The empty check must come first because back() needs at least one force.
    if (refForce.empty()) throw std::invalid_argument("The reference curve holds no forces");
    std::vector<double> grid = forceGrid(refForce.back());
    const auto refBleed = bleed(refBleedVel, refBleedForce, grid);
    auto value = std::make_shared<const BranchBase>(
        makeBranchBaseOnGrid(refVel, refForce, std::move(grid), *refBleed));
    remember(key, value);
    return value;
}

// A remembered base supplies its own forceGrid for the selected bleed, so no grid is built.
ResampleMemo::BranchParts ResampleMemo::branch(const std::vector<double>& refVel,
                                                const std::vector<double>& refForce,
                                                const std::vector<double>& refBleedVel,
                                                const std::vector<double>& refBleedForce,
                                                const std::vector<double>& selBleedVel,
                                                const std::vector<double>& selBleedForce) {
    const std::vector<const std::vector<double>*> baseKey = {&kBaseTag, &refVel, &refForce,
                                                             &refBleedVel, &refBleedForce};
    if (auto hit = find(baseKey)) {
        auto base = std::static_pointer_cast<const BranchBase>(hit);
        return {base, bleed(selBleedVel, selBleedForce, base->forceGrid)};
    }
    if (refForce.empty()) throw std::invalid_argument("The reference curve holds no forces");
    std::vector<double> grid = forceGrid(refForce.back());
    const std::vector<double> size = {static_cast<double>(grid.size()),
                                      grid.empty() ? 0.0 : grid.back()};
    const std::vector<const std::vector<double>*> refKey = {&kBleedTag, &refBleedVel,
                                                            &refBleedForce, &size};
    const std::vector<const std::vector<double>*> selKey = {&kBleedTag, &selBleedVel,
                                                            &selBleedForce, &size};
    const bool sameBleed = sameBits(refBleedVel, selBleedVel) && sameBits(refBleedForce, selBleedForce);
    // A miss in find() does not reorder the entries. A hit moves that bleed to the front before
    // the separate path below reuses it through bleed().
    if (sameBleed || find(refKey) || find(selKey)) {
        // One of them is remembered (or they are one curve): nothing to pair.
        const auto refBleed = bleed(refBleedVel, refBleedForce, grid);
        auto base = std::make_shared<const BranchBase>(
            makeBranchBaseOnGrid(refVel, refForce, std::move(grid), *refBleed));
        remember(baseKey, base);
        return {base, bleed(selBleedVel, selBleedForce, base->forceGrid)};
    }

    std::shared_ptr<const std::vector<double>> refBleed, selected;
    {
        // try_to_lock never waits. If another call holds the shared scratch, this call resamples
        // into local scratch, and the shared members are touched only while own holds the lock.
        std::unique_lock<std::mutex> own(batchLock_, std::try_to_lock);
        BleedBatch localBatch;
        std::vector<std::vector<double>> localPair;
        BleedBatch& batch = own ? batch_ : localBatch;
        std::vector<std::vector<double>>& out = own ? pair_ : localPair;
        // Both curves are resampled on the one grid, the reference at out[0] and the selected
        // curve at out[1].
        bleedVelocitiesMany({{&refBleedVel, &refBleedForce}, {&selBleedVel, &selBleedForce}}, grid,
                            out, batch);
        // An empty result is a curve bleedVelocities refuses: it is asked again for its error,
        // in the order the separate calls would meet them.
        if (out[0].empty()) bleedVelocities(refBleedVel, refBleedForce, grid);
        refBleed = std::make_shared<const std::vector<double>>(std::move(out[0]));
        if (!out[1].empty()) selected = std::make_shared<const std::vector<double>>(std::move(out[1]));
    }
    // The entries are remembered in the same order the separate path produces: reference bleed,
    // then base, then selected bleed.
    remember(refKey, refBleed);
    auto base = std::make_shared<const BranchBase>(
        makeBranchBaseOnGrid(refVel, refForce, std::move(grid), *refBleed));
    remember(baseKey, base);
    // An empty selected result means the selected curve was refused. The base is already
    // remembered at this point, as it would be after the separate calls.
    if (!selected) {
        bleedVelocities(selBleedVel, selBleedForce, base->forceGrid);  // throws its error
        return {base, bleed(selBleedVel, selBleedForce, base->forceGrid)};
    }
    remember(selKey, selected);
    return {base, selected};
}

// Every early false happens before any remember(), so memory gains nothing. This covers a
// remembered part, an empty reference force, identical reference and selected bleeds, a refused
// grid, equal grid sizes, an empty resampled curve, and a refused base.
bool ResampleMemo::branchesTogether(const BranchInputs& first, const BranchInputs& second,
                                    BranchParts& firstParts, BranchParts& secondParts) {
    const BranchInputs* in[2] = {&first, &second};
    std::vector<const std::vector<double>*> keys[2][3];  // base, reference bleed, selected bleed
    for (std::size_t b = 0; b < 2; ++b) {
        const BranchInputs& i = *in[b];
        keys[b][0] = {&kBaseTag, i.refVel, i.refForce, i.refBleedVel, i.refBleedForce};
        if (find(keys[b][0])) return false;  // a Plot again: answered from memory
    }
    std::vector<double> grids[2], sizes[2];
    for (std::size_t b = 0; b < 2; ++b) {
        const BranchInputs& i = *in[b];
        if (i.refForce->empty()) return false;
        if (sameBits(*i.refBleedVel, *i.selBleedVel) && sameBits(*i.refBleedForce, *i.selBleedForce))
            return false;
        try {
            grids[b] = forceGrid(i.refForce->back());
        } catch (const std::invalid_argument&) {
            return false;
        }
        sizes[b] = {static_cast<double>(grids[b].size()),
                    grids[b].empty() ? 0.0 : grids[b].back()};
    }
    if (grids[0].size() == grids[1].size()) return false;
    for (std::size_t b = 0; b < 2; ++b) {
        const BranchInputs& i = *in[b];
        keys[b][1] = {&kBleedTag, i.refBleedVel, i.refBleedForce, &sizes[b]};
        keys[b][2] = {&kBleedTag, i.selBleedVel, i.selBleedForce, &sizes[b]};
        // The base key is searched again together with both bleed keys.
        for (const auto& key : keys[b]) {
            if (find(key)) return false;
        }
    }

    std::shared_ptr<const std::vector<double>> bleeds[2][2];
    {
        std::unique_lock<std::mutex> own(batchLock_, std::try_to_lock);
        BleedBatch localBatch;
        std::vector<std::vector<double>> localOut;
        std::vector<BleedOnGrid> localCurves;
        BleedBatch& batch = own ? batch_ : localBatch;
        std::vector<std::vector<double>>& out = own ? pair_ : localOut;
        // curves_ is part of the same shared scratch, guarded by own.
        std::vector<BleedOnGrid>& curves = own ? curves_ : localCurves;
        curves.clear();
        for (std::size_t b = 0; b < 2; ++b) {
            curves.push_back({in[b]->refBleedVel, in[b]->refBleedForce, &grids[b]});
            curves.push_back({in[b]->selBleedVel, in[b]->selBleedForce, &grids[b]});
        }
        // The four results come back as reference and selected of the first branch, then of the
        // second, and are read as out[2 * b + k].
        bleedVelocitiesOnGrids(curves, out, batch);
        for (const auto& v : out) {
            // Returning here releases batchLock_ through the unique_lock.
            if (v.empty()) return false;
        }
        for (std::size_t b = 0; b < 2; ++b) {
            for (std::size_t k = 0; k < 2; ++k) {
                bleeds[b][k] = std::make_shared<const std::vector<double>>(std::move(out[2 * b + k]));
            }
        }
    }
    std::shared_ptr<const BranchBase> bases[2];
    // Both bases are built before anything is remembered, so a refused base leaves memory
    // unchanged. Each grid is moved into its base and cannot be used again afterwards.
    try {
        for (std::size_t b = 0; b < 2; ++b) {
            bases[b] = std::make_shared<const BranchBase>(makeBranchBaseOnGrid(
                *in[b]->refVel, *in[b]->refForce, std::move(grids[b]), *bleeds[b][0]));
        }
    } catch (const std::invalid_argument&) {
        return false;
    }
    // Remembered in the order of the separate calls.
    for (std::size_t b = 0; b < 2; ++b) {
        remember(keys[b][1], bleeds[b][0]);
        remember(keys[b][0], bases[b]);
        remember(keys[b][2], bleeds[b][1]);
    }
    firstParts = {bases[0], bleeds[0][1]};
    secondParts = {bases[1], bleeds[1][1]};
    return true;
}

void ResampleMemo::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
}

// The count covers bleed and base entries together.
std::size_t ResampleMemo::size() const {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}

}  // namespace kelmodex::model
