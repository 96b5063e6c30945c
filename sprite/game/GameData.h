// SPDX-License-Identifier: MIT
// The games' own data: a folder per game (where the game or the engine's
// content download keeps its files), mounted the way the game mounts it, and
// the files found in it by name. The programs look a palette up here before
// the data folder, so that a sprite is drawn with the game's own colours when
// the game's files are at hand. Nothing here ever writes into a game folder.
#pragma once

#include "Mix.h"
#include "SHP.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A folder per game, indexed by ToIndex(TGame); empty for none.
struct TGameFolders {
    std::array<std::string, GameCount> Folder;
    bool Empty() const;
    friend bool operator==(const TGameFolders &, const TGameFolders &) = default;
};

// The game a name means: "TD", "RA1", "TS", "RA2" in any case; also "CNC"
// and "RA" (the engine's content folder names). None for anything else.
std::optional<TGame> ParseGameName(std::string_view name);

// Reads "GAME=DIR" (one --game-folder argument) into folders; false (and
// folders unchanged) when there is no "=", the game is unknown or DIR empty.
bool AddGameFolderArgument(std::string_view argument, TGameFolders &folders);

// The value of KORVANE_GAME_FOLDERS: "GAME=DIR" items separated by ":" (on
// Windows-style values also ";"), e.g. "TS=/games/ts:RA2=/games/ra2". Items
// that don't parse are listed in problems, the rest kept. (ChooseGameFolders
// also takes "none": no game folder but those named.)
TGameFolders ParseGameFoldersVariable(std::string_view value, std::vector<std::string> *problems = nullptr);

// Where the folders of the process come from.
struct TGameFolderPlaces {
    std::string Variable;      // KORVANE_GAME_FOLDERS; empty when unset
    std::string XdgConfigHome; // XDG_CONFIG_HOME; empty when unset
    std::string Home;          // HOME; empty when unset
    std::string WinePrefix;    // WINEPREFIX; empty when unset
};
TGameFolderPlaces GameFolderPlacesOfProcess();

// The folders the programs look at for a game when none is named, in order:
// the engine's content folder (XDG_CONFIG_HOME or ~/.config, then the older
// ~/.openra: openra/Content/<cnc|ra|ts|ra2>/), then the game's usual install
// folders in Wine prefixes (WINEPREFIX, ~/.wine). A folder counts when it
// holds at least one archive (*.mix) or palette (*.pal).
std::vector<std::string> UsualGameFolders(TGame game, const TGameFolderPlaces &places);

// Which folder a game's data comes from, and how it was found.
struct TGameFolderChoice {
    std::string Folder; // in use, ending in "/"; empty when none
    std::string Source; // "named", "KORVANE_GAME_FOLDERS", "found"; empty when none
    // What was looked at: a named folder that is missing, the usual places
    // when none was found. Sentences without line ends.
    std::vector<std::string> Messages;
};

// The choice for every game: a folder named by the caller (the command line,
// the window's setting; namedSource says which, e.g. "--game-folder") first,
// then KORVANE_GAME_FOLDERS, then the usual places. A named folder that is
// not a folder is not used, and no other is looked for in its place: the
// message says so and the data folder's palettes are drawn with.
// A saved setting (the windows' Game Folders, SavedGameFolders) comes after
// KORVANE_GAME_FOLDERS and before the usual places.
std::array<TGameFolderChoice, GameCount> ChooseGameFolders(const TGameFolders &named, const std::string &namedSource,
                                                           const TGameFolderPlaces &places,
                                                           const TGameFolders &saved = {});
TGameFolders FoldersOf(const std::array<TGameFolderChoice, GameCount> &choice);

