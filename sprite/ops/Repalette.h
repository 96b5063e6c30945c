// SPDX-License-Identifier: MIT
// Palette conversion: a sprite drawn for palette A of game G mapped onto
// palette B of game H, defined so that anyone can reproduce it, and the
// palette usage query. One call each, shared by the window and korvane-cli.
//
// Some indices mean something in the game beyond their colour (the index
// classes, IndexClassTable). A source index of a class maps by the class's
// rule when the target game has that class; otherwise it is an ordinary
// index. Every ordinary index i maps to the index j of B whose colour is
// nearest to A[i] (OKLabDistance2) over every j of B that belongs to no class
// of H and is not kept; "nearest within the class" is the same search over
// the class's indices of B. On a tie the result is i itself when i is one of
// the tied candidates (so a palette converted to itself changes nothing, even
// where it repeats a colour), otherwise the lowest index. Kept indices map to
// themselves, and no other index maps onto them. The pixels of shadow frames
// (TSHP::IsShadowFrame) keep their indices.
#pragma once

#include "SHP.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

enum class TIndexClass : uint8_t { Ordinary, Transparent, Shadow, SideColour, Unlit, CyclingWater };
inline constexpr int IndexClassCount = 6;
// "ordinary", "transparent", "shadow", "side colour", "unlit", "cycling water".
const char *IndexClassName(TIndexClass indexClass);

// The indices First to Last (both included) of a class in one game.
struct TClassIndices {
    TIndexClass Class = TIndexClass::Ordinary;
    uint8_t First = 0;
    uint8_t Last = 0;
};

// The classes of a game, in the order of the table (transparent, shadow, side
// colour, unlit, cycling water), only those the game has; empty for a game
// out of range. TS and RA2 have no shadow index: their shadows are frames.
std::span<const TClassIndices> GameIndexClasses(TGame game);
// The class of an index in a game; Ordinary where none of its classes holds it.
TIndexClass IndexClassOf(TGame game, int index);

// The class table as text, one line per class with its indices in each game
// and how it maps, for --help and the manual:
//   class          TD       RA1     TS, RA2          maps
//   transparent    0        0       0                to 0
//   ...
std::string IndexClassTable();

// A colour in OKLab: L lightness (0 black to 1 white), a and b.
struct TOKLab {
    double L = 0;
    double A = 0;
    double B = 0;
};
// The 8-bit sRGB colour in OKLab, in double precision: the sRGB transfer
// function to linear light, Björn Ottosson's matrix M1 to LMS, the cube
// root, then M2.
TOKLab ToOKLab(TRGB colour);
// The squared Euclidean distance of two colours in OKLab.
double OKLabDistance2(TRGB a, TRGB b);

// How a source index was mapped.
enum class TMapRule : uint8_t {
    Nearest,        // an ordinary index: the nearest colour outside every class of H
    Position,       // transparent, shadow, side colour, cycling water: by position
    NearestInClass, // unlit: the nearest colour within the class
    Kept            // named to keep
};

// The result of a palette mapping. Map covers every index; the rest speaks
// of the indices the sprite uses outside its shadow frames (all 256 for a
// mapping of palettes alone).
struct TRepaletteReport {
    std::array<uint8_t, 256> Map{};   // source index -> target index
    std::array<TMapRule, 256> Rule{}; // how each source index was mapped
    std::array<bool, 256> Used{};     // the source indices the report speaks of
    // Target indices onto which more than one used source index maps, each
    // with those source indices (ascending), in target index order.
    struct TMerge {
        uint8_t Target = 0;
        std::vector<uint8_t> Sources;
    };
    std::vector<TMerge> Merged;
    // The largest OKLab distance (not squared) between a used source colour
    // and the colour it maps to, over the indices mapped by colour (Nearest,
    // NearestInClass), with its source index; 0 and -1 when there is none.
    double LargestError = 0;
    int LargestErrorIndex = -1;
    // Used ordinary indices whose nearest target colour is farther than
    // PoorMatchDistance: colours the target palette has no close match for.
    std::vector<uint8_t> PoorMatches;
};

// An OKLab distance that is plainly visible next to the original colour.
inline constexpr double PoorMatchDistance = 0.05;

