// The sample curve files of the curve-file folder (data/data), made from
// dampers computed by the program itself.
#pragma once

#include <filesystem>
#include <vector>

namespace kelmodex::samples {

// The names of the files writeSamples writes.
const std::vector<std::string>& sampleFileNames();

// Starts the program on dataDir (the program's data folder) and writes into
// folder: an import text file, a Roehrig dynamometer text export (US units,
// the start-up selection), two damper files, each of a damper computed
// with the valving data set of dataDir, and a data logger export of a lap
// driven on those dampers (track_sample.csv).
void writeSamples(const std::filesystem::path& dataDir, const std::filesystem::path& folder);

}  // namespace kelmodex::samples
