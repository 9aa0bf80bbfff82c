// What every fuzz target shares: reporting a broken property.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entries.h"

namespace kelmodex::fuzz {

void propertyFailed(const char* what) {
    std::fprintf(stderr, "property failed: %s\n", what);
    std::abort();
}

}  // namespace kelmodex::fuzz
