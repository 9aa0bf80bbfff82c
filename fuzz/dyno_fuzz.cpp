// libFuzzer target for the Roehrig dynamometer text reader: the same bytes in
// both unit systems give four equally long columns, or one message. Without a
// units line the SI velocities are the US ones divided by 1000; with one, the
// two unit systems differ by the conversion, which may overflow in one only.
#include <cmath>
#include <string_view>

#include "files/curvetext.h"
#include "fuzz/fuzz_entries.h"
#include "platform/error.h"

namespace kelmodex::fuzz {

namespace {

bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Whether a header may name the file's units ("Units: in/sec, lbs").
bool mayNameUnits(std::string_view bytes) {
    for (std::size_t i = 0; i + 5 <= bytes.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < 5 && match; ++k) {
            match = (bytes[i + k] | 0x20) == "units"[k];
        }
        if (match) return true;
    }
    return false;
}

bool tooLargeForUnits(const std::string& message) {
    return message.find("too large for the units selected") != std::string::npos;
}

}  // namespace

int dynoReader(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string siError, usError;
    files::DynoCurve si, us;
    try {
        si = files::readRoehrigText(bytes, true, "fuzz.txt");
    } catch (const Error& e) {
        siError = e.what();
    }
    try {
        us = files::readRoehrigText(bytes, false, "fuzz.txt");
    } catch (const Error& e) {
        usError = e.what();
    }
    const bool named = mayNameUnits(bytes);
    if (named && siError != usError && (tooLargeForUnits(siError) || tooLargeForUnits(usError))) {
        return 0;  // a converted value overflows in one unit system only
    }
    check(siError == usError, "the units do not decide whether a file is taken");
    if (!siError.empty()) {
        check(siError.find("'fuzz.txt'") != std::string::npos, "the message names the file");
        // Whole: it ends with what stays, and holds nothing of the file that would cut it.
        const std::string_view kept = " The previous dynamometer curve is kept.";
        check(siError.size() >= kept.size() &&
                  siError.compare(siError.size() - kept.size(), kept.size(), kept) == 0,
              "the message ends saying the old curve stays");
        check(siError.rfind("The dynamometer file 'fuzz.txt' ", 0) == 0,
              "the message begins with the file");
        for (const char c : siError) {
            check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F,
                  "the message is printable");
        }
        return 0;
    }
    const std::size_t n = us.Cvel.size();
    check(n >= 1, "at least the zero row");
    check(us.Cforce.size() == n && us.Rvel.size() == n && us.Rforce.size() == n,
          "four equally long columns");
    check(us.Cvel[0] == 0 && !std::signbit(us.Cvel[0]) && us.Cforce[0] == 0 && us.Rvel[0] == 0,
          "the data begin at the zero row");
    check(si.Cvel.size() == n && si.Cforce.size() == n && si.Rvel.size() == n &&
              si.Rforce.size() == n,
          "both unit systems read the same rows");
    if (named) return 0;
    for (std::size_t i = 0; i < n; ++i) {
        check(same(si.Cvel[i], us.Cvel[i] / 1000) && same(si.Rvel[i], us.Rvel[i] / 1000),
              "mm/s are a thousandth of the same numbers taken as they stand");
        check(same(si.Cforce[i], us.Cforce[i]) && same(si.Rforce[i], us.Rforce[i]),
              "forces are taken as they stand");
    }
    return 0;
}

}  // namespace kelmodex::fuzz

KELMODEX_FUZZ_TARGET(dynoReader)
