// SPDX-License-Identifier: MIT
#pragma once

#include "Bitmap.h"
#include "Stream.h"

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

// The most pixel memory (canvas bytes over all frames that get pixels) one
// load or AddFrames may ask for, and the most one frame's render caches (4
// bytes a canvas pixel) may take. Larger requests fail with EMemoryLimit
// before anything is allocated. Default 4 GiB; the fuzzers lower it.
uint64_t PixelMemoryLimit();
void SetPixelMemoryLimit(uint64_t bytes);

// ---------------------------------------------------------------------------
// File tests. Each reads from position 0 of the stream.

bool IsTDSHP(TStream &stream);
bool IsTSSHP(TStream &stream);
// Opens the file (EFileError when it cannot) and tries IsTDSHP, then IsTSSHP.
bool IsSHP(const std::string &fileName);

// ---------------------------------------------------------------------------

// A decision a reader made on malformed input: what it did and where. The
// decoded pixels are the same with or without the warning; it only tells the
// user that the file is damaged.
struct TLoadWarning {
    int Frame = -1;      // the frame concerned; -1 for the file as a whole
    std::string What;    // what was found and what the reader did about it
    uint64_t Offset = 0; // the byte of the file where it was found
};

// One line for a warning: "frame 3, byte 1234: <What>" (or "file, byte ...").
std::string FormatWarning(const TLoadWarning &warning);

// ---------------------------------------------------------------------------

// One frame. Pixels holds the whole canvas (sprite Width x Height bytes) or is
// empty for a frame without pixels; the caches are empty until rendered. The
// box always lies inside the canvas.
struct TSHPFrame {
    uint16_t X = 0;
    uint16_t Y = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    std::vector<uint8_t> Pixels;
    std::vector<uint8_t> RGBCache;   // 3 bytes (B, G, R) a canvas pixel
    std::vector<uint8_t> AlphaCache; // 0, 127 or 255 a canvas pixel
    bool Dirty = true;

    bool HasPixels() const { return !Pixels.empty(); }
};

// A sprite: a canvas, its frames, a palette and the options that the readers,
// the writer and the renderer use. Owns every buffer it holds.
//
// The frames' render caches and the cached iso palette depend on Game,
// SpriteType, Palette, RemapColour, RemapEnabled, Ambient, TransparentShadows
// and the palette folder. These fields stay readable, but outside the readers
// they change only through their setters (SetGame, SetSpriteType,
// SetPalette..., SetRemap..., SetAmbient, SetTransparentShadows,
// SetPaletteFolder), which drop exactly the caches that depend on them, and
// only when the value changes. Writing such a field directly leaves stale
// pictures behind.
class TSHP {
public:
    TSHP();
    ~TSHP() = default;
    TSHP(const TSHP &) = delete;
    TSHP &operator=(const TSHP &) = delete;

    std::string FileName = "unknown.shp";
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<TSHPFrame> Frames;
    TPalette Palette;
    std::unique_ptr<TPalette> IsoPalette; // null until first used; see PaletteFolder
    TRGB TransparentColour = RGBTriple(1, 2, 255);
    TFileFormat FileFormat = ffNone;
    TGame Game = TD;
    TSpriteType SpriteType = stAnimation;
    uint8_t Theater = 0;
    bool EmbeddedPalette = false;
    bool OneFrameLoad = false;
    TRGB RemapColour = RGBTriple(255, 0, 0);
    bool RemapEnabled = false;
    bool KeepHeaders = false;
    std::vector<uint8_t> RawHeader;       // empty when not kept
    std::vector<uint8_t> RawFrameHeaders; // empty when not kept
    bool HeadersOnly = false;
    std::string PaletteName;
    bool TransparentShadows = false;
    int16_t Ambient = 0;
    uint16_t ForceFlags = 0;
    TCompression Compression = cmAuto;
    bool Saved = false;
    bool FromFile = false;

    // --- lifetime ---------------------------------------------------------
    // Frees every frame, the iso palette and the raw headers; canvas size,
    // game, type and options stay.
    void Clear();
    void FreeRawHeaders();

