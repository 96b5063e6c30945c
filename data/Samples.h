// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"
#include "TDEncode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane::datagen {

// The sample sprites of the SHPs folder, drawn from simple models: every
// kind of sprite the programs handle, in both layouts.

struct TSampleSprite {
    std::string File; // path below the SHPs folder, "/" separated
    std::unique_ptr<TSHP> Sprite;
    bool TDLayout = false;               // written in the TD/RA1 layout, else TS/RA2
    std::vector<TTDFrameFormat> Formats; // TD/RA1 layout: each frame's storage
    bool Extra = false;                  // TS/RA2 layout followed by an EXTRA block
};

std::vector<TSampleSprite> MakeSampleSprites();

// The 778-byte EXTRA block that carries the sprite's palette, game and type.
std::vector<uint8_t> ExtraBlock(const TSHP &sprite);

// The bytes of the empty sprite: the 8-byte TS/RA2 header 0, 0, 0, 1.
std::vector<uint8_t> EmptySpriteBytes();

} // namespace korvane::datagen
