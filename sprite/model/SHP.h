// SPDX-License-Identifier: MIT
#pragma once

#include "Bitmap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace korvane {

// ---------------------------------------------------------------------------
// Enumerations and their display tables. The numeric values are stored in
// files (EXTRA block) and index the palette tables. Each is a scoped type; the
// using-declarations keep the value names (TD, stUnit, ffTS, cmAuto, ...)
// usable in the namespace as they are.

enum class TGame : uint8_t { TD = 0, RA1 = 1, TS = 2, RA2 = 3 };
using enum TGame;
inline constexpr int GameCount = 4;
extern const char *const GameShortNames[GameCount]; // "TD", "RA1", "TS", "RA2"
extern const char *const GameNames[GameCount];      // "Tiberian Dawn", ...

enum class TSpriteType : uint8_t {
    stAnimation = 0,
    stBuilding = 1,
    stBuildingIsoSnow = 2,
    stBuildingIsoTemperate = 3,
    stBuildingIsoUrban = 4,
    stCameo = 5,
    stUnit = 6,
};
using enum TSpriteType;
inline constexpr int SpriteTypeCount = 7;
extern const char *const SpriteTypeNames[SpriteTypeCount];

enum class TFileFormat : uint8_t { ffNone = 0, ffTD = 1, ffTS = 2 };
using enum TFileFormat;
inline constexpr int FileFormatCount = 3;

// The writer's compression modes (the sprite's Compression), in the order of
// the programs' radio groups. A sprite may hold any other value of the byte
// (the fuzzers set them): the writer then writes every frame raw.
enum class TCompression : uint8_t { cmAuto = 0, cmHalf = 1, cmAll = 2, cmNone = 3 };
using enum TCompression;
inline constexpr int CompressionCount = 4;
// "Auto Compress (Best Size)", "Half Compression (50/50)", "All Compressed",
// "No Compression": the captions of the compression radio groups.
extern const char *const CompressionNames[CompressionCount];

// The value of one of the enumerations as a number: its stored byte, the index
// of its entry in the display tables.
template <typename E>
requires std::is_enum_v<E>
constexpr int ToIndex(E value)
{
    return static_cast<int>(static_cast<std::underlying_type_t<E>>(value));
}

// Checked conversions from numbers read outside the library's types (file
// fields, settings, list indices, command line): no value when out of range.
std::optional<TGame> GameFromInt(int value);
std::optional<TSpriteType> SpriteTypeFromInt(int value);
std::optional<TFileFormat> FileFormatFromInt(int value);
std::optional<TCompression> CompressionFromInt(int value);

// Display names by value; any value out of range gives "".
const char *GameShortName(TGame game); // "TD", "RA1", "TS", "RA2"
const char *GameName(TGame game);      // "Tiberian Dawn", ...
const char *SpriteTypeName(TSpriteType type);
const char *CompressionName(TCompression mode);
const char *GameShortName(int game);
const char *GameName(int game);
const char *SpriteTypeName(int type);
const char *CompressionName(int mode);

inline constexpr int TheaterCount = 9;
extern const char *const TheaterNames[TheaterCount];

struct TPalExt {
    const char *Ext;
    uint8_t Theater;
};
extern const TPalExt TheaterExtensions[TheaterCount];

// One colour, stored blue, green, red: the byte order of a 24-bit bitmap row.
struct TRGB {
    uint8_t B = 0;
    uint8_t G = 0;
    uint8_t R = 0;
    friend bool operator==(const TRGB &, const TRGB &) = default;
};
static_assert(sizeof(TRGB) == 3);

using TPalette = std::array<TRGB, 256>;
static_assert(sizeof(TPalette) == 768);

// ---------------------------------------------------------------------------
// Helpers of the unit.

uint8_t TheaterFromExtension(const std::string &ext); // exact, case-sensitive
bool IsSHPExtension(const std::string &ext);          // any letter case
// Ensures a non-empty path ends in the platform's separator "/".
std::string WithTrailingSeparator(const std::string &path);
inline uint32_t OpaqueColour(uint32_t colour)
{
    return colour | 0xFF000000u;
}
inline TRGB ColourToRGB(uint32_t colour) // packed 0x00RRGGBB
{
    return TRGB{static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16)};
}
inline uint32_t RGBToColour(TRGB c)
{
    return (uint32_t(c.R) << 16) | (uint32_t(c.G) << 8) | c.B;
}
inline TRGB RGBTriple(uint8_t r, uint8_t g, uint8_t b)
{
    return TRGB{b, g, r};
}
inline uint32_t Offset24(uint32_t value)
{
    return value & 0xFFFFFFu;
}
inline bool FlagTest(uint16_t a, uint16_t b)
{
    return (a & b) != 0;
}

