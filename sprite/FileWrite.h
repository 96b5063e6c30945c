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
void WriteFileReplacing(const std::string &path, const std::function<void(TStream &)> &write);
// The same for bytes already in memory.
void WriteFileReplacing(const std::string &path, std::span<const uint8_t> bytes);

} // namespace korvane
