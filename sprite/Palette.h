// SPDX-License-Identifier: MIT
// Palette files, the palette folder and the tables of the automatic palette
// choice. The palette operations of the sprite itself are members of TSHP.
#pragma once

#include "SHP.h"

#include <string>

// Reads a ".pal" file: up to 768 bytes of 6-bit red, green, blue triples in
// index order, each component multiplied by 4 in 8-bit arithmetic (values above
// 63 wrap) and stored as TRGB. Bytes after the first 768 are ignored.
// A file shorter than 768 bytes sets only the components it holds; every
// component it does not reach keeps destination's previous value, unscaled.
// Throws EFileError naming the file and the system's reason when the file
// cannot be opened or read; destination is then unchanged.
void ReadPaletteFile(const std::string &path, TPalette &destination);

// Base names (no folder, no ".pal") of the automatic palette choice. An empty
// string is a cell without a name.
extern const char *const TheaterPalettes[GameCount][TheaterCount];
extern const char *const TypePalettes[GameCount][SpriteTypeCount];

// The folder of the running executable, ending in "/".
std::string ProgramFolder();

// The palette folder, ending in "/": "palette/" beside the running executable,
// computed on first use, unless SetPaletteDir has set another one.
std::string PaletteDir();
// Replaces the palette folder (tests, programs with their own data layout).
// The folder gets a trailing "/" when it has none; an empty folder means the
// current working folder.
void SetPaletteDir(const std::string &folder);
