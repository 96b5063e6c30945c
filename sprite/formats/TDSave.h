// SPDX-License-Identifier: MIT
#pragma once

#include "LayoutTD.h"
#include "SHP.h"

#include <cstdint>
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

} // namespace korvane
