// SPDX-License-Identifier: MIT
#pragma once

#include "Stream.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace korvane {

// The one way files are written. Creates a temporary file beside path, lets
// write fill it from position 0, and renames it over path only when write
// returned and every byte reached the disk; otherwise (write threw, or a
// write, sync or rename failed) the temporary file is removed, an existing
// file at path stays as it was and the exception goes on to the caller
// (EFileError naming path and the system's reason for the file's own
// failures). Keeps an existing file's owner and permission bits where the
// system allows and writes through a symbolic link.
// The temporary file has no name until it is complete where the file system
// allows it, and a short one otherwise; a SIGINT or SIGTERM (when the
// program leaves them at their default) removes a named one before the
// process ends, and SIGXFSZ is ignored so that a file size limit fails the
// write with its message. The first call installs these signal dispositions.
// unnamed: whether the temporary file is created without a name where the
// file system allows it (the default); false always names it, as on file
// systems without O_TMPFILE.
void WriteFileReplacing(const std::string &path, const std::function<void(TStream &)> &write, bool unnamed = true);
// The same for bytes already in memory.
void WriteFileReplacing(const std::string &path, std::span<const uint8_t> bytes, bool unnamed = true);

// Whether a and b name one existing file: the same device and inode, also
// through links (hard or symbolic). False when either doesn't exist.
bool IsSameFile(const std::string &a, const std::string &b);

// Ignores SIGXFSZ (when the program leaves it at its default), so that a file
// size limit (ulimit -f) fails every write with "File too large", also the
// writes to standard output, instead of ending the process. Each program
// calls it at start; WriteFileReplacing does so too.
void IgnoreFileSizeSignal();

} // namespace korvane
