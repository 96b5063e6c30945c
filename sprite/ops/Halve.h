// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"
#include "Save.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// Frame halving: a sprite keeps every second frame. With shadows the first
// half of the frames (the normal frames) and the second half (their shadows)
// are halved separately, so every kept frame keeps its matching shadow.
// Shared by Bisectra's window and korvane-cli halve.

// The failure for a source with fewer than 2 frames (unit "FormMain").
inline constexpr const char *LessThanTwoFramesMessage = "Error: Less than 2 frames!";
inline constexpr const char *HalvingUnit = "FormMain";

// The source frame indexes a halving keeps, in the order of the result's
// frames. Without shadows: 0, 2, 4, ... (an odd last frame is dropped). With
// shadows, H = frameCount div 2: 0, 2, 4, ... and H, H + 2, H + 4, ...,
// ceil(H / 2) of each. EAssertionFailed(LessThanTwoFramesMessage, HalvingUnit)
// when frameCount < 2.
std::vector<int> HalvedFrameIndexes(int frameCount, bool hasShadows);

// The extension of a file name: from the last "." of its last path component
// to the end, the dot included; empty when that component has no dot.
std::string FileNameExtension(const std::string &fileName);

// fileName with its extension replaced by "_HALFED.shp" (appended when it has
// none): "dir/tank.shp" -> "dir/tank_HALFED.shp".
std::string HalvedFileName(const std::string &fileName);

struct THalving {
    TSHP Result;
    // How the result is written: the TS/RA2 layout with the compression
    // asked for, ForceFlags 0, the EXTRA block when the result has an
    // embedded palette.
    TSaveOptions SaveOptions;
};

// Builds the halved sprite of source: a new sprite of the source's canvas
// size whose frames take the boxes, the presence and the stored pixels of
// the kept source frames, each frame present (a kept frame without pixels
// gets its box and no stored pixels, all 0). The result has the default
// palette, game and sprite type, or, when the source has an embedded palette,
// the source's palette, game and sprite type with EmbeddedPalette, so that
// the written file keeps it. SaveOptions: Layout ffTS, Compression :=
// compression (any value of the byte; see TSaveOptions). The source is not
// changed.
// EAssertionFailed(LessThanTwoFramesMessage, HalvingUnit) when the source has
// fewer than 2 frames; EMemoryLimit, before anything is copied, when the
// stored pixels of the kept frames pass pixelLimit.
THalving HalveSprite(const TSHP &source, bool hasShadows, TCompression compression,
                     uint64_t pixelLimit = DefaultPixelMemoryLimit);

} // namespace korvane