// The mapping of palette from of game fromGame onto palette to of game
// toGame, reporting on every index. keep: indices (0 to 255) that map to
// themselves. ESpriteError for a game out of range, a kept index out of
// range, a kept index that a class maps another index onto (side colour or
// cycling water by position), or a search left without candidates.
TRepaletteReport MapPalette(const TPalette &from, TGame fromGame, const TPalette &to, TGame toGame,
                            std::span<const int> keep = {});

// Converts the sprite from its palette and game (sprite.Palette,
// sprite.Game) to palette to of game toGame: every pixel of every frame but
// the shadow frames goes through MapPalette's map; the frames, boxes and
// canvas stay; the sprite takes to as its palette (EmbeddedPalette as it
// was) and toGame. The report speaks of the indices the sprite uses outside
// its shadow frames. Throws as MapPalette, with the sprite unchanged.
TRepaletteReport RepaletteSprite(TSHP &sprite, const TPalette &to, TGame toGame, std::span<const int> keep = {});

// Which indices a sprite uses: per frame, in total, and in each class of its
// game (TSHP::UsedColours: a frame with pixels uses 0 wherever its box stores
// nothing).
struct TPaletteUsage {
    std::vector<std::vector<uint8_t>> Frames; // per frame, ascending
    std::vector<uint8_t> Total;               // over every frame, ascending
    struct TClassUse {
        TIndexClass Class = TIndexClass::Ordinary;
        std::vector<uint8_t> Indices; // the used indices of the class, ascending
    };
    std::vector<TClassUse> Classes; // each class of the game, in table order
};
// game: whose classes are listed (the sprite's own game by default).
TPaletteUsage PaletteUsage(const TSHP &sprite);
TPaletteUsage PaletteUsage(const TSHP &sprite, TGame game);

// Indices as runs: "0-3 16 20-31"; "" for none.
std::string IndexRunsText(std::span<const uint8_t> indices);

// The report as korvane-cli repalette --report prints it and the page shows
// it, one line each: "changed: C of U indices used", a "merged: SOURCES ->
// TARGET" line for each merge, "largest error: E at index I -> J" (E with
// four decimals) when there is one, "no close match: INDICES" when there are.
std::vector<std::string> RepaletteReportLines(const TRepaletteReport &report);

// --- true-colour pictures onto a palette -------------------------------------

// What mapping true-colour pixels onto a palette did.
struct TTrueColourReport {
    uint64_t ExactPixels = 0;   // pixels whose colour is exactly a palette entry's
    uint64_t NearestPixels = 0; // pixels that took the nearest colour
    int Colours = 0;            // distinct colours mapped
    // The largest OKLab distance (not squared) of a pixel's colour from its
    // index's, with the colour and index; 0 and -1 when every pixel was exact.
    double LargestError = 0;
    TRGB LargestErrorColour{};
    int LargestErrorIndex = -1;
    // Pixels farther than PoorMatchDistance from their index's colour.
    uint64_t PoorPixels = 0;
};

// Maps 8-bit colours onto palette to of game toGame by the rule of palette
// conversion: a colour the palette holds exactly takes the lowest ordinary
// index of that colour, else the lowest index of that colour in a class of
// the game that is drawn as a colour (side colour, unlit, cycling water: a
// picture painted in the palette's own remap colours keeps them); any other
// colour takes the ordinary index of to nearest in OKLab (squared distance,
// the lowest index on a tie). Index 0 and the shadow index are never chosen.
// Each distinct colour is looked up once. ESpriteError for a game out of
// range.
class TTrueColourMapper {
public:
    TTrueColourMapper(const TPalette &to, TGame toGame);
    // The index of colour, counted in report.
    uint8_t Map(TRGB colour, TTrueColourReport &report);

private:
    struct TMapped {
        uint8_t Index = 0;
        bool Exact = false;
        double Error = 0;
    };
    TPalette m_palette;
    std::array<TOKLab, 256> m_lab{};
    std::vector<int> m_ordinary;
    std::vector<int> m_classColours;               // class indices drawn as colours, ascending
    std::unordered_map<uint32_t, TMapped> m_cache; // by 0x00RRGGBB
};

} // namespace korvane