// The one setting the programs keep: the game folders named in the window's
// Game Folders dialog, in XDG_CONFIG_HOME/korvane/game-folders (default
// ~/.config/korvane/game-folders), one "GAME=DIR" line each. Empty path when
// neither is known.
std::string GameFoldersSettingPath(const TGameFolderPlaces &places);
// The setting's folders; none when the file is missing or unreadable (lines
// that don't parse are skipped).
TGameFolders ReadGameFoldersSetting(const std::string &path);
// The setting's text: every "GAME=DIR" line (a final line without "\n"
// too; any bytes accepted, a later line for a game wins), and the text of
// folders (a folder holding "\n" is left out: it would not read back).
TGameFolders ParseGameFoldersSetting(std::span<const uint8_t> bytes);
std::string FormatGameFoldersSetting(const TGameFolders &folders);
// Writes the setting (its folder made when missing) through the replacing
// writer; EFileError when it can't.
void WriteGameFoldersSetting(const std::string &path, const TGameFolders &folders);

// The game folders the process draws with: what every palette lookup of the
// programs (ChooseGamePalette, FindGamePalette, the iso palettes) uses. Empty
// until set; safe to read from any thread.
void SetGameFoldersInUse(const TGameFolders &folders);
TGameFolders GameFoldersInUse();

// One file of a game's data.
struct TGameFile {
    std::string Name;   // the file's name as found ("unittem.pal"; an unnamed entry as its ID)
    std::string Where;  // relative to the game folder: "tibsun.mix/cache.mix/unittem.pal", "unittem.pal"
    std::string Path;   // Folder + Where: a path every program reads (ReadPathBytes, ReadPaletteFromPath)
    std::string File;   // the file on disk holding it
    uint64_t Start = 0; // its byte range in File
    uint64_t Size = 0;  //
    bool Loose = false; // a file of its own in the folder
};

// A game folder, mounted: its loose files first, then its archives in the
// game's order, each followed by the archives nested in it. The first that
// holds a name wins; names match in any letter case. Only the indexes (and
// a few bytes of each entry, for its type) are read.
//
// Archive order (names in any case; others at the end in name order):
//   TD, RA1: expand2.mix, expand.mix, the theater archives temperat.mix,
//            snow.mix, desert.mix, winter.mix, interior.mix, then
//            conquer.mix, general.mix, local.mix, redalert.mix, main.mix
//   TS:      expand##.mix (highest number first), patch.mix, tibsun.mix
//            (cache.mix, local.mix ... nested), then loose cache.mix etc.
//   RA2:     expandmd##.mix (highest first), ra2md.mix (cachemd.mix),
//            expand##.mix (highest first), ra2.mix (cache.mix)
struct TGameData {
    TGame Game = TGame::TS;
    std::string Folder; // ending in "/"
    struct TArchive {
        std::string File;  // the archive's path
        std::string Where; // its name in the folder
        std::shared_ptr<const TMixArchive> Index;
    };
    std::vector<std::string> Loose;    // names of the folder's files that are not archives
    std::vector<TArchive> Archives;    // in mount order
    std::vector<std::string> Problems; // archives that couldn't be read: one sentence each

    // The first file of that name (with its extension), or none.
    std::optional<TGameFile> Find(std::string_view name) const;
    // Every palette (a loose *.pal, an entry of palette type), the one that
    // wins for each name only, in mount order.
    std::vector<TGameFile> Palettes() const;
};

// The mounted data of a game folder. Kept for the run and mounted again only
// when the folder's files change (names, sizes, times); an empty pointer for
// a folder that can't be listed.
std::shared_ptr<const TGameData> MountGameFolder(TGame game, const std::string &folder);

// The bytes of a file of a game's data (at most limit of them): EFileError
// when it can't be read or is larger.
std::vector<uint8_t> ReadGameFile(const TGameFile &file, uint64_t limit = uint64_t{1} << 26);

// A palette looked up by base name ("unittem", or "unittem.pal") in the
// game's data of the folders in use.
struct TGamePalette {
    TGameFile File;
    TPalette Palette{};
};
std::optional<TGamePalette> FindGamePalette(TGame game, std::string_view name);

// How the lists name a game's palette: "TS game: unittem.pal".
std::string GamePaletteLabel(TGame game, const TGameFile &file);
// Whether a name is such a label (what ChooseGamePalette returns for a
// palette of the game's data).
bool IsGamePaletteLabel(std::string_view name);

} // namespace korvane
