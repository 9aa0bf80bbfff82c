// kelmodex-cli match.
#include "tools/cli/cli_common.h"

namespace kelmodex::cli {

namespace {

int matchCommand(const std::vector<std::string>&) {
    throw Error("the sub-command match is not available yet in this version");
}

}  // namespace

std::vector<Command> matchCommands() {
    return {{"match", matchCommand, ""}};
}

}  // namespace kelmodex::cli
