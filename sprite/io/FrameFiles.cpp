// SPDX-License-Identifier: MIT
#include "FrameFiles.h"

#include "Errors.h"
#include "FileWrite.h"
#include "IndexedPNG.h"
#include "PNGFile.h"
#include "PNGHelpers.h"

#include <cstdio>

namespace korvane {

// Writes a sprite's frames one after another to numbered PNG files, either as stored palette
// indices or as the renderer draws them. One TDeferredSync spans the whole loop, so a failed sync
// shows only after the last frame.
std::string FramePNGPath(const std::string &prefix, int index)
{
    char number[16];
    // Sixteen bytes just fit the largest int: "_", 10 digits, ".png" and the ending zero. Five
    // digits is a minimum, so 123456 keeps all six.
    std::snprintf(number, sizeof number, "_%05d.png", index);
    return prefix + number;
}

int SaveFramePNGs(TRenderer &renderer, const std::string &prefix, bool indexed, bool shadows)
{
    const TSHP *sprite = renderer.Sprite();
    if (!sprite || sprite->FrameCount() == 0 || sprite->Width <= 0 || sprite->Height <= 0)
        throw ESpriteError("The sprite has no pictures to write: it has no frames or its canvas has no area.");
    const int count = sprite->FrameCount();
    // New frame files are synced to disk together at the end.
    TDeferredSync deferredSync;
    for (int f = 0; f < count; ++f) {
        const std::string path = FramePNGPath(prefix, f);
        if (indexed) {
            // SaveFrameIndexedPNG is given no limit, so the canvas is held against it here.
            CheckPixelMemory(1, sprite->Width, sprite->Height, renderer.PixelMemoryLimit(), "A frame's canvas");
            SaveFrameIndexedPNG(*sprite, f, path);
            continue;
        }
        SavePNGFile(*DrawFramePNG(renderer, f, shadows), path);
        // Keep about one rendered frame in memory, however long the sprite.
        renderer.FreeFrameAndShadow(f);
    }
    if (const std::vector<std::string> problems = deferredSync.Finish(); !problems.empty())
        throw EFileError(problems.front());
    return count;
}

} // namespace korvane
