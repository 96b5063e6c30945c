// SPDX-License-Identifier: MIT
// Two sprites compared as pictures, not as bytes: the canvas size, the frame
// count, each frame's pixels in canvas coordinates (the same picture stored
// with another box, compression or layout is equal), and the embedded palette,
// game and type when either sprite embeds them. Used by korvane-cli diff.
#pragma once

#include "PNGHelpers.h"
#include "SHP.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// A frame whose pixels differ.
struct TFrameDifference {
    int Frame = 0;
    // Frames past the other sprite's last frame: 'A' or 'B', the sprite
    // holding it; 0 for a frame of both.
    char OnlyIn = 0;
    uint64_t Pixels = 0; // pixels that differ (frames of both only)
    TRect Box;           // their bounding box on the canvas
    friend bool operator==(const TFrameDifference &, const TFrameDifference &) = default;
};

struct TSpriteDifference {
    int WidthA = 0, HeightA = 0, WidthB = 0, HeightB = 0;
    int FramesA = 0, FramesB = 0;
    std::vector<TFrameDifference> Frames; // in frame order
    // Set when either sprite embeds a palette.
    bool EmbeddedA = false, EmbeddedB = false;
    std::vector<uint8_t> PaletteEntries;                      // indices whose colours differ, when both embed one
    std::optional<std::pair<TGame, TGame>> Games;             // when they differ
    std::optional<std::pair<TSpriteType, TSpriteType>> Types; // when they differ

    bool CanvasDiffers() const { return WidthA != WidthB || HeightA != HeightB; }
    bool FrameCountDiffers() const { return FramesA != FramesB; }
    bool EmbeddingDiffers() const { return EmbeddedA != EmbeddedB; }
    bool Equal() const;
};

// Compares the sprites. Pixels are compared over the larger canvas of the
// two, a pixel outside a sprite's canvas counting as 0, so that two canvases
// of different sizes list the frames whose pictures differ as well. Frames
// beyond the shorter sprite are listed as only in the longer one. The
// palettes are compared only when both sprites embed one, the game and type
// when either does (they come from the file only then); a palette embedded in
// one alone is a difference.
TSpriteDifference DiffSprites(const TSHP &a, const TSHP &b);

// One line per difference, without line ends, in the order: canvas, frame
// count, frames, palette, game, type. For example
//   canvas: 48 x 48 in A, 64 x 64 in B
//   frames: 10 in A, 12 in B
//   frame 3: 17 pixels differ in 8 x 6 at 5,2
//   frame 11: only in B
//   palette: entries 1 4-7 differ
//   game: TS in A, RA2 in B
std::vector<std::string> DifferenceLines(const TSpriteDifference &difference);

// A picture of frame f of both sprites (of both canvases' larger size) that
// shows where they differ: the pixels that differ in opaque magenta
// (255, 0, 255), the other non-zero pixels of b in b's palette colour faded
// three quarters towards white, index 0 transparent. f must be a frame of
// both.
TPNGImage DifferenceImage(const TSHP &a, const TSHP &b, int f);

} // namespace korvane
