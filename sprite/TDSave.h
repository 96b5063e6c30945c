// SPDX-License-Identifier: MIT
#pragma once

#include "LayoutTD.h"
#include "SHP.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane {

// The two ways a sprite is saved in the TD/RA1 layout: every frame a key
// frame, or key frames and XOR deltas, each frame as small as it gets.
enum TTDSaveMode : uint8_t { tdsKeyFrames = 0, tdsDeltas = 1 };
inline constexpr int TDSaveModeCount = 2;
// "Key Frames Only", "Key Frames with XOR Deltas (Smallest)": the captions of
// the TD/RA1 compression choices, in mode order.
extern const char *const TDSaveModeNames[TDSaveModeCount];

// The frame formats of the mode for the sprite: tdKey for every frame
// (tdsKeyFrames), or ChooseTDFrameFormats (tdsDeltas).
std::vector<TTDFrameFormat> TDFrameFormatsFor(const TSHP &sprite, TTDSaveMode mode);

// Saves the sprite in the TD/RA1 layout (SaveTDLayoutFile: the old file is
// replaced only once the new one is complete) and marks it as saved in that
// layout: FileName := path, Saved and FromFile true, FileFormat ffTD. Raises
// EAssertionFailed (unit "SHP") with OneFrameLoad set, ESpriteError naming
// what the layout can't hold, EFileError for the file's own failures; the
// sprite is unchanged then.
void SaveSpriteTD(TSHP &sprite, const std::string &path, TTDSaveMode mode);

} // namespace korvane
