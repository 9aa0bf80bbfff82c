// Runs the built kelmodex-cli (KELMODEX_CLI, defined by the test target) and
// collects its exit status, standard output and standard error.
#pragma once

#include <unistd.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kelmodex::testsupport {

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// args are appended to the command line as they stand (quote paths yourself).
inline CliResult runCli(const std::string& args) {
    namespace fs = std::filesystem;
    const fs::path errFile =
        fs::temp_directory_path() / ("kelmodex-cli-err-" + std::to_string(getpid()));
    const std::string cmd =
        "'" + std::string(KELMODEX_CLI) + "' " + args + " 2>'" + errFile.string() + "'";
    FILE* pipe = popen(cmd.c_str(), "r");
    CliResult r{-1, {}, {}};
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream ss;
    ss << err.rdbuf();
    r.err = ss.str();
    fs::remove(errFile);
    return r;
}

}  // namespace kelmodex::testsupport
