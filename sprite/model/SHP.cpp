// SPDX-License-Identifier: MIT
#include "SHP.h"

#include "Errors.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace korvane {

// The name tables are indexed by the enum's value, so their order must follow the enum's.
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

// The four FromInt functions check a plain number before the cast, so a value outside the enum
// becomes nullopt instead of an invalid enumerator.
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

// The int overloads answer an empty string for a number out of range, never null, and the enum
// overloads below go through them.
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
    return CompressionName(ToIndex(mode));
}

const char *const TheaterNames[TheaterCount] = {
    "Default", "Temperate", "Snow", "Urban", "Lunar", "Desert", "New Urban", "Interior", "Winter",
};
const TPalExt TheaterExtensions[TheaterCount] = {
    {".shp", 0}, {".tem", 1}, {".sno", 2}, {".urb", 3}, {".lun", 4}, {".des", 5}, {".ubn", 6}, {".int", 7}, {".win", 8},
};

// The comparison is exact: the extension needs its dot and lower case, so ".SNO" gives 0. An
// unknown extension gives the same 0 as ".shp".
uint8_t TheaterFromExtension(const std::string &ext)
{
    for (const TPalExt &row : TheaterExtensions)
        if (ext == row.Ext)
            return row.Theater;
    return 0;
}

bool IsSHPExtension(const std::string &ext)
{
    std::string lower = ext;
    // The lambda takes an unsigned char because std::tolower is undefined for the negative values
    // a plain char can have.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::any_of(std::begin(TheaterExtensions), std::end(TheaterExtensions),
                       [&](const TPalExt &row) { return lower == row.Ext; });
}

std::string WithTrailingSeparator(const std::string &path)
{
    // An empty path stays empty and so still means the current folder; adding a separator would
    // turn it into the root.
    if (path.empty() || path.back() == '/')
        return path;
    // A trailing backslash is replaced, not followed, so "art\" becomes "art/".
    if (path.back() == '\\')
        return path.substr(0, path.size() - 1) + "/";
    return path + "/";
}

// ---------------------------------------------------------------------------

namespace {

// The palette of a sprite without one: the transparent colour, then 255
// greys from black to white. Made once; every sprite copies it.
const TPalette &DefaultGreyPalette()
{
    static const TPalette palette = [] {
        TPalette greys{};
        greys[0] = TransparentColour;
        for (int i = 0; i <= 254; ++i) {
            // The 255 entries spread over 256 levels: i * 255 / 254 is i itself up to 253, and 254
            // gives 255. Grey 254 is the one level left out.
            const auto grey = static_cast<uint8_t>(i * 255 / 254);
            greys[static_cast<size_t>(i) + 1] = RGBTriple(grey, grey, grey);
        }
        return greys;
    }();
    return palette;
}

} // namespace

TSHP::TSHP() : TSHPFields{.Palette = DefaultGreyPalette()} {}

std::string FormatWarning(const TLoadWarning &warning)
{
    // A negative frame number marks a warning about the file as a whole.
    const std::string where = warning.Frame < 0 ? std::string("file") : "frame " + std::to_string(warning.Frame);
    return where + ", byte " + std::to_string(warning.Offset) + ": " + warning.What;
}

bool operator==(const TSHPFrame &a, const TSHPFrame &b)
{
    // Once the boxes match, both frames have the same area, which the comparison of the stores
    // below relies on.
    if (a.X != b.X || a.Y != b.Y || a.Width != b.Width || a.Height != b.Height || a.Present != b.Present)
        return false;
    // The shorter store stands for the same bytes followed by zeros.
    const std::vector<uint8_t> &shorter = a.Pixels.size() <= b.Pixels.size() ? a.Pixels : b.Pixels;
    const std::vector<uint8_t> &longer = a.Pixels.size() <= b.Pixels.size() ? b.Pixels : a.Pixels;
    const size_t area = a.Area();
    // For a box of 4 x 2 with 5 and 8 bytes stored, the first 5 are compared and the other 3 of
    // the longer store must be 0. Bytes beyond the area are ignored.
    const size_t common = std::min(shorter.size(), area);
    if (common > 0 && std::memcmp(shorter.data(), longer.data(), common) != 0)
        return false;
    const size_t end = std::min(longer.size(), area);
    return std::all_of(longer.begin() + static_cast<std::ptrdiff_t>(common),
                       longer.begin() + static_cast<std::ptrdiff_t>(end), [](uint8_t v) { return v == 0; });
}

