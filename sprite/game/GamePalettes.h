// SPDX-License-Identifier: MIT
// The automatic palette choice and palettes by name, the game's data of the
// folders in use (GameFoldersInUse) first, then the data folder.
#pragma once

#include "GameData.h"

#include <string>

namespace korvane {

// ChoosePalette with the game's data first: each name of
// AutomaticPaletteNames is looked for in the sprite's game's data, then in
// folder's GAME/ (ChoosePalette); the game's unit palette, then folder's
// GAME/unittem.pal, when none is found. Returns where the palette came from:
// GamePaletteLabel ("TS game: unittem.pal") for the game's, the name below
// folder ("TS/unittem.pal") for the data folder's, empty for a fallback or
// none. A palette of the game is read from the game's files, never copied.
std::string ChooseGamePalette(TSHP &sprite, const std::string &folder);

// The iso palette of an iso building type: the game's (isotem, isosno,
// isourb) first, then ReadIsoPalette below folder.
TPalette ReadGameIsoPalette(const std::string &folder, TGame game, TSpriteType type);

// A palette a user names (--palette NAME, the window's list): given itself
// when it is a file; else the game's palette of that name (also given as
// its label, "TS game: unittem.pal"), as its path into the game's files (a
// path every program reads with ReadPaletteFromPath); else FindPalette's
// file below folder. Empty when none has it.
std::string FindPaletteWithGame(const std::string &given, const std::string &folder, TGame game);

// Reads a palette the lists name (their captions): a game's palette by its
// label ("TS game: unittem.pal"), anything else as a file below folder (or
// a path). EFileError when it can't be read.
void ReadListedPalette(const std::string &folder, const std::string &name, TPalette &destination);

} // namespace korvane
