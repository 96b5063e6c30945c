// SPDX-License-Identifier: MIT
#include "SHP.h"

#include "Errors.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <new>

namespace korvane {

// Turns a sprite stream into frames plus a guessed game and sprite type, and keeps the frame,
// colour and shadow queries that work on the result. A load tries the TS reader, rewinds and tries
// the TD reader, then guesses the type from canvas size and frame count unless the file brought
// its own palette block. The guess comes before the refinement, which looks at pixels. Canvas
// allocation in AddFrames is checked first against one process-wide memory limit. Changes that
// make rendered pictures stale only set each frame's Dirty flag.
const char *const GameShortNames[GameCount] = {"TD", "RA1", "TS", "RA2"};
const char *const GameNames[GameCount] = {"Tiberian Dawn", "Red Alert", "Tiberian Sun", "Red Alert 2"};
const char *const SpriteTypeNames[SpriteTypeCount] = {
    "Animation", "Building", "Building (IsoSnow)", "Building (IsoTemperate)", "Building (IsoUrban)", "Cameo", "Unit",
};
const char *const CompressionNames[CompressionCount] = {
    "Auto Compress (Best Size)",
    "Half Compression (50/50)",
    "All Compressed",
    "No Compression",
};

std::optional<TGame> GameFromInt(int value)
{
    if (value < 0 || value >= GameCount)
        return std::nullopt;
    return static_cast<TGame>(value);
}
std::optional<TSpriteType> SpriteTypeFromInt(int value)
{
    if (value < 0 || value >= SpriteTypeCount)
        return std::nullopt;
    return static_cast<TSpriteType>(value);
}
std::optional<TFileFormat> FileFormatFromInt(int value)
{
    if (value < 0 || value >= FileFormatCount)
        return std::nullopt;
    return static_cast<TFileFormat>(value);
}
std::optional<TCompression> CompressionFromInt(int value)
{
    if (value < 0 || value >= CompressionCount)
        return std::nullopt;
    return static_cast<TCompression>(value);
}

const char *GameShortName(int game)
{
    return game >= 0 && game < GameCount ? GameShortNames[game] : "";
}
const char *GameName(int game)
{
    return game >= 0 && game < GameCount ? GameNames[game] : "";
}
const char *SpriteTypeName(int type)
{
    return type >= 0 && type < SpriteTypeCount ? SpriteTypeNames[type] : "";
}
const char *CompressionName(int mode)
{
    return mode >= 0 && mode < CompressionCount ? CompressionNames[mode] : "";
}
const char *GameShortName(TGame game)
{
    return GameShortName(ToIndex(game));
}
const char *GameName(TGame game)
{
    return GameName(ToIndex(game));
}
const char *SpriteTypeName(TSpriteType type)
{
    return SpriteTypeName(ToIndex(type));
}
const char *CompressionName(TCompression mode)
{
    // The enum can hold a byte with no table entry: a mode of 9 reaches the int overload as 9 and
    // gives "".
    return CompressionName(ToIndex(mode));
}

const char *const TheaterNames[TheaterCount] = {
    "Default", "Temperate", "Snow", "Urban", "Lunar", "Desert", "New Urban", "Interior", "Winter",
};
// Theater 0 belongs to ".shp" and is also what TheaterFromExtension returns for an extension it
// does not find.
const TPalExt TheaterExtensions[TheaterCount] = {
    {".shp", 0}, {".tem", 1}, {".sno", 2}, {".urb", 3}, {".lun", 4}, {".des", 5}, {".ubn", 6}, {".int", 7}, {".win", 8},
};

namespace {
// Shared by all sprites. The cast comes before the shift because 4 << 30 does not fit a 32-bit
// int.
uint64_t g_pixelMemoryLimit = uint64_t(4) << 30;
}

uint64_t PixelMemoryLimit()
{
    return g_pixelMemoryLimit;
}

void SetPixelMemoryLimit(uint64_t bytes)
{
    g_pixelMemoryLimit = bytes;
}

uint8_t TheaterFromExtension(const std::string &ext)
{
    // No case folding here, unlike IsSHPExtension: ".tem" gives 1, but ".TEM" matches no row and
    // gives 0.
    for (const TPalExt &row : TheaterExtensions)
        if (ext == row.Ext)
            return row.Theater;
    return 0;
}

bool IsSHPExtension(const std::string &ext)
{
    std::string lower = ext;
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char above 127 may become.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::any_of(std::begin(TheaterExtensions), std::end(TheaterExtensions),
                       [&](const TPalExt &row) { return lower == row.Ext; });
}

std::string WithTrailingSeparator(const std::string &path)
{
    // An empty path stays empty; adding "/" would turn it into the root folder.
    if (path.empty() || path.back() == '/')
        return path;
    if (path.back() == '\\')
        return path.substr(0, path.size() - 1) + "/";
    return path + "/";
}

// ---------------------------------------------------------------------------

TSHP::TSHP()
{
    Palette[0] = TransparentColour;
    // Entries 1 to 255 become a grey ramp from black to white: i = 0 gives 0 in entry 1, i = 127
    // gives 127 in entry 128, and i = 254 gives 255 in entry 255.
    for (int i = 0; i <= 254; ++i) {
        const auto grey = static_cast<uint8_t>(i * 255 / 254);
        Palette[static_cast<size_t>(i) + 1] = RGBTriple(grey, grey, grey);
    }
}

std::string FormatWarning(const TLoadWarning &warning)
{
    const std::string where = warning.Frame < 0 ? std::string("file") : "frame " + std::to_string(warning.Frame);
    return where + ", byte " + std::to_string(warning.Offset) + ": " + warning.What;
}

void TSHP::Warn(int frame, std::string what, uint64_t offset)
{
    m_warnings.push_back(TLoadWarning{frame, std::move(what), offset});
}

void TSHP::Clear()
{
    m_warnings.clear();
    Frames.clear();
    Frames.shrink_to_fit();
    IsoPalette.reset();
    FreeRawHeaders();
}

void TSHP::FreeRawHeaders()
{
    RawHeader.clear();
    RawHeader.shrink_to_fit();
    RawFrameHeaders.clear();
    RawFrameHeaders.shrink_to_fit();
}

void TSHP::CheckPixelMemory(uint64_t frames, const char *what) const
{
    const uint64_t canvas = uint64_t(static_cast<uint32_t>(Width)) * static_cast<uint32_t>(Height);
    const uint64_t limit = PixelMemoryLimit();
    // Dividing the limit avoids a product that could overflow. With 4 GiB and a 640 x 400 canvas
    // (256000 bytes), 4294967296 / 256000 is 16777, so 16777 frames pass and 16778 throw. A canvas
    // without area passes with any count and is never divided by.
    if (canvas != 0 && frames > limit / canvas)
        throw EMemoryLimit(std::string(what) + ": " + std::to_string(frames) + " frames of " + std::to_string(Width) +
                           " x " + std::to_string(Height) + " pixels need more than the limit of " +
                           std::to_string(limit >> 20) + " MiB of pixel memory");
}

void TSHP::LoadFromFile(const std::string &fileName)
{
    Clear();
    Theater = TheaterFromExtension(std::filesystem::path(fileName).extension().string());
    TFileStream stream(fileName, TFileStream::Mode::Read);
    // Set once the file is open but before reading, since the memory errors of LoadFromStream
    // quote this name.
    FileName = fileName;
    LoadFromStream(stream);
}

void TSHP::LoadFromStream(TStream &stream)
{
    // The type that remains when no rule of GuessSpriteType matches.
    SpriteType = stUnit;
    EmbeddedPalette = false;
    FreeRawHeaders();
    m_warnings.clear();
    FileFormat = ffNone;
    // The sprite need not begin at byte 0 of the stream, so the second reader goes back to this
    // position.
    const uint64_t start = stream.Position();
    // A load refused for memory leaves the sprite as a file that no reader
    // accepts does: no frames, and the canvas and game it had before. The
    // readers set them before they know the frames fit.
    const int32_t oldWidth = Width, oldHeight = Height;
    const TGame oldGame = Game;
    auto refuse = [&] {
        Clear();
        FileFormat = ffNone;
        Width = oldWidth;
        Height = oldHeight;
        Game = oldGame;
    };
    try {
        if (ReadTS(stream)) {
            FileFormat = ffTS;
            // An embedded block already states game and type, so neither is guessed. A one-frame
            // load skips the guess by frame count but is still refined from its pixels.
            if (!EmbeddedPalette) {
                if (!OneFrameLoad)
                    GuessSpriteType(FrameCount());
                RefineSpriteType();
            }
            Saved = true;
            FromFile = true;
            return;
        }
        // Drops the warnings of the rejected TS attempt, so that they are not reported for a TD
        // file.
        m_warnings.clear();
        stream.Seek(start);
        if (ReadTD(stream)) {
            FileFormat = ffTD;
            if (!EmbeddedPalette && !OneFrameLoad)
                GuessSpriteType(FrameCount());
            Saved = true;
            FromFile = true;
        } else {
            m_warnings.clear();
        }
    } catch (const std::bad_alloc &) {
        refuse();
        throw EMemoryLimit("Not enough memory to load \"" + FileName + "\"");
    } catch (const EMemoryLimit &e) {
        refuse();
        throw EMemoryLimit("Cannot load \"" + FileName + "\": " + e.what());
    }
}

void TSHP::AddFrames(int amount, int width, int height)
{
    if (amount <= 0)
        throw EAssertionFailed("TSHP.AddFrames - Amount <= 0", "SHP");
    // Frame boxes store their sides in 16 bits. A side of 0 is allowed and makes frames without
    // pixels.
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF)
        throw EAssertionFailed("TSHP.AddFrames - canvas size out of range", "SHP");
    const int32_t oldWidth = Width, oldHeight = Height;
    // CheckPixelMemory reads the canvas from Width and Height, so the new size is set first and
    // put back if the check throws.
    Width = width;
    Height = height;
    try {
        CheckPixelMemory(Frames.size() + static_cast<uint64_t>(amount), "AddFrames");
    } catch (...) {
        Width = oldWidth;
        Height = oldHeight;
        throw;
    }
    if (FileFormat == ffNone)
        FileFormat = ffTS;
    const size_t canvas = static_cast<size_t>(width) * height;
    Frames.reserve(Frames.size() + static_cast<size_t>(amount));
    for (int i = 0; i < amount; ++i) {
        TSHPFrame &frame = Frames.emplace_back();
        frame.Dirty = true;
        frame.Pixels.assign(canvas, 0);
        // The box starts as the whole canvas; CropFrame can shrink it once there are pixels.
        frame.Width = static_cast<uint16_t>(width);
        frame.Height = static_cast<uint16_t>(height);
    }
}

