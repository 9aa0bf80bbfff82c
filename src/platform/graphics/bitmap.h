// Windows bitmap (BMP) files: reading for the logos, writing for the
// generator that makes them.
#pragma once

#include <filesystem>

#include "platform/graphics/graphics.h"

namespace kelmodex::graphics {

// Reads an uncompressed BMP of 24 or 32 bits per pixel, or 1/4/8 bits with a
// palette, stored bottom-up or top-down. Throws kelmodex::Error naming the
// file when it is missing or not such a bitmap.
Image readBitmap(const std::filesystem::path& file);

// Writes a 24-bit bottom-up BMP (rows padded to 4 bytes).
void writeBitmap(const std::filesystem::path& file, const Image& image);

}  // namespace kelmodex::graphics
