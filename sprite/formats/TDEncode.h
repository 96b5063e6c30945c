// SPDX-License-Identifier: MIT
#pragma once

#include "LayoutTD.h"
#include "SHP.h"
#include "Stream.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// Encoders and the writer of the TD/RA1 layout, the counterparts of LCWDecode,
// XORDeltaDecode and TSHP::ReadTD.

// LCW-compresses source into a command stream that LCWDecode turns back into
// exactly source (given a limit of at least source.size()). Uses fills, copies
// relative to the output position and copies from absolute positions below
// 64 KiB, and ends with the end command.
std::vector<uint8_t> LCWEncode(std::span<const uint8_t> source);

// XOR-delta-encodes target against reference (both the same size): the result
// makes XORDeltaDecode(result, reference, destination, target.size()) write
// target. Unchanged stretches become skips, runs of one XOR value fills, and
// the stream covers every byte up to the end command (a decoder leaves bytes
// after the end command untouched, so nothing may be left to it).
std::vector<uint8_t> XORDeltaEncode(std::span<const uint8_t> reference, std::span<const uint8_t> target);

// How a frame is stored in the TD/RA1 layout (LayoutTD.h).
using korvane::TTDFrameFormat;
using enum korvane::TTDFrameFormat;

// Picks a format for every frame of the sprite: frame 0 is a key frame; every
// later frame takes whichever of a key frame, a delta against the latest key
// frame and a delta against the previous frame is smallest.
std::vector<TTDFrameFormat> ChooseTDFrameFormats(const TSHP &sprite, uint64_t pixelLimit = DefaultPixelMemoryLimit);

// ESpriteError when the sprite does not fit the TD/RA1 layout (no frames or
// no canvas, more than 65535 frames, a side above 65535); EMemoryLimit when
// the encoder's whole canvases (several at once) would pass pixelLimit.
void CheckWritableTD(const TSHP &sprite, uint64_t pixelLimit = DefaultPixelMemoryLimit);

// Writes the sprite in the TD/RA1 layout from the stream's current position:
// the 14-byte header, count + 2 offset entries (the first trailing entry holds
// the file size, so IsTDSHP accepts the file) and the frames' data. Every frame
// is stored as a whole canvas; a frame without pixels is stored as zeros.
// formats gives each frame's storage (empty: ChooseTDFrameFormats); frame 0
// must be tdKey, and a tdDeltaKey frame needs an earlier key frame.
// Throws ESpriteError when the sprite has no frames or no canvas, when it does
// not fit the layout (more than 65535 frames, a side above 65535, a file of
// 16 MiB or more) or when formats doesn't fit the rules above; EMemoryLimit
// up front as CheckWritableTD says.
void WriteTDLayout(const TSHP &sprite, TStream &stream, std::span<const TTDFrameFormat> formats = {},
                   uint64_t pixelLimit = DefaultPixelMemoryLimit);

// WriteTDLayout into a file, through WriteFileReplacing: an existing file is
// replaced only when everything was written. A sprite the layout cannot hold
// is refused (ESpriteError) before any file is created; EFileError for the
// file's own failures.
void SaveTDLayoutFile(const TSHP &sprite, const std::string &path, std::span<const TTDFrameFormat> formats = {},
                      uint64_t pixelLimit = DefaultPixelMemoryLimit);

} // namespace korvane
