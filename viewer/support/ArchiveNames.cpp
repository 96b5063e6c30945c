// SPDX-License-Identifier: MIT
#include "ArchiveNames.h"

#include "ArchivePath.h"
#include "DataFolders.h"

#include <QFileInfo>

namespace korvane::viewer {

namespace {

const QString Separator = QStringLiteral(" \u25B8 ");

QString LastPart(const std::string &path)
{
    // A path without a slash is its own last part: "a/tibsun.mix" gives "tibsun.mix", and
    // "tibsun.mix" stays as it is.
    const size_t slash = path.rfind('/');
    return FromLibraryPath(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace

bool IsInArchive(const QString &path)
{
    // An empty path is answered here and never reaches the library.
    return !path.isEmpty() && IsArchivePath(ToLibraryPath(path));
}

QString ArchiveChainCaption(const QString &path)
{
    if (!IsInArchive(path))
        return {};
    const TArchiveChain chain = ArchiveChainOf(ToLibraryPath(path));
    QStringList names;
    for (const std::string &archive : chain.Archives)
        names << LastPart(archive);
    return names.join(Separator);
}

QString TitleName(const QString &path)
{
    if (!IsInArchive(path))
        return QFileInfo(path).fileName();
    const TArchiveChain chain = ArchiveChainOf(ToLibraryPath(path));
    // Guards the call of back() below, which needs at least one archive.
    if (chain.Archives.empty())
        return QFileInfo(path).fileName();
    // Only the last archive is cut to its file name; the entry is shown as the chain gives it.
    return LastPart(chain.Archives.back()) + Separator + FromLibraryPath(chain.Entry);
}

QString FileOnDisk(const QString &path)
{
    if (!IsInArchive(path))
        return path;
    const TArchiveChain chain = ArchiveChainOf(ToLibraryPath(path));
    // The chain runs from the outermost archive inwards, so the file on disk is the front one,
    // where TitleName takes the back.
    return chain.Archives.empty() ? path : FromLibraryPath(chain.Archives.front());
}

} // namespace korvane::viewer
