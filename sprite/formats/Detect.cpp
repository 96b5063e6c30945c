// SPDX-License-Identifier: MIT
// The file test of either layout.
#include "Detect.h"

namespace korvane {

bool IsSHP(const std::string &fileName)
{
    TFileStream stream(fileName, TFileStream::Mode::Read);
    return IsTDSHP(stream) || IsTSSHP(stream);
}

} // namespace korvane
