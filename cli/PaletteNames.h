// SPDX-License-Identifier: MIT
// Palettes by name: the palette folder's listing, --palette as a path or a
// name below the folder, and the warnings for palettes that are not what they
// should be (a file that isn't 768 bytes, a missing palette folder).
#pragma once

#include "SHP.h"

#include <string>
#include <vector>

namespace korvane::cli {

// The size of a whole palette file: 256 entries of red, green, blue.
inline constexpr uintmax_t PaletteFileBytes = 768;

// One palette file below the palette folder.
struct TPaletteEntry {
    std::string Name; // path below the folder, "/"-separated ("TS/unittem.pal")
    std::string Game; // "TD", "RA1", "TS" or "RA2" for a file in such a folder, else ""
    uintmax_t Size = 0;
};

// Every ".pal" file (any letter case) below folder, in the order of
// ScanSpriteFiles (sub-folders first, natural order). Throws EFileError when
// folder cannot be listed.
std::vector<TPaletteEntry> ListPalettes(const std::string &folder);

// The palette file --palette names: given itself when it is a file; else
// folder/given, folder/given.pal, then the same in the game's folder
// (folder/GAME/given[.pal]). Empty when none is a file.
std::string FindPalette(const std::string &given, const std::string &folder, TGame game);

// The warning (without "korvane-cli: warning: " and the line end) for a
// palette file that isn't 768 bytes; empty for a whole one or one that can't
// be measured (its read fails on its own).
std::string PaletteSizeWarning(const std::string &path);

// The warnings for the palette a prepared sprite is drawn with when it came
// from the automatic choice in folder: the folder missing (the built-in grey
// palette drawn instead), the chosen file missing (the fallback named) or not
// 768 bytes. None for an embedded palette.
std::vector<std::string> AutomaticPaletteWarnings(const TSHP &sprite, const std::string &folder);

} // namespace korvane::cli