// The most pixel memory one load, AddFrames or one frame's picture may ask
// for unless the caller gives another limit: 4 GiB.
inline constexpr uint64_t DefaultPixelMemoryLimit = uint64_t(4) << 30;

// ---------------------------------------------------------------------------

// A decision a reader made on malformed input: what it did and where. The
// decoded pixels are the same with or without the warning; it only tells the
// user that the file is damaged.
struct TLoadWarning {
    int Frame = -1;      // the frame concerned; -1 for the file as a whole
    std::string What;    // what was found and what the reader did about it
    uint64_t Offset = 0; // the byte of the file where it was found
    friend bool operator==(const TLoadWarning &, const TLoadWarning &) = default;
};

// One line for a warning: "frame 3, byte 1234: <What>" (or "file, byte ...").
std::string FormatWarning(const TLoadWarning &warning);

// ---------------------------------------------------------------------------

// One frame: its box on the canvas and the box's pixels, as a file stores
// them. Pixels holds the box row by row (Width x Height bytes) and may end
// early: the rest of the box is 0 (a TD/RA1 frame whose data stops before its
// canvas is full keeps only what its data made). A frame without pixels (no
// data in the file) has HasPixels() false; its box is then empty as well,
// except for a hand-made frame. Outside its box a frame is 0.
struct TSHPFrame {
    uint16_t X = 0;
    uint16_t Y = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    std::vector<uint8_t> Pixels;
    bool Present = false; // whether the frame has pixels at all

    bool HasPixels() const { return Present; }
    size_t Area() const { return size_t(Width) * Height; }
    // The pixel at box column c, box row r (inside the box); 0 past Pixels.
    uint8_t BoxPixel(size_t c, size_t r) const
    {
        const size_t at = r * Width + c;
        return at < Pixels.size() ? Pixels[at] : 0;
    }
    // The stored part of box row r: Width bytes, fewer (possibly none) where
    // Pixels ends early; the rest of the row is 0.
    std::span<const uint8_t> StoredRow(size_t r) const
    {
        const size_t start = r * Width;
        if (start >= Pixels.size())
            return {};
        return std::span<const uint8_t>(Pixels).subspan(start, std::min<size_t>(Width, Pixels.size() - start));
    }
    // Makes Pixels the whole box (the missing end filled with 0).
    void Expand() { Pixels.resize(Area(), 0); }
    // Equal as pictures: same box, same presence and the same pixels, however
    // much of the zero end either one stores.
    friend bool operator==(const TSHPFrame &a, const TSHPFrame &b);
};

// Everything a sprite holds but its frames: the canvas, the palette and what
// the file says of it. What keeps or compares a sprite without its frames (a
// step of a window's history, a renderer's pictures) takes this part whole,
// so that a field added here is kept and compared too; a sprite's field
// belongs here unless it is the frames.
struct TSHPFields {
    int32_t Width = 0;
    int32_t Height = 0;
    // The colours the pixels mean: the file's own (EmbeddedPalette), or the
    // one the sprite was given (a palette file, the automatic choice). The
    // TS/RA2 writer takes the frames' radar colours from it.
    TPalette Palette;
    bool EmbeddedPalette = false;
    TGame Game = TD;
    TSpriteType SpriteType = stAnimation;
    uint8_t Theater = 0;
    // Set by a one-frame load: the sprite holds only the first frame (and its
    // shadow) of its file, and saving refuses it.
    bool OneFrameLoad = false;

    friend bool operator==(const TSHPFields &, const TSHPFields &) = default;
};

// A sprite as a plain value: its fields (TSHPFields) and its frames. Copyable
// and comparable; it knows nothing of files, drawing or windows (see Load.h,
// Save.h, TRenderer).
class TSHP : public TSHPFields {
public:
    TSHP();

    std::vector<TSHPFrame> Frames;

