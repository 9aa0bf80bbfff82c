// kelmodex-cli match on hostile curve files: decimal commas, NUL bytes and UTF-16, forces that
// would overflow the error sums, and a target long enough to be thinned (said on stderr, the
// result lines unchanged in form).
#include "../support/cli_run.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "find_fixture.h"

namespace kelmodex::findtest {
namespace {

namespace fs = std::filesystem;

using testsupport::runCli;

// The data directory path is wrapped in single quotes, as match() wraps the target path, so each
// path stays a single argument in the command line that runCli is given.
const std::string kData = "'" + std::string(KELMODEX_SOURCE_DATA) + "'";

struct CurveFile {
    CurveFile(const std::string& bytes, const std::string& name) {
        // The file name carries the case's name and the process id, so test processes running at
        // once write different files.
        path = fs::temp_directory_path() /
               ("kelmodex-match-inputs-" + name + "-" + std::to_string(getpid()) + ".txt");
        // The file is opened in binary mode so the bytes reach it unchanged, NUL bytes and the
        // byte-order mark included, with no newline translation.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Each case's file lasts only for its own loop iteration; the destructor deletes it when the
    // object goes out of scope.
    ~CurveFile() { fs::remove(path); }
    std::string match() const { return "match --target '" + path.string() + "' --data " + kData; }
    fs::path path;
};

TEST(CliMatchInputs, HostileFilesAreRefusedWithAWholePrintableLine) {
    // The lengths are given explicitly because these literals contain NUL bytes, and building a
    // string from a char pointer alone would stop at the first of them.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("0\0\t\0x\0\n\0", 8);
    const struct {
        const char* name;
        std::string bytes;
        std::string says;
    } cases[] = {
        {"decimal commas with tabs", "0,05\t120,5\t-80,2\n0,1\t240,1\t-160,3\n",
         "is written with decimal commas (line 1 holds \"0,05\"), and decimal commas are not "
         "read. Write the numbers with decimal points (0.05)"},
        {"decimal commas with semicolons", "\n0,01;10,5;-9,5\n0,1;240,5;-160\n",
         "decimal commas (line 2 holds \"0,01\")"},
        {"a NUL byte", std::string("0 0 0\n0.1 1\0x 2\n", 16),
         "line 2 holds \"1?x\", which is not a number."},
        {"UTF-16 text", utf16, "which is not a number."},
        {"a force of 1e308", "0 0 0\n0.1 100 -100\n0.2 1e308 -200\n",
         "holds the force 1e+308 in row 3, column 2, too large to compare"},
        {"a rebound force of -1e151", "0 0 0\n0.1 100 -1e151\n", "row 2, column 3"},
    };
    // Every hostile file must exit with status 2 and print nothing on stdout. It must not echo a
    // NUL byte to stderr, and it must print exactly one stderr line holding the case's phrase.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CurveFile file(c.bytes, "hostile");
        const testsupport::CliResult r = runCli(file.match() + " --units si");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find('\0'), std::string::npos);
        ASSERT_FALSE(r.err.empty());
        // The first newline being the last character means stderr is one complete line, ended by
        // its newline.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one whole line
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // Commas between numbers without tabs or semicolons stay separators.
    const CurveFile commas("0,0,0\n0.1,100,-100\n0.2,190,-180\n", "commas");
    const testsupport::CliResult r = runCli(commas.match() + " --units si --to 0.2");
    EXPECT_EQ(r.status, 0) << r.err;
}

// Rows of velocity, compression and rebound force at n evenly spaced velocities of a plotted
// set-up; keep: the rows to write (all when empty).
std::string denseFile(const core::OverlayRecord& r, std::size_t n,
                      const std::vector<std::size_t>& keep = {}) {
    std::vector<std::string> rows;
    // The top velocity is the smaller of the two branches' fastest velocities, so both forces can
    // be interpolated at every row, the last row included.
    const double top = std::min(r.compression_velocity.back(), r.rebound_velocity.back());
    char line[128];
    for (std::size_t k = 0; k < n; ++k) {
        const double v = top * static_cast<double>(k) / static_cast<double>(n - 1);
        double c = 0, b = 0;
        model::forceAtVelocity(r.compression_velocity, r.compression_force, v, c);
        model::forceAtVelocity(r.rebound_velocity, r.rebound_force, v, b);
        // %.17g writes enough digits for each double to be read back as the same value.
        std::snprintf(line, sizeof line, "%.17g\t%.17g\t%.17g\n", v, c, b);
        rows.push_back(line);
    }
    std::string text;
    if (keep.empty()) {
        for (const std::string& row : rows) text += row;
    } else {
        // Only the listed rows are written, in the order given; the thinning rule's indices
        // ascend, so the file stays in velocity order.
        for (std::size_t i : keep) text += rows[i];
    }
    return text;
}

TEST(CliMatchInputs, ALongTargetIsThinnedEvenlyAndSaysSoOnStderr) {
    Session s;
    s.set({"D35", "10", "10", "D35", "10", "10"});
    const core::OverlayRecord r = s.plot();
    const std::size_t n = 5000;
    std::vector<std::size_t> rule;  // floor(j (n - 1) / 1999)
    // Integer division gives the floor. For n = 5000, j = 0 gives row 0, j = 1 gives 4999 / 1999 =
    // 2, and j = 1999 gives row 4999, the last.
    for (std::size_t j = 0; j < 2000; ++j) rule.push_back(j * (n - 1) / 1999);
    const CurveFile full(denseFile(r, n), "full");
    const CurveFile thin(denseFile(r, n, rule), "thin");
    const testsupport::CliResult a = runCli(full.match() + " --units si");
    const testsupport::CliResult b = runCli(thin.match() + " --units si");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.err,
              "kelmodex-cli: Target thinned for the search, keeping samples at even steps in "
              "velocity order: compression from 5000 to 2000 samples, rebound from 5000 to 2000 "
              "samples.\n");
    EXPECT_EQ(b.err, "");
    // Identical stdout shows that thinning the full file kept exactly the rows the rule picks from
    // it.
    EXPECT_EQ(a.out, b.out);
    // The search for a tab starts at 12, just past "compression" and its tab, so the substring
    // runs to the second tab. The first line must therefore be the compression branch's rank 1.
    EXPECT_EQ(a.out.substr(0, a.out.find('\t', 12)), "compression\t1");
}

}  // namespace
}  // namespace kelmodex::findtest
