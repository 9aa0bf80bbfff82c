// MAT-files made to mislead the reader: data stored as another type than the
// variable's class says, classes that do not exist, and packed variables that
// unpack to a gigabyte; and the temporary files of a write that was killed.
// The files are laid out byte by byte here, little-endian
// Level 5: a 128-byte header, then tagged elements (type, byte count, data
// padded to 8 bytes).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/datafile/matfile.h"
#include "platform/error.h"

namespace kelmodex::datafile {
namespace {

namespace fs = std::filesystem;

// Element and class codes of the format.
enum : std::uint32_t { miINT8 = 1, miINT32 = 5, miUINT16 = 4, miUINT32 = 6, miDOUBLE = 9 };
enum : std::uint32_t { miMATRIX = 14, miCOMPRESSED = 15, miUTF8 = 16 };
enum : std::uint32_t { mxCELL = 1, mxCHAR = 4, mxDOUBLE = 6 };

std::string u32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k) s[k] = static_cast<char>(v >> (8 * k));
    return s;
}

std::string element(std::uint32_t type, const std::string& data) {
    return u32(type) + u32(static_cast<std::uint32_t>(data.size())) + data +
           std::string((8 - data.size() % 8) % 8, '\0');
}

std::string doubles(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) s.append(reinterpret_cast<const char*>(&v), 8);
    return s;
}

// The body of a variable (flags, size, name, then parts), without its miMATRIX tag.
std::string matrixBody(const std::string& name, std::uint32_t kind, std::uint32_t rows,
                       std::uint32_t cols, const std::string& parts) {
    return element(miUINT32, u32(kind) + u32(0)) + element(miINT32, u32(rows) + u32(cols)) +
           element(miINT8, name) + parts;
}

std::string matrix(const std::string& name, std::uint32_t kind, std::uint32_t rows,
                   std::uint32_t cols, const std::string& parts) {
    return element(miMATRIX, matrixBody(name, kind, rows, cols, parts));
}

std::string matFile(const std::string& variables) {
    std::string header = "MATLAB 5.0 MAT-file, laid out by hand for kelmodex tests";
    header.resize(116, ' ');
    return header + std::string(8, '\0') + std::string("\x00\x01IM", 4) + variables;
}

// A sound 1 x 1 double called good, beside every hostile variable.
const std::string kGood = matrix("good", mxDOUBLE, 1, 1, element(miDOUBLE, doubles({2.5})));

template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

class HostileDataFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("kelmodex_hostile_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& bytes) const {
        const fs::path file = dir_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    fs::path dir_;
};

// matio fills a double from a text element with whatever its memory held: a
// 1 x 1 double whose data are 8 bytes of UTF-8 read as a new number each run.
TEST_F(HostileDataFile, DataStoredAsAnotherTypeThanTheClassIsDamaged) {
    const std::string utf8Double = matrix("counter", mxDOUBLE, 1, 1, element(miUTF8, "12345678"));
    struct Case {
        const char* what;
        std::string variable;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"a double stored as UTF-8 text", utf8Double, "stored as text (UTF-8)"},
        {"a double with half its bytes",
         matrix("counter", mxDOUBLE, 1, 1, element(miDOUBLE, std::string(4, '\0'))),
         "1 element but 4 bytes of double"},
        {"two doubles' room for one",
         matrix("counter", mxDOUBLE, 1, 2, element(miDOUBLE, doubles({1}))),
         "2 elements but 8 bytes of double"},
        {"a text stored as doubles",
         matrix("counter", mxCHAR, 1, 1, element(miDOUBLE, doubles({65}))),
         "its class is char but its data are stored as double"},
        {"inside a cell",
         matrix("counter", mxCELL, 1, 1,
                element(miMATRIX, matrixBody("", mxDOUBLE, 1, 1, element(miUTF8, "12345678")))),
         "stored as text (UTF-8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = write("case.mat", matFile(kGood + c.variable));
        const std::string message = errorOf([&] { readVariables(file, {"good", "counter"}); });
        for (const std::string& part : {file.string(), std::string("'counter'"),
                                        std::string("damaged"), std::string(c.says)}) {
            EXPECT_NE(message.find(part), std::string::npos) << message;
        }
        // Not read, so not in the way of the variables that are.
        EXPECT_EQ(readVariables(file, {"good"}).at("good"), Value::number(2.5));
    }
}

