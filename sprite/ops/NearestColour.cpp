// SPDX-License-Identifier: MIT
#include "NearestColour.h"

#include "Errors.h"

#include <unordered_map>

namespace korvane {

// Finds the palette entry closest to a colour by squared RGB distance, and uses that search to
// turn RGBA pixels into a palette bitmap. The search starts at index 1, which leaves 0 to the
// pixels that IndicesFromRGBA treats as transparent.
uint8_t NearestPaletteIndex(const TPalette &palette, uint8_t r, uint8_t g, uint8_t b)
{
    int best = 1, bestDistance = -1;
    for (int i = 1; i < 256; ++i) {
        const TRGB &p = palette[static_cast<size_t>(i)];
        const int distance = (p.R - r) * (p.R - r) + (p.G - g) * (p.G - g) + (p.B - b) * (p.B - b);
        // A distance of -1 means nothing was compared yet. The strict comparison keeps the lowest
        // index on a tie: if entries 5 and 9 are equally near, 5 wins.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0)
                break;
        }
    }
    return static_cast<uint8_t>(best);
}

TBitmap8 IndicesFromRGBA(std::span<const uint8_t> rgba, int width, int height, const TPalette &palette)
{
    TBitmap8 picture;
    picture.SetSize(width, height);
    for (size_t i = 0; i < picture.Colours.size(); ++i)
        picture.Colours[i] = RGBToColour(palette[i]);
    const size_t count = picture.Data.size();
    // Dividing the byte count, instead of multiplying count by 4, can't overflow.
    if (rgba.size() / 4 < count)
        throw EAssertionFailed("IndicesFromRGBA - fewer pixels than the picture's size", "NearestColour");
    // Pictures hold few colours: each one is looked up once.
    std::unordered_map<uint32_t, uint8_t> known;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *pixel = rgba.data() + 4 * i;
        // Alpha is cut at the middle: 127 gives index 0, while 128 is mapped as if opaque.
        if (pixel[3] < 128) {
            picture.Data[i] = 0;
            continue;
        }
        const uint32_t colour = (uint32_t(pixel[0]) << 16) | (uint32_t(pixel[1]) << 8) | pixel[2];
        auto found = known.find(colour);
        if (found == known.end())
            found = known.emplace(colour, NearestPaletteIndex(palette, pixel[0], pixel[1], pixel[2])).first;
        picture.Data[i] = found->second;
    }
    return picture;
}

} // namespace korvane
