// SPDX-License-Identifier: MIT
// Palette files and the tables of the automatic palette choice. The palette operations of the sprite itself are members
// of TSHP.
#pragma once

#include "PaletteFormats.h"
#include "SHP.h"

#include <span>
#include <string>
#include <vector>

namespace korvane {

// Reads a palette file of any format PaletteFormats.h knows (the contents
// decide: DetectPaletteFormat). The game's ".pal": up to 768 bytes of 6-bit
// red, green, blue triples in index order, each component multiplied by 4 in
// 8-bit arithmetic (values above 63 wrap) and stored as TRGB. Bytes after the
// first 768 are ignored. A file shorter than 768 bytes sets only the
// components it holds; every component it does not reach keeps destination's
// previous value, unscaled. The other formats set the entries they hold
// (ReadAnyPaletteBytes) and are read whole, within MaxPaletteFileSize.
// Throws EFileError naming the file and the system's reason when the file
// cannot be opened or read, or the format's reason for a malformed file;
// destination is then unchanged.
void ReadPaletteFile(const std::string &path, TPalette &destination);
// The same, saying which format the file was and what its reader noticed.
TPaletteRead ReadAnyPaletteFile(const std::string &path, TPalette &destination);
// The bytes of a game palette file (6-bit, as above); never fails.
void ReadPaletteBytes(std::span<const uint8_t> bytes, TPalette &destination);

// Base names (no folder, no ".pal") of the automatic palette choice. An empty
// string is a cell without a name.
extern const char *const TheaterPalettes[GameCount][TheaterCount];
extern const char *const TypePalettes[GameCount][SpriteTypeCount];

// Reads a palette file into the sprite's Palette (ReadPaletteFile's rules;
// EFileError leaves it as it was).
void LoadPaletteFile(TSHP &sprite, const std::string &path);

// The base names the automatic choice looks for, in order: the theater's
// palette, else the type's, else the unit palette of the game. New Urban's
// is looked for as "isourn" first (the name older data folders use), then
// "isoubn" (the game's own file name). Empty for a game, theater or sprite
// type out of range.
std::vector<std::string> AutomaticPaletteNames(const TSHP &sprite);

// The base name of the iso palette of an iso building type: "isosno",
// "isotem" or "isourb".
const char *IsoPaletteName(TSpriteType type);

// Loads the palette of the automatic choice from folder (a folder with TD/,
// RA1/, TS/ and RA2/ below it) into the sprite: the theater's palette, else
// the type's, else the unit palette of the game (AutomaticPaletteNames), else
// GAME/unittem.pal; none
// of them there leaves the palette as it was. Returns the name of the file
// the choice found ("TS/unittem.pal"), empty when it fell back to
// unittem.pal or found nothing.
std::string ChoosePalette(TSHP &sprite, const std::string &folder);

// The iso theater palette frame 3 of an iso building is drawn with:
// GAME/isosno.pal, isotem.pal or isourb.pal (by type) below folder; entries a
// short file does not reach are black. EFileError when it cannot be read,
// EAssertionFailed for a game out of range.
TPalette ReadIsoPalette(const std::string &folder, TGame game, TSpriteType type);

} // namespace korvane