// Numbers stored in a smaller type than their class, and text as 16-bit units, are sound.
TEST_F(HostileDataFile, NarrowerStorageOfTheSameValuesStillReads) {
    const fs::path file =
        write("narrow.mat",
              matFile(matrix("bytes", mxDOUBLE, 1, 3, element(miINT8, "\x01\xFF\x07")) +
                      matrix("text", mxCHAR, 1, 2, element(miUINT16, std::string("O\0K\0", 4))) +
                      matrix("none", mxDOUBLE, 0, 0, element(miDOUBLE, ""))));
    const auto got = readAllVariables(file);
    EXPECT_EQ(got.at("bytes"), Value(NumberMatrix::row({1, -1, 7})));
    EXPECT_EQ(got.at("text"), Value::text("OK"));
    EXPECT_EQ(got.at("none"), Value());
}

// matio takes a class it does not know for an empty matrix.
TEST_F(HostileDataFile, UnknownClassIsNamedAsSuchNotAsAnEmptyMatrix) {
    const fs::path file =
        write("class99.mat",
              matFile(kGood + matrix("counter", 99, 1, 1, element(miDOUBLE, doubles({3})))));
    const std::string message = errorOf([&] { readVariables(file, {"counter"}); });
    EXPECT_NE(message.find("'counter'"), std::string::npos) << message;
    EXPECT_NE(message.find("unknown kind (class 99)"), std::string::npos) << message;
    EXPECT_EQ(message.find("empty"), std::string::npos) << message;
    EXPECT_EQ(readVariables(file, {"good"}).size(), 1u);
}

// A zlib stream of prefix and then megabytes of zero bytes, made without packing
// them all: once zlib's window holds only zeros, each further megabyte of zeros
// packs to the same bytes.
std::string packedZeros(const std::string& prefix, std::size_t megabytes) {
    const std::string mb(1 << 20, '\0');
    z_stream z{};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    auto pack = [&z](const std::string& in) {
        std::string out(deflateBound(&z, in.size()) + 64, '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&z, Z_SYNC_FLUSH), Z_OK);
        out.resize(out.size() - z.avail_out);
        return out;
    };
    std::string stream = pack(prefix + mb);
    const std::string next = pack(mb);
    EXPECT_EQ(pack(mb), next) << "zlib packs repeated zeros differently; the bomb is not sound";
    deflateEnd(&z);
    uLong sum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(prefix.data()),
                        static_cast<uInt>(prefix.size()));
    const uLong mbSum = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(mb.data()),
                                static_cast<uInt>(mb.size()));
    sum = adler32_combine(sum, mbSum, mb.size());
    for (std::size_t i = 1; i < megabytes; ++i) {
        stream += next;
        sum = adler32_combine(sum, mbSum, mb.size());
    }
    stream += std::string("\x03\x00", 2);  // an empty last block
    for (int k = 3; k >= 0; --k) stream += static_cast<char>(sum >> (8 * k));
    return stream;
}

long maxRssKilobytes() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

