// SPDX-License-Identifier: MIT
// The radar colour of a frame: the average colour of its pixels.
#include "SHP.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korvane {

namespace {

// Radar colour sums are folded into an average after this many pixels, so
// they stay small however large the box is.
constexpr uint32_t AverageRestart = 2550;

// The eight bytes of a word are looked at as pixels in memory order, lowest
// byte first; elsewhere the scalar loops do all the work.
constexpr bool WordsHoldPixelsInOrder = std::endian::native == std::endian::little;

inline uint64_t Load8(const uint8_t *p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// High bit of each byte of v that is not 0, exactly.
inline uint64_t NonZeroMarks(uint64_t v)
{
    return (((v & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | v) & 0x8080808080808080ull;
}

} // namespace

TRGB TSHP::AverageFrameColour(int index) const
{
    const TSHPFrame &frame = GetFrame(index);
    if (!frame.HasPixels() || frame.Width == 0 || frame.Height == 0)
        return TRGB{};
    // Zero pixels add nothing and count for nothing: only the stored part of
    // each row is looked at.
    // Red, green and blue of each palette entry packed 21 bits apart: the
    // sums of up to AverageRestart pixels (at most 2550 x 255) add in one
    // word without reaching into each other. Entry 0 adds nothing.
    constexpr int Shift = 21;
    constexpr uint64_t Field = (uint64_t(1) << Shift) - 1;
    uint64_t packed[256];
    packed[0] = 0;
    for (int v = 1; v < 256; ++v)
        packed[v] = Palette[v].R | (uint64_t(Palette[v].G) << Shift) | (uint64_t(Palette[v].B) << (2 * Shift));

    // red, green and blue hold what earlier folds left; sums the pixels since.
    uint32_t red = 0, green = 0, blue = 0, n = 0;
    uint64_t sums = 0;
    auto fold = [&](uint32_t divisor) {
        red = (red + static_cast<uint32_t>(sums & Field)) / divisor;
        green = (green + static_cast<uint32_t>((sums >> Shift) & Field)) / divisor;
        blue = (blue + static_cast<uint32_t>(sums >> (2 * Shift))) / divisor;
        sums = 0;
    };
    for (size_t r = 0; r < frame.Height; ++r) {
        const std::span<const uint8_t> stored = frame.StoredRow(r);
        if (stored.empty())
            break;
        const uint8_t *row = stored.data();
        const size_t w = stored.size();
        size_t c = 0;
        while (c < w) {
            if (n + (w - c) < AverageRestart) {
                // No fold can fall in the rest of the row. Four partial sums
                // keep the additions independent of each other; none can
                // carry between fields (fewer than AverageRestart pixels).
                uint64_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                size_t nonZero = 0;
                if constexpr (WordsHoldPixelsInOrder) {
                    for (; c + 8 <= w; c += 8) {
                        const uint64_t v = Load8(row + c);
                        s0 += packed[v & 0xFF] + packed[(v >> 32) & 0xFF];
                        s1 += packed[(v >> 8) & 0xFF] + packed[(v >> 40) & 0xFF];
                        s2 += packed[(v >> 16) & 0xFF] + packed[(v >> 48) & 0xFF];
                        s3 += packed[(v >> 24) & 0xFF] + packed[v >> 56];
                        // One bit a byte, summed into the top byte by the multiply.
                        nonZero += ((NonZeroMarks(v) >> 7) * 0x0101010101010101ull) >> 56;
                    }
                }
                for (; c < w; ++c) {
                    s0 += packed[row[c]];
                    nonZero += row[c] != 0;
                }
                sums += s0 + s1 + s2 + s3;
                n += static_cast<uint32_t>(nonZero);
            } else if (row[c++] != 0) {
                sums += packed[row[c - 1]];
                if (++n == AverageRestart) {
                    // The folded average then weighs as much as one pixel.
                    fold(n);
                    n = 0;
                }
            }
        }
    }
    if (n > 0)
        fold(n);
    return RGBTriple(static_cast<uint8_t>(std::min<uint32_t>(red, 255)),
                     static_cast<uint8_t>(std::min<uint32_t>(green, 255)),
                     static_cast<uint8_t>(std::min<uint32_t>(blue, 255)));
}

} // namespace korvane