void CheckPixelMemory(uint64_t frames, int32_t width, int32_t height, uint64_t pixelLimit, const char *what)
{
    const uint64_t canvas = uint64_t(static_cast<uint32_t>(width)) * static_cast<uint32_t>(height);
    // Dividing the limit avoids a product that could overflow. A 100 x 50 canvas under a limit of
    // 1,000,000 allows 200 frames. An empty canvas passes with any number of frames, and the test
    // also keeps zero out of the division.
    if (canvas != 0 && frames > pixelLimit / canvas)
        throw EMemoryLimit(std::string(what) + ": " + std::to_string(frames) + " frames of " + std::to_string(width) +
                           " x " + std::to_string(height) + " pixels need more than the limit of " +
                           std::to_string(pixelLimit >> 20) + " MiB of pixel memory");
}

void TSHP::AddFrames(int amount, int width, int height, uint64_t pixelLimit)
{
    if (amount <= 0)
        throw EAssertionFailed("TSHP.AddFrames - Amount <= 0", "SHP");
    if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF)
        throw EAssertionFailed("TSHP.AddFrames - canvas size out of range", "SHP");
    // The frames already there are counted at the new canvas size too. All the checks come before
    // the first change, so a refused call leaves the sprite as it was.
    CheckPixelMemory(Frames.size() + static_cast<uint64_t>(amount), width, height, pixelLimit, "The frames");
    // The canvas size belongs to the whole sprite, so it changes for the existing frames as well,
    // while their boxes stay as they are.
    Width = width;
    Height = height;
    const size_t canvas = static_cast<size_t>(width) * height;
    Frames.reserve(Frames.size() + static_cast<size_t>(amount));
    for (int i = 0; i < amount; ++i) {
        TSHPFrame &frame = Frames.emplace_back();
        frame.Present = true;
        frame.Pixels.assign(canvas, 0);
        frame.Width = static_cast<uint16_t>(width);
        frame.Height = static_cast<uint16_t>(height);
    }
}

