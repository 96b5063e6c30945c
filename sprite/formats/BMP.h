// SPDX-License-Identifier: MIT
// 8-bit Windows BMP files: the picture format of sprite maps. The reader keeps
// every palette index exactly as stored, which the general picture readers of
// the window toolkits do not promise.
#pragma once

#include "Bitmap.h"
#include "Errors.h"
#include "SHP.h"
#include "Stream.h"

#include <cstdint>
#include <span>

namespace korvane {

// Bytes that are not a readable picture; what() is the reason, without a file
// name (the file-level callers add it).
class EImageError : public ESpriteError {
public:
    using ESpriteError::ESpriteError;
};

// Reads a BMP file held in bytes into bitmap: 8 bits a pixel, uncompressed or
// RLE8, rows stored bottom-up or top-down (negative height), with the core
// (OS/2 1.x, 12 bytes) header or an information header of any later size (16
// bytes and more). The colour table may hold fewer than 256 entries (its
// count, or the room before the pixel data, says how many); the entries it
// does not define are black. Rows of the result run top to bottom.
//
// Returns false, leaving bitmap unchanged, for a readable header whose bit
// depth is not 8. Every size, offset and count is checked against the bytes
// before anything is allocated: EImageError names what is wrong with bytes
// that are not such a BMP; EMemoryLimit when the pixels would pass
// pixelLimit. In RLE8 data the pixels no code reaches are index 0, a
// run past the end of its row is cut there, and data that ends without the
// end-of-bitmap code is accepted as long as no code is cut off.
bool ReadBMP(std::span<const uint8_t> bytes, TBitmap8 &bitmap, uint64_t pixelLimit = DefaultPixelMemoryLimit);

// Writes bitmap as an uncompressed 8-bit BMP: the 14-byte file header, the
// 40-byte information header (256 colours used), the 256-entry colour table
// (blue, green, red, and 255 in the fourth byte), then the rows bottom-up,
// each padded with zeros to a multiple of 4 bytes. ESpriteError, before
// anything is written, for a bitmap without pixels or one too large for the
// 32-bit sizes of the format; the stream's EFileError passes through.
void WriteBMP(const TBitmap8 &bitmap, TStream &stream);

} // namespace korvane
