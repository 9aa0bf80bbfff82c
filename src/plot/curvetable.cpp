// The "Curve numbers" table: rows from what the chart shows, numbers from model/curvenumbers.
#include "plot/curvetable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/synthesis.h"
#include "plot/measuredlist.h"
#include "platform/text/textutil.h"

namespace kelmodex::plot {

namespace {

// "   1  Comp:  D21 - LSC20 - HSC30  /   Reb:  D21 - LSR20 - HSR30": the part of one branch,
// without the leading number and with single spaces.
std::string branchId(const std::string& id, bool compression) {
    // Splits at the first '/': compression takes the part before it, rebound the part after, and
    // an id without '/' is used whole for both. For "   1  Comp:  D21 - LSC20 - HSC30  /   Reb:
    // D21 - LSR20 - HSR30", compression gives "Comp: D21 - LSC20 - HSC30" and rebound gives "Reb:
    // D21 - LSR20 - HSR30".
    const std::size_t slash = id.find('/');
    std::string part = slash == std::string::npos
                           ? id
                           : (compression ? id.substr(0, slash) : id.substr(slash + 1));
    // Skips the leading spaces. Only the compression part of a split id then skips the overlay
    // number's digits, so an id without '/' keeps a leading number.
    std::size_t i = part.find_first_not_of(' ');
    if (i != std::string::npos && slash != std::string::npos && compression) {
        while (i < part.size() && part[i] >= '0' && part[i] <= '9') ++i;
    }
    // A space is dropped when nothing has been copied yet or the last copied character is a space.
    // Runs collapse to one space, and at most one trailing space remains for the loop below to
    // remove.
    std::string out;
    for (; i < part.size(); ++i) {
        if (part[i] == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += part[i];
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Takes its argument by value, so the caller's branch is untouched. The fit reads magnitudes, so a
// branch drawn with negative velocities or forces gives the same numbers as its mirror image.
std::vector<double> magnitudes(std::vector<double> v) {
    for (double& x : v) x = std::abs(x);
    return v;
}

// Copies column c of every row of the matrix. Used for the held imported curve's velocity,
// compression and rebound columns.
std::vector<double> column(const core::NumberMatrix& m, std::size_t c) {
    std::vector<double> out(m.rows);
    for (std::size_t r = 0; r < m.rows; ++r) out[r] = m.at(r, c);
    return out;
}

// An exact match against the identification list. "Imported curve 2" does not count as "Imported
// curve".
bool noted(const core::Overlays& overlays, const char* name) {
    const auto& notes = overlays.chartNotes;
    return std::find(notes.begin(), notes.end(), name) != notes.end();
}

std::string numberText(double v) {
    return text::numberToText(v);
}

// Tab-separated cells are never quoted. With commas, a cell is quoted only when it holds a comma,
// quote or newline, and inner quotes are doubled: a"b,c becomes "a""b,c".
std::string csvCell(const std::string& cell, char sep) {
    if (sep == '\t' || cell.find_first_of(",\"\n") == std::string::npos) return cell;
    std::string out = "\"";
    for (char c : cell) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Each kind other than Import and DynoRun is named "Dyno".
std::string measuredRowName(const core::MeasuredCurves& measured, const core::MeasuredCurve& c) {
    const char* kind = c.kind == core::MeasuredKind::Import    ? "Import"
                       : c.kind == core::MeasuredKind::DynoRun ? "Run"
                                                               : "Dyno";
    // The kind alone while it is the only entry of its kind, else with the entry's number.
    const auto same = std::count_if(measured.measured.begin(), measured.measured.end(),
                                    [&c](const core::MeasuredCurve& o) { return o.kind == c.kind; });
    // The count includes c itself when it is in the list. Entries with ids 3 and 4 of the same
    // kind become "Dyno 3" and "Dyno 4", and a single one is just "Dyno".
    return same == 1 ? std::string(kind) : std::string(kind) + " " + std::to_string(c.id);
}

std::vector<ChartBranch> chartBranches(const core::Overlays& overlays, const core::MeasuredCurves& measured,
                                       bool si) {
    std::vector<ChartBranch> out;
    const model::UnitFactors units = model::unitFactors(si);
    // counter is one past the last overlay slot in use, so counter 5 reads slots 1 to 4. Counter 0
    // or 1 reads none, and the plotdata size bounds the loop too.
    const int shown = static_cast<int>(overlays.counter) - 1;
    for (int i = 1; i <= shown && static_cast<std::size_t>(i) <= overlays.plotdata.size(); ++i) {
        const core::OverlayRecord& r = overlays.plotdata[static_cast<std::size_t>(i - 1)];
        // An empty slot adds no rows, but later rows keep their own slot numbers, so the curve
        // names match the chart.
        if (r.isEmpty()) continue;
        const std::string n = std::to_string(i);
        // Each branch is scaled by its own scale; gas force and motion ratio are shared by both
        // branches.
        out.push_back(
            {n, i, branchId(r.curveID1, true), "compression",
             model::displayVelocity(r.cmpvelocity, units.velocity, *r.compscale, *r.motionratio),
             model::displayForce(r.cmpforce, *r.compscale, units.force, *r.gasforce,
                                 *r.motionratio)});
        out.push_back(
            {n, i, branchId(r.curveID1, false), "rebound",
             model::displayVelocity(r.rebvelocity, units.velocity, *r.rebscale, *r.motionratio),
             model::displayForce(r.rebforce, *r.rebscale, units.force, *r.gasforce,
                                 *r.motionratio)});
    }
    // The held measured curves are kept in the units the chart shows. The globals first, when
    // the list holds no entry for them (start-up, a data file), then every entry of the list the
    // identification list names as drawn.
    const core::MeasuredCurve* inImport = importEntry(measured);
    const core::MeasuredCurve* inRoehrig = roehrigEntry(measured);
    // The matrix must have three columns and more than one row. The single-row start-up matrix of
    // zeros is therefore never listed.
    if (!inImport && noted(overlays, "Imported curve") && measured.import.cols >= 3 && measured.import.rows > 1) {
        const std::vector<double> v = column(measured.import, 0);
        // Both branches share the velocity column 0; compression force is column 1, rebound force
        // column 2.
        out.push_back(
            {"Import", 0, "Comp: Imported curve", "compression", v, column(measured.import, 1)});
        out.push_back({"Import", 0, "Reb: Imported curve", "rebound", v, column(measured.import, 2)});
    }
    // Either branch having points is enough; the other branch may then be empty.
    if (!inRoehrig && noted(overlays, "Dynamometer curve") && (!measured.Cvel.empty() || !measured.Rvel.empty())) {
        out.push_back(
            {"Dyno", 0, "Comp: Dynamometer curve", "compression", measured.Cvel, measured.Cforce});
        out.push_back({"Dyno", 0, "Reb: Dynamometer curve", "rebound", measured.Rvel, measured.Rforce});
    }
    // An entry the globals hold is listed here under its own label. That is why the globals above
    // are added only when importEntry or roehrigEntry finds no entry, so no curve appears twice.
    for (const core::MeasuredCurve& c : measured.measured) {
        if (!c.show || !noted(overlays, c.label.c_str())) continue;
        const std::string name = measuredRowName(measured, c);
        out.push_back({name, 0, "Comp: " + c.label, "compression", c.compressionVelocity,
                       c.compressionForce, c.id});
        out.push_back({name, 0, "Reb: " + c.label, "rebound", c.reboundVelocity, c.reboundForce,
                       c.id});
    }
    return out;
}

// The order must match the values readTable fills: five fit numbers, one force per velocity, then
// the two ratios. tableText pairs headings and values by index.
std::vector<std::string> numberHeadings(const TableSettings& t) {
    const std::string v = t.si ? "m/s" : "in/s";
    const std::string f = t.si ? "N" : "lbs";
    std::vector<std::string> h = {"v knee " + v, "F knee " + f, "c_LS " + f + "/(" + v + ")",
                                  "c_HS " + f + "/(" + v + ")", "rms " + f};
    for (double x : t.velocities) h.push_back("F@" + numberText(x) + v + " " + f);
    if (t.corner) {
        h.push_back("\xce\xb6_LS");  // zeta
        h.push_back("\xce\xb6_HS");
    }
    return h;
}

// Overlay 0 rows are always shown. An overlay's two branches are hidden together when its number
// is in hiddenCurves.
std::vector<TableRow> readTable(std::vector<ChartBranch> branches, const TableSettings& t,
                                const std::vector<int>& hiddenCurves) {
    std::vector<TableRow> rows;
    const std::string unit = t.si ? "m/s" : "inches/s";
    for (ChartBranch& b : branches) {
        TableRow row;
        row.shown = b.overlay == 0 || std::find(hiddenCurves.begin(), hiddenCurves.end(),
                                                b.overlay) == hiddenCurves.end();
        const std::vector<double> v = magnitudes(b.velocity), f = magnitudes(b.force);
        // Overlay rows are named "Curve 3" and so on. A measured row takes the text after "Comp: "
        // or "Reb: ", so "Comp: Imported curve" gives "Imported curve".
        const std::string name = b.overlay ? "Curve " + b.curve : b.id.substr(b.id.find(": ") + 2);
        const model::BranchSamples samples{v, f, name, b.branch, unit};
        // A failed fit empties the whole row and keeps the reason. A force that cannot be read at
        // one velocity only leaves that cell empty, so the later columns stay in place.
        try {
            const model::TwoSlopeFit fit = model::fitTwoSlopes(samples, t.end);
            row.values = {fit.kneeVelocity, fit.kneeForce, fit.lowSpeed, fit.highSpeed, fit.rms};
            for (double x : t.velocities) {
                try {
                    row.values.emplace_back(model::forceAt(samples, x));
                } catch (const model::CurveNumbersError&) {
                    row.values.emplace_back(std::nullopt);
                }
            }
            if (t.corner) {
                row.values.emplace_back(model::dampingRatio(fit.lowSpeed, *t.corner, t.si));
                row.values.emplace_back(model::dampingRatio(fit.highSpeed, *t.corner, t.si));
            }
        } catch (const model::CurveNumbersError& e) {
            // Clears values already pushed when a later step such as a damping ratio throws,
            // keeping the rule that a row with a reason has no values.
            row.values.clear();
            row.why = e.what();
        }
        // Moved last, once the samples and fit no longer read from it.
        row.source = std::move(b);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string rowName(const TableRow& r) {
    return r.source.curve + " " + r.source.branch;
}

// A baseline index outside rows is treated as no baseline.
std::string tableText(const std::vector<TableRow>& rows, const TableSettings& t,
                      std::optional<std::size_t> baseline, char sep) {
    const std::vector<std::string> headings = numberHeadings(t);
    const TableRow* base = baseline && *baseline < rows.size() ? &rows[*baseline] : nullptr;
    std::vector<std::string> header = {"Curve", "Identification", "Branch", "Shown"};
    for (const std::string& h : headings) header.push_back(h);
    if (base) {
        for (const std::string& h : headings) {
            // The change columns follow the headings' order, one per number column.
            header.push_back(h + " change vs " + rowName(*base) + " (%)");
        }
    }
    header.push_back("Note");
    // Joins cells with sep, passes each through csvCell and ends every line with a newline.
    auto line = [sep](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) out += sep;
            out += csvCell(cells[i], sep);
        }
        return out + "\n";
    };
    std::string out = line(header);
    for (const TableRow& r : rows) {
        std::vector<std::string> cells = {r.source.curve, r.source.id, r.source.branch,
                                          r.shown ? "yes" : "no"};
        for (std::size_t i = 0; i < headings.size(); ++i) {
            // A row with fewer values, such as a failed one with none, gets empty cells, so every
            // line has the same number of columns.
            cells.push_back(i < r.values.size() && r.values[i] ? numberText(*r.values[i]) : "");
        }
        if (base) {
            for (std::size_t i = 0; i < headings.size(); ++i) {
                std::optional<double> change;
                // The baseline row's own change cells stay empty. A change is computed only where
                // both the row and the baseline have that number.
                if (&r != base && i < r.values.size() && i < base->values.size() && r.values[i] &&
                    base->values[i]) {
                    change = model::percentChange(*r.values[i], *base->values[i]);
                }
                cells.push_back(change ? numberText(*change) : "");
            }
        }
        // Tabs and newlines become spaces so the note stays one cell on one line. A comma in it is
        // quoted by csvCell.
        std::string note = r.why;
        for (char& c : note) {
            if (c == '\t' || c == '\n') c = ' ';
        }
        cells.push_back(note);
        out += line(cells);
    }
    return out;
}

// The velocity unit is written "inches/s" here, while the headings use "in/s".
std::string csvText(const std::vector<TableRow>& rows, const TableSettings& t,
                    std::optional<std::size_t> baseline) {
    const std::string v = t.si ? "m/s" : "inches/s";
    // No commas in these lines: a spreadsheet shows each in one cell.
    std::string out = "# Curve numbers of the chart\n";
    out += "# Range read: 0 to " + numberText(t.end) + " " + v + " (the chart's vmax)\n";
    out += std::string("# Units: velocities ") + v + "; forces " + (t.si ? "N" : "lbs") + "\n";
    if (t.corner) {
        // Mass in kg or lb and rate in N/mm or lbs/inch, following t.si.
        out += "# Corner mass: " + numberText(t.corner->mass) + (t.si ? " kg" : " lb") + "\n";
        out +=
            "# Wheel rate: " + numberText(t.corner->rate) + (t.si ? " N/mm" : " lbs/inch") + "\n";
    } else {
        out += "# Corner mass: not given\n# Wheel rate: not given\n";
    }
    // The comment lines come first, then the comma-separated table as tableText writes it.
    return out + tableText(rows, t, baseline, ',');
}

}  // namespace kelmodex::plot