namespace {

// Index of the first non-zero byte of row[0, width), or width when there is
// none; zero bytes are skipped eight at a time.
size_t FirstNonZero(const uint8_t *row, size_t width)
{
    // A word is tested for zero as a whole, so byte order doesn't matter. With the first non-zero
    // byte at 10, the word at 0 is skipped, the one at 8 stops the loop, and the byte loop walks
    // from 8 to 10.
    size_t c = 0;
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
size_t LastNonZero(const uint8_t *row, size_t width)
{
    // Works back from the end as FirstNonZero works forward, with c one past the bytes still to be
    // looked at.
    size_t c = width;
    for (uint64_t word; c >= 8; c -= 8) {
        std::memcpy(&word, row + c - 8, 8);
        if (word != 0)
            break;
    }
    // There is no lower bound here: a row of zeros would run off its start, so callers must have
    // found a non-zero byte first.
    while (row[c - 1] == 0)
        --c;
    return c - 1;
}

} // namespace

// Shrinks the box to the smallest one that holds the non-zero pixels, without moving any of them
// on the canvas.
void TSHP::CropFrame(int index)
{
    TSHPFrame &frame = GetFrame(index);
    if (!frame.HasPixels())
        return;
    // The smallest and largest column and row of a non-zero pixel inside the
    // box (nothing outside it is non-zero); each row is looked at from both
    // ends only.
    size_t minX = SIZE_MAX, minY = SIZE_MAX, maxX = 0, maxY = 0;
    bool any = false;
    for (size_t r = 0; r < frame.Height; ++r) {
        const std::span<const uint8_t> row = frame.StoredRow(r);
        const size_t first = FirstNonZero(row.data(), row.size());
        // Covers a row of zeros and also a row with nothing stored, where both values are 0. It
        // also guarantees LastNonZero the byte it needs.
        if (first == row.size())
            continue;
        any = true;
        minX = std::min(minX, first);
        maxX = std::max(maxX, LastNonZero(row.data(), row.size()));
        minY = std::min(minY, r);
        maxY = std::max(maxY, r);
    }
    // A blank frame ends as a 0 x 0 box at the origin with no store; Present is not touched.
    if (!any) {
        frame.X = frame.Y = frame.Width = frame.Height = 0;
        frame.Pixels.clear();
        return;
    }
    const size_t width = maxX - minX + 1, height = maxY - minY + 1;
    // The rows are copied into a new buffer because the spans still point into the old store. The
    // box fields change after the loop for the same reason: StoredRow reads the old box until
    // then.
    std::vector<uint8_t> pixels(width * height, 0);
    for (size_t r = 0; r < height; ++r) {
        const std::span<const uint8_t> row = frame.StoredRow(minY + r);
        // A row whose stored part ends at or before minX has nothing to copy, and the subtraction
        // would wrap around. The zeros already in the buffer stand for it.
        if (row.size() > minX)
            std::memcpy(pixels.data() + r * width, row.data() + minX, std::min(width, row.size() - minX));
    }
    // The offset is added to the old position: a box at X 10 with pixels in columns 3 to 7 becomes
    // a box at X 13, 5 wide.
    frame.X = static_cast<uint16_t>(frame.X + minX);
    frame.Y = static_cast<uint16_t>(frame.Y + minY);
    frame.Width = static_cast<uint16_t>(width);
    frame.Height = static_cast<uint16_t>(height);
    frame.Pixels = std::move(pixels);
}

bool TSHP::FrameUsesColour(int colour, int index) const
{
    // An index out of range is answered with false and not passed to GetFrame, so RefineSpriteType
    // can ask about a sprite without frames.
    if (index < 0 || index >= FrameCount())
        return false;
    const TSHPFrame &frame = GetFrame(index);
    if (!frame.HasPixels())
        return false;
    const size_t area = frame.Area();
    const size_t stored = std::min(frame.Pixels.size(), area);
    if (stored > 0 && std::memchr(frame.Pixels.data(), colour, stored))
        return true;
    // Everything a box does not store is 0.
    return colour == 0 && stored < area;
}

// Marks are added and never cleared, so UsedColours can gather many frames in one table. flags
// must have room for 256 entries.
void TSHP::MarkUsedColours(int index, uint8_t *flags) const
{
    const TSHPFrame &frame = GetFrame(index);
    if (!frame.HasPixels())
        return;
    // Once a value is marked it never needs looking at again, so whole
    // buffers are walked without branching.
    const size_t stored = std::min(frame.Pixels.size(), frame.Area());
    for (size_t i = 0; i < stored; ++i)
        flags[frame.Pixels[i]] = 1;
    // A frame with pixels is a whole canvas of them: what its box does not
    // store or cover is index 0.
    const uint64_t canvas =
        uint64_t(static_cast<uint32_t>(std::max(Width, 0))) * static_cast<uint32_t>(std::max(Height, 0));
    if (stored < canvas)
        flags[0] = 1;
}

std::array<uint8_t, 256> TSHP::UsedColours(int index) const
{
    std::array<uint8_t, 256> flags{};
    // A negative index asks for the colours of all frames together.
    if (index < 0) {
        for (int i = 0; i < FrameCount(); ++i)
            MarkUsedColours(i, flags.data());
    } else {
        MarkUsedColours(index, flags.data());
    }
    return flags;
}

uint8_t TSHP::GetPixelIndex(int f, int x, int y) const
{
    const TSHPFrame &frame = GetFrame(f);
    if (x < 0 || y < 0 || x >= Width || y >= Height || !frame.HasPixels())
        return 0;
    // The sums are made in int, so a box reaching past 65535 doesn't wrap. Canvas pixels outside
    // the box are index 0.
    if (x < frame.X || y < frame.Y || x >= frame.X + frame.Width || y >= frame.Y + frame.Height)
        return 0;
    return frame.BoxPixel(static_cast<size_t>(x - frame.X), static_cast<size_t>(y - frame.Y));
}

std::vector<uint8_t> TSHP::CanvasPixels(int f, uint64_t pixelLimit) const
{
    const TSHPFrame &frame = GetFrame(f);
    // A negative size counts as 0, so the result is then empty instead of a huge allocation.
    const auto width = static_cast<size_t>(std::max(Width, 0)), height = static_cast<size_t>(std::max(Height, 0));
    if (width == 0 || height == 0)
        return {};
    CheckPixelMemory(1, Width, Height, pixelLimit, "A frame's canvas");
    std::vector<uint8_t> canvas(width * height, 0);
    if (!frame.HasPixels())
        return canvas;
    // The box is clipped to the canvas, whoever set it.
    const size_t x0 = std::min<size_t>(frame.X, width), y0 = std::min<size_t>(frame.Y, height);
    const size_t columns = std::min<size_t>(frame.Width, width - x0),
                 rows = std::min<size_t>(frame.Height, height - y0);
    for (size_t r = 0; r < rows; ++r) {
        const std::span<const uint8_t> row = frame.StoredRow(r);
        // The store is a prefix of the box in row order, so after one empty row the later ones are
        // empty too.
        if (row.empty())
            break;
        std::memcpy(canvas.data() + (y0 + r) * width + x0, row.data(), std::min(columns, row.size()));
    }
    return canvas;
}

void TSHP::SetCanvasPixels(int f, std::span<const uint8_t> canvas, bool keepBox)
{
    TSHPFrame &frame = GetFrame(f);
    const auto width = static_cast<size_t>(std::max(Width, 0)), height = static_cast<size_t>(std::max(Height, 0));
    // The copy below trusts the canvas size, so a buffer of another size is refused before the
    // frame is changed.
    if (canvas.size() != width * height)
        throw EAssertionFailed("TSHP.SetCanvasPixels - canvas size differs", "SHP");
    // Without keepBox the box first grows to the whole canvas, so no pixel is lost, and CropFrame
    // shrinks it again at the end. With keepBox, canvas pixels outside the box are dropped.
    if (!keepBox) {
        frame.X = frame.Y = 0;
        frame.Width = static_cast<uint16_t>(width);
        frame.Height = static_cast<uint16_t>(height);
    }
    const size_t x0 = std::min<size_t>(frame.X, width), y0 = std::min<size_t>(frame.Y, height);
    const size_t columns = std::min<size_t>(frame.Width, width - x0),
                 rows = std::min<size_t>(frame.Height, height - y0);
    frame.Present = true;
    // The whole box is stored and zeroed first, so a part of it that hangs over the canvas edge
    // reads as 0.
    frame.Pixels.assign(frame.Area(), 0);
    // Source and target rows have different strides: the canvas steps by its width, the store by
    // the box's width.
    if (columns > 0)
        for (size_t r = 0; r < rows; ++r)
            std::memcpy(frame.Pixels.data() + r * frame.Width, canvas.data() + (y0 + r) * width + x0, columns);
    if (!keepBox)
        CropFrame(f);
}

// The buffer must hold the box's full area. The stored bytes come first and zeros fill the rest,
// so nothing in it keeps an earlier value.
void TSHP::CopyFrameBox(int index, uint8_t *buffer) const
{
    const TSHPFrame &frame = GetFrame(index);
    const size_t area = frame.Area();
    const size_t stored = frame.HasPixels() ? std::min(frame.Pixels.size(), area) : 0;
    if (stored > 0)
        std::memcpy(buffer, frame.Pixels.data(), stored);
    if (area > stored)
        std::memset(buffer + stored, 0, area - stored);
}

void TSHP::CopyFrameIndicesToBitmap(int f, TBitmap8 &bitmap, int top, int left) const
{
    const TSHPFrame &frame = GetFrame(f);
    // A frame without pixels leaves the bitmap as it is, while a blank frame that has pixels
    // clears its area to 0.
    if (!frame.HasPixels() || Width <= 0 || Height <= 0)
        return;
    // The canvas outside the box is 0; only the part that lands inside the
    // bitmap is copied.
    const int firstColumn = std::max(0, -left);
    const int lastColumn = std::min(Width, bitmap.Width - left);
    if (lastColumn <= firstColumn)
        return;
    const auto span = static_cast<size_t>(lastColumn - firstColumn);
    for (int r = std::max(0, -top); r < Height && top + r < bitmap.Height; ++r) {
        uint8_t *out = bitmap.Row(top + r) + left + firstColumn;
        // Cleared before the box test, so rows above and below the box, and columns beside it,
        // also overwrite what the bitmap held.
        std::memset(out, 0, span);
        if (r < frame.Y || r >= frame.Y + frame.Height)
            continue;
        const std::span<const uint8_t> row = frame.StoredRow(static_cast<size_t>(r - frame.Y));
        // Columns of the row that lie in [firstColumn, lastColumn).
        const int from = std::max<int>(firstColumn, frame.X);
        // The stored part may end before the box does. An empty row makes this no greater than
        // from, and nothing is copied.
        const int to = std::min<int>({lastColumn, frame.X + static_cast<int>(row.size()), Width});
        if (to > from)
            std::memcpy(out + (from - firstColumn), row.data() + (from - frame.X), static_cast<size_t>(to - from));
    }
}

// Guesses from the frame count n, the canvas size and Game, and may change Game too. The tests run
// from the most specific to the most general, and the early returns keep later ones from
// overriding a match.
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
        // For TS an odd count above 6, or a single frame, is not settled here and goes on to the
        // general rules. RA2 has no rule in this block.
        if (Game == TS) {
            if ((n >= 2 && n <= 6) || n % 2 == 0) {
                SpriteType = stBuilding;
                return;
            }
        } else if (Game == TD || Game == RA1) {
            SpriteType = stBuilding;
            return;
        }
    }
    // A TS sprite gets here with 6 or 8 frames only when its canvas is not cell-sized, as the
    // block above returns for those counts.
    if ((Game == TS || Game == RA2) && (n == 6 || n == 8)) {
        Game = RA2;
        SpriteType = stBuilding;
        return;
    }
    // These two tests don't return, so their order matters: 64 frames are first an animation and
    // then a unit. A count such as 2 or 100 meets neither and leaves SpriteType unchanged.
    if ((n > 3 && n < 100) || n % 2 != 0)
        SpriteType = stAnimation;
    if (n % 8 == 0 && n > 60)
        SpriteType = stUnit;
}

