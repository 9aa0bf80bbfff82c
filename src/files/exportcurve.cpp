// The "export" action (the Export # button).
#include "files/exportcurve.h"

#include <cmath>

#include "core/controls.h"
#include "files/exportblock.h"
#include "files/filedialog.h"
#include "files/textfile.h"
#include "model/synthesis.h"
#include "platform/error.h"
#include "platform/text/textutil.h"

namespace kelmodex::files {

namespace fs = std::filesystem;

namespace {

// The watch pointer of window 1 for as long as the export runs, the arrow
// again on every way out.
class BusyPointer {
  public:
    // The destructor selects the main window again before restoring the arrow, so the arrow lands
    // on window 1 even if another figure was selected meanwhile. It also runs when an exception
    // leaves the scope.
    explicit BusyPointer(graphics::Graphics& g) : g_(g) { g_.setPointer("watch"); }
    ~BusyPointer() {
        g_.selectFigure(core::kMainWindow);
        g_.setPointer("arrow");
    }
    // Copying is deleted so that the arrow is restored once, by the single owner.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

  private:
    graphics::Graphics& g_;
};

// Joins row numbers as "3", "3 and 4" or "3, 4 and 5": the last separator is " and ", earlier ones
// ", ". No rows give an empty string.
std::string rowList(const std::vector<int>& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == rows.size() ? " and " : ", ") + std::to_string(rows[i]);
    }
    return out;
}

// The number in the box plotindex, checked against the stored curves.
std::size_t chosenCurve(core::App& app) {
    const core::State& s = app.state;
    const graphics::Control* box = app.gfx.findControl(core::kMainWindow, "plotindex");
    const std::string typed = box ? box->string : std::string();
    // The stored count is counter minus one. For example, counter 3 gives 2 stored curves and the
    // range text "1 to 2"; counter 1 or less refuses at once.
    const long stored = static_cast<long>(s.counter) - 1;
    if (stored < 1) throw Error("There is no stored curve to export; press Plot first.");
    const std::optional<double> index = text::toNumber(typed);
    const std::string range = stored == 1 ? std::string("1") : "1 to " + std::to_string(stored);
    // Refuses a blank or non-numeric entry, a fraction such as 2.5, and any number outside 1 to
    // the stored count.
    if (!index || *index != std::floor(*index) || *index < 1 ||
        *index > static_cast<double>(stored)) {
        throw Error("Export # needs the number of a stored curve (" + range +
                    ") in its box; it "
                    "holds \"" +
                    typed + "\". Nothing was exported.");
    }
    const auto i = static_cast<std::size_t>(*index);
    // plotdata can be shorter than the counter implies, or hold an uncomputed slot, so the index
    // is checked against it as well.
    if (i > s.plotdata.size() || s.plotdata[i - 1].isEmpty()) {
        throw Error("Curve " + std::to_string(i) +
                    " has not been computed; press Plot to store "
                    "a curve there first. Nothing was exported.");
    }
    return i;
}

}  // namespace

void exportCurve(core::App& app) {
    graphics::Graphics& g = app.gfx;
    const core::State& s = app.state;
    // Window 1 is selected before its plotindex box is read.
    g.selectFigure(core::kMainWindow);
    const std::size_t index = chosenCurve(app);
    const core::OverlayRecord& record = s.plotdata[index - 1];

    // The curve in the units selected now, sampled at that system's velocities.
    const bool us = !model::isSI(app.setup.units);
    const model::UnitFactors units = model::unitFactors(app.setup.units);
    const ExportSamples samples = sampleForExport(record, units.velocity, units.force, us);
    const std::string block = exportBlock(record, samples);

    // The file goes in the directory global, or in the data directory under the working directory
    // when that global is empty.
    const std::string folder = s.directory.empty()
                                   ? core::dataDirectoryText(core::workingDirectoryText(app))
                                   : s.directory;
    const fs::path file = fs::path(folder) / "export.txt";
    std::error_code ec;
    // The three checks give the cause of a refusal: a folder, something that exists but is not a
    // regular file, or no file at all. Export never creates the file. Errors from these queries
    // land in ec and read as false, so a path that cannot be examined ends at the last message.
    if (fs::is_directory(file, ec)) {
        throw Error("The export file '" + file.string() +
                    "' is a folder. Export appends to a file of that name: move the folder "
                    "away, make an empty file export.txt in its place and export again.");
    }
    if (fs::exists(file, ec) && !fs::is_regular_file(file, ec)) {
        throw Error("The export file '" + file.string() +
                    "' is not a regular file (a pipe or a device). Export appends to a file: "
                    "make an empty file export.txt in its place and export again.");
    }
    if (!fs::is_regular_file(file, ec)) {
        throw Error("The export file '" + file.string() +
                    "' does not exist. Export appends to "
                    "it and never creates it: make an empty file export.txt in that folder and "
                    "export again.");
    }
    {
        // The pointer stays busy through the pause and the append, and returns to the arrow even
        // when the rethrow below leaves the block.
        BusyPointer busy(g);
        if (app.services) app.services->wait(0.8);
        try {
            appendToExistingFile(file, block);
        } catch (const Error& e) {
            // The new error keeps the append's own message and adds what the user can do.
            throw Error(std::string(e.what()) +
                        " Make export.txt writable (or free space on its disk) and export again.");
        }
    }
    // Runs only after a successful append: NaN rows are reported without blocking, and the export
    // still stands. For example, rows 19 and 20 give "rows 19 and 20 of the block (0.2, 0.25)".
    const std::vector<int> rows = undefinedRows(samples);
    if (!rows.empty()) {
        std::string velocities;
        for (int r : rows) {
            // Each 1-based row number maps back to its velocity at index r - 1.
            velocities += (velocities.empty() ? "" : ", ") +
                          text::numberToText(samples.velocity[static_cast<std::size_t>(r - 1)]);
        }
        tellUser(app, "Curve " + std::to_string(index) +
                          " was exported, but it ends below some "
                          "of the sampling velocities: rows " +
                          rowList(rows) + " of the block (" + velocities +
                          ") have no force there and were written as NaN.");
    }
}

}  // namespace kelmodex::files
