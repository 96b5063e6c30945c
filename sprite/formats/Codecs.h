// SPDX-License-Identifier: MIT
// The codecs of the two layouts, on plain buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane {

// Codecs of the TD/RA1 layout. Each reads only inside source, writes only the
// first limit bytes of destination, and returns the number of bytes written.

size_t LCWDecode(std::span<const uint8_t> source, uint8_t *destination, size_t limit);
size_t XORDeltaDecode(std::span<const uint8_t> source, const uint8_t *reference, uint8_t *destination, size_t limit);

// The frame count of a TS/RA2 file is a 16-bit field.
inline constexpr int TSMaxFrames = 0xFFFF;

// Row run-length code of the TS/RA2 layout for a box of width x height bytes.
// Throws ESpriteError when a row's code does not fit its 16-bit line length
// (possible only for boxes wider than 43688 pixels).
std::vector<uint8_t> RLECompress(const uint8_t *data, int width, int height);

// How far an LCW decode of source with the given limit reaches, found from
// its commands alone (the stops of LCWDecode never depend on the bytes it
// made): Written is what LCWDecode returns, Touched the end of every byte the
// decode reads or writes in destination (Written <= Touched <= limit). A
// destination of Touched zero bytes then decodes as a whole canvas would.
struct TLCWExtent {
    size_t Written = 0;
    size_t Touched = 0;
};
TLCWExtent LCWExtent(std::span<const uint8_t> source, size_t limit);
// The bytes an XOR delta decode of source with the given limit makes: what
// XORDeltaDecode returns, found from its commands alone.
size_t XORDeltaExtent(std::span<const uint8_t> source, size_t limit);

} // namespace korvane
