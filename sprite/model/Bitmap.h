// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

// A bitmap of 24 bits a pixel: Height rows of Width pixels, each pixel three
// bytes blue, green, red, rows top to bottom without padding.
struct TBitmap24 {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Data;

    void SetSize(int width, int height)
    {
        Width = width < 0 ? 0 : width;
        Height = height < 0 ? 0 : height;
        Data.assign(static_cast<size_t>(Width) * Height * 3, 0);
    }
    uint8_t *Row(int y) { return Data.data() + static_cast<size_t>(y) * Width * 3; }
    const uint8_t *Row(int y) const { return Data.data() + static_cast<size_t>(y) * Width * 3; }
};

// A bitmap of 8 bits a pixel with a 256-entry colour table of packed
// 0x00RRGGBB colours. Rows top to bottom without padding.
struct TBitmap8 {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Data;
    std::array<uint32_t, 256> Colours{};

    void SetSize(int width, int height)
    {
        Width = width < 0 ? 0 : width;
        Height = height < 0 ? 0 : height;
        Data.assign(static_cast<size_t>(Width) * Height, 0);
    }
    uint8_t *Row(int y) { return Data.data() + static_cast<size_t>(y) * Width; }
    const uint8_t *Row(int y) const { return Data.data() + static_cast<size_t>(y) * Width; }
};

} // namespace korvane
