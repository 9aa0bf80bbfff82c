// Each fuzz entry once over every input of its seed corpus (fuzz/corpus/<target>),
// so the normal test run keeps the fuzz properties and the seeds in step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;

// Target pairs a corpus folder name with its fuzz entry, which takes a byte pointer and a length;
// the name both locates the folder under KELMODEX_FUZZ_CORPUS and becomes the test instance's
// name.
struct Target {
    const char* name;
    int (*entry)(const std::uint8_t*, std::size_t);
};

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzCorpus, EveryInputKeepsTheProperties) {
    const fs::path folder = fs::path(KELMODEX_FUZZ_CORPUS) / GetParam().name;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.is_regular_file()) inputs.push_back(e.path());
    }
    // directory_iterator gives no fixed order, so sorting makes every run feed the seeds in the
    // same order and a failing seed appear at the same place.
    std::sort(inputs.begin(), inputs.end());
    // An empty or nearly empty folder fails the target instead of passing with nothing checked.
    ASSERT_GE(inputs.size(), 3u) << "a seed corpus of a few inputs";
    for (const fs::path& p : inputs) {
        SCOPED_TRACE(p.filename().string());
        std::ifstream in(p, std::ios::binary);
        // The file is read in binary mode so the entry receives the seed's exact bytes, line ends
        // included.
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        // A broken property aborts the run, naming it.
        EXPECT_EQ(
            GetParam().entry(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

// The name generator turns each Target's name into the instance suffix, so a failure reads as
// Targets/FuzzCorpus.EveryInputKeepsTheProperties/dyno_fuzz.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         ::testing::Values(Target{"text_fuzz", fuzz::textUtilities},
                                           Target{"matrix_fuzz", fuzz::importReader},
                                           Target{"dyno_fuzz", fuzz::dynoReader},
                                           Target{"damper_fuzz", fuzz::damperLoader},
                                           Target{"library_fuzz", fuzz::libraryReader},
                                           Target{"manifest_fuzz", fuzz::manifestReader},
                                           Target{"stack_fuzz", fuzz::stackNotation}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelmodex
