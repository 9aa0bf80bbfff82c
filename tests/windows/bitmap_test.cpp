// Windows bitmap reading and writing, with hand-made files of every supported kind.
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/error.h"
#include "window_fixture.h"

namespace kelmodex::graphics {
namespace {

using Bytes = std::vector<unsigned char>;

// Appends the low 16 bits of v low byte first, the byte order bitmap files use: 0x1234 becomes
// 0x34 then 0x12, and any bits above 16 are dropped.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
// Writes 32 bits as two little-endian halves, low half first, so 2835 becomes 0x13 0x0B 0x00 0x00.
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// A bitmap file from its parts: rows are given as stored (already padded).
struct BmpParts {
    // A header size of 12 selects the core header with 16-bit sizes and 3-byte palette entries;
    // any other value writes a 40-byte header that records 40 whatever this field holds.
    std::uint32_t headerSize = 40;
    std::uint32_t bits = 8;
    std::int32_t width = 0, height = 0;  // negative height: top-down
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks;    // after a 40-byte header (BITFIELDS)
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    Bytes pixels;
};

// Builds the info header, then the palette, then puts the 14-byte file header in front with a data
// offset that points past both; for an 8-bit file with a 2-entry palette that is 40 + 8 = 48 info
// bytes and an offset of 62.
Bytes bmpFile(const BmpParts& p) {
    Bytes info;
    if (p.headerSize == 12) {
        put32(info, 12);
        // The core header keeps only the low 16 bits of width and height, so a negative height
        // keeps its two's-complement low half.
        put16(info, static_cast<std::uint32_t>(p.width));
        put16(info, static_cast<std::uint32_t>(p.height));
        put16(info, 1);
        put16(info, p.bits);
    } else {
        put32(info, 40);
        put32(info, static_cast<std::uint32_t>(p.width));
        put32(info, static_cast<std::uint32_t>(p.height));
        put16(info, 1);
        put16(info, p.bits);
        put32(info, p.compression);
        // The image size field is the pixel byte count exactly as given, row padding included.
        put32(info, static_cast<std::uint32_t>(p.pixels.size()));
        put32(info, 2835);
        put32(info, 2835);
        // The colours-used field is the palette length, so a file with no palette records 0.
        put32(info, static_cast<std::uint32_t>(p.palette.size()));
        put32(info, 0);
        for (std::uint32_t m : p.masks) put32(info, m);
    }
    for (std::uint32_t c : p.palette) {
        info.push_back(c & 0xff);          // blue
        info.push_back((c >> 8) & 0xff);   // green
        info.push_back((c >> 16) & 0xff);  // red
        // Core-header palette entries are 3 bytes; the 40-byte header adds a zero fourth byte to
        // each.
        if (p.headerSize != 12) info.push_back(0);
    }
    Bytes file = {'B', 'M'};
    // 14 bytes cover the 'BM' mark, the file size, the reserved word and this offset itself.
    const auto offset = static_cast<std::uint32_t>(14 + info.size());
    put32(file, static_cast<std::uint32_t>(offset + p.pixels.size()));
    put32(file, 0);
    put32(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), p.pixels.begin(), p.pixels.end());
    return file;
}

// Opening without append replaces any earlier content, which lets each test loop reuse one file
// name.
void writeBytes(const std::filesystem::path& file, const Bytes& b) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Scales each 0..255 channel to 0..1, so 128 becomes 128/255; expected colours are made the same
// way as the bytes they stand for.
Color rgb(int r, int g, int b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}

const Color kRed = rgb(255, 0, 0), kGreen = rgb(0, 255, 0), kBlue = rgb(0, 0, 255),
            kWhiteC = rgb(255, 255, 255), kBlackC = rgb(0, 0, 0), kGrey = rgb(128, 128, 128);

struct ReadCase {
    const char* name;
    BmpParts parts;
    std::size_t rows, cols;
    std::vector<Color> expected;  // row-major, top row first
};

// The 4-bit case traced: the bottom row 0x01 0x20 is read high nibble first as indices 0 1 2,
// giving red green blue; the top row 0x22 0x10 gives 2 2 1, blue blue green; with the top row
// listed first that is the expected list. In the 24-bit case each 3-byte pixel is padded to 4 and
// stored blue, green, red.
TEST(Bitmap, ReadsEveryKindOfUncompressedFile) {
    const std::vector<ReadCase> cases = {
        // 10 pixels of 1 bit cross a byte boundary; bottom row stored first.
        {"1-bit bottom-up",
         {40,
          1,
          10,
          2,
          0,
          {},
          {0x000000, 0xffffff},
          {0b11110000, 0b01000000, 0, 0,    // bottom row: 1111000001
           0b10101010, 0b10000000, 0, 0}},  // top row:    1010101010
         2,
         10,
         {kWhiteC, kBlackC, kWhiteC, kBlackC, kWhiteC, kBlackC, kWhiteC,
          kBlackC, kWhiteC, kBlackC, kWhiteC, kWhiteC, kWhiteC, kWhiteC,
          kBlackC, kBlackC, kBlackC, kBlackC, kBlackC, kWhiteC}},
        {"4-bit bottom-up",
         {40,
          4,
          3,
          2,
          0,
          {},
          {0xff0000, 0x00ff00, 0x0000ff},
          {0x01, 0x20, 0, 0,    // bottom: 0 1 2
           0x22, 0x10, 0, 0}},  // top:    2 2 1
         2,
         3,
         {kBlue, kBlue, kGreen, kRed, kGreen, kBlue}},
        {"8-bit top-down",
         {40, 8, 2, -2, 0, {}, {0x808080, 0xff0000}, {1, 0, 0, 0, 0, 1, 0, 0}},
         2,
         2,
         {kRed, kGrey, kGrey, kRed}},
        {"1-bit core header",
         {12, 1, 2, 1, 0, {}, {0x0000ff, 0x00ff00}, {0b10000000, 0, 0, 0}},
         1,
         2,
         {kGreen, kBlue}},
        {"24-bit bottom-up, padded rows",
         {40, 24, 1, 2, 0, {}, {}, {0, 0, 255, 0, 0, 255, 0, 0}},
         2,
         1,
         {kGreen, kRed}},
        {"32-bit top-down",
         {40, 32, 2, -1, 0, {}, {}, {255, 0, 0, 255, 128, 128, 128, 0}},
         1,
         2,
         {kBlue, kGrey}},
        {"32-bit bitfields",
         {40, 32, 1, 1, 3, {0x000000ff, 0x0000ff00, 0x00ff0000}, {}, {255, 0, 0, 0}},
         1,
         1,
         {kRed}},
    };
    testing::ScratchFolder dir("bitmap-read");
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One path serves every case; writeBytes replaces the file before each read.
        const auto file = dir.path() / "case.bmp";
        writeBytes(file, bmpFile(c.parts));
        const Image img = readBitmap(file);
        EXPECT_EQ(img.rows, c.rows);
        EXPECT_EQ(img.cols, c.cols);
        EXPECT_EQ(img.pixels, c.expected);
    }
}

