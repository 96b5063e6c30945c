// SPDX-License-Identifier: MIT
#include "Palettes.h"

#include <algorithm>
#include <stdexcept>

namespace korvane::datagen {

namespace {

// A ramp from its brightest through a middle to its darkest colour.
struct TRampSpec {
    // RampColour places Bright at shade 0, Mid at shade 7 and Dark at shade 15.
    TColour Bright, Mid, Dark;
};

// Lets the tables below use plain int literals: without the casts the braces would reject the
// narrowing to uint8_t. Channels must lie in 0 to 255, as a larger value would wrap silently.
constexpr TColour C(int r, int g, int b)
{
    return TColour{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
}

// Ramps every palette shares (the terrain ramps and the remap ramp come from
// the theater and the game).
const TRampSpec CommonRamps[RampCount] = {
    /* rpRemap    */ {},
    /* rpGrey     */ {C(236, 236, 236), C(136, 136, 140), C(28, 28, 32)},
    /* rpMetal    */ {C(200, 212, 224), C(104, 116, 132), C(24, 28, 40)},
    /* rpSand     */ {C(248, 228, 176), C(188, 152, 96), C(72, 52, 28)},
    /* rpOlive    */ {C(200, 208, 128), C(116, 124, 56), C(36, 40, 16)},
    /* rpBlue     */ {C(160, 200, 255), C(48, 92, 200), C(8, 16, 64)},
    /* rpBrick    */ {C(244, 152, 120), C(168, 64, 44), C(56, 16, 12)},
    /* rpBrown    */ {C(216, 176, 132), C(132, 88, 52), C(44, 28, 16)},
    /* rpGrass    */ {C(168, 232, 120), C(64, 148, 48), C(16, 48, 12)},
    /* rpSkin     */ {C(255, 220, 188), C(208, 148, 108), C(92, 56, 36)},
    /* rpFire     */ {C(255, 252, 200), C(252, 160, 32), C(96, 16, 4)},
    /* terrain    */ {},
    {},
    {},
};

// The remap ramp of each game: one hue from light to dark.
const TRampSpec RemapRamps[GameCount] = {
    /* TD  */ {C(255, 232, 140), C(220, 165, 30), C(72, 50, 6)},
    /* RA1 */ {C(255, 140, 128), C(212, 32, 24), C(60, 4, 4)},
    /* TS  */ {C(255, 196, 120), C(232, 128, 16), C(80, 40, 0)},
    /* RA2 */ {C(255, 128, 136), C(224, 16, 40), C(64, 0, 8)},
};

// The ground of one theater: A, B and C are the specs for rpTerrainA, rpTerrainB and rpTerrainC.
// Key is matched against the result of TheaterOfPalette.
struct TTheater {
    const char *Key;
    TRampSpec A, B, C;
};

// Every key that TheaterOfPalette can return needs an entry here, or building that palette throws.
const TTheater Theaters[] = {
    {"temperate",
     {C(172, 212, 108), C(92, 148, 60), C(28, 60, 20)},
     {C(200, 168, 120), C(132, 96, 60), C(48, 32, 20)},
     {C(188, 180, 164), C(116, 108, 96), C(40, 36, 32)}},
    {"desert",
     {C(252, 232, 180), C(220, 180, 112), C(112, 76, 36)},
     {C(240, 168, 104), C(176, 96, 48), C(72, 32, 16)},
     {C(196, 188, 120), C(132, 120, 64), C(56, 48, 24)}},
    {"winter",
     {C(252, 252, 255), C(196, 212, 236), C(88, 104, 140)},
     {C(208, 236, 252), C(120, 172, 216), C(32, 64, 100)},
     {C(120, 176, 136), C(48, 100, 72), C(12, 36, 24)}},
    {"snow",
     {C(255, 255, 255), C(204, 216, 232), C(92, 100, 128)},
     {C(216, 240, 255), C(128, 180, 220), C(36, 68, 104)},
     {C(132, 160, 120), C(68, 92, 60), C(20, 32, 20)}},
    {"interior",
     {C(196, 204, 220), C(112, 120, 144), C(32, 36, 52)},
     {C(220, 196, 160), C(144, 116, 80), C(52, 40, 24)},
     {C(136, 220, 212), C(48, 140, 132), C(12, 48, 44)}},
    {"urban",
     {C(152, 152, 156), C(88, 88, 92), C(24, 24, 28)},
     {C(228, 224, 212), C(160, 156, 144), C(64, 60, 56)},
     {C(228, 140, 108), C(156, 72, 48), C(56, 24, 16)}},
    {"lunar",
     {C(220, 220, 224), C(140, 140, 148), C(52, 52, 60)},
     {C(120, 120, 132), C(60, 60, 72), C(12, 12, 20)},
     {C(176, 196, 228), C(96, 112, 148), C(28, 32, 52)}},
    {"newurban",
     {C(236, 224, 200), C(168, 152, 128), C(64, 56, 44)},
     {C(168, 232, 248), C(72, 148, 192), C(16, 44, 72)},
     {C(220, 132, 72), C(148, 72, 32), C(56, 24, 8)}},
    // Animations: flames, smoke and embers in place of the ground.
    {"anim",
     {C(255, 255, 224), C(255, 212, 64), C(200, 72, 8)},
     {C(200, 192, 184), C(112, 104, 100), C(28, 24, 24)},
     {C(255, 168, 120), C(224, 56, 24), C(64, 8, 4)}},
    // Cameos: sky, meadow and a gold frame.
    {"cameo",
     {C(200, 232, 255), C(96, 160, 232), C(24, 48, 112)},
     {C(176, 236, 128), C(84, 164, 56), C(20, 56, 16)},
     {C(255, 240, 160), C(216, 168, 48), C(88, 56, 8)}},
};

// The reference points into the static table, so callers may keep it.
const TTheater &TheaterByKey(const std::string &key)
{
    for (const TTheater &t : Theaters)
        if (key == t.Key)
            return t;
    throw std::logic_error("unknown theater " + key);
}

// Which theater's ground a palette of that name carries.
std::string TheaterOfPalette(const std::string &name)
{
    // The game plays no part here, so palettes of one game that map to the same key come out
    // identical: TS "unittem" and TS "isotem" hold the same colours.
    if (name == "temperat" || name == "isotem" || name == "unittem")
        return "temperate";
    if (name == "desert" || name == "isodes")
        return "desert";
    if (name == "winter")
        return "winter";
    if (name == "snow" || name == "isosno")
        return "snow";
    if (name == "interior")
        return "interior";
    if (name == "isourb")
        return "urban";
    if (name == "isolun")
        return "lunar";
    if (name == "isoubn" || name == "isourn")
        return "newurban";
    // These two names are theater keys themselves and pass through unchanged.
    if (name == "anim" || name == "cameo")
        return name;
    throw std::logic_error("no theater for palette " + name);
}

// Slot (1..14) of each ramp; the remap ramp swaps places with whatever sits
// in the game's remap range.
std::array<uint8_t, RampCount> SlotsOf(TGame game)
{
    // Starts with ramp r in slot r + 1, which leaves slot 0 to the special entries and slot 15 to
    // the lights and white.
    std::array<uint8_t, RampCount> slots{};
    for (int r = 0; r < RampCount; ++r)
        slots[r] = static_cast<uint8_t>(r + 1);
    // A slot times 16 is its first entry: 11 gives 176, 5 gives 80 and 1 gives 16.
    const uint8_t remapSlot = game == TD ? 11 : game == RA1 ? 5 : 1;
    // Swapping keeps the slots distinct, so no ramp overwrites another. For TD, rpFire holds slot
    // 11 and trades it for slot 1; for RA1, rpOlive gives up slot 5. For TS and RA2 the remap ramp
    // swaps with itself. At most one swap happens, because rpRemap is the first ramp and has been
    // passed by the time it receives the remap slot.
    for (int r = 0; r < RampCount; ++r)
        if (slots[r] == remapSlot)
            std::swap(slots[r], slots[rpRemap]);
    return slots;
}

// Goes num/den of the way from a to b, exact at both ends. The work is done in int so that a
// falling channel can go negative in between, and the division cuts towards zero: from 236 to 136
// at 3/7 is 236 - 42 = 194.
uint8_t Mix(uint8_t a, uint8_t b, int num, int den)
{
    return static_cast<uint8_t>(a + (static_cast<int>(b) - a) * num / den);
}

TColour Mix(TColour a, TColour b, int num, int den)
{
    return TColour{Mix(a.R, b.R, num, den), Mix(a.G, b.G, num, den), Mix(a.B, b.B, num, den)};
}

// Two straight runs that meet at Mid: seven steps down from Bright, then eight to Dark. For a
// channel going 236, 136, 28, shade 7 gives 136 and shade 11 gives 136 - 54 = 82. shade must be 0
// to 15.
TColour RampColour(const TRampSpec &spec, int shade)
{
    if (shade <= 7)
        return Mix(spec.Bright, spec.Mid, shade, 7);
    return Mix(spec.Mid, spec.Dark, shade - 7, 8);
}

void PutRamp(TColours &pal, uint8_t base, const TRampSpec &spec)
{
    for (int s = 0; s < RampLength; ++s)
        pal[static_cast<size_t>(base + s)] = RampColour(spec, s);
}

// The position in this table is the palette index. Exactly sixteen entries fit, as the first ramp
// starts at 16.
const TColour Specials[16] = {
    C(104, 56, 140),                               // background
    C(0, 0, 0),                                    // TS/RA2 shadow
    C(12, 12, 12),   C(24, 24, 28), C(20, 24, 36), // TD/RA1 shadow
    C(64, 12, 12),   C(12, 52, 12), C(12, 16, 64),    C(52, 36, 16),    C(12, 48, 48),    C(40, 16, 52),
    C(44, 44, 16),   C(72, 72, 76), C(112, 112, 116), C(160, 160, 164), C(208, 208, 212),
};

// The first eight follow the order of TLight, which LightIndex relies on; the other seven have no
// name and fade from yellow to brown.
const TColour Lights[LightCount] = {
    C(255, 32, 32),  C(255, 140, 0),  C(255, 240, 40),  C(40, 255, 64),   C(48, 240, 255),
    C(64, 96, 255),  C(255, 64, 232), C(255, 248, 220), C(255, 252, 160), C(248, 232, 120),
    C(236, 208, 88), C(216, 180, 64), C(188, 148, 44),  C(152, 112, 28),  C(112, 76, 16),
};

// Specials fill entries 0 to 15, the ramps 16 to 239, the lights 240 to 254 and white 255, so no
// entry keeps its initial black by omission.
TColours GamePalette(TGame game, const std::string &name)
{
    TColours pal{};
    std::copy(std::begin(Specials), std::end(Specials), pal.begin());
    const TTheater &theater = TheaterByKey(TheaterOfPalette(name));
    for (int r = 0; r < RampCount; ++r) {
        const auto ramp = static_cast<TRamp>(r);
        // The remap and terrain rows of CommonRamps are blank, so those ramps must be picked out
        // here; falling through to the table would paint them black.
        const TRampSpec &spec = ramp == rpRemap      ? RemapRamps[ToIndex(game)]
                                : ramp == rpTerrainA ? theater.A
                                : ramp == rpTerrainB ? theater.B
                                : ramp == rpTerrainC ? theater.C
                                                     : CommonRamps[r];
        PutRamp(pal, RampBase(game, ramp), spec);
    }
    std::copy(std::begin(Lights), std::end(Lights), pal.begin() + ixLightFirst);
    pal[ixWhite] = C(255, 255, 255);
    return pal;
}

// Palettes of our own for the User folder: smooth runs through a few colours.
TColours GradientPalette(std::initializer_list<TColour> stops)
{
    // Needs at least two stops, since a segment runs between two neighbours.
    const std::vector<TColour> s(stops);
    TColours pal{};
    const int segments = static_cast<int>(s.size()) - 1;
    // Entry 0 is skipped and stays black; the run covers entries 1 to 255.
    for (int i = 1; i < 256; ++i) {
        // Position along the stops in thousandths of a segment. With six stops, entry 128 gives
        // 127 * 5000 / 254 = 2500, halfway between the third and fourth stop.
        const int t = (i - 1) * segments * 1000 / 254;
        // At entry 255, t is exactly segments * 1000; without the limit seg + 1 would pass the
        // last stop. With it the mix is 1000/1000, the last stop itself.
        const int seg = std::min(t / 1000, segments - 1);
        pal[static_cast<size_t>(i)] = Mix(s[seg], s[seg + 1], t - seg * 1000, 1000);
    }
    return pal;
}

} // namespace

uint8_t RampBase(TGame game, TRamp ramp)
{
    // The highest slot is 14, so the base is at most 224 and the whole ramp fits a byte.
    return static_cast<uint8_t>(SlotsOf(game)[ramp] * RampLength);
}

uint8_t RampIndex(TGame game, TRamp ramp, int shade)
{
    // The clamp keeps an overshooting shade from running into the neighbouring ramp, so callers
    // may ask for shade + 1 at the dark end.
    return static_cast<uint8_t>(RampBase(game, ramp) + std::clamp(shade, 0, RampLength - 1));
}

std::vector<TPaletteFile> DefaultPaletteFiles()
{
    // A name added here also needs a case in TheaterOfPalette, or in MakePalette when it has no
    // game; otherwise generation stops with a logic_error.
    return {
        {TD, "temperat"},
        {TD, "desert"},
        {TD, "winter"}, //
        {RA1, "temperat"},
        {RA1, "snow"},
        {RA1, "interior"}, //
        {TS, "unittem"},
        {TS, "anim"},
        {TS, "cameo"},
        {TS, "isotem"},
        {TS, "isosno"}, //
        {TS, "isourb"}, //
        {RA2, "unittem"},
        {RA2, "anim"},
        {RA2, "cameo"},
        {RA2, "isotem"},
        {RA2, "isosno"}, //
        {RA2, "isourb"},
        {RA2, "isolun"},
        {RA2, "isodes"},
        {RA2, "isoubn"}, // New Urban, under the game's own file name
        {std::nullopt, "Sunset"},
        {std::nullopt, "Deep Sea"},
    };
}

TColours MakePalette(const TPaletteFile &file)
{
    if (file.Game)
        return GamePalette(*file.Game, file.Name);
    if (file.Name == "Sunset")
        return GradientPalette(
            {C(16, 8, 48), C(96, 24, 120), C(220, 48, 72), C(252, 148, 40), C(255, 236, 150), C(255, 255, 255)});
    if (file.Name == "Deep Sea")
        return GradientPalette({C(0, 8, 24), C(8, 48, 96), C(16, 128, 148), C(96, 216, 188), C(232, 255, 244)});
    throw std::logic_error("unknown palette " + file.Name);
}

std::vector<uint8_t> PaletteFileBytes(const TColours &colours)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(768);
    for (const TColour &c : colours) {
        // Drops the two low bits of the channel: 236 becomes 59 and 255 becomes 63.
        bytes.push_back(static_cast<uint8_t>(c.R >> 2));
        bytes.push_back(static_cast<uint8_t>(c.G >> 2));
        bytes.push_back(static_cast<uint8_t>(c.B >> 2));
    }
    return bytes;
}

TPalette AsLoaded(const TColours &colours)
{
    TPalette pal;
    // Must lose the same bits as PaletteFileBytes, so that indices matched against these colours
    // fit the file: 236 survives as 236, while 255 comes back as 252.
    for (size_t i = 0; i < pal.size(); ++i)
        pal[i] = RGBTriple(static_cast<uint8_t>((colours[i].R >> 2) * 4), static_cast<uint8_t>((colours[i].G >> 2) * 4),
                           static_cast<uint8_t>((colours[i].B >> 2) * 4));
    return pal;
}

} // namespace korvane::datagen
