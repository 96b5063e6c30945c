// SPDX-License-Identifier: MIT
// Every frame of a sprite as a PNG file of its own: as the window draws it
// (RGBA) or as a palette PNG with the indices as stored. Used by Korvane's
// File > Export > PNG Frames.
#pragma once

#include "Render.h"
#include "SHP.h"

#include <string>

namespace korvane {

// prefix + "_" + the frame number padded with "0" to 5 digits + ".png":
// "tank_00012.png".
std::string FramePNGPath(const std::string &prefix, int index);

// Writes frame i of the renderer's sprite to FramePNGPath(prefix, i) for
// every frame: indexed, a palette PNG with index 0 transparent
// (SaveFrameIndexedPNG); otherwise the picture MakeFramePNG draws with the
// renderer's settings, over its shadow frame when shadows. One frame's
// picture is made at a time (each is dropped from the renderer once written),
// within the renderer's PixelMemoryLimit(). Each file replaces its name only
// when complete; new files are synced to disk together at the end
// (TDeferredSync), a failed sync is an EFileError. Returns the number of files written. ESpriteError for a
// renderer without a sprite, a sprite without frames or canvas area, before
// anything is written; the renderer's and the files' errors pass through (the
// frames before stay written).
int SaveFramePNGs(TRenderer &renderer, const std::string &prefix, bool indexed, bool shadows);

} // namespace korvane
