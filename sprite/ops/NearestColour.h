// SPDX-License-Identifier: MIT
// True-colour pixels onto a sprite's palette by nearest RGB colour: what a
// picture pasted from another program becomes. Kept apart from the drawing so
// that another colour distance can take its place.
#pragma once

#include "Bitmap.h"
#include "SHP.h"

#include <cstdint>
#include <span>

namespace korvane {

// The index from 1 to 255 whose palette colour is nearest to (r, g, b): the
// least squared RGB distance, the lowest index among equals. Index 0, the
// transparent one, is never chosen.
uint8_t NearestPaletteIndex(const TPalette &palette, uint8_t r, uint8_t g, uint8_t b);

// Maps a picture of width x height RGBA pixels (4 bytes each: red, green,
// blue, alpha; rows without padding) to indices: a pixel of alpha below 128
// becomes 0, any other NearestPaletteIndex of its colour. The colour table of
// the result is the palette. EAssertionFailed when rgba is smaller than the
// picture.
TBitmap8 IndicesFromRGBA(std::span<const uint8_t> rgba, int width, int height, const TPalette &palette);

} // namespace korvane
