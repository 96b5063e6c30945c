// SPDX-License-Identifier: MIT
// Paths into archives: an archive in a path acts as a folder of its entries
// ("conquer.mix/mtnk.shp", "tibsun.mix/cache.mix/unittem.pal", an unnamed
// entry by its 8-digit ID). Every program that reads a sprite or a palette
// resolves its paths through here.
#pragma once

#include "Load.h"
#include "Mix.h"
#include "Palette.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// Where a path's bytes are: a byte range of a file.
struct TArchivePath {
    std::string File;       // the file on disk
    uint64_t Start = 0;     // the range in File
    uint64_t Size = 0;      //
    bool InArchive = false; // false: the path is File itself, read as a file
    std::string Name;       // the last part of the path (the entry's name or ID)
};

// Whether path names something inside an archive: it doesn't exist as it
// is, and some leading part of it is a regular file.
bool IsArchivePath(const std::string &path);

// Resolves path: a path that exists as it is stays a file; otherwise the
// longest leading part that is a regular file is opened as an archive and
// each further part names an entry in it (by name, by the name's ID under
// either hash, or by ID), each entry but the last an archive again. Only
// the indexes along the way are read. EFileError when no
// leading part exists; EMixError naming the archive and the part that it
// doesn't hold, or a part that is not an archive.
TArchivePath ResolveArchivePath(const std::string &path, const TMixReadOptions &options = {});

// The bytes a path names (ResolveArchivePath), at most limit of them;
// EFileError when there are more or they can't be read.
std::vector<uint8_t> ReadPathBytes(const std::string &path, uint64_t limit = MaxSpriteFileSize);

// LoadFromFile for every path: a file is loaded as LoadFromFile loads it,
// an entry from its bytes with its name (the theater from its extension).
TLoadResult LoadSpriteFromPath(const std::string &path, const TLoadOptions &options = {});

// ReadPaletteFile for every path.
void ReadPaletteFromPath(const std::string &path, TPalette &destination);

// The paths of the sprites inside the archive at path (also inside nested
// archives), "ARCHIVE/NAME" each, in index order; entries without a name by
// their ID. What a folder walk with --into-archives adds for an archive.
std::vector<std::string> ListArchiveSprites(const std::string &path, const TMixReadOptions &options = {});

// The archive files (named *.mix, any case) below folder, its subfolders
// too, in name order; folders that can't be listed are left out.
std::vector<std::string> FindArchivesBelow(const std::string &folder);

// The paths of the palettes inside the archive at path, in the same way.
std::vector<std::string> ListArchivePalettes(const std::string &path, const TMixReadOptions &options = {});

// The archives a path into an archive passes through, outermost first, as
// paths ("a/tibsun.mix", "a/tibsun.mix/cache.mix"), and the last part (the
// entry). Empty when path is not inside an archive (IsArchivePath).
struct TArchiveChain {
    std::vector<std::string> Archives;
    std::string Entry;
};
TArchiveChain ArchiveChainOf(const std::string &path);

// Writes bytes as the entry an archive path names ("tibsun.mix/cache.mix/
// gatick.shp"): the entry is replaced in its archive through EditMix, so
// every other entry keeps its bytes and the archive its name list, checksum
// and encryption. An archive nested in another is rewritten first (in a
// temporary file) and then replaced in the one that holds it, up to the file
// on disk, which the replacing writer replaces only once all of it is
// written. EMixError for a path that is not inside an archive or an entry
// the archive doesn't hold, EFileError when the archive can't be written
// (read-only, on a read-only medium); the file on disk is unchanged then.
void WriteIntoArchivePath(const std::string &path, std::span<const uint8_t> bytes);

} // namespace korvane
