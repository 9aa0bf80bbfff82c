// libFuzzer target for the shim stack: notation, clamp, seat and "Adj." as text, one per line.
// Whatever the model accepts gives a finite, positive stiffness, a finite deflected shape and
// finite, rising records; whatever it refuses, it refuses with a StackError that says why.
// Built by scripts/fuzz.sh (KELMODEX_BUILD_FUZZ=ON with clang).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "model/shimstack.h"
#include "model/valvephysics.h"

namespace kelmodex::fuzz {
namespace {

// Splits on '\n' into at most five strings, keeping any '\r'; "a\nb\n" gives "a", "b" and a final
// "", because start may equal the size.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size() && out.size() < 5) {
        const std::size_t end = text.find('\n', start);
        // When no newline is left, npos as the length takes the rest of the text.
        out.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

std::optional<double> number(const std::string& text) {
    double v = 0;
    // from_chars needs the whole string to be the number: "2.5mm", " 2.5" and "+2.5" all give
    // nullopt, while "inf" and "nan" are read.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

void checkRefusal(const model::StackError& e) {
    const std::string message = e.what();
    check(!message.empty(), "a refusal says why");
}

void checkRecord(const model::Record& r) {
    check(r.velocity.size() == r.force.size() && r.velocity.size() >= 2, "a record has samples");
    for (std::size_t k = 0; k < r.velocity.size(); ++k) {
        check(std::isfinite(r.velocity[k]) && std::isfinite(r.force[k]), "a record is finite");
        if (k > 0) {
            check(r.velocity[k] > r.velocity[k - 1] && r.force[k] > r.force[k - 1],
                  "a record rises");
        }
    }
}

}  // namespace

int stackNotation(const std::uint8_t* data, std::size_t size) {
    // Inputs over 4096 bytes end the run unchecked.
    if (size > 4096) return 0;
    const std::vector<std::string> in =
        lines(std::string_view(reinterpret_cast<const char*>(data), size));
    // The notation line and the clamp line are both needed; anything shorter is skipped, not
    // refused.
    if (in.size() < 2) return 0;
    const std::optional<double> clamp = number(in[1]);
    if (!clamp) return 0;
    model::ShimStack stack;
    try {
        // The notation is parsed before seat and adjustment are read, so a notation refusal ends
        // the run whatever the later lines hold.
        stack.shims = model::parseShimList(in[0]);
    } catch (const model::StackError& e) {
        checkRefusal(e);
        return 0;
    }
    stack.clamp = *clamp;
    // A missing or empty third line leaves the stack's own seat value.
    if (in.size() >= 3 && !in[2].empty()) {
        const std::optional<double> seat = number(in[2]);
        if (!seat) return 0;
        stack.seat = *seat;
    }
    // The adjustment stays 0 when the fourth line is missing or empty.
    double adjust = 0;
    if (in.size() >= 4 && !in[3].empty()) {
        const std::optional<double> a = number(in[3]);
        if (!a) return 0;
        adjust = *a;
    }
    try {
        const model::PlateSolution plate(stack);
        const double k = plate.edgeStiffness();
        check(std::isfinite(k) && k > 0, "an accepted stack has a finite positive stiffness");
        check(model::stackStiffness(stack) == k, "the stiffness is the plate's");
        for (int i = 0; i <= 10; ++i) {
            // Eleven radii from the clamp out to 20% past the edge: with clamp 5 and edge 15, i =
            // 10 gives 5 + 10 × 1.2 = 17.
            const double r = plate.clampRadius() +
                             (plate.edgeRadius() - plate.clampRadius()) * (1.2 * i / 10);
            check(std::isfinite(plate.deflection(r)) && plate.deflection(r) >= 0,
                  "the deflected shape is finite");
        }
        check(model::faceShimIndex(stack) < stack.shims.size(), "an accepted stack has a face");
    } catch (const model::StackError& e) {
        checkRefusal(e);
        return 0;
    }
    // A valve on it, on one piston, branch and click chosen by the input's length.
    const model::ValveSpec valve{stack, adjust, size % 2 == 0};
    const bool rebound = size % 3 == 0;
    const int click = static_cast<int>(size % model::kHighSpeedClicks);
    try {
        // A valve model may still refuse a stack the plate solution took; only the refusal's
        // message is checked then.
        const model::ValveModel m(valve, rebound, click);
        check(std::isfinite(m.crackForce()) && m.crackForce() >= 0, "a finite crack force");
        checkRecord(m.referenceRecord());
    } catch (const model::StackError& e) {
        checkRefusal(e);
    }
    return 0;
}

}  // namespace kelmodex::fuzz

KELMODEX_FUZZ_TARGET(stackNotation)
