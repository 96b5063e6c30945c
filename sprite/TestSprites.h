// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"

namespace korvane {

// The synthetic palette chart of the Debug menu: a TS unit of frameCount
// frames of 64 x 64. The pixel at column x, row y of each frame in the first
// half (frames 0 to frameCount div 2 - 1) holds palette index
// 16 x (x div 4) + (y div 4): a 16 x 16 grid of 4 x 4 blocks, index 0 top left
// and 255 bottom right. Those frames are cropped to their non-zero pixels
// (box 0, 0, 64, 64); the second half, the unit's shadow frames, stays all
// index 0 with the full box that AddFrames gives.
//
// Callers pass a newly created sprite; frames it already holds are freed first
// (Clear), so that every frame has the 64 x 64 canvas. SpriteType becomes
// stUnit, Game TS and FileFormat ffTS (from AddFrames of a new sprite); the
// other fields stay. frameCount is 344 for the small chart and 65534 for the
// large one; above 65535 the sprite cannot be written as TS/RA2.
// Fails like AddFrames (EAssertionFailed for frameCount <= 0, EMemoryLimit
// beyond the pixel memory limit), leaving the sprite without frames.
void MakePaletteTestSprite(TSHP &sprite, int frameCount);

inline constexpr int PaletteTestSpriteSize = 64;
inline constexpr int PaletteTestFrames = 344;
inline constexpr int HighFrameTestFrames = 65534;

} // namespace korvane
