// SPDX-License-Identifier: MIT
// Palettes by name: the listing of a palette folder, a palette named as a path
// or as a name below the folder, and the warnings for palettes that are not
// what they should be (a file that isn't 768 bytes, a missing palette folder,
// a missing file of the automatic choice). One listing for the windows and
// korvane-cli.
#pragma once

#include "SHP.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// The size of a whole palette file: 256 entries of red, green, blue.
inline constexpr uintmax_t PaletteFileSize = 768;

// One palette file below a palette folder.
struct TPaletteEntry {
    std::string Name;   // path below the folder, "/"-separated ("TS/unittem.pal")
    std::string Game;   // "TD", "RA1", "TS" or "RA2" for a file in such a folder (its first level), else ""
    uintmax_t Size = 0; // bytes; 0 when it can't be measured
    friend bool operator==(const TPaletteEntry &, const TPaletteEntry &) = default;
};

// Every ".pal" file (any letter case) below folder, walked as ListFolder
// lists them: in each folder its sub-folders first, each walked completely
// when met, then its files, each group in natural order. A folder is entered
// once by its real path, so a link back up the tree can't make the walk
// endless; a folder below that cannot be listed is left out. Throws
// EFileError when folder itself cannot be listed.
std::vector<TPaletteEntry> ListPalettes(const std::string &folder);

// The palette file a user names: given itself when it is a file; else
// folder/given, folder/given.pal, then the same in the game's folder
// (folder/GAME/given, folder/GAME/given.pal). Empty when none is a file.
std::string FindPalette(const std::string &given, const std::string &folder, TGame game);

// The warning for a palette file that isn't 768 bytes (a sentence without a
// line end: "PATH is N bytes, not 768: ..."); empty for a whole one or one
// that can't be measured (its read fails on its own).
std::string PaletteSizeWarning(const std::string &path);

// The warnings for the palette a sprite is drawn with when it came from the
// automatic choice (ChoosePalette) in folder; chosenName is what the choice
// returned (ApplyDisplaySettings' result). Each a sentence without a line
// end: the folder missing (the built-in grey palette drawn instead), the file
// of the choice missing (the GAME/unittem.pal fallback named, or none) or not
// 768 bytes. None for an embedded palette or a game, theater or sprite type
// out of range.
std::vector<std::string> AutomaticPaletteWarnings(const TSHP &sprite, const std::string &folder,
                                                  const std::string &chosenName);

} // namespace korvane
