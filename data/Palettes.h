// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::datagen {

// The default palettes. Every palette is made of sixteen ramps of sixteen
// entries, brightest first. Ramp slot 0 (entries 0 to 15) holds the special
// entries: 0 the background colour, 1 the shadow of TS/RA2 shadow frames, 4
// the TD/RA1 shadow; slot 15 holds the lights (240 to 254, which the
// luminosity leaves alone) and white (255). The other fourteen slots hold the
// ramps below, placed so that each game's remap range (TS/RA2 16-31, RA1
// 80-95, TD 176-191) holds the remap ramp.

enum TRamp : uint8_t {
    rpRemap,
    rpGrey,
    rpMetal,
    rpSand,
    rpOlive,
    rpBlue,
    rpBrick,
    rpBrown,
    rpGrass,
    rpSkin,
    rpFire,
    rpTerrainA, // ground colours of the theater (grass, sand, snow, floor, ...)
    rpTerrainB,
    rpTerrainC,
    RampCount
};

inline constexpr int RampLength = 16;

// Special entries of slot 0 and slot 15.
inline constexpr uint8_t ixBackground = 0;
inline constexpr uint8_t ixTSShadow = 1;
inline constexpr uint8_t ixTDShadow = 4;
inline constexpr uint8_t ixLightFirst = 240; // 240 to 254
inline constexpr uint8_t ixWhite = 255;

// Named lights, offsets from ixLightFirst.
enum TLight : uint8_t { lgRed, lgOrange, lgYellow, lgGreen, lgCyan, lgBlue, lgMagenta, lgGlow, LightCount = 15 };

struct TColour {
    uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const TColour &, const TColour &) = default;
};
using TColours = std::array<TColour, 256>;

// The first palette entry of a ramp in the game's palettes.
uint8_t RampBase(TGame game, TRamp ramp);
// Entry shade (0 brightest .. 15 darkest, clamped) of a ramp.
uint8_t RampIndex(TGame game, TRamp ramp, int shade);
inline uint8_t LightIndex(TLight light)
{
    return static_cast<uint8_t>(ixLightFirst + light);
}

// One palette file of the default set: palette/<GameShortNames[Game]>/<Name>.pal,
// or palette/User/<Name>.pal for the user palettes (no Game).
struct TPaletteFile {
    std::optional<TGame> Game;
    std::string Name;
};

// Every palette of the default set, in a fixed order.
std::vector<TPaletteFile> DefaultPaletteFiles();

// The colours of one default palette (8 bits a channel).
TColours MakePalette(const TPaletteFile &file);

// The 768 bytes of a ".pal" file: red, green, blue of each entry, 6 bits each.
std::vector<uint8_t> PaletteFileBytes(const TColours &colours);

// The colours a sprite shows once a palette file was read (6-bit values
// times four), as TRGB entries for a TSHP.
TPalette AsLoaded(const TColours &colours);

} // namespace korvane::datagen
