// SPDX-License-Identifier: MIT
// Hand-made BMP files for the reader tests: any header size, bit depth,
// compression, colour table length and row order.
#pragma once

#include "TestSupport.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

struct TBMPFixture {
    uint32_t HeaderSize = 40; // 12: the core header with 16-bit sizes and 3-byte table entries
    int32_t Width = 0;
    int32_t Height = 0; // negative: rows stored top-down
    uint16_t BitCount = 8;
    uint32_t Compression = 0;
    uint32_t ColoursUsed = 0;           // the header's count (not in the core header)
    std::vector<uint32_t> Table;        // the entries written, 0x00RRGGBB
    std::vector<uint8_t> Pixels;        // Width x |Height| indices, top row first
    std::vector<uint8_t> Data;          // pixel data as stored; when empty, Pixels in rows padded to 4 bytes
    std::optional<uint32_t> DataOffset; // default: right after the table
};

inline std::vector<uint8_t> StoredRows(const TBMPFixture &f)
{
    const int height = f.Height < 0 ? -f.Height : f.Height;
    if (f.Width <= 0)
        return {};
    const size_t stride = (static_cast<size_t>(f.Width) + 3) & ~size_t(3);
    std::vector<uint8_t> data;
    for (int r = 0; r < height; ++r) {
        const int y = f.Height < 0 ? r : height - 1 - r;
        std::vector<uint8_t> row(stride, 0);
        for (int x = 0; x < f.Width; ++x)
            row[static_cast<size_t>(x)] = f.Pixels[static_cast<size_t>(y * f.Width + x)];
        data.insert(data.end(), row.begin(), row.end());
    }
    return data;
}

inline std::vector<uint8_t> MakeBMP(const TBMPFixture &f)
{
    const bool core = f.HeaderSize == 12;
    const size_t entrySize = core ? 3 : 4;
    const std::vector<uint8_t> data = f.Data.empty() ? StoredRows(f) : f.Data;
    const uint32_t offset = f.DataOffset.value_or(14 + f.HeaderSize + uint32_t(f.Table.size() * entrySize));
    TBytes b;
    b.Raw({'B', 'M'}).U32(uint32_t(offset + data.size())).U32(0).U32(offset).U32(f.HeaderSize);
    if (core) {
        b.U16(uint16_t(f.Width)).U16(uint16_t(f.Height)).U16(1).U16(f.BitCount);
    } else {
        TBytes info;
        info.U32(uint32_t(f.Width)).U32(uint32_t(f.Height)).U16(1).U16(f.BitCount).U32(f.Compression);
        info.U32(uint32_t(data.size())).U32(2835).U32(2835).U32(f.ColoursUsed).U32(0);
        std::vector<uint8_t> fields = info.Data();
        fields.resize(f.HeaderSize - 4, 0); // shorter headers cut, longer ones padded with 0
        b.Raw(fields);
    }
    for (const uint32_t colour : f.Table) {
        b.U8(uint8_t(colour)).U8(uint8_t(colour >> 8)).U8(uint8_t(colour >> 16));
        if (!core)
            b.U8(0);
    }
    while (b.Size() < offset) // an offset inside the headers leaves them whole
        b.U8(0);
    return b.Raw(data).Data();
}

// A colour table of n entries: entry i is 0x00RRGGBB with distinct parts.
inline std::vector<uint32_t> PatternTable(size_t n)
{
    std::vector<uint32_t> table;
    for (size_t i = 0; i < n; ++i)
        table.push_back(uint32_t(((i * 7 + 3) & 0xFF) << 16 | ((255 - i) & 0xFF) << 8 | ((i * 13 + 1) & 0xFF)));
    return table;
}

} // namespace korvane
