// SPDX-License-Identifier: MIT
#pragma once

// The checks of the readers of the paint programs' files: Aseprite files and
// the palette formats.

#include <cstdint>
#include <span>

// The whole input is an Aseprite file. ReadAseprite either refuses it
// (ESpriteError, EMemoryLimit within a 16 MiB pixel limit) or gives a
// document whose every cel lies in its pixels; the sprite made of it has the
// document's canvas and frame count (twice that with a shadow layer), and an
// indexed one written back as Aseprite and read again gives the same sprite
// (the same canvas, palette and frames, boxes and pixels alike). Its frame
// pictures have the canvas' size.
void CheckReadAseprite(std::span<const uint8_t> input);

// Byte 0 chooses the file name (bit 0: ".act", else ".pal"); the rest is a
// palette file. ReadAnyPaletteBytes either refuses it with EFileError,
// leaving the palette as it was, or sets Count entries (0 to 256) and keeps
// every entry past them; the palette written in the format it was read as and
// read back is the same (the game's format: as the game reads it).
void CheckReadPaletteFormats(std::span<const uint8_t> input);
