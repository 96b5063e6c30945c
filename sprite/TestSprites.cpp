// SPDX-License-Identifier: MIT
#include "TestSprites.h"

#include <cstring>

// Fills one pattern of palette indices and copies it into the first half of the frames, leaving
// the rest blank.
void MakePaletteTestSprite(TSHP &sprite, int frameCount)
{
    constexpr int size = PaletteTestSpriteSize;
    sprite.Clear();
    sprite.SetSpriteType(stUnit);
    sprite.SetGame(TS);
    sprite.AddFrames(frameCount, size, size);

    uint8_t pattern[size * size];
    // Column 63, row 63 gives 16 * 15 + 15 = 255, which still fits a byte.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pattern[y * size + x] = static_cast<uint8_t>(16 * (x / 4) + y / 4);

    for (int i = 0; i < frameCount / 2; ++i) {
        TSHPFrame &frame = sprite.GetFrame(i);
        std::memcpy(frame.Pixels.data(), pattern, sizeof pattern);
        frame.Dirty = true;
        // Cropping must follow the copy, since the box comes from the non-zero pixels.
        sprite.CropFrame(i);
    }
}