    // --- loading and saving -------------------------------------------------
    // Clears, takes the theater from the extension and reads the file.
    // EFileError when it cannot be opened; EMemoryLimit for absurd headers.
    // A file no reader accepts leaves FileFormat == ffNone and no frames.
    // A reader refuses, before allocating anything, a file too short for its
    // own tables, so that a load costs in proportion to the file's size and
    // what its valid frames describe.
    void LoadFromFile(const std::string &fileName);
    void LoadFromStream(TStream &stream);
    // The damage the last load found (frame data cut short, boxes clipped,
    // ...), in the order found; empty for a sound file. Cleared by every load
    // and by Clear().
    const std::vector<TLoadWarning> &Warnings() const { return m_warnings; }
    // Writes a ffTS sprite in the TS/RA2 layout and returns true; then
    // Saved and FromFile are set (and FileName := fileName for SaveToFile).
    // A sprite of any other FileFormat is not written: the result is false,
    // no file is created and the sprite is unchanged.
    // Failures, each raised before anything is created or written:
    // EAssertionFailed (unit "SHP") with OneFrameLoad set; ESpriteError for
    // more than TSMaxFrames frames or a frame whose box does not fit the canvas.
    // ESpriteError also when the frame data passes 4 GiB (32-bit offsets); a
    // stream then holds a partial file, a target file stays untouched.
    // A sprite with EmbeddedPalette set is followed by the EXTRA block
    // (Palette, Game, SpriteType), so that a save keeps what the file held;
    // any other sprite is written without it.
    // SaveToFile writes a temporary file beside the target and renames it over
    // the target only when every write succeeded, keeping the target's
    // permission bits; on any failure it raises EFileError naming the target
    // and the system's reason, removes the temporary file and leaves an
    // existing target untouched. A symbolic link is written through.
    bool SaveToFile(const std::string &fileName);
    bool SaveToStream(TStream &stream);

    // --- frames -----------------------------------------------------------
    int FrameCount() const { return static_cast<int>(Frames.size()); }
    TSHPFrame &GetFrame(int index) { return Frames[static_cast<size_t>(index)]; }
    const TSHPFrame &GetFrame(int index) const { return Frames[static_cast<size_t>(index)]; }
    void AddFrames(int amount, int width, int height);
    void CropFrame(int index);
    bool FrameUsesColour(int colour, int index) const;
    void MarkUsedColours(int index, uint8_t *flags) const; // flags: 256 bytes
    std::array<uint8_t, 256> UsedColours(int index) const; // index < 0: all frames

    // --- type and game ----------------------------------------------------
    void GuessSpriteType(int n);
    void RefineSpriteType();

    // --- readers ----------------------------------------------------------
    bool ReadTS(TStream &stream);
    void ReadExtra(TStream &stream);
    // Appends the EXTRA block of Palette, Game and SpriteType at the stream's
    // position.
    void WriteExtra(TStream &stream) const;
    bool ReadTD(TStream &stream);
    // Decodes one TD/RA1 frame into frame index's Pixels: reference -1 is LCW,
    // otherwise an XOR delta against that (earlier) frame. The Pixels must be
    // zero-filled, as the reader makes them, or, for a delta whose reference
    // has pixels, may be empty: they then start as a copy of the reference.
    // Bytes the data does not reach are 0. Returns the number of canvas bytes
    // the data made (Width x Height for a complete frame; 0 when nothing was
    // decoded).
    size_t DecodeTDFrame(std::span<const uint8_t> data, int reference, int index);

    // --- writer -----------------------------------------------------------
    // Writes the TS/RA2 layout from the stream's current position; frame data
    // offsets count from that position, and the stream is left at the end of
    // what was written. Checks the sprite first (CheckWritableTS) and writes
    // nothing when it fails. Frames are compressed as Compression says.
    void WriteTS(TStream &stream) const;
    // ESpriteError when the sprite does not fit the TS/RA2 layout: more than
    // TSMaxFrames frames, a canvas side above 65535, or a frame with a box that
    // is not empty and lies outside the canvas or has no canvas of pixels.
    void CheckWritableTS() const;
    // Copies the frame's box, row after row, into box width x height bytes.
    void CopyFrameBox(int index, uint8_t *buffer) const;
    // The frame's radar colour: the average palette colour (Palette, not the
    // render palette) of the non-zero pixels of its box; black when none.
    TRGB AverageFrameColour(int index) const;