// A packed variable of 1 GiB in a file of about 1 MB. A listed one is too large
// (not "damaged"); an unlisted one is passed over; neither is unpacked, so the
// read takes a moment and next to no memory.
TEST_F(HostileDataFile, PackedBombIsRefusedOrSkippedWithoutUnpackingIt) {
    constexpr std::uint32_t kMb = 1024;
    const std::string dataTag = u32(miDOUBLE) + u32(kMb << 20);  // 1 GiB of doubles
    const std::string body = matrixBody("bomb", mxDOUBLE, 1, kMb << 17, dataTag);
    // Claims its true size, or only 1 x 1 while unpacking to the same gigabyte.
    const std::string honest =
        u32(miMATRIX) + u32(static_cast<std::uint32_t>(body.size()) + (kMb << 20)) + body;
    const std::string liar = u32(miMATRIX) + u32(static_cast<std::uint32_t>(body.size()) + 8) +
                             matrixBody("bomb", mxDOUBLE, 1, 1, dataTag);
    struct Case {
        const char* what;
        std::string prefix;
        const char* listedSays;
        bool unlistedReads;  // a stream that gives more than its variable claims is damaged
    };
    const std::vector<Case> cases = {{"honest size", honest, "too large", true},
                                     {"lying size", liar, "damaged", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string packed = packedZeros(c.prefix, kMb);
        const fs::path file = write("bomb.mat", matFile(kGood + element(miCOMPRESSED, packed)));
        ASSERT_LT(fs::file_size(file), 2u << 20);

        const long rssBefore = maxRssKilobytes();
        const auto start = std::chrono::steady_clock::now();
        const std::string message = errorOf([&] { readVariables(file, {"good", "bomb"}); });
        EXPECT_NE(message.find("'bomb'"), std::string::npos) << message;
        EXPECT_NE(message.find(file.string()), std::string::npos) << message;
        EXPECT_NE(message.find(c.listedSays), std::string::npos) << message;
        if (std::string(c.listedSays) == "too large") {
            EXPECT_EQ(message.find("damaged"), std::string::npos) << message;
        }
        if (c.unlistedReads) {
            const auto unlisted = readVariables(file, {"good"});
            EXPECT_EQ(unlisted.at("good"), Value::number(2.5));
            EXPECT_EQ(unlisted.count("bomb"), 0u);
        } else {
            EXPECT_NE(errorOf([&] { readVariables(file, {"good"}); }).find("damaged"),
                      std::string::npos);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Bounds against unpacking the gigabyte, not a measure of speed: unpacked, the peak
        // grows by 1 GiB; a sanitizer build on a loaded machine stays far below both.
        EXPECT_LT(seconds, 60.0);
        EXPECT_LT(maxRssKilobytes() - rssBefore, 320 * 1024) << "kB more at the peak";
    }
}

// A save that was killed leaves its temporary file; the next write into the
// folder removes such files, and only those: the exact name pattern, a plain
// file, and not locked by a write still going on.
TEST_F(HostileDataFile, LeftoverTemporaryFilesGoAtTheNextWrite) {
    const std::vector<std::string> leftovers = {"damper.mat.tmp-a1b2c3", "other.mat.tmp-zzzzzz"};
    const std::vector<std::string> others = {"damper.mat.tmp-A1B2C3",   // capitals: not ours
                                             "damper.mat.tmp-a1b2c",    // five letters
                                             "damper.mat.tmp-a1b2c3d",  // seven
                                             ".tmp-a1b2c3",             // no target name
                                             "damper.mat.tmp-a1b2c3.bak",
                                             "notes.txt"};
    for (const auto& name : leftovers) write(name, "half a MAT-file");
    for (const auto& name : others) write(name, "someone else's");
    fs::create_directory(dir_ / "folder.mat.tmp-abcdef");
    write("target", "linked to");
    fs::create_symlink(dir_ / "target", dir_ / "link.mat.tmp-abcdef");
    // Another program's write in progress holds its temporary file locked.
    const fs::path busy = write("busy.mat.tmp-q9w8e7", "being written");
    const int fd = ::open(busy.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);

    writeVariables(dir_ / "damper.mat", {{"a", Value::number(1)}});
    ::close(fd);

    for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
    for (const auto& name : others) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.mat.tmp-abcdef"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.mat.tmp-abcdef"));
    EXPECT_TRUE(fs::exists(dir_ / "target"));
    EXPECT_TRUE(fs::exists(busy));
    EXPECT_EQ(readAllVariables(dir_ / "damper.mat").at("a"), Value::number(1));
}

}  // namespace
}  // namespace kelmodex::datafile
