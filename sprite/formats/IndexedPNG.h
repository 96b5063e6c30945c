// SPDX-License-Identifier: MIT
// Palette PNG files as sprite maps: the same 8-bit picture as a BMP sheet,
// one palette index a pixel, through libpng.
#pragma once

#include "BMP.h"
#include "SHP.h"

#include <cstdint>
#include <span>
#include <string>

namespace korvane {

// Reads a PNG file held in bytes into bitmap when it is a palette image: its
// indices exactly as stored (images of 1, 2 or 4 bits a pixel are widened to
// one index a byte; interlaced images are read whole), its PLTE entries as the
// colour table, the entries PLTE does not define black. Transparency (tRNS)
// and colour-space chunks change nothing. Returns false, leaving bitmap
// unchanged, for a readable PNG without a palette (grey or true colour).
// EImageError with libpng's reason for bytes that are not a readable PNG;
// EMemoryLimit when the pixels would pass pixelLimit.
bool ReadIndexedPNG(std::span<const uint8_t> bytes, TBitmap8 &bitmap, uint64_t pixelLimit = DefaultPixelMemoryLimit);

// Writes bitmap as an 8-bit palette PNG whose PLTE holds all 256 colours of
// the table, without transparency. ESpriteError, before anything is written,
// for a bitmap without pixels; the stream's EFileError passes through.
void WriteIndexedPNG(const TBitmap8 &bitmap, TStream &stream);
// The same; with transparentZero a tRNS chunk makes index 0 fully transparent
// (every other index stays opaque).
void WriteIndexedPNG(const TBitmap8 &bitmap, TStream &stream, bool transparentZero);

// Frame f of sprite as a palette picture: the canvas of palette indices exactly
// as stored (all 0 for a frame without pixels), sprite.Palette as the colour
// table. f must be a frame number.
TBitmap8 FrameIndexBitmap(const TSHP &sprite, int f);
// Writes FrameIndexBitmap as a palette PNG with index 0 transparent, through
// WriteFileReplacing. ESpriteError, before anything is written, for a canvas
// without area; the file's errors pass through.
void SaveFrameIndexedPNG(const TSHP &sprite, int f, const std::string &path);

// The eight bytes every PNG file begins with.
bool HasPNGSignature(std::span<const uint8_t> bytes);

} // namespace korvane
