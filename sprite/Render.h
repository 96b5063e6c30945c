// SPDX-License-Identifier: MIT
// Constants and colour-space helpers of the frame renderer. The renderer
// itself is TSHP::RenderFrame and its companions (SHP.h).
#pragma once

#include "SHP.h"

#include <cstdint>

namespace korvane {

// The palette index drawn as a translucent shadow in every frame when
// transparent shadows are on, per game; 0 means none (TS and RA2 keep their
// shadows in shadow frames instead).
inline constexpr uint8_t ShadowIndexByGame[GameCount] = {4, 4, 0, 0};
// Colour of translucent shadow pixels (alpha 127).
inline constexpr TRGB ShadowColour{0, 0, 0};

// Hue, saturation and lightness, each 0 to 1, in single precision.
struct THSL {
    float H = 0;
    float S = 0;
    float L = 0;
};

// The conversions behind the luminosity offset. Every conversion back to a
// byte truncates toward zero.
THSL RGBToHSL(TRGB colour);
TRGB HSLToRGB(const THSL &hsl);
float HueToRGB(float p, float q, float h);

} // namespace korvane