namespace {

// Index of the first non-zero byte of row[0, width), or width when there is
// none; zero bytes are skipped eight at a time.
int FirstNonZero(const uint8_t *row, int width)
{
    int c = 0;
    // With width 10 and only byte 9 set, the first word is zero, c becomes 8, and the byte loop
    // walks on to 9. A non-zero word stops the loop with c at its start. memcpy allows rows at any
    // alignment.
    for (uint64_t word; c + 8 <= width; c += 8) {
        std::memcpy(&word, row + c, 8);
        if (word != 0)
            break;
    }
    while (c < width && row[c] == 0)
        ++c;
    return c;
}

// Index of the last non-zero byte of row[0, width); the row has one.
int LastNonZero(const uint8_t *row, int width)
{
    // c is one past the last byte still in question. With width 10 and only byte 1 set, bytes 2 to
    // 9 are skipped as one word, c becomes 2 and the result is 1.
    int c = width;
    for (uint64_t word; c >= 8; c -= 8) {
        std::memcpy(&word, row + c - 8, 8);
        if (word != 0)
            break;
    }
    // There is no lower bound, so an all-zero row would read before its start; CropFrame calls
    // this only after FirstNonZero has found a pixel.
    while (row[c - 1] == 0)
        --c;
    return c - 1;
}

} // namespace

