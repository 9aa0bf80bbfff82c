// What the command-line tool's sub-commands share: option parsing, a started
// program without windows on screen, number printing.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app.h"
#include "platform/error.h"
#include "platform/graphics/services.h"

namespace kelmodex::cli {

// Bad arguments: the tool prints one line and exits 2.
struct UsageError : Error {
    using Error::Error;
};

// One sub-command: its name, its entry and its part of --help.
struct Command {
    std::string name;
    int (*run)(const std::vector<std::string>& args);
    std::string help;
};

// The sub-commands of each subsystem, in the order --help lists them.
std::vector<Command> curveCommands();      // curve, check-data
std::vector<Command> synthesisCommands();  // third, scan, linear
std::vector<Command> filesCommands();      // dyno, load
std::vector<Command> balanceCommands();    // balance
std::vector<Command> matchCommands();      // match
std::vector<Command> stackCommands();      // stack, stack-record
std::vector<Command> readoutCommands();    // readout
std::vector<Command> trackCommands();      // histogram
std::vector<Command> rideCommands();       // ride, car
std::vector<Command> sweepCommands();      // sweep

// "--name value" pairs; every option in required must be given, those in
// optional may be; anything else is a UsageError.
std::map<std::string, std::string> parseOptions(const std::vector<std::string>& args,
                                                const std::vector<std::string>& required,
                                                const std::vector<std::string>& optional = {});

// "si" or "us"; anything else is a UsageError. Returns true for us.
bool parseUnits(const std::string& text);

// An existing folder, made absolute; a UsageError naming it and saying what is
// there otherwise ("not found", "is a file, not a folder").
std::filesystem::path requireFolder(const std::string& text, const char* what);
// An existing regular file; a UsageError naming it and saying what is there
// otherwise ("not found", "is a folder", "is not a regular file (it is a pipe)").
std::filesystem::path requireFile(const std::string& text, const char* what);

// Why Plot, after damper was loaded, put no curve into expectedSlot; s is the state after
// Plot. A file whose 'counter' is past the last slot
// leaves Plot showing the overlay warning.
std::string whyNoCurve(const core::State& s, const std::filesystem::path& damper,
                       double expectedSlot);

// The program started on the data folder dir, with scripted dialogs and no windows on
// screen: the valving data set, the bleed data and the saved valves as the program holds them.
// A sub-command builds its set-ups from damper files and calls the typed computations on the
// state; it never sets a control, sends an action word or reads what a window draws.
struct Session {
    graphics::ScriptedServices services;
    core::App app;
    explicit Session(const std::filesystem::path& dir);
    // Loads a damper file as the Load button does (the globals it brings are taken, after the
    // same checks) and returns its set-up in the units asked. A file the Load button refuses,
    // or one that holds no damper set-up, throws kelmodex::Error.
    core::Setup loadDamper(const std::filesystem::path& damper, bool us);
};

// Loads damper and computes and stores its curve as Plot does (synthesis::storeCurve); the
// curve stored, or an Error saying why Plot made none.
const core::OverlayRecord& damperCurve(Session& session, const std::filesystem::path& damper,
                                      bool us);

// "%.17g<TAB>%.17g" lines, one per pair.
void printRows(const std::vector<double>& x, const std::vector<double>& y);

}  // namespace kelmodex::cli
