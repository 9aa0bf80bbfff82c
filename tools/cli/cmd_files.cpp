// kelmodex-cli dyno and load.
#include "tools/cli/cli_common.h"

namespace kelmodex::cli {

namespace {

int dynoCommand(const std::vector<std::string>&) {
    throw Error("the sub-command dyno is not available yet in this version");
}

int loadCommand(const std::vector<std::string>&) {
    throw Error("the sub-command load is not available yet in this version");
}

}  // namespace

std::vector<Command> filesCommands() {
    return {{"dyno", dynoCommand, ""},
            {"load", loadCommand, ""}};
}

}  // namespace kelmodex::cli
