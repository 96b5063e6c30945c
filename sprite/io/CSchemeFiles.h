// SPDX-License-Identifier: MIT
// Colour scheme files: the bank file and the ".cscheme" files of a folder
// read into a scheme list, and the recolour of a sprite file (CScheme.h holds
// the schemes on values).
#pragma once

#include "CScheme.h"
#include "SHP.h"
#include "TDSave.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// ReadSchemeBank over the file at path. A missing file appends nothing and
// gives {0, 0}; a file that exists but cannot be read raises EFileError
// naming it and the system's reason.
TSchemeBankCount LoadSchemeBank(const std::string &path, TSchemeList &list);

// SchemeTextProblems of every scheme file below folder, in ScanSchemeFolder
// order, each "PATH: line N: WHY". Files and folders that can't be read give
// nothing.
std::vector<std::string> SchemeFolderProblems(const std::string &folder);

// ParseSchemeText of the file at path. A file that cannot be read gives the
// defaults of an empty file, like a file without keys.
TCScheme ReadSchemeFile(const std::string &path);

// Appends ReadSchemeFile of every scheme file in folder and in all folders
// below it. Each folder is walked in ListFolder order (subfolders first, each
// entered at once, depth first, then the files; natural, case-insensitive
// name order). A folder that cannot be listed (or is missing) appends
// nothing; a folder reached again through a symbolic link is not walked twice.
void ScanSchemeFolder(const std::string &folder, TSchemeList &list);

// Empties list, then appends the bank folder/default.bcs and then the scheme
// files of folder (ScanSchemeFolder). Returns the bank's counts. EFileError
// only for a bank that exists but cannot be read.
TSchemeBankCount LoadSchemes(const std::string &folder, TSchemeList &list);

// The whole recolour job of a batch run: loads in (any layout a reader
// accepts), recolours it (RecolourSprite) and writes it to out through the
// replacing writer: in the TS/RA2 layout with the writer's compression mode,
// or with tdLayout in the TD/RA1 layout, its frames in tdMode (key frames and
// XOR deltas by default, or key frames only; compression unused). pixelLimit
// is the load's limit. Returns false, writing nothing, when no reader accepts
// in. Throws the loader's and the writers' errors (EFileError, EMemoryLimit,
// ESpriteError).
bool RecolourFile(const std::string &in, const std::string &out, const TCScheme &scheme, bool tdLayout,
                  TCompression compression, TTDSaveMode tdMode = tdsDeltas,
                  uint64_t pixelLimit = DefaultPixelMemoryLimit);

} // namespace korvane
