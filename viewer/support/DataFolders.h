// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string>

namespace korvane::viewer {

// The data folders below the data folder (the library's DataFolderOfProcess:
// KORVANE_DATA, the program folder of a build tree or portable copy, or the
// user's data folder). Every path ends in "/". None of them is created here; a
// missing folder makes its feature come up empty.
struct TDataFolders {
    QString ProgramDir;  // the data folder itself (the program folder of a build tree)
    QString PaletteDir;  // palette/ with TD/, RA1/, TS/, RA2/ and others
    QString Backgrounds; // Backgrounds/: level background pictures (PNG)
    QString SHPs;        // SHPs/: start folder for opening sprites
    QString CScheme;     // cscheme/: colour schemes

    // The folders below programDir (with or without a final separator).
    static TDataFolders Below(const QString &programDir);
    // The folders below the data folder of the running program.
    static TDataFolders OfApplication();
};

// File names between Qt and the sprite library, which takes paths in the
// local 8-bit encoding of the file system.
std::string ToLibraryPath(const QString &path);
QString FromLibraryPath(const std::string &path);

} // namespace korvane::viewer
