// SPDX-License-Identifier: MIT
#include "FrameFiles.h"

#include "Errors.h"
#include "IndexedPNG.h"
#include "PNGHelpers.h"

#include <cstdio>

namespace korvane {

// Writes each frame of a sprite to its own numbered PNG, in frame order, after refusing a sprite
// without frames or area.
std::string FramePNGPath(const std::string &prefix, int index)
{
    // Ten digits, the most an int has, fill the 16 bytes exactly with "_", ".png" and the
    // terminator.
    char number[16];
    std::snprintf(number, sizeof number, "_%05d.png", index);
    return prefix + number;
}

int SaveFramePNGs(TSHP &sprite, const std::string &prefix, bool indexed, bool shadows)
{
    if (sprite.FrameCount() == 0 || sprite.Width <= 0 || sprite.Height <= 0)
        throw ESpriteError("The sprite has no pictures to write: it has no frames or its canvas has no area.");
    const int half = sprite.FrameCount() / 2;
    for (int f = 0; f < sprite.FrameCount(); ++f) {
        const std::string path = FramePNGPath(prefix, f);
        if (indexed) {
            SaveFrameIndexedPNG(sprite, f, path);
            continue;
        }
        SavePNGFile(*MakeFramePNG(sprite, f, shadows), path);
        // Keep about one rendered frame in memory, however long the sprite.
        sprite.FreeFrameCaches(f);
        // Frame f + half goes with f as its shadow: of 10 frames, f = 2 also frees 7.
        if (f + half < sprite.FrameCount())
            sprite.FreeFrameCaches(f + half);
    }
    return sprite.FrameCount();
}

} // namespace korvane
