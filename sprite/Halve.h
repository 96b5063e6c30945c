// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"

#include <cstdint>
#include <memory>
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
    std::unique_ptr<TSHP> Result; // owned by the caller
    std::string OutputName;       // HalvedFileName(source.FileName)
};

// Builds the halved sprite of source: a new TS/RA2 sprite of the source's
// canvas size whose frames take the boxes of the kept source frames and, where
// a source frame has pixels, its whole canvas (the others stay zero-filled).
// The result has the default palette (the source's palette, game and sprite
// type with EmbeddedPalette when the source has an embedded palette, so that
// the written file keeps it), ForceFlags 0 and Compression := compression
// (the writer's mode 0 to 3). The source is not changed.
// EAssertionFailed(LessThanTwoFramesMessage, HalvingUnit) when the source has
// fewer than 2 frames; EMemoryLimit when the result would be too large.
THalving HalveSprite(const TSHP &source, bool hasShadows, TCompression compression);

// The whole job: loads fileName (any layout a reader accepts), halves it and
// saves the result as HalvedFileName(fileName), replacing an existing file.
// Returns the output name. Throws the loader's and the writer's errors and the
// halving failure above; nothing is written when anything fails.
std::string HalveFile(const std::string &fileName, bool hasShadows, TCompression compression);

} // namespace korvane
