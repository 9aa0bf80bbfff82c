// kelmodex-cli third and scan and linear.
#include "tools/cli/cli_common.h"

namespace kelmodex::cli {

namespace {

int thirdCommand(const std::vector<std::string>&) {
    throw Error("the sub-command third is not available yet in this version");
}

int scanCommand(const std::vector<std::string>&) {
    throw Error("the sub-command scan is not available yet in this version");
}

int linearCommand(const std::vector<std::string>&) {
    throw Error("the sub-command linear is not available yet in this version");
}

}  // namespace

std::vector<Command> synthesisCommands() {
    return {{"third", thirdCommand, ""},
            {"scan", scanCommand, ""},
            {"linear", linearCommand, ""}};
}

}  // namespace kelmodex::cli
