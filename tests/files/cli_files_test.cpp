// kelmodex-cli dyno and load: the numbers "roehrig" draws, the set-up a
// damper file holds, and the same refusals as the program with exit 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/datafile/matfile.h"

namespace kelmodex {
namespace {

namespace fs = std::filesystem;
using datafile::Value;

struct Result {
    int status;
    std::string out;
    std::string err;
};

class FilesCli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kelmodex_files_cli_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Result run(const std::string& args) {
        const fs::path errFile = dir_ / "stderr";
        const std::string cmd =
            "'" + std::string(KELMODEX_CLI) + "' " + args + " 2>'" + errFile.string() + "'";
        FILE* pipe = popen(cmd.c_str(), "r");
        Result r{-1, {}, {}};
        std::array<char, 4096> buf{};
        std::size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
        const int status = pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream err(errFile);
        std::stringstream ss;
        ss << err.rdbuf();
        r.err = ss.str();
        return r;
    }
    fs::path textFile(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    fs::path matFile(const std::string& name, const datafile::NamedValues& vars) {
        datafile::writeVariables(dir_ / name, vars);
        return dir_ / name;
    }
    std::string data() const { return std::string("'") + KELMODEX_SOURCE_DATA + "'"; }

    fs::path dir_;
};

const std::string kExport =
    "Roehrig EMA export\nShock: front left\nTest: sweep\n"
    "0, 0, 0, 0\n-100, 250, 100, -300\n-200, 480, 200, -560\n";

TEST_F(FilesCli, DynoPrintsWhatRoehrigDrawsInEitherUnitSystem) {
    const fs::path file = textFile("dyno.txt", kExport);
    Result r = run("dyno '" + file.string() + "' --units si");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "# compression\n0\t0\n0.10000000000000001\t250\n0.20000000000000001\t480\n"
              "# rebound\n0\t0\n0.10000000000000001\t-300\n0.20000000000000001\t-560\n");
    r = run("dyno '" + file.string() + "' --units us");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "# compression\n0\t0\n100\t250\n200\t480\n# rebound\n0\t0\n100\t-300\n"
              "200\t-560\n");
}

TEST_F(FilesCli, DynoRefusesAsTheProgramDoes) {
    const fs::path file = textFile("nodata.txt", "-100, 250, 100, -300\n");
    Result r = run("dyno '" + file.string() + "' --units si");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("The dynamometer file '" + file.string() + "' has no data"),
              std::string::npos)
        << r.err;
    const std::vector<std::string> badArguments = {
        "dyno --units si", "dyno 'x.txt' --units si", "dyno '" + file.string() + "'",
        "dyno '" + file.string() + "' --units metric"};
    for (const std::string& args : badArguments) {
        SCOPED_TRACE(args);
        EXPECT_EQ(run(args).status, 2);
    }
}

TEST_F(FilesCli, LoadPrintsTheSetUpInTheFilesOrder) {
    const fs::path file = matFile("setup.mat", {{"pistonstr", Value::text("46")},
                                                {"mrstr", Value::text(" 1.5 ")},
                                                {"cvalvevalue", Value::number(3)},
                                                {"cspringvalue", Value()},
                                                {"cbleedvalue", Value::number(11)},
                                                {"chighvalue", Value::number(21)},
                                                {"rvalvevalue", Value::number(2)},
                                                {"rspringvalue", Value()},
                                                {"rbleedvalue", Value::number(6)},
                                                {"rhighvalue", Value::number(1)},
                                                {"internalstr", Value::text("")},
                                                {"externalstr", Value::text("12.5")},
                                                {"note", Value::text("not on the load list")}});
    const Result r = run("load '" + file.string() + "' --data " + data());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "pistonstr\t46\nmrstr\t 1.5 \ncvalvevalue\t3\ncspringvalue\t\ncbleedvalue\t11\n"
              "chighvalue\t21\nrvalvevalue\t2\nrspringvalue\t\nrbleedvalue\t6\nrhighvalue\t1\n"
              "internalstr\t\nexternalstr\t12.5\n");
}

TEST_F(FilesCli, LoadRefusesAsTheLoadButtonDoes) {
    datafile::NamedValues setup = {
        {"cvalvevalue", Value::number(3)}, {"cspringvalue", Value()},
        {"chighvalue", Value::number(99)}, {"rvalvevalue", Value::number(2)},
        {"rspringvalue", Value()},         {"rbleedvalue", Value::number(6)},
        {"rhighvalue", Value::number(1)},  {"mrstr", Value::text("1")},
        {"internalstr", Value::text("0")}, {"externalstr", Value::text("12")},
        {"pistonstr", Value::text("40")},  {"cbleedvalue", Value::number(1)}};
    Result r = run("load '" + matFile("range.mat", setup).string() + "' --data " + data());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("'chighvalue'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 to 51"), std::string::npos) << r.err;

    // Without cbleedvalue: the command line has no earlier Plot, Save or Load.
    setup[2].second = Value::number(5);
    setup.pop_back();
    r = run("load '" + matFile("nolsc.mat", setup).string() + "' --data " + data());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no variable 'cbleedvalue'"), std::string::npos) << r.err;

    r = run("load '" + textFile("notmat.mat", "hello").string() + "' --data " + data());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Cannot read data file"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kelmodex
