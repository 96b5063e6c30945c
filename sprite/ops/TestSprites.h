// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"

#include <cstdint>

namespace korvane {

// The synthetic palette chart of the Debug menu: a TS unit of frameCount
// frames of 64 x 64. The pixel at column x, row y of each frame in the first
// half (frames 0 to frameCount div 2 - 1) holds palette index
// 16 x (x div 4) + (y div 4): a 16 x 16 grid of 4 x 4 blocks, index 0 top left
// and 255 bottom right. Those frames are cropped to their non-zero pixels
// (box 0, 0, 64, 64, with 64 x 64 stored pixels); the second half, the unit's
// shadow frames, are present with the whole canvas as their box and no
// stored pixels (all index 0), so that only the chart frames take memory.
//
// The sprite's frames are replaced, so that every frame has the 64 x 64
// canvas; SpriteType becomes stUnit and Game TS; the other fields stay.
// frameCount is 344 for the small chart and 65534 for the large one; above
// 65535 the sprite cannot be written as TS/RA2.
// EAssertionFailed for frameCount <= 0 (as AddFrames); EMemoryLimit when the
// chart frames' pixels pass pixelLimit. Either leaves the sprite as it was.
void MakePaletteTestSprite(TSHP &sprite, int frameCount, uint64_t pixelLimit = DefaultPixelMemoryLimit);

inline constexpr int PaletteTestSpriteSize = 64;
inline constexpr int PaletteTestFrames = 344;
inline constexpr int HighFrameTestFrames = 65534;

} // namespace korvane
