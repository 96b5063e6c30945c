// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace korvane::datagen {

// Writes the default data folders below outDir: palette/, Backgrounds/,
// SHPs/ and cscheme/. The output depends on nothing but this code, so two
// runs give the same bytes. Existing files of the same names are replaced;
// other files are left alone. Returns the paths written, relative to outDir,
// in the order written. Throws ESpriteError (EFileError) when a file cannot
// be written.
std::vector<std::string> GenerateDefaultData(const std::string &outDir);

// The four folders, in the order GenerateDefaultData fills them.
inline const char *const DataFolders[] = {"palette", "Backgrounds", "SHPs", "cscheme"};

} // namespace korvane::datagen
