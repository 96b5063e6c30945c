// SPDX-License-Identifier: MIT
// Frames rendered by a 3D program, with their shadows in the alpha channel,
// made into a sprite: opaque pixels are the body, mapped onto the palette by
// the palette conversion rule; dark, semi-transparent pixels are the shadow,
// which goes where the game expects it (the shadow frames of a TS/RA2
// building or unit, the shadow index of a TD/RA1 sprite). Shared by
// korvane-cli's import --shadows-from-alpha and the window's Import Frames.
#pragma once

#include "PNGHelpers.h"
#include "Repalette.h"
#include "SHP.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The three limits of the split, each 0 to 255.
struct TShadowSplitOptions {
    // A pixel of at least this alpha is the body.
    int AlphaThreshold = 128;
    // A pixel of at most this alpha is transparent (render noise, faint glow).
    int ShadowFloor = 16;
    // A pixel between the two is shadow when its lightness (Rec. 709 luma of
    // its colour, 0 to 255) is below this; otherwise transparent.
    int DarknessLimit = 96;
};
inline constexpr TShadowSplitOptions DefaultShadowSplit{};

enum class TRenderPixel : uint8_t { Transparent, Body, Shadow };

// What one straight-alpha RGBA pixel is.
TRenderPixel ClassifyRenderPixel(const uint8_t *rgba, const TShadowSplitOptions &options);

// The pixels of one frame that went each way.
struct TShadowSplitCounts {
    uint64_t Body = 0;
    uint64_t Shadow = 0;
    uint64_t Transparent = 0;
    friend bool operator==(const TShadowSplitCounts &, const TShadowSplitCounts &) = default;
};

struct TRenderImportOptions {
    TGame Game = TS;
    TSpriteType SpriteType = stUnit;
    // The palette the body is mapped onto; none: the automatic choice for the
    // game and type in PaletteFolder (empty: the default palette folder).
    std::optional<TPalette> Palette;
    std::string PaletteFolder;
    TShadowSplitOptions Split;
    uint64_t PixelMemoryLimit = DefaultPixelMemoryLimit;
};

struct TRenderImport {
    TSHP Sprite;
    std::vector<TShadowSplitCounts> Frames; // per picture
    TTrueColourReport Mapping;
};

// Builds a sprite of the pictures (all of one size, which becomes the
// canvas). Body pixels take their colour's index (TTrueColourMapper). A
// TS/RA2 building or unit gets twice the pictures' frames: picture i is frame
// i, its shadow pixels frame count + i in the shadow index 1. A TD/RA1 sprite
// gets one frame a picture, its shadow pixels in the shadow index 4 where no
// body covers them. Every frame is cropped to its non-zero pixels.
// ESpriteError for no pictures, pictures of different sizes, more frames or
// larger sides than a sprite holds, options out of 0 to 255, or a TS/RA2
// type without shadow frames (animation, cameo); EMemoryLimit past the limit.
TRenderImport SpriteFromRenders(const std::vector<TPNGImage> &pictures, const TRenderImportOptions &options);

} // namespace korvane
