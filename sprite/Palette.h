// SPDX-License-Identifier: MIT
// Palette files, the default palette folder and the tables of the automatic palette
// choice. The palette operations of the sprite itself are members of TSHP.
#pragma once

#include "SHP.h"

#include <span>
#include <string>

// Reads a ".pal" file: up to 768 bytes of 6-bit red, green, blue triples in
// index order, each component multiplied by 4 in 8-bit arithmetic (values above
// 63 wrap) and stored as TRGB. Bytes after the first 768 are ignored.
// A file shorter than 768 bytes sets only the components it holds; every
// component it does not reach keeps destination's previous value, unscaled.
// Throws EFileError naming the file and the system's reason when the file
// cannot be opened or read; destination is then unchanged.
void ReadPaletteFile(const std::string &path, TPalette &destination);
// The same for the bytes of a palette file; never fails.
void ReadPaletteBytes(std::span<const uint8_t> bytes, TPalette &destination);

// Base names (no folder, no ".pal") of the automatic palette choice. An empty
// string is a cell without a name.
extern const char *const TheaterPalettes[GameCount][TheaterCount];
extern const char *const TypePalettes[GameCount][SpriteTypeCount];

// The folder of the running executable, ending in "/".
std::string ProgramFolder();

// The default palette folder, ending in "/": "palette/" beside the running
// executable. A sprite reads its iso palettes from here until its
// SetPaletteFolder names another folder.
const std::string &DefaultPaletteFolder();
