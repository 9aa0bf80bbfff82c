// The fuzz entries, callable by name: each libFuzzer target wraps one, and
// the normal test suite runs each over its seed corpus (fuzz/corpus/<target>).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelmodex::fuzz {

int textUtilities(const std::uint8_t* data, std::size_t size);  // text_fuzz
int importReader(const std::uint8_t* data, std::size_t size);   // matrix_fuzz
int dynoReader(const std::uint8_t* data, std::size_t size);     // dyno_fuzz
int damperLoader(const std::uint8_t* data, std::size_t size);   // damper_fuzz
int libraryReader(const std::uint8_t* data, std::size_t size);  // library_fuzz
int manifestReader(const std::uint8_t* data, std::size_t size); // manifest_fuzz
int stackNotation(const std::uint8_t* data, std::size_t size);  // stack_fuzz

// A broken property: says which and aborts, so the fuzzer keeps the input.
[[noreturn]] void propertyFailed(const char* what);
inline void check(bool ok, const char* what) {
    if (!ok) propertyFailed(what);
}

}  // namespace kelmodex::fuzz

// Each target's libFuzzer entry; left out where the entries are linked together.
#ifndef KELMODEX_FUZZ_NO_MAIN
#define KELMODEX_FUZZ_TARGET(function)                                                  \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        return kelmodex::fuzz::function(data, size);                                    \
    }
#else
#define KELMODEX_FUZZ_TARGET(function)
#endif
