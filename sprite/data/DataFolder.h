// SPDX-License-Identifier: MIT
// The data folder: the one folder holding palette/, Backgrounds/, SHPs/ and
// cscheme/, which every program reads its defaults from and writes its
// reports into. Korvane, Bisectra and korvane-cli find it the same way.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// Where FindDataFolder found the data folder.
enum class TDataFolderSource {
    Environment, // KORVANE_DATA
    Program,     // beside the executable (a build tree, a portable copy)
    User,        // the user's data folder, filled from the installed defaults
};

// The places the lookup looks at. DataFolderPlacesOfProcess() fills them from
// the running process; tests give their own.
struct TDataFolderPlaces {
    std::string Override;      // KORVANE_DATA; empty when unset
    std::string ProgramFolder; // folder of the running executable
    std::string XdgDataHome;   // XDG_DATA_HOME; empty when unset
    std::string Home;          // HOME; empty when unset
};

// What one copy of the installed defaults did.
struct TDefaultsCopy {
    std::vector<std::string> Copied;   // paths relative to the folders, "/"-separated
    std::vector<std::string> Problems; // one message per file or folder that failed
};

// The outcome of the lookup.
struct TDataFolder {
    std::string Path; // the data folder, ending in "/"
    TDataFolderSource Source = TDataFolderSource::Program;
    std::string Defaults; // installed defaults the user folder was filled from; empty when none
    TDefaultsCopy Copy;   // what filling the user folder did on this start
};

// The file in the user folder that lists every default copied into it: one
// "/"-separated relative path a line, lines ending in "\n".
inline constexpr const char *DefaultsListName = ".korvane-defaults";

// The names of a defaults list: every non-empty line (a final line without
// "\n" included). Any bytes are accepted.
std::set<std::string> ParseDefaultsList(std::span<const uint8_t> bytes);
// The bytes of a defaults list of these names (names holding "\n" or empty
// ones are the caller's error; they would not read back).
std::string FormatDefaultsList(const std::set<std::string> &names);

// The places of the running process: KORVANE_DATA, XDG_DATA_HOME and HOME from
// the environment, the executable's folder from the system.
TDataFolderPlaces DataFolderPlacesOfProcess();

// The user's data folder: XDG_DATA_HOME/korvane/ when XDG_DATA_HOME is an
// absolute path, else HOME/.local/share/korvane/ (the folder Qt's
// AppDataLocation names for an application called "korvane" without an
// organisation). Empty when neither is known. Ends in "/".
std::string UserDataFolder(const TDataFolderPlaces &places);

// The installed defaults of an executable in PREFIX/bin: PREFIX/share/korvane/.
std::string InstalledDefaultsFolder(const std::string &programFolder);

// The lookup, in this order:
// 1. Override when it is not empty (made absolute; not created, not filled);
// 2. ProgramFolder when a palette/ folder is beside the executable;
// 3. the user's data folder: created when missing and filled by
//    CopyMissingDefaults from InstalledDefaultsFolder when that folder exists.
// Without a user folder (no HOME) the program folder is the data folder.
// Failures to create or fill the user folder do not throw; they are listed in
// Copy.Problems and the folder is used as far as it exists.
TDataFolder FindDataFolder(const TDataFolderPlaces &places);

// FindDataFolder(DataFolderPlacesOfProcess()), computed on the first call and
// kept for the rest of the run.
const TDataFolder &DataFolderOfProcess();

// The folder of the running executable, ending in "/".
std::string ProgramFolder();

// The palette folder of the data folder of the process, ending in "/":
// DataFolderOfProcess()'s palette/. The folder a caller without a palette
// folder of its own reads palettes from.
const std::string &DefaultPaletteFolder();

// Copies the installed defaults into the user folder without ever replacing
// or restoring what the user has. A file of defaults (relative path P) is
// copied only when
//   - the user folder has nothing named P, and
//   - P is not listed in the user folder's DefaultsListName file, which
//     records every default copied so far.
// So a file the user changed stays as it is, a file the user deleted stays
// deleted, and a default that a newer version adds arrives on the next start
// under its own name. Folders are made as the copied files need them. Files
// are read with ReadFileBytes and written with WriteFileReplacing; a file that
// fails is listed in Problems and the others are still copied.
TDefaultsCopy CopyMissingDefaults(const std::string &defaults, const std::string &user);

} // namespace korvane
