// Car files: the car's details and its four corners as JSON a person can read and diff, with a
// format version. Reading checks everything before anything changes; a bad file is refused with
// the field named. Saves are atomic, as damper files are.
#pragma once

#include <string>

#include "core/car.h"
#include "model/datacheck.h"

namespace kelmodex::files {

// The format version this program writes; it reads this one and every earlier one.
inline constexpr int kCarFormatVersion = 3;

// The car as JSON text (two-space indent, corners in the order LF, RF, LR, RR, then the set-up
// history, oldest first: each entry's time, identification line and damper; a newline at the
// end). Versions 1 and 2 have no history and read with an empty one.
std::string carToJson(const core::Car& car);

// The car a JSON text describes, checked against the main window's pop-up lists (a valve or
// click must name an item of its list; a saved valve is found by its text when its number has
// moved). kelmodex::Error naming `what` (the file), the field ("corners.LF.sprungMass") and
// what is wrong.
core::Car carFromJson(const std::string& text, const model::ItemLists& lists,
                      const std::string& what);

// Reads and checks a car file; throws kelmodex::Error as above (also for a missing or
// unreadable file, or one that is not JSON).
core::Car readCarFile(const std::string& file, const model::ItemLists& lists);
// Writes the car atomically (a temporary file beside it, then renamed); an existing file is
// untouched when the write fails.
void writeCarFile(const std::string& file, const core::Car& car);

}  // namespace kelmodex::files
