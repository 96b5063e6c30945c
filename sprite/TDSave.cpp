// SPDX-License-Identifier: MIT
// Saving a sprite in the TD/RA1 layout in one of its two modes.
#include "TDSave.h"

#include "Errors.h"
#include "TDEncode.h"

#include <new>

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

void SaveSpriteTD(TSHP &sprite, const std::string &path, TTDSaveMode mode)
{
    if (sprite.OneFrameLoad)
        throw EAssertionFailed("Can not save a SHP with OneFrameLoad enabled....", "SHP");
    try {
        // The writer picks the smallest formats itself when given none; the
        // frames are encoded once.
        const std::vector<TTDFrameFormat> formats =
            mode == tdsKeyFrames ? TDFrameFormatsFor(sprite, mode) : std::vector<TTDFrameFormat>{};
        SaveTDLayoutFile(sprite, path, formats);
    } catch (const std::bad_alloc &) {
        throw EMemoryLimit("Not enough memory to save \"" + path + "\"");
    }
    sprite.FileName = path;
    sprite.FileFormat = ffTD;
    sprite.Saved = true;
    sprite.FromFile = true;
}

} // namespace korvane
