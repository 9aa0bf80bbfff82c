// kelmodex-cli: the program's computations for other programs and for
// checks, without windows on screen. Each sub-command prints numbers as
// %.17g separated by tabs; bad arguments exit 2 with one line.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tools/cli/cli_common.h"

using namespace kelmodex::cli;

namespace {

// The groups are joined in this order, which sets the order of the help text. When names repeat,
// it also decides which command wins, because dispatch stops at the first match.
std::vector<Command> allCommands() {
    std::vector<Command> all;
    for (auto group : {curveCommands, synthesisCommands, filesCommands, balanceCommands,
                       matchCommands, stackCommands, readoutCommands, trackCommands, rideCommands,
                       sweepCommands}) {
        for (Command& c : group()) all.push_back(std::move(c));
    }
    return all;
}

// The usage lines for all commands come first, then every command's help text in the same order,
// then the exit-status note.
void printHelp(const std::vector<Command>& commands) {
    std::string usage = "usage:\n";
    std::string text;
    for (const Command& c : commands) {
        usage += "  kelmodex-cli " + c.name + " ...\n";
        text += c.help;
    }
    usage += "  kelmodex-cli --help\n\n";
    std::fputs(usage.c_str(), stdout);
    std::fputs(text.c_str(), stdout);
    std::fputs("\nExit status 2: bad arguments or files (a one-line message says what is wrong).\n",
               stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) {
        std::cerr << "kelmodex-cli: no command given (see kelmodex-cli --help)\n";
        return 2;
    }
    // The command list is built before the help check, because printHelp needs it too.
    const std::vector<Command> commands = allCommands();
    if (all[0] == "--help" || all[0] == "-h" || all[0] == "help") {
        printHelp(commands);
        return 0;
    }
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    try {
        // Dispatch is by exact name. A thrown exception is printed on one line with its newlines
        // replaced by spaces and exits with 2.
        for (const Command& c : commands) {
            if (c.name == all[0]) return c.run(rest);
        }
        std::cerr << "kelmodex-cli: unknown command '" << all[0] << "' (see kelmodex-cli --help)\n";
        return 2;
    } catch (const std::exception& e) {
        std::string msg = e.what();
        for (char& c : msg) {
            if (c == '\n') c = ' ';
        }
        std::cerr << "kelmodex-cli: " << msg << '\n';
        return 2;
    }
}
