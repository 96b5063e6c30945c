// SPDX-License-Identifier: MIT
#include "Schemes.h"

#include "Palettes.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace korvane::datagen {

namespace {

// Category indexes of the colour switcher.
enum : uint8_t {
    // These numbers are written out as they stand, as a byte in the bank and as the gametype line
    // of a scheme file, so renumbering them changes the files.
    ctTiberianSun = 1,
    ctRedAlert2 = 2,
    ctYurisRevenge = 3,
    ctAllied = 4,
    ctSoviet = 5,
    ctYuri = 6,
    ctBrick = 7,
    ctGrayscale = 8,
    ctRemap = 9,
    ctBrown1 = 10,
    ctBrown2 = 11,
    ctBlue = 12,
    ctGreen = 13,
    ctNoUnlit = 14,
    ctRed = 15,
    ctYellow = 16,
    ctOthers = 17,
    ctTiberianDawn = 18,
    ctRedAlert1 = 19,
};

// The starting point of each scheme: an entry that no later step touches maps to itself.
std::array<uint8_t, 256> Identity()
{
    std::array<uint8_t, 256> d{};
    for (int i = 0; i < 256; ++i)
        d[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return d;
}

// Moves every entry of ramp `from` onto ramp `to`, shade for shade, shifted
// by shift shades towards dark.
void MapRamp(std::array<uint8_t, 256> &d, TGame game, TRamp from, TRamp to, int shift = 0)
{
    // Targets come from the ramps and not from the current contents of d, so two moves can swap a
    // pair of ramps without one undoing the other. Shades pushed past the end are clamped: with a
    // shift of 2, shades 13, 14 and 15 all land on 15.
    for (int s = 0; s < RampLength; ++s)
        d[RampIndex(game, from, s)] = RampIndex(game, to, s + shift);
}

// Applies the moves in order with one common shift. If two moves had the same source ramp, the
// later would win.
TSchemeDef Ramp(const char *name, uint8_t category, TGame game, std::initializer_list<std::pair<TRamp, TRamp>> moves,
                int shift = 0)
{
    TSchemeDef s{name, category, Identity()};
    for (const auto &[from, to] : moves)
        MapRamp(s.Data, game, from, to, shift);
    return s;
}

// The weights add up to 100, so the result stays within 0 to 255: white gives 255, pure green 150
// after rounding down.
int Luma(const TColour &c)
{
    return (c.R * 30 + c.G * 59 + c.B * 11) / 100;
}

// Every ramp entry onto the entry of `target` closest in brightness.
TSchemeDef ByBrightness(const char *name, uint8_t category, TGame game, TRamp target)
{
    const TColours pal = MakePalette(TPaletteFile{game, "unittem"});
    TSchemeDef s{name, category, Identity()};
    // Covers entries 16 to 239 only, so the special entries, the lights and white keep their own
    // numbers.
    for (int i = RampLength; i < ixLightFirst; ++i) {
        int best = 0, bestDiff = std::numeric_limits<int>::max();
        for (int k = 0; k < RampLength; ++k) {
            const int diff = std::abs(Luma(pal[RampIndex(game, target, k)]) - Luma(pal[static_cast<size_t>(i)]));
            // Strictly less, so on a tie the lower k, the brighter end of the ramp, is kept.
            if (diff < bestDiff) {
                bestDiff = diff;
                best = k;
            }
        }
        s.Data[static_cast<size_t>(i)] = RampIndex(game, target, best);
    }
    return s;
}

// Shade k trades places with 15 - k inside its own ramp, so in TS the remap entries 16 and 31
// swap. Applying the scheme twice restores every entry.
TSchemeDef ReversedRamps(const char *name, uint8_t category, TGame game)
{
    TSchemeDef s{name, category, Identity()};
    for (int r = 0; r < RampCount; ++r)
        for (int k = 0; k < RampLength; ++k)
            s.Data[RampIndex(game, static_cast<TRamp>(r), k)] =
                RampIndex(game, static_cast<TRamp>(r), RampLength - 1 - k);
    return s;
}

TSchemeDef LightsOut(const char *name, uint8_t category, TGame game)
{
    TSchemeDef s{name, category, Identity()};
    // The fifteen lights go to the dark greys 11 to 14 in rotation: light 0 gets shade 11, light 5
    // shade 12. White, entry 255, is not a light and stays.
    for (int i = 0; i < LightCount; ++i)
        s.Data[static_cast<size_t>(ixLightFirst + i)] = RampIndex(game, rpGrey, 11 + i % 4);
    return s;
}

} // namespace

// Holds one scheme for each category, in category order. The game passed along matters because the
// same ramp sits at different entries: the remap ramp starts at 16 in TS, 80 in RA1 and 176 in TD.
std::vector<TSchemeDef> BankSchemes()
{
    return {
        Ramp("Remap to Blue", ctTiberianSun, TS, {{rpRemap, rpBlue}}),
        Ramp("Remap to Green", ctRedAlert2, RA2, {{rpRemap, rpGrass}}),
        Ramp("Olive Drab", ctYurisRevenge, RA2, {{rpRemap, rpOlive}, {rpSand, rpOlive}}, 1),
        Ramp("Allied Steel", ctAllied, RA2, {{rpRemap, rpMetal}, {rpSand, rpGrey}}),
        Ramp("Soviet Brick", ctSoviet, RA2, {{rpSand, rpBrick}, {rpGrey, rpBrick}}, 2),
        Ramp("Dark Steel", ctYuri, RA2, {{rpMetal, rpBlue}, {rpGrey, rpMetal}}, 3),
        Ramp("Brick Walls", ctBrick, TS, {{rpSand, rpBrick}}),
        ByBrightness("Greyscale", ctGrayscale, TS, rpGrey),
        Ramp("Swap Remap and Metal", ctRemap, TS, {{rpRemap, rpMetal}, {rpMetal, rpRemap}}),
        Ramp("Dry Grass", ctBrown1, TS, {{rpGrass, rpBrown}, {rpOlive, rpBrown}}),
        Ramp("Sand Metal", ctBrown2, TS, {{rpMetal, rpSand}}),
        Ramp("Deep Blue", ctBlue, TS, {{rpGrey, rpBlue}, {rpSand, rpBlue}}, 2),
        Ramp("Forest", ctGreen, TS, {{rpSand, rpGrass}, {rpBrick, rpOlive}}),
        LightsOut("Lights Out", ctNoUnlit, TS),
        Ramp("Red Team", ctRed, RA2, {{rpRemap, rpBrick}}),
        Ramp("Gold Plated", ctYellow, TS, {{rpMetal, rpFire}, {rpGrey, rpSand}}),
        ReversedRamps("Inverted Ramps", ctOthers, TS),
        Ramp("Remap to Blue (TD)", ctTiberianDawn, TD, {{rpRemap, rpBlue}}),
        Ramp("Remap to Green (RA1)", ctRedAlert1, RA1, {{rpRemap, rpGrass}}),
    };
}

std::vector<uint8_t> SchemeBankBytes(const std::vector<TSchemeDef> &schemes)
{
    std::vector<uint8_t> out;
    // Writes the low byte first and keeps only 16 bits, so the scheme count and each name length
    // must stay below 65536.
    auto put16 = [&](size_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    put16(schemes.size());
    for (const TSchemeDef &s : schemes) {
        // A record is the category byte, 256 map bytes, a 16-bit name length and the name without
        // a terminator. "Forest" takes 1 + 256 + 2 + 6 = 265 bytes.
        out.push_back(s.GameType);
        out.insert(out.end(), s.Data.begin(), s.Data.end());
        put16(s.Name.size());
        out.insert(out.end(), s.Name.begin(), s.Name.end());
    }
    return out;
}

std::vector<TSchemeFile> SchemeFiles()
{
    return {
        {"Remap to Sand.cscheme", Ramp("Remap to Sand", ctBrown2, TS, {{rpRemap, rpSand}})},
        {"Night Vision/Night Vision.cscheme", ByBrightness("Night Vision", ctOthers, TS, rpGrass)},
        {"Ice.cscheme", Ramp("Ice", ctBlue, RA2, {{rpRemap, rpBlue}, {rpSand, rpMetal}, {rpBrick, rpBlue}}), true},
    };
}

std::string SchemeFileText(const TSchemeFile &file)
{
    std::string text =
        "[Info]\nName=" + file.Scheme.Name + "\ngametype=" + std::to_string(file.Scheme.GameType) + "\n\n[Data]\n";
    for (int i = 0; i < 256; ++i) {
        const uint8_t v = file.Scheme.Data[static_cast<size_t>(i)];
        // Only changed entries get a line, so an identity map would leave the Data section empty.
        if (v == i)
            continue;
        // The longest value is four characters, such as 0xff, plus the terminator. In hexadecimal
        // files the entry number picks the form: a value of 171 is written 0xab for entry 16 and
        // $AB for entry 17.
        char value[8];
        if (!file.Hexadecimal)
            std::snprintf(value, sizeof value, "%d", v);
        else
            std::snprintf(value, sizeof value, i % 2 ? "$%02X" : "0x%02x", v); // both prefixes in one file
        text += std::to_string(i) + "=" + value + "\n";
    }
    return text;
}

} // namespace korvane::datagen
