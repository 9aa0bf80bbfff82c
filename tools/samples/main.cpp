// kelmodex-samples: writes the sample curve files of data/data.
//   kelmodex-samples DATA_DIR OUT_FOLDER     (usually: data data/data)
#include <cstdio>
#include <exception>

#include "samples.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: kelmodex-samples DATA_DIR OUT_FOLDER\n", stderr);
        return 2;
    }
    try {
        kelmodex::samples::writeSamples(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelmodex-samples: %s\n", e.what());
        return 1;
    }
    for (const auto& name : kelmodex::samples::sampleFileNames()) std::printf("%s\n", name.c_str());
    return 0;
}
