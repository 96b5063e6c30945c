// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string>

namespace korvane::viewer {

// The data folders beside the program file. Every path ends in "/". None of
// them is created; a missing folder makes its feature come up empty.
struct TDataFolders {
    QString ProgramDir;  // the program folder itself
    QString PaletteDir;  // palette/ with TD/, RA1/, TS/, RA2/ and others
    QString Backgrounds; // Backgrounds/: level background pictures (PNG)
    QString SHPs;        // SHPs/: start folder for opening sprites
    QString CScheme;     // cscheme/: colour schemes

    // The folders below programDir (with or without a final separator).
    static TDataFolders Below(const QString &programDir);
    // The folders beside the running executable.
    static TDataFolders OfApplication();
};

// File names between Qt and the sprite library, which takes paths in the
// local 8-bit encoding of the file system.
std::string ToLibraryPath(const QString &path);
QString FromLibraryPath(const std::string &path);

} // namespace korvane::viewer
