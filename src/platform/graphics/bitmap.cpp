// Windows bitmap reading (palette and true-colour, uncompressed) and 24-bit writing.
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/error.h"

namespace kelmodex::graphics {
namespace {

// The BMP compression codes for plain uncompressed pixels and for pixels described by bit masks.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
// Larger pictures than this are not logos; refusing them keeps a corrupt
// header from asking for gigabytes.
constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;

// Reads little-endian, byte by byte, so the result does not depend on the host's byte order. The
// caller must keep the bytes read inside b.
std::uint32_t u16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}

std::uint32_t u32(const std::vector<unsigned char>& b, std::size_t at) {
    return u16(b, at) | u16(b, at + 2) << 16;
}

std::int32_t s32(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::int32_t>(u32(b, at));
}

// Sign-extends through int16 so that OS/2 core headers can give a negative (top-down) height.
std::int32_t s16(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::int16_t>(u16(b, at));
}

// One channel of a BITFIELDS pixel as a fraction: the masked bits scaled to 0..1.
double channel(std::uint32_t pixel, std::uint32_t mask) {
    // Shifts the masked bits down to their lowest set bit and divides by the mask's full value.
    // For example, mask 0x00ff0000 and pixel 0x00804020 give shift 16, max 255 and 128 / 255 ≈
    // 0.502. An empty mask gives 0.
    if (mask == 0) return 0.0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    const std::uint32_t max = mask >> shift;
    return static_cast<double>((pixel & mask) >> shift) / static_cast<double>(max);
}

Color byteColor(unsigned char r, unsigned char g, unsigned char b) {
    return {r / 255.0, g / 255.0, b / 255.0};
}

unsigned char toByte(double fraction) {
    // NaN becomes 0, the value is clamped to 0..1, and the result is rounded, so 0.5 gives
    // lround(127.5) = 128.
    const double clamped = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    return static_cast<unsigned char>(std::lround(clamped * 255.0));
}

// Writes little-endian, low byte first, matching the readers above.
void put16(std::vector<unsigned char>& b, std::uint32_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

void put32(std::vector<unsigned char>& b, std::uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

}  // namespace

Image readBitmap(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error("Cannot open the image \"" + name + "\": the file is missing or unreadable");
    // The whole file is read into memory, and every later offset is checked against its size.
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    // Returns the error instead of throwing it, so each call site reads "throw fail(...)".
    auto fail = [&](const std::string& why) -> Error {
        return Error("Cannot read the image \"" + name + "\": " + why);
    };

    // 26 bytes reach the end of the OS/2 core header fields read below: 14 file-header bytes plus
    // width, height, planes and bit count.
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') throw fail("it is not a Windows bitmap");
    // Offset 10 of the file header holds the start of the pixel data, and offset 14 holds the size
    // of the info header that follows.
    const std::uint32_t dataOffset = u32(b, 10);
    const std::uint32_t headerSize = u32(b, 14);
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = kBiRgb, colorsUsed = 0;
    std::size_t paletteEntrySize = 4;
    // These defaults describe a 32-bit uncompressed pixel: blue in the low byte, then green, then
    // red.
    std::uint32_t masks[3] = {0x00ff0000u, 0x0000ff00u, 0x000000ffu};  // red, green, blue

    if (headerSize == 12) {  // OS/2 core header: 16-bit sizes, 3-byte palette entries
        width = s16(b, 18);
        height = s16(b, 20);
        bits = u16(b, 24);
        paletteEntrySize = 3;
    } else if (headerSize >= 40) {
        if (b.size() < 14 + std::size_t{40}) throw fail("its header is cut short");
        width = s32(b, 18);
        height = s32(b, 22);
        bits = u16(b, 28);
        compression = u32(b, 30);
        colorsUsed = u32(b, 46);
        if (compression == kBiBitfields) {
            // Masks follow a 40-byte header, and sit inside the larger ones.
            if (b.size() < 14 + std::size_t{40} + 12) throw fail("its header is cut short");
            // The masks start at byte 54, straight after a 40-byte header, which is also where the
            // larger header versions hold them.
            for (int i = 0; i < 3; ++i) masks[i] = u32(b, 54 + 4 * static_cast<std::size_t>(i));
        }
    } else {
        throw fail("its header of " + std::to_string(headerSize) + " bytes is not supported");
    }

    // Uncompressed data is accepted at any supported depth; bit-mask data is accepted only at 32
    // bits, so 16-bit bit-mask files are refused here.
    if (compression != kBiRgb && !(compression == kBiBitfields && bits == 32)) {
        throw fail("it is compressed (method " + std::to_string(compression) +
                   "); save it uncompressed");
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
        throw fail(std::to_string(bits) +
                   " bits per pixel are not supported (use 1, 4, 8, 24 or 32)");
    }
    // A negative height means rows are stored top row first.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    // The product is taken in 64 bits so it cannot wrap. 8192 x 8192 is exactly the limit and
    // passes, and one pixel more is refused.
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) {
        throw fail("its size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is not valid");
    }

    std::vector<Color> palette;
    if (bits <= 8) {
        // A used-colours count of 0 means the full 2^bits palette, so 256 entries for an 8-bit
        // file.
        std::size_t count = colorsUsed != 0 ? colorsUsed : (std::size_t{1} << bits);
        if (count > 256)
            throw fail("its palette of " + std::to_string(count) + " colours is too large");
        std::size_t at = 14 + headerSize;
        if (compression == kBiBitfields && headerSize == 40) at += 12;
        // count is at most 256 here, so the multiplication cannot overflow.
        if (at + count * paletteEntrySize > b.size()) throw fail("its palette is cut short");
        for (std::size_t i = 0; i < count; ++i, at += paletteEntrySize) {
            // Palette entries are stored blue, green, red, and the 4-byte form adds an unused
            // fourth byte.
            palette.push_back(byteColor(b[at + 2], b[at + 1], b[at]));
        }
    }

    const auto cols = static_cast<std::size_t>(width);
    const auto rows = static_cast<std::size_t>(height);
    // Rows are padded to 4 bytes. Width 10 at 24 bits is 240 bits, giving 32 bytes; width 10 at 1
    // bit gives 4 bytes.
    const std::size_t stride = (static_cast<std::size_t>(bits) * cols + 31) / 32 * 4;
    // Dividing the remaining bytes by stride, instead of multiplying rows by stride, keeps this
    // check from overflowing.
    if (dataOffset > b.size() || (b.size() - dataOffset) / stride < rows) {
        throw fail("its pixel data is cut short");
    }

    Image img;
    img.rows = rows;
    img.cols = cols;
    img.pixels.resize(rows * cols);
    for (std::size_t r = 0; r < rows; ++r) {
        // Bottom-up files store the lowest row first.
        const std::size_t stored = topDown ? r : rows - 1 - r;
        const std::size_t rowStart = dataOffset + stored * stride;
        for (std::size_t c = 0; c < cols; ++c) {
            Color& out = img.pixels[r * cols + c];
            if (bits <= 8) {
                // Pixels are packed from the most significant bit. At 4 bits, column 3 starts at
                // bit 12, so it is in byte 1 with shift 8 - 4 - 4 = 0, the low nibble.
                const std::size_t bitPos = c * bits;
                const unsigned char byte = b[rowStart + bitPos / 8];
                const unsigned shift = 8 - bits - static_cast<unsigned>(bitPos % 8);
                const std::size_t index = (byte >> shift) & ((1u << bits) - 1);
                // A used-colours count smaller than 2^bits leaves indexes that point past the
                // palette, and those are refused. The message counts pixels from 1.
                if (index >= palette.size()) {
                    throw fail("pixel (" + std::to_string(r + 1) + ", " + std::to_string(c + 1) +
                               ") uses colour " + std::to_string(index) +
                               ", outside its palette of " + std::to_string(palette.size()));
                }
                out = palette[index];
            } else if (bits == 24) {
                const std::size_t at = rowStart + c * 3;
                out = byteColor(b[at + 2], b[at + 1], b[at]);
            } else {
                // The 4 bytes are read little-endian, and each channel is picked out by its mask.
                const std::uint32_t pixel = u32(b, rowStart + c * 4);
                out = {channel(pixel, masks[0]), channel(pixel, masks[1]),
                       channel(pixel, masks[2])};
            }
        }
    }
    return img;
}

void writeBitmap(const std::filesystem::path& file, const Image& image) {
    const std::string name = file.string();
    // A picture whose pixel count is not rows x cols is refused before any file is opened.
    if (image.rows == 0 || image.cols == 0 || image.pixels.size() != image.rows * image.cols) {
        throw Error("Cannot write the image \"" + name + "\": the picture has no pixels");
    }
    // Each row has 3 bytes per pixel, padded to 4: 5 columns give 15 bytes, stored as 16.
    const std::size_t stride = (image.cols * 3 + 3) / 4 * 4;
    const std::size_t dataSize = stride * image.rows;
    // A 14-byte file header plus a 40-byte info header, so pixel data starts at byte 54.
    constexpr std::uint32_t kHeaders = 14 + 40;
    constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dpi

    std::vector<unsigned char> b;
    b.reserve(kHeaders + dataSize);
    b.push_back('B');
    b.push_back('M');
    // The total file size, then 4 reserved zero bytes, then the pixel data offset.
    put32(b, static_cast<std::uint32_t>(kHeaders + dataSize));
    put32(b, 0);
    put32(b, kHeaders);
    put32(b, 40);
    put32(b, static_cast<std::uint32_t>(image.cols));
    // A positive height declares bottom-up storage, which matches the row order written below.
    put32(b, static_cast<std::uint32_t>(image.rows));
    put16(b, 1);   // planes
    put16(b, 24);  // bits per pixel
    put32(b, kBiRgb);
    put32(b, static_cast<std::uint32_t>(dataSize));
    put32(b, kPixelsPerMetre);
    put32(b, kPixelsPerMetre);
    // A used-colours count and an important-colours count of 0, as no palette is written.
    put32(b, 0);
    put32(b, 0);
    for (std::size_t stored = 0; stored < image.rows; ++stored) {
        const std::size_t r = image.rows - 1 - stored;  // bottom row first
        for (std::size_t c = 0; c < image.cols; ++c) {
            const Color& p = image.at(r, c);
            // Pixels are stored blue, green, red.
            b.push_back(toByte(p.b));
            b.push_back(toByte(p.g));
            b.push_back(toByte(p.r));
        }
        // Zero-fills the row out to the 4-byte stride.
        b.resize(b.size() + stride - image.cols * 3, 0);
    }

    // The file is opened only once the whole buffer is built, so a refused picture leaves an
    // existing file untouched.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw Error("Cannot write the image \"" + name + "\": the folder is missing or read-only");
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    if (!out) throw Error("Cannot write the image \"" + name + "\": the disk refused the data");
}

}  // namespace kelmodex::graphics
