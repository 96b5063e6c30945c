// SPDX-License-Identifier: MIT
// How the window names a sprite that lives inside an archive: its path
// ("a/tibsun.mix/cache.mix/gatick.shp") shown as the archives it passes
// through, joined by "▸".
#pragma once

#include <QString>

namespace korvane::viewer {

// Whether path names an entry inside an archive.
bool IsInArchive(const QString &path);
// The archives path passes through, by file name, outermost first:
// "tibsun.mix ▸ cache.mix". Empty for a path not inside an archive.
QString ArchiveChainCaption(const QString &path);
// The name of the window title: the innermost archive and the entry,
// "cache.mix ▸ gatick.shp", or the file name for a plain file.
QString TitleName(const QString &path);
// The file on disk that holds path: the outermost archive, or path itself.
QString FileOnDisk(const QString &path);

} // namespace korvane::viewer