// Five pixels at 3 bytes make 15 bytes a row, padded to 16; with a 14-byte file header, a 40-byte
// info header and no palette the file is 54 + 3 × 16 = 102 bytes.
TEST(Bitmap, WritesA24BitBottomUpFileThatReadsBack) {
    Image img;
    img.rows = 3;
    img.cols = 5;  // 15 bytes a row, padded to 16
    // Every channel is a whole number from 0 to 255 divided by 255, so a write and a read back can
    // be compared exactly.
    for (int i = 0; i < 15; ++i) img.pixels.push_back(rgb(i * 17, 255 - i * 10, (i * 53) % 256));
    testing::ScratchFolder dir("bitmap-write");
    const auto file = dir.path() / "out.bmp";
    writeBitmap(file, img);

    std::ifstream in(file, std::ios::binary);
    const Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 54u + 3 * 16);
    // Offset 28 is 14 bytes of file header plus 14 into the info header, where bits per pixel is
    // stored.
    EXPECT_EQ(b[28], 24);  // bits per pixel
    // The first stored pixel is the bottom-left one, as blue, green, red.
    const Color& bottomLeft = img.at(2, 0);
    EXPECT_EQ(b[54], std::lround(bottomLeft.b * 255));
    EXPECT_EQ(b[55], std::lround(bottomLeft.g * 255));
    EXPECT_EQ(b[56], std::lround(bottomLeft.r * 255));
    // Byte 54 + 15 is the sixteenth byte of the first stored row, past its 15 pixel bytes.
    EXPECT_EQ(b[54 + 15], 0);  // padding

    EXPECT_EQ(readBitmap(file).pixels, img.pixels);
}

TEST(Bitmap, RefusesWhatItCannotReadAndNamesTheFile) {
    // A valid 2 by 2, 8-bit file with a 2-entry palette and rows padded to 4 bytes; each bad case
    // below changes a single thing in it.
    const BmpParts good{40, 8, 2, 2, 0, {}, {0, 0xffffff}, {0, 1, 0, 0, 1, 0, 0, 0}};
    BmpParts rle = good;
    rle.compression = 1;
    BmpParts sixteen = good;
    sixteen.bits = 16;
    sixteen.palette.clear();
    BmpParts cut = good;
    cut.pixels.resize(5);
    BmpParts badIndex = good;
    // Index 7 is beyond the two palette entries.
    badIndex.pixels[0] = 7;
    BmpParts zeroWidth = good;
    zeroWidth.width = 0;
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    // The first case is 26 bytes starting with PNG rather than BM.
    const std::vector<Case> cases = {
        {"not a bitmap",
         {'P', 'N', 'G', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "not a Windows bitmap"},
        {"compressed", bmpFile(rle), "compressed"},
        {"16 bits", bmpFile(sixteen), "16 bits"},
        {"cut short", bmpFile(cut), "cut short"},
        {"palette index", bmpFile(badIndex), "outside its palette"},
        {"zero width", bmpFile(zeroWidth), "size"},
    };
    testing::ScratchFolder dir("bitmap-bad");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / "bad.bmp";
        writeBytes(file, c.bytes);
        try {
            readBitmap(file);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string message = e.what();
            // Each message must name both the file's path and the reason for the refusal.
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
    // A file that does not exist also fails with Error.
    EXPECT_THROW(readBitmap(dir.path() / "absent.bmp"), Error);
}

}  // namespace
}  // namespace kelmodex::graphics
