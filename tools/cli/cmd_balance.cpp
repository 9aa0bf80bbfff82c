// kelmodex-cli balance.
#include "tools/cli/cli_common.h"

namespace kelmodex::cli {

namespace {

int balanceCommand(const std::vector<std::string>&) {
    throw Error("the sub-command balance is not available yet in this version");
}

}  // namespace

std::vector<Command> balanceCommands() {
    return {{"balance", balanceCommand, ""}};
}

}  // namespace kelmodex::cli
