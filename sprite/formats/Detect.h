// SPDX-License-Identifier: MIT
// The file tests of the two layouts. Each reads from position 0 of the stream.
#pragma once

#include "Stream.h"

#include <string>

namespace korvane {

bool IsTDSHP(TStream &stream);
bool IsTSSHP(TStream &stream);
// Opens the file (EFileError when it cannot) and tries IsTDSHP, then IsTSSHP.
bool IsSHP(const std::string &fileName);
// Whether path is an existing regular file that IsTDSHP accepts: a TD/RA1
// sprite that writing the TS/RA2 layout over it would replace with another
// layout. False when it is missing, no regular file or can't be read.
bool IsTDSHPFile(const std::string &path);

} // namespace korvane
