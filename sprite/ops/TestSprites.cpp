// SPDX-License-Identifier: MIT
#include "TestSprites.h"

#include "Errors.h"

#include <vector>

namespace korvane {

void MakePaletteTestSprite(TSHP &sprite, int frameCount, uint64_t pixelLimit)
{
    constexpr int size = PaletteTestSpriteSize;
    if (frameCount <= 0)
        throw EAssertionFailed("TSHP.AddFrames - Amount <= 0", "SHP");
    // Rounds down, so an odd count gives the extra frame to the empty half: 5 frames make 2 charts
    // and 3 empty ones, and 1 frame makes no chart.
    const int chartFrames = frameCount / 2;
    CheckPixelMemory(static_cast<uint64_t>(chartFrames), size, size, pixelLimit, "The frames");

    std::vector<uint8_t> pattern(static_cast<size_t>(size) * size);
    // For x = 5, y = 9 the index is 16 * 1 + 2 = 18; the largest, 16 * 15 + 15 = 255, just fits a
    // byte.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pattern[static_cast<size_t>(y) * size + static_cast<size_t>(x)] =
                static_cast<uint8_t>(16 * (x / 4) + y / 4);

    // Built apart from the sprite, so an allocation that fails midway leaves its old frames in
    // place.
    std::vector<TSHPFrame> frames(static_cast<size_t>(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        TSHPFrame &frame = frames[static_cast<size_t>(i)];
        frame.Width = size;
        frame.Height = size;
        frame.Present = true;
        // The chart's non-zero pixels reach every edge: cropped, its box is
        // the whole canvas.
        if (i < chartFrames)
            frame.Pixels = pattern;
    }
    sprite.Frames = std::move(frames);
    sprite.Width = size;
    sprite.Height = size;
    sprite.SpriteType = stUnit;
    sprite.Game = TS;
}

} // namespace korvane