    // --- palettes -----------------------------------------------------------
    // Each of these marks every frame dirty.
    void LoadPaletteFile(const std::string &path);
    void LoadPaletteBytes(std::span<const uint8_t> bytes); // a palette file's bytes (ReadPaletteBytes)
    void SetPalette(const uint8_t *entries);               // 768 bytes of TRGB
    void SetPaletteFromColours(const uint32_t *colours);   // 256 x 0x00RRGGBB
    // One entry; marks the frames dirty only when the entry changes.
    void SetPaletteEntry(int index, TRGB colour);
    // Loads the palette of the automatic choice from folder (a folder with
    // TD/, RA1/, TS/ and RA2/ below it).
    void ChoosePalette(const std::string &folder);
    // The iso theater palette that frame 3 of an iso building is drawn with:
    // GAME/isosno.pal, isotem.pal or isourb.pal (by SpriteType) below
    // PaletteFolder(), read on first use and kept until the game, the sprite
    // type or the folder changes. EFileError when it cannot be read.
    void GetIsoPalette(TPalette &destination);
    // Gives the iso palette instead of reading it (a caller that has no
    // palette folder, such as the fuzz checks); dropped as a read one is.
    void SetIsoPalette(const TPalette &palette);
    // The palette folder the iso palettes are read from, ending in "/"; the
    // one beside the running executable (DefaultPaletteFolder) until set.
    const std::string &PaletteFolder() const;
    // Sets the palette folder (a trailing "/" is added when missing; empty:
    // the default again). On a change the iso palette is dropped and the
    // frames are marked dirty.
    void SetPaletteFolder(const std::string &folder);

    // --- renderer -----------------------------------------------------------
    void InvalidateFrames();
    // EMemoryLimit when the canvas is too large to draw (PixelMemoryLimit).
    void RenderFrame(int f);
    const uint8_t *GetFrameRGB(int f);   // null when the canvas has no area
    const uint8_t *GetFrameAlpha(int f); // null when the canvas has no area
    void FreeFrameCaches(int f);
    void BuildRenderPalette(int f, TPalette &destination);
    void CopyFrameToBitmap(int f, TBitmap24 &bitmap);
    void CopyFrameIndicesToBitmap(int f, TBitmap8 &bitmap, int top, int left) const;
    uint8_t GetPixelIndex(int f, int x, int y) const;
    bool HasShadowFrames() const;
    bool IsShadowFrame(int f) const;

    // The display setters. Each does nothing when the value does not change;
    // otherwise it marks the frames dirty (the remap colour only while the
    // remap is enabled). SetGame and SetSpriteType also drop the cached iso
    // palette (SetSpriteType only when the old type was an iso type): it is
    // read again, for the new game or type, when frame 3 is next drawn.
    void SetRemapColour(uint32_t colour);
    void SetRemapEnabled(bool enabled);
    void SetTransparentShadows(bool enabled);
    void SetAmbient(int16_t value);
    void SetSpriteType(TSpriteType type);
    void SetGame(TGame game);

private:
    std::string m_paletteFolder; // empty: DefaultPaletteFolder()
    std::vector<TLoadWarning> m_warnings;

    void Warn(int frame, std::string what, uint64_t offset);

    void CheckPixelMemory(uint64_t frames, const char *what) const;
};

// ---------------------------------------------------------------------------
// Codecs of the TD/RA1 layout. Each reads only inside source, writes only the
// first limit bytes of destination, and returns the number of bytes written.

size_t LCWDecode(std::span<const uint8_t> source, uint8_t *destination, size_t limit);
size_t XORDeltaDecode(std::span<const uint8_t> source, const uint8_t *reference, uint8_t *destination, size_t limit);

// The frame count of a TS/RA2 file is a 16-bit field.
inline constexpr int TSMaxFrames = 0xFFFF;

// Row run-length code of the TS/RA2 layout for a box of width x height bytes.
// Throws ESpriteError when a row's code does not fit its 16-bit line length
// (possible only for boxes wider than 43688 pixels).
std::vector<uint8_t> RLECompress(const uint8_t *data, int width, int height);

} // namespace korvane
