// SPDX-License-Identifier: MIT
// The TD/RA1 file layout, declared once: sizes, field offsets, the frame
// format bytes and the parse/store helpers that the reader, the writer, the
// fuzz checks and the benchmarks share. All words are little-endian.
//
//   file header    14 bytes: frame count, two unused words, canvas width and
//                  height, the largest frame's data size, flags
//   offset entries 8 bytes each: one per frame, then one holding the file
//                  size and one of zeros
//   frame data     LCW or XOR-delta data at the offsets the entries name
//                  (24 bits, counted from the start of the file)
#pragma once

#include "ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane {

inline constexpr size_t TDHeaderSize = 14;
inline constexpr size_t TDEntrySize = 8;
// Data offsets are 24 bits: a file must stay below this size.
inline constexpr uint64_t TDMaxFileSize = uint64_t(1) << 24;

// How a frame is stored; the values are the format bytes of the offset entries.
enum TTDFrameFormat : uint8_t {
    tdDeltaPrevious = 0x20, // XOR delta against the previous frame
    tdDeltaKey = 0x40,      // XOR delta against the latest key frame
    tdKey = 0x80,           // LCW-compressed whole frame
};

// Byte offsets of the file header's fields.
namespace TDHeaderAt {
inline constexpr size_t Count = 0;
inline constexpr size_t Unused2 = 2;
inline constexpr size_t Unused4 = 4;
inline constexpr size_t Width = 6;
inline constexpr size_t Height = 8;
inline constexpr size_t Largest = 10; // the largest frame's data size
inline constexpr size_t Flags = 12;
} // namespace TDHeaderAt

// Byte offsets of an offset entry's fields.
namespace TDEntryAt {
inline constexpr size_t Offset = 0;          // 24 bits
inline constexpr size_t Format = 3;          // TTDFrameFormat
inline constexpr size_t ReferenceOffset = 4; // 24 bits: the data a delta applies to
inline constexpr size_t ReferenceFormat = 7;
} // namespace TDEntryAt

struct TTDHeader {
    uint16_t Count = 0;
    uint16_t Unused2 = 0;
    uint16_t Unused4 = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint16_t Largest = 0;
    uint16_t Flags = 0;
    friend bool operator==(const TTDHeader &, const TTDHeader &) = default;
};

struct TTDEntry {
    uint32_t Offset = 0; // 24 bits
    uint8_t Format = 0;
    uint32_t ReferenceOffset = 0; // 24 bits
    uint8_t ReferenceFormat = 0;
    friend bool operator==(const TTDEntry &, const TTDEntry &) = default;
};

// Parse* read the first TDHeaderSize / TDEntrySize bytes of bytes, which must
// hold at least that many; Store* write exactly that many bytes (offsets are
// cut to 24 bits).
inline TTDHeader ParseTDHeader(std::span<const uint8_t> bytes)
{
    const uint8_t *p = bytes.data();
    return TTDHeader{GetU16(p + TDHeaderAt::Count), GetU16(p + TDHeaderAt::Unused2), GetU16(p + TDHeaderAt::Unused4),
                     GetU16(p + TDHeaderAt::Width), GetU16(p + TDHeaderAt::Height),  GetU16(p + TDHeaderAt::Largest),
                     GetU16(p + TDHeaderAt::Flags)};
}

inline void StoreTDHeader(const TTDHeader &h, std::span<uint8_t> bytes)
{
    uint8_t *p = bytes.data();
    PutU16(p + TDHeaderAt::Count, h.Count);
    PutU16(p + TDHeaderAt::Unused2, h.Unused2);
    PutU16(p + TDHeaderAt::Unused4, h.Unused4);
    PutU16(p + TDHeaderAt::Width, h.Width);
    PutU16(p + TDHeaderAt::Height, h.Height);
    PutU16(p + TDHeaderAt::Largest, h.Largest);
    PutU16(p + TDHeaderAt::Flags, h.Flags);
}

inline TTDEntry ParseTDEntry(std::span<const uint8_t> bytes)
{
    const uint8_t *p = bytes.data();
    return TTDEntry{GetU24(p + TDEntryAt::Offset), p[TDEntryAt::Format], GetU24(p + TDEntryAt::ReferenceOffset),
                    p[TDEntryAt::ReferenceFormat]};
}

inline void StoreTDEntry(const TTDEntry &e, std::span<uint8_t> bytes)
{
    uint8_t *p = bytes.data();
    PutU32(p + TDEntryAt::Offset, (e.Offset & 0xFFFFFFu) | (uint32_t(e.Format) << 24));
    PutU32(p + TDEntryAt::ReferenceOffset, (e.ReferenceOffset & 0xFFFFFFu) | (uint32_t(e.ReferenceFormat) << 24));
}

// The offset entry of frame index in a table of entries (Slot: to write).
inline std::span<const uint8_t> TDEntryBytes(std::span<const uint8_t> table, size_t index)
{
    return table.subspan(index * TDEntrySize, TDEntrySize);
}
inline std::span<uint8_t> TDEntrySlot(std::span<uint8_t> table, size_t index)
{
    return table.subspan(index * TDEntrySize, TDEntrySize);
}

} // namespace korvane
