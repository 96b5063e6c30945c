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

} // namespace korvane
