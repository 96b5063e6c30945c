// SPDX-License-Identifier: MIT
// The TS/RA2 file layout, declared once: sizes, field offsets, flag bits and
// the parse/store helpers that the reader, the writer, the fuzz checks and
// the benchmarks share. All words are little-endian.
//
//   file header   8 bytes: zero, canvas width, canvas height, frame count
//   frame headers 24 bytes each, one per frame, right after the file header
//   frame data    rows of the box, raw or run-length coded (FlagCompressed),
//                 at the offset the frame header names (counted from the
//                 start of the file; 0 for a frame without data)
//   EXTRA block   optional, the last ExtraBlockSize bytes of a file
#pragma once

#include "ByteOrder.h"
#include "SHP.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane {

inline constexpr size_t TSHeaderSize = 8;
inline constexpr size_t TSFrameHeaderSize = 24;

// Byte offsets of the file header's fields.
namespace TSHeaderAt {
inline constexpr size_t Zero = 0;
inline constexpr size_t Width = 2;
inline constexpr size_t Height = 4;
inline constexpr size_t Count = 6;
} // namespace TSHeaderAt

// Byte offsets of a frame header's fields.
namespace TSFrameAt {
inline constexpr size_t X = 0;
inline constexpr size_t Y = 2;
inline constexpr size_t Width = 4;
inline constexpr size_t Height = 6;
inline constexpr size_t Flags = 8;
inline constexpr size_t Reserved10 = 10; // 16 bits, written 0
inline constexpr size_t Radar = 12;      // blue, green, red
inline constexpr size_t Reserved15 = 15; // 8 bits, written 0
inline constexpr size_t Reserved16 = 16; // 32 bits, written 0
inline constexpr size_t Offset = 20;
} // namespace TSFrameAt

// Bits of a frame header's flags word.
inline constexpr uint16_t TSFlagTransparent = 1; // the box holds index 0
inline constexpr uint16_t TSFlagCompressed = 2;  // the rows are run-length coded

struct TTSHeader {
    uint16_t Zero = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Count = 0;
    friend bool operator==(const TTSHeader &, const TTSHeader &) = default;
};

struct TTSFrameHeader {
    uint16_t X = 0;
    uint16_t Y = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Flags = 0;
    uint16_t Reserved10 = 0;
    TRGB Radar;
    uint8_t Reserved15 = 0;
    uint32_t Reserved16 = 0;
    uint32_t Offset = 0; // of the frame's data from the start of the file; 0: none
    friend bool operator==(const TTSFrameHeader &, const TTSFrameHeader &) = default;
};

// The EXTRA block at the end of a file: a palette (768 bytes of TRGB), the game
// and the sprite type, two more bytes, a zero byte and the text "EXTRA". Both
// readers look for it.
inline constexpr size_t ExtraBlockSize = 778;
inline constexpr size_t ExtraGameAt = 768;
inline constexpr size_t ExtraTypeAt = 769;
inline constexpr size_t ExtraZeroAt = 772; // followed by "EXTRA"
inline constexpr size_t ExtraTextAt = 773;

// Parse* read the first TSHeaderSize / TSFrameHeaderSize bytes of bytes, which
// must hold at least that many; Store* write exactly that many bytes.
inline TTSHeader ParseTSHeader(std::span<const uint8_t> bytes)
{
    const uint8_t *p = bytes.data();
    return TTSHeader{GetU16(p + TSHeaderAt::Zero), GetU16(p + TSHeaderAt::Width), GetU16(p + TSHeaderAt::Height),
                     GetU16(p + TSHeaderAt::Count)};
}

inline void StoreTSHeader(const TTSHeader &header, std::span<uint8_t> bytes)
{
    uint8_t *p = bytes.data();
    PutU16(p + TSHeaderAt::Zero, header.Zero);
    PutU16(p + TSHeaderAt::Width, header.Width);
    PutU16(p + TSHeaderAt::Height, header.Height);
    PutU16(p + TSHeaderAt::Count, header.Count);
}

inline TTSFrameHeader ParseTSFrameHeader(std::span<const uint8_t> bytes)
{
    const uint8_t *p = bytes.data();
    TTSFrameHeader h;
    h.X = GetU16(p + TSFrameAt::X);
    h.Y = GetU16(p + TSFrameAt::Y);
    h.Width = GetU16(p + TSFrameAt::Width);
    h.Height = GetU16(p + TSFrameAt::Height);
    h.Flags = GetU16(p + TSFrameAt::Flags);
    h.Reserved10 = GetU16(p + TSFrameAt::Reserved10);
    h.Radar = TRGB{p[TSFrameAt::Radar], p[TSFrameAt::Radar + 1], p[TSFrameAt::Radar + 2]};
    h.Reserved15 = p[TSFrameAt::Reserved15];
    h.Reserved16 = GetU32(p + TSFrameAt::Reserved16);
    h.Offset = GetU32(p + TSFrameAt::Offset);
    return h;
}

inline void StoreTSFrameHeader(const TTSFrameHeader &h, std::span<uint8_t> bytes)
{
    uint8_t *p = bytes.data();
    PutU16(p + TSFrameAt::X, h.X);
    PutU16(p + TSFrameAt::Y, h.Y);
    PutU16(p + TSFrameAt::Width, h.Width);
    PutU16(p + TSFrameAt::Height, h.Height);
    PutU16(p + TSFrameAt::Flags, h.Flags);
    PutU16(p + TSFrameAt::Reserved10, h.Reserved10);
    p[TSFrameAt::Radar] = h.Radar.B;
    p[TSFrameAt::Radar + 1] = h.Radar.G;
    p[TSFrameAt::Radar + 2] = h.Radar.R;
    p[TSFrameAt::Reserved15] = h.Reserved15;
    PutU32(p + TSFrameAt::Reserved16, h.Reserved16);
    PutU32(p + TSFrameAt::Offset, h.Offset);
}

// The frame header of frame index in a table of frame headers (Slot: to write).
inline std::span<const uint8_t> TSFrameHeaderBytes(std::span<const uint8_t> table, size_t index)
{
    return table.subspan(index * TSFrameHeaderSize, TSFrameHeaderSize);
}
inline std::span<uint8_t> TSFrameHeaderSlot(std::span<uint8_t> table, size_t index)
{
    return table.subspan(index * TSFrameHeaderSize, TSFrameHeaderSize);
}

} // namespace korvane
