// SPDX-License-Identifier: MIT
#include "DataFolders.h"

#include "DataFolder.h"

#include <QFile>

namespace korvane::viewer {

namespace {

QString WithSlash(QString path)
{
    // An empty path stays empty: a slash added to it would name the root of the file system.
    // "/opt/data" becomes "/opt/data/", and a path that ends in a slash is unchanged.
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

TDataFolders TDataFolders::Below(const QString &programDir)
{
    TDataFolders folders;
    // The slash is settled first, because the other folders are plain appends to ProgramDir.
    folders.ProgramDir = WithSlash(programDir);
    folders.PaletteDir = folders.ProgramDir + QStringLiteral("palette/");
    folders.Backgrounds = folders.ProgramDir + QStringLiteral("Backgrounds/");
    folders.SHPs = folders.ProgramDir + QStringLiteral("SHPs/");
    folders.CScheme = folders.ProgramDir + QStringLiteral("cscheme/");
    return folders;
}

TDataFolders TDataFolders::OfApplication()
{
    return Below(FromLibraryPath(korvane::DataFolderOfProcess().Path));
}

// Pairs with FromLibraryPath; a character the file system's encoding lacks doesn't survive the
// round trip.
std::string ToLibraryPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

QString FromLibraryPath(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace korvane::viewer