void TSHP::RefineSpriteType()
{
    // The steps build on each other: an RA2 animation of 8 frames whose frame 4 uses colour 1
    // becomes a building in the second step and an IsoSnow building in the third.
    if (SpriteType == stUnit && Game == TS && FrameUsesColour(12, 0))
        Game = RA2;
    if (SpriteType == stAnimation && FrameUsesColour(1, FrameCount() / 2))
        SpriteType = stBuilding;
    if (Game == RA2 && SpriteType == stBuilding && FrameCount() == 8)
        SpriteType = stBuildingIsoSnow;
}

void TSHP::SetPalette(const uint8_t *entries)
{
    // entries must hold a whole TPalette in its own memory layout. EmbeddedPalette stays as it is,
    // unlike in SetPaletteFromColours.
    std::memcpy(Palette.data(), entries, sizeof(TPalette));
}

void TSHP::SetPaletteFromColours(const uint32_t *colours)
{
    EmbeddedPalette = true;
    for (size_t i = 0; i < Palette.size(); ++i)
        Palette[i] = ColourToRGB(colours[i]);
}

bool TSHP::HasShadowFrames() const
{
    if (Game != TS && Game != RA2)
        return false;
    // The range test relies on the building types standing next to each other in the enum, from
    // stBuilding to stBuildingIsoUrban.
    return (SpriteType >= stBuilding && SpriteType <= stBuildingIsoUrban) || SpriteType == stUnit;
}

bool TSHP::IsShadowFrame(int f) const
{
    // With a single frame the half is 0, and f > 0 keeps that frame from counting as its own
    // shadow.
    return HasShadowFrames() && f > 0 && f >= FrameCount() / 2;
}

int TSHP::ShadowFrameOf(int f) const
{
    // With 5 frames the half is 2: frames 0 and 1 have their shadows in 2 and 3. Frame 4 also
    // counts as a shadow for IsShadowFrame, but no frame is paired with it.
    const int half = FrameCount() / 2;
    return HasShadowFrames() && f >= 0 && f < half ? f + half : -1;
}

int TSHP::AnimationFrameCount(bool shadowsDrawn) const
{
    const int count = FrameCount();
    // The count is halved when the second half is drawn as shadows under the first. A single frame
    // stays 1, where halving would leave no frames to play.
    return shadowsDrawn && HasShadowFrames() && count >= 2 ? count / 2 : count;
}

} // namespace korvane
