// Reading the designer's stack texts.
#include "designer/designerstack.h"

#include <algorithm>
#include <cmath>

#include "model/shimstack.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::designer {
namespace {

// Every thickness is written with two decimals, so 0.1 becomes "0.10" and 0.125 becomes "0.13".
// Diameters and the clamp go through text::numberToText instead.
std::string thicknessText(double t) {
    return text::format("%.2f", {t});
}

// Reads a millimetre entry that must be a finite number above zero. Any refusal is an Error that
// starts with `where`, so a row's message names the row. For example, where "Shim row 2: " and
// entry "abc" give "Shim row 2: the thickness \"abc\" is not a number (mm, for example 0.15)."
// Zero and negative values get the second message.
double positive(const std::string& entry, const std::string& what, const std::string& where,
                const char* example) {
    const auto v = text::toNumber(entry);
    if (!v || !std::isfinite(*v)) {
        throw Error(where + "the " + what + " \"" + entry + "\" is not a number (mm, for example " +
                    example + ").");
    }
    if (!(*v > 0)) {
        throw Error(where + "the " + what + " \"" + entry + "\" must be larger than 0 mm.");
    }
    return *v;
}

}  // namespace

// A diameter that does not read is taken as -1. It can then be widest only when no row reads, and
// with a positive seat diameter it never covers the seat. An empty list gives no roles. Trace:
// with rows 12, 22, 20, 18, where 12 is below model::kSeatDiameter and 22 reaches it, the roles
// are spacer, face shim, stack, clamp side.
std::vector<RowRole> rowRoles(const std::vector<ShimRow>& rows) {
    std::vector<double> diameters;
    for (const ShimRow& row : rows) {
        const auto d = text::toNumber(row.diameter);
        diameters.push_back(d && std::isfinite(*d) ? *d : -1);
    }
    // The face shim is the first row that covers the seat, as the valve model loads it; while
    // no row does (the stack is then refused), the first of the widest rows.
    std::size_t face = 0;
    // The strict comparison keeps the first of equally wide rows.
    for (std::size_t k = 1; k < diameters.size(); ++k) {
        if (diameters[k] > diameters[face]) face = k;
    }
    // The first row reaching the seat overrides the widest row found above.
    for (std::size_t k = 0; k < diameters.size(); ++k) {
        if (diameters[k] >= model::kSeatDiameter) {
            face = k;
            break;
        }
    }
    std::vector<RowRole> roles;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (k < face) {
            roles.push_back(RowRole::Spacer);
        } else if (k == face) {
            roles.push_back(RowRole::FaceShim);
        } else {
            // Only a row after the face shim can be clamp side. When the face shim is itself the
            // last row, it stays the face shim.
            roles.push_back(k + 1 == rows.size() ? RowRole::ClampSide : RowRole::Stack);
        }
    }
    return roles;
}