    // The sprite without its frames, and the fields of another put in place
    // of its own (its frames stay).
    const TSHPFields &Fields() const { return *this; }
    void SetFields(const TSHPFields &fields) { static_cast<TSHPFields &>(*this) = fields; }

    friend bool operator==(const TSHP &, const TSHP &) = default;

    // --- frames -----------------------------------------------------------
    int FrameCount() const { return static_cast<int>(Frames.size()); }
    TSHPFrame &GetFrame(int index) { return Frames[static_cast<size_t>(index)]; }
    const TSHPFrame &GetFrame(int index) const { return Frames[static_cast<size_t>(index)]; }
    // Sets the canvas to width x height and appends amount frames whose box
    // is the whole canvas, all 0. EAssertionFailed for amount <= 0 or a side
    // out of 0..65535; EMemoryLimit, before anything changes, when the
    // frames' pixels would pass pixelLimit.
    void AddFrames(int amount, int width, int height, uint64_t pixelLimit = DefaultPixelMemoryLimit);
    // Shrinks the frame's box to its non-zero pixels (an empty box when it
    // has none); a frame without pixels stays as it is.
    void CropFrame(int index);
    bool FrameUsesColour(int colour, int index) const;
    void MarkUsedColours(int index, uint8_t *flags) const; // flags: 256 bytes
    std::array<uint8_t, 256> UsedColours(int index) const; // index < 0: all frames
    // The palette index at canvas x, y of frame f; 0 outside the canvas, the
    // box or the stored pixels.
    uint8_t GetPixelIndex(int f, int x, int y) const;
    // The frame as a whole canvas of indices, Width x Height bytes (empty for
    // a canvas without area). EMemoryLimit, before anything is allocated,
    // when the canvas passes pixelLimit.
    std::vector<uint8_t> CanvasPixels(int f, uint64_t pixelLimit = DefaultPixelMemoryLimit) const;
    // Puts a whole canvas of indices (Width x Height bytes) into frame f: the
    // frame gets pixels and keeps its box, or, when keepBox is false, takes
    // the box of the non-zero pixels (CropFrame).
    void SetCanvasPixels(int f, std::span<const uint8_t> canvas, bool keepBox = true);
    // Copies the frame's box, row after row, into box width x height bytes.
    void CopyFrameBox(int index, uint8_t *buffer) const;
    // Copies the frame's canvas into bitmap with its top left corner at
    // (left, top); only the part inside the bitmap. A frame without pixels
    // copies nothing.
    void CopyFrameIndicesToBitmap(int f, TBitmap8 &bitmap, int top, int left) const;
    // The frame's radar colour: the average palette colour of the non-zero
    // pixels of its box; black when none.
    TRGB AverageFrameColour(int index) const;

    // --- type and game ----------------------------------------------------
    void GuessSpriteType(int n);
    void RefineSpriteType();
    bool HasShadowFrames() const;
    // The second half of the frames of a sprite with shadow frames (frame 0
    // never is one).
    bool IsShadowFrame(int f) const;
    // The shadow frame of frame f: f + FrameCount() / 2 when the sprite has
    // shadow frames and f is one of its body frames (the first half); -1
    // otherwise.
    int ShadowFrameOf(int f) const;
    // How many frames an animation steps through, frames 0 to the count less
    // one: with shadows drawn over their frames, the body frames of a sprite
    // with shadow frames (the second half holds their shadows); otherwise,
    // and for a sprite of one frame, every frame. The window, korvane-cli's
    // animations and the browser page all play this cycle.
    int AnimationFrameCount(bool shadowsDrawn) const;

    // --- palette ----------------------------------------------------------
    void SetPalette(const uint8_t *entries);             // 768 bytes of TRGB
    void SetPaletteFromColours(const uint32_t *colours); // 256 x 0x00RRGGBB
};

// The index every shadow pixel of a shadow frame has (IsShadowFrame): the
// imports and the drawing tools put it for anything not transparent there.
inline constexpr uint8_t ShadowFrameIndex = 1;

// The colour index 0 is drawn with where nothing covers it.
inline constexpr TRGB TransparentColour{255, 2, 1};

// EMemoryLimit unless frames x width x height bytes of pixels fit pixelLimit;
// what names the caller in the message ("TD SHP", "AddFrames").
void CheckPixelMemory(uint64_t frames, int32_t width, int32_t height, uint64_t pixelLimit, const char *what);

} // namespace korvane
