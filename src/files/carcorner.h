// A car corner and the main window: a corner made from the main window's set-up, a corner's
// set-up put into the main window as Load puts a damper file's, and a corner exported as an
// ordinary damper file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/app.h"
#include "core/car.h"
#include "files/damperfile.h"
#include "model/datacheck.h"

namespace kelmodex::files {

// The largest car file read; anything larger is refused before it is parsed.
inline constexpr std::size_t kMaxCarFileBytes = 1024 * 1024;

// The sane range of a corner's masses (kg) and of its spring and tyre rates (N/mm).
inline constexpr double kMinCornerMass = 0.1, kMaxCornerMass = 10000;
inline constexpr double kMinCornerRate = 0.1, kMaxCornerRate = 1000000;

// What is wrong with a corner's mass or rate ("must be a positive number, is -3", "must be
// between 0.1 and 10000 kg, is 20000"), empty when nothing is.
std::string cornerNumberProblem(double value, double low, double high, const std::string& unit);
// Throws kelmodex::Error "<path>.sprungMass: must be ..." for the first of the four ride numbers
// outside its range (path: "corners.LF").
void checkCornerRide(const model::QuarterCar& ride, const std::string& path);

// A corner holding the set-up's damper: both valves, the four clicks, the piston and shaft
// texts and the motion ratio. The units, limit boxes and ticks are left at their defaults; the
// ride numbers and note are the new corner's defaults, or as given.
core::CarCorner cornerFromSetup(const core::Setup& setup);
core::CarCorner cornerFromSetup(const core::Setup& setup, const model::QuarterCar& ride,
                                const std::string& note);

// The damper-file set-up of a typed set-up (the inverse of setupOf): the pop-up item numbers,
// the four texts as typed (empty where the set-up has none), no spring values.
DamperSetup damperSetupOf(const core::Setup& setup);

// The item a corner's choice selects in a pop-up's list now: the item its text names (a saved
// valve moves when the library changes; the stored number is taken when its item has that
// text), or the stored number when the choice has no text. Throws kelmodex::Error, the message
// beginning with `field` ("corners.LF.damper.cvalve"), when the number is not a whole number
// from 1, the text names no item of the list, or there is no text and the number is beyond the
// list.
double choiceItem(const core::Choice& choice, const std::vector<std::string>& items,
                  const std::string& field);

// Puts the corner's set-up into the main window's controls (figure core::kMainWindow, whatever
// figure is current), as Load puts a damper file's: the valves and clicks found again in the
// pop-ups as they stand, the four texts, the two globals Load sets (cbleedvalue, mrstr), then
// the valve seats shown. A corner whose valve or click the pop-ups no longer hold is refused
// with kelmodex::Error before anything changes.
void applyCorner(core::App& app, const core::CarCorner& corner);

// Writes the corner's damper as an ordinary damper file, atomically: the twelve variables as
// Save writes them, and the name of each saved valve it uses (app.state's saved valves), so
// that Load gives back the same set-up. Like Save, it replaces a damper file only, never the
// valve library or a file of another kind. Throws kelmodex::Error naming the file; a file that
// was there is then unchanged.
void writeCornerDamperFile(const core::App& app, const std::string& file,
                           const core::CarCorner& corner);

}  // namespace kelmodex::files