const char* roleName(RowRole role) {
    switch (role) {
        case RowRole::Spacer:
            return "spacer";
        case RowRole::FaceShim:
            return "face shim";
        case RowRole::Stack:
            return "stack";
        case RowRole::ClampSide:
            return "clamp side";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

// Equal neighbouring shims collapse into one row with their count. For example, 0.15-22, 0.15-22,
// 0.20-20 give the rows ("0.15", "22", "2") and ("0.20", "20", "1"). Equal shims that are not
// neighbours stay separate rows, so readStack on the result rebuilds the same order.
StackTexts stackTexts(const model::ValveSpec& valve) {
    StackTexts out;
    const auto& shims = valve.stack.shims;
    for (std::size_t i = 0; i < shims.size();) {
        std::size_t j = i;
        while (j < shims.size() && shims[j] == shims[i]) ++j;
        out.rows.push_back({thicknessText(shims[i].thickness),
                            text::numberToText(shims[i].diameter), std::to_string(j - i)});
        i = j;
    }
    out.clamp = text::numberToText(valve.stack.clamp);
    out.adjust = text::numberToText(valve.adjust);
    out.degressive = valve.degressive;
    return out;
}

model::ValveSpec readStack(const StackTexts& texts) {
    model::ValveSpec v;
    v.degressive = texts.degressive;
    // An empty stack is refused before any row is read.
    if (texts.rows.empty()) throw Error("The stack holds no shim: add a shim row.");
    // Rows are checked in order, so the message names the first row whose entry does not read.
    for (std::size_t k = 0; k < texts.rows.size(); ++k) {
        const ShimRow& row = texts.rows[k];
        const std::string where = "Shim row " + std::to_string(k + 1) + ": ";
        const double t = positive(row.thickness, "thickness", where, "0.15");
        const double d = positive(row.diameter, "diameter", where, "22");
        const auto n = text::toNumber(row.count);
        // The floor comparison refuses fractions such as 2.5, and also refuses NaN, since NaN
        // never equals itself. Infinity passes the floor test but fails the 99 bound.
        if (!n || *n != std::floor(*n) || *n < 1 || *n > 99) {
            throw Error(where + "the count \"" + row.count +
                        "\" is not a whole number of shims from 1 to 99.");
        }
        // A count of 3 pushes three equal shims, so the valve holds single shims only.
        for (int i = 0; i < static_cast<int>(*n); ++i) v.stack.shims.push_back({t, d});
    }
    // The clamp has no row, so its message carries no prefix.
    v.stack.clamp = positive(texts.clamp, "clamp diameter", "", "8");
    const auto adjust = text::toNumber(texts.adjust);
    // Unlike the millimetre entries, Adj. may be zero.
    if (!adjust || !std::isfinite(*adjust) || *adjust < 0) {
        throw Error("The \"Adj.\" \"" + texts.adjust +
                    "\" is not a number of mm from 0 up (for example 0.5).");
    }
    v.adjust = *adjust;
    // The model's own check runs only on the whole stack. Its StackError becomes an Error, so
    // callers catch one type.
    try {
        model::checkStack(v.stack);
    } catch (const model::StackError& e) {
        throw Error(e.what());
    }
    return v;
}

// Trace: base 0.25-22, 0.20-20 and edited 0.30-22, 0.20-20. The 0.20-20 matches and leaves `out`,
// 0.30-22 goes to `in`, and 0.25-22 stays in `out`. The result lists what was taken out, then what
// was put in.
std::string stackChange(const model::ValveSpec& base, const model::ValveSpec& edited) {
    // Shims compared as a multiset: what the base has more of went out, the rest came in.
    std::vector<model::Shim> out = base.stack.shims, in;
    for (const model::Shim& s : edited.stack.shims) {
        const auto it = std::find(out.begin(), out.end(), s);
        if (it != out.end()) {
            out.erase(it);
        } else {
            in.push_back(s);
        }
    }
    // Groups equal neighbours with their count. `out` keeps the base order and `in` the edited
    // order, so equal shims that are not neighbours are listed twice.
    auto listed = [](std::vector<model::Shim> shims, const char* sign) {
        std::string text;
        for (std::size_t i = 0; i < shims.size();) {
            std::size_t j = i;
            while (j < shims.size() && shims[j] == shims[i]) ++j;
            text += (text.empty() ? "" : " ") + std::string(sign) +
                    model::shimText(shims[i], static_cast<int>(j - i));
            i = j;
        }
        return text;
    };
    std::vector<std::string> parts;
    // Parts come in a fixed order: shims out, shims in, clamp, Adj., piston.
    if (!out.empty()) parts.push_back(listed(out, "-"));
    if (!in.empty()) parts.push_back(listed(in, "+"));
    if (edited.stack.clamp != base.stack.clamp) {
        parts.push_back("clamp " + text::numberToText(edited.stack.clamp));
    }
    if (edited.adjust != base.adjust) parts.push_back("Adj. " + text::numberToText(edited.adjust));
    if (edited.degressive != base.degressive) {
        parts.push_back(edited.degressive ? "degressive" : "linear");
    }
    // No parts means the same shims as a multiset and the same settings. A difference left in the
    // vectors can then only be their order.
    if (parts.empty()) {
        return edited.stack.shims == base.stack.shims ? "unchanged" : "reordered";
    }
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
    return text;
}

std::string stackName(const model::ValveSpec& valve) {
    return model::stackText(valve.stack) + ", clamp " + text::numberToText(valve.stack.clamp) +
           ", Adj. " + text::numberToText(valve.adjust) +
           (valve.degressive ? ", degressive" : ", linear");
}

}  // namespace kelmodex::designer