void TSHP::CropFrame(int index)
{
    TSHPFrame &frame = GetFrame(index);
    if (!frame.HasPixels())
        return;
    // The smallest and largest column and row of a non-zero pixel; each row
    // is looked at from both ends only.
    int minX = Width - 1, minY = Height - 1, maxX = 0, maxY = 0;
    bool any = false;
    for (int y = 0; y < Height; ++y) {
        const uint8_t *row = frame.Pixels.data() + static_cast<size_t>(y) * Width;
        const int first = FirstNonZero(row, Width);
        if (first == Width)
            continue;
        any = true;
        minX = std::min(minX, first);
        maxX = std::max(maxX, LastNonZero(row, Width));
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (!any) {
        // A frame of zeros gets an empty box at the origin; its Pixels stay allocated.
        frame.X = frame.Y = frame.Width = frame.Height = 0;
        return;
    }
    frame.X = static_cast<uint16_t>(minX);
    frame.Y = static_cast<uint16_t>(minY);
    // Both ends are inclusive, hence the + 1: pixels in columns 3 to 7 give X = 3 and Width = 5.
    frame.Width = static_cast<uint16_t>(maxX - minX + 1);
    frame.Height = static_cast<uint16_t>(maxY - minY + 1);
}

bool TSHP::FrameUsesColour(int colour, int index) const
{
    // Lets RefineSpriteType ask about a frame of an empty sprite and get false.
    if (index < 0 || index >= FrameCount())
        return false;
    const TSHPFrame &frame = GetFrame(index);
    if (!frame.HasPixels())
        return false;
    for (int r = 0; r < frame.Height; ++r) {
        // Only the box is searched, though Pixels holds the whole canvas: with Width 100, X 5 and
        // Y 10, the first row starts at byte 1005.
        const uint8_t *row = frame.Pixels.data() + static_cast<size_t>(Width) * (r + frame.Y) + frame.X;
        if (std::memchr(row, colour, frame.Width))
            return true;
    }
    return false;
}

void TSHP::MarkUsedColours(int index, uint8_t *flags) const
{
    // Flags are only ever set, so UsedColours can gather several frames in one array. The whole
    // canvas counts, including pixels outside the box.
    const TSHPFrame &frame = GetFrame(index);
    // Once a value is marked it never needs looking at again, so whole
    // buffers are walked without branching.
    for (uint8_t value : frame.Pixels)
        flags[value] = 1;
}

std::array<uint8_t, 256> TSHP::UsedColours(int index) const
{
    std::array<uint8_t, 256> flags{};
    if (index < 0) {
        for (int i = 0; i < FrameCount(); ++i)
            MarkUsedColours(i, flags.data());
    } else {
        MarkUsedColours(index, flags.data());
    }
    return flags;
}

// The rules run from the most specific to the most general, and the early returns keep later ones
// from overriding a match. Game may change to RA2 along the way.
void TSHP::GuessSpriteType(int n)
{
    // Cameos.
    if ((n == 1 || n == 2) && Height == 48) {
        if (Width == 60 && (Game == TS || Game == RA2)) {
            SpriteType = stCameo;
            Game = RA2;
            return;
        }
        if (Width == 64 && Game != RA1) {
            SpriteType = stCameo;
            return;
        }
    }
    // Cell-sized canvases.
    if (Width % 24 == 0 && Height % 24 == 0) {
        if (Game == TS) {
            // All even counts match, and of the odd ones only 3 and 5; a 48 x 48 TS sprite of 7
            // frames falls through and ends as an animation.
            if ((n >= 2 && n <= 6) || n % 2 == 0) {
                SpriteType = stBuilding;
                return;
            }
        } else if (Game == TD || Game == RA1) {
            SpriteType = stBuilding;
            return;
        }
    }
    // A TS sprite gets here with 6 or 8 frames only when its canvas is not a multiple of 24;
    // otherwise the rule above has returned.
    if ((Game == TS || Game == RA2) && (n == 6 || n == 8)) {
        Game = RA2;
        SpriteType = stBuilding;
        return;
    }
    if ((n > 3 && n < 100) || n % 2 != 0)
        SpriteType = stAnimation;
    // Deliberately not an else: 64 frames first become an animation and then a unit. A count such
    // as 100 matches neither test and keeps the type it had.
    if (n % 8 == 0 && n > 60)
        SpriteType = stUnit;
}

void TSHP::RefineSpriteType()
{
    if (SpriteType == stUnit && Game == TS && FrameUsesColour(12, 0))
        Game = RA2;
    // The middle frame is where the shadow half of a building would begin, frame 10 of 20; index 1
    // in use there marks a building.
    if (SpriteType == stAnimation && FrameUsesColour(1, FrameCount() / 2))
        SpriteType = stBuilding;
    // Runs last so that it also sees a building found by the rule above.
    if (Game == RA2 && SpriteType == stBuilding && FrameCount() == 8)
        SpriteType = stBuildingIsoSnow;
}

void TSHP::InvalidateFrames()
{
    for (TSHPFrame &frame : Frames)
        frame.Dirty = true;
}

void TSHP::SetPalette(const uint8_t *entries)
{
    std::memcpy(Palette.data(), entries, sizeof(TPalette));
    InvalidateFrames();
}

bool TSHP::HasShadowFrames() const
{
    if (Game != TS && Game != RA2)
        return false;
    // The range test relies on the building types having the consecutive values 1 to 4.
    return (SpriteType >= stBuilding && SpriteType <= stBuildingIsoUrban) || SpriteType == stUnit;
}

bool TSHP::IsShadowFrame(int f) const
{
    // The first half holds the pictures and the rest their shadows: frames 4 to 7 of 8. Since 1 /
    // 2 is 0, f > 0 keeps the frame of a one-frame sprite from counting as a shadow.
    return HasShadowFrames() && f > 0 && f >= FrameCount() / 2;
}

} // namespace korvane
