// SPDX-License-Identifier: MIT
// Saving a sprite in the TD/RA1 layout in one of its two modes.
#include "TDSave.h"

#include "TDEncode.h"

namespace korvane {

const char *const TDSaveModeNames[TDSaveModeCount] = {
    "Key Frames Only",
    "Key Frames with XOR Deltas (Smallest)",
};

std::vector<TTDFrameFormat> TDFrameFormatsFor(const TSHP &sprite, TTDSaveMode mode)
{
    if (mode == tdsDeltas)
        return ChooseTDFrameFormats(sprite);
    return std::vector<TTDFrameFormat>(static_cast<size_t>(sprite.FrameCount()), tdKey);
}

} // namespace korvane
