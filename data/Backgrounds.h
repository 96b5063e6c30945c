// SPDX-License-Identifier: MIT
#pragma once

#include "PNGHelpers.h"

#include <string>
#include <vector>

namespace korvane::datagen {

// The level backgrounds: seamless terrain textures drawn from noise in the
// colours of the theater palettes, tiled behind a sprite by the viewer.

struct TBackground {
    std::string Name;  // file name without ".png"
    TPNGImage Picture; // opaque
};

inline constexpr int BackgroundSize = 128;

std::vector<TBackground> MakeBackgrounds();

} // namespace korvane::datagen
