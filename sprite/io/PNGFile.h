// SPDX-License-Identifier: MIT
// PNG files: the RGBA pictures of the renderer written to and read from
// files (and from the bytes of a file).
#pragma once

#include "PNGHelpers.h"

#include <cstdint>
#include <span>
#include <string>

namespace korvane {

// Writes the image as an 8-bit RGBA PNG file. The data goes to a temporary
// file beside the target, which replaces the target only when everything was
// written, so a failure never leaves a damaged file behind. Throws EFileError
// naming the file and the reason.
void SavePNGFile(const TPNGImage &image, const std::string &path);
// Reads any PNG file, converted to 8-bit RGBA. Throws EFileError naming the
// file and the reason when it cannot be opened or is not a readable PNG, and
// EMemoryLimit when its pixels (4 bytes each) would exceed pixelLimit.
TPNGImage LoadPNGFile(const std::string &path, uint64_t pixelLimit = DefaultPixelMemoryLimit);
// The same for the bytes of a PNG file; name stands for the file in messages.
TPNGImage LoadPNGBytes(std::span<const uint8_t> bytes, const std::string &name,
                       uint64_t pixelLimit = DefaultPixelMemoryLimit);

} // namespace korvane
