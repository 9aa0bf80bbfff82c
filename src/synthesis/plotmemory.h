// What Plot and the valving search remember between actions: the bleed data file as last
// read and the resampled curves of recent Plots. One object, owned by the App.
#pragma once

#include <cstddef>

#include "core/app.h"
#include "files/bleedfile.h"
#include "model/resamplememo.h"

namespace kelmodex::synthesis {

class PlotMemory {
  public:
    explicit PlotMemory(std::size_t resamplings = 32) : resampling_(resamplings) {}

    files::BleedFileCache& bleedFile() { return bleedFile_; }
    model::ResampleMemo& resampling() { return resampling_; }

    // Forgets everything (for timing a Plot that starts cold).
    void clear() {
        bleedFile_.clear();
        resampling_.clear();
    }

  private:
    files::BleedFileCache bleedFile_;
    model::ResampleMemo resampling_;
};

// The App's memory, made at its first use when the App has none yet.
PlotMemory& plotMemoryOf(core::App& app);

}  // namespace kelmodex::synthesis
