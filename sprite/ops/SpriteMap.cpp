// SPDX-License-Identifier: MIT
#include "SpriteMap.h"

#include "Errors.h"
#include "Halve.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvane {

namespace {

// The largest canvas side a sprite has (AddFrames refuses more).
constexpr int LargestCanvasSide = 0xFFFF;
// The fixed ending as SpriteMapSuffix writes it: 4 + 1 + 4 + 1 + 6 digits and separators, then a
// 4-character extension; both extensions of SheetExtension have that length.
constexpr size_t SuffixLength = 20;

std::string Padded(int value, int digits)
{
    std::string text = std::to_string(value);
    // A negative value gets no padding, since zeros in front of the minus sign would not read back
    // as a number; a value that already fills the width is left whole.
    if (value >= 0 && static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    return text;
}

std::string FileNamePart(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Values for which the grid geometry divides by nothing and AddFrames
// accepts the frames.
bool UsableValues(int sheetWidth, const TSpriteMapFrames &f)
{
    // The upper bound on the width makes sheetWidth / FrameWidth at least 1, so callers can divide
    // and take remainders by the column count. The height is not compared with the sheet here;
    // SpriteMapCell does that for the one cell it cuts.
    return f.FrameWidth >= 1 && f.FrameWidth <= sheetWidth && f.FrameWidth <= LargestCanvasSide && f.FrameHeight >= 1 &&
           f.FrameHeight <= LargestCanvasSide && f.FrameCount >= 1;
}

std::string Num(int64_t value)
{
    return std::to_string(value);
}

} // namespace

TSpriteMapGrid SpriteMapGrid(int n)
{
    if (n <= 0)
        return {};
    // 64-bit because the loops below square c + 1: for n near the top of int, 46341 * 46341 no
    // longer fits 32 bits.
    auto c = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (c * c > n) // the floating-point root may be one too large or small
        --c;
    while ((c + 1) * (c + 1) <= n)
        ++c;
    // Rows grow before columns, so the grid is square or one row taller. For n = 5 it starts at 2
    // x 2, and the third row gives 6 cells, enough. For n = 3 it starts at 1 x 1, a second row
    // gives 2 cells, a second column 4, so the result is 2 x 2.
    int64_t r = c;
    while (c * r < n) {
        ++r;
        if (c * r >= n)
            break;
        ++c;
    }
    return {static_cast<int>(c), static_cast<int>(r)};
}

const char *SheetExtension(TSheetFormat format)
{
    return format == TSheetFormat::PNG ? ".png" : ".bmp";
}

std::string SpriteMapSuffix(int width, int height, int frameCount, TSheetFormat format)
{
    return Padded(width, 4) + "x" + Padded(height, 4) + "-" + Padded(frameCount, 6) + SheetExtension(format);
}

std::string ReplaceSpriteMapExtension(const std::string &chosen, const std::string &suffix)
{
    // The subtraction relies on FileNameExtension returning an ending of chosen, so its length is
    // never more than that of chosen.
    return chosen.substr(0, chosen.size() - FileNameExtension(chosen).size()) + suffix;
}

bool ReadInteger(std::string_view text, int &value)
{
    // from_chars takes a "-" but no "+", and neither after the other.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return false;
    }
    int result = 0;
    // Parsing goes into a local, so a failure leaves the caller's value alone. from_chars stops at
    // the first character it can't use, so "12a" parses as 12 and is refused only because end is
    // not the end of the text.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc() || end != text.data() + text.size())
        return false;
    value = result;
    return true;
}

void ReadSpriteMapSuffix(std::string_view name, TSpriteMapFrames &frames)
{
    if (name.size() < SuffixLength)
        return;
    const std::string_view end = name.substr(name.size() - SuffixLength);
    if (end[4] != 'x' || end[9] != '-')
        return;
    // The results are ignored on purpose: a part that doesn't read keeps the value the caller put
    // there, while the others still apply. Numbers are not range-checked here, so "0000" gives a
    // width of 0, which SpriteMapFramesProblem and UsableValues refuse later.
    ReadInteger(end.substr(0, 4), frames.FrameWidth);
    ReadInteger(end.substr(5, 4), frames.FrameHeight);
    ReadInteger(end.substr(10, 6), frames.FrameCount);
}

TSpriteMapFrames SpriteMapPreset(const TBitmap8 &sheet, const std::string &fileName)
{
    // These defaults must be set before the name is read, because ReadSpriteMapSuffix overrides
    // only what it finds. A 120 x 96 sheet named "walk.bmp" stays one frame of 120 x 96.
    TSpriteMapFrames frames{sheet.Width, sheet.Height, 1};
    ReadSpriteMapSuffix(FileNamePart(fileName), frames);
    return frames;
}

std::string SpriteMapFramesProblem(int sheetWidth, int sheetHeight, const TSpriteMapFrames &f)
{
    if (f.FrameWidth < 1 || f.FrameWidth > sheetWidth || f.FrameWidth > LargestCanvasSide)
        return "The frame width " + Num(f.FrameWidth) + " is not between 1 and the picture's width " +
               Num(std::min(sheetWidth, LargestCanvasSide)) + ".";
    if (f.FrameHeight < 1 || f.FrameHeight > LargestCanvasSide)
        return "The frame height " + Num(f.FrameHeight) + " is not between 1 and " + Num(LargestCanvasSide) + ".";
    if (f.FrameCount < 1)
        return "The frame count " + Num(f.FrameCount) + " is less than 1.";
    // Reached only once the width is known to lie between 1 and the sheet's width, so columns is
    // at least 1 for the next division. With 7 frames in 3 columns, rows is 6 / 3 + 1 = 3; the
    // product with the height is taken in 64 bits so a huge count can't wrap around and appear to
    // fit.
    const int64_t columns = sheetWidth / f.FrameWidth;
    const int64_t rows = (int64_t(f.FrameCount) - 1) / columns + 1;
    if (rows * f.FrameHeight > sheetHeight)
        return Num(f.FrameCount) + " frames of " + Num(f.FrameWidth) + " x " + Num(f.FrameHeight) + " in " +
               Num(columns) + " columns need " + Num(rows) + " rows, " + Num(rows * f.FrameHeight) +
               " pixels high; the picture is " + Num(sheetWidth) + " x " + Num(sheetHeight) + ".";
    return {};
}

bool FramesFit(int sheetWidth, int sheetHeight, const TSpriteMapFrames &frames)
{
    // Asking for the message itself keeps this answer and the reason shown to the user from ever
    // disagreeing.
    return SpriteMapFramesProblem(sheetWidth, sheetHeight, frames).empty();
}

TBitmap8 SpriteMapCell(const TBitmap8 &sheet, const TSpriteMapFrames &frames, int index)
{
    TBitmap8 cell;
    if (!UsableValues(sheet.Width, frames) || index < 0)
        return cell;
    const int columns = sheet.Width / frames.FrameWidth;
    // FrameCount plays no part: a cell past the last counted frame is still returned if it lies
    // inside the sheet. The 64-bit offsets keep a large index from overflowing before the bounds
    // check, after which top fits an int again.
    const int64_t left = int64_t(index % columns) * frames.FrameWidth;
    const int64_t top = int64_t(index / columns) * frames.FrameHeight;
    if (left + frames.FrameWidth > sheet.Width || top + frames.FrameHeight > sheet.Height)
        return cell;
    cell.SetSize(frames.FrameWidth, frames.FrameHeight);
    cell.Colours = sheet.Colours;
    for (int y = 0; y < frames.FrameHeight; ++y)
        std::memcpy(cell.Row(y), sheet.Row(static_cast<int>(top) + y) + left, static_cast<size_t>(frames.FrameWidth));
    return cell;
}

// --- export ----------------------------------------------------------------------

TBitmap8 MakeSpriteMap(const TSHP &sprite, uint64_t pixelLimit)
{
    if (sprite.FrameCount() == 0)
        throw ESpriteError("The sprite has no frames: there is no sprite map to export.");
    if (sprite.Width <= 0 || sprite.Height <= 0)
        throw ESpriteError("The sprite's canvas of " + Num(sprite.Width) + " x " + Num(sprite.Height) +
                           " pixels has no area: there is no sprite map to export.");
    const TSpriteMapGrid grid = SpriteMapGrid(sprite.FrameCount());
    const int64_t width = int64_t(grid.Columns) * sprite.Width, height = int64_t(grid.Rows) * sprite.Height;
    // The int32 bounds must hold before SetSize, which gets both sides cast to int.
    if (uint64_t(width) * uint64_t(height) > pixelLimit || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max())
        throw EMemoryLimit("A sprite map of " + Num(width) + " x " + Num(height) +
                           " pixels would need more than the limit of " + std::to_string(pixelLimit) + " bytes.");
    TBitmap8 sheet;
    sheet.SetSize(static_cast<int>(width), static_cast<int>(height));
    for (size_t i = 0; i < sprite.Palette.size(); ++i)
        sheet.Colours[i] = RGBToColour(sprite.Palette[i]);
    // At least one column, as there are frames (said again for the analyzer,
    // which does not follow FrameCount() from the check above).
    const int columns = std::max(grid.Columns, 1);
    // The target position is passed top first, then left. With 5 frames the grid has 2 columns, so
    // frame 4 goes to row 2, column 0, and the sixth cell is never written.
    for (int i = 0; i < sprite.FrameCount(); ++i)
        sprite.CopyFrameIndicesToBitmap(i, sheet, (i / columns) * sprite.Height, (i % columns) * sprite.Width);
    return sheet;
}

// --- import ----------------------------------------------------------------------

TSHP SpriteFromSpriteMap(const TBitmap8 &sheet, const TSpriteMapFrames &frames, uint64_t pixelLimit)
{
    // Everything below depends on this check: columns is not 0, each cell lies inside the sheet,
    // and both frame sides fit the uint16_t fields.
    const std::string problem = SpriteMapFramesProblem(sheet.Width, sheet.Height, frames);
    if (!problem.empty())
        throw ESpriteError(problem);
    TSHP sprite;
    sprite.Width = frames.FrameWidth;
    sprite.Height = frames.FrameHeight;
    sprite.Frames.resize(static_cast<size_t>(frames.FrameCount));
    const int columns = sheet.Width / frames.FrameWidth;
    const auto width = static_cast<size_t>(frames.FrameWidth);
    uint64_t stored = 0;
    for (int i = 0; i < frames.FrameCount; ++i) {
        const int left = (i % columns) * frames.FrameWidth;
        const int top = (i / columns) * frames.FrameHeight;
        TSHPFrame &frame = sprite.GetFrame(i);
        frame.Width = static_cast<uint16_t>(frames.FrameWidth);
        frame.Height = static_cast<uint16_t>(frames.FrameHeight);
        frame.Present = true;
        frame.Pixels.resize(frame.Area());
        for (int y = 0; y < frames.FrameHeight; ++y)
            std::memcpy(frame.Pixels.data() + static_cast<size_t>(y) * width, sheet.Row(top + y) + left, width);
        // The frame holds its full cell until here. CropFrame cuts the box down, shrink_to_fit
        // asks to give the spare capacity back, and only then is the size counted, so the limit
        // applies to cropped pixels and a large, mostly empty sheet can still pass.
        sprite.CropFrame(i);
        frame.Pixels.shrink_to_fit();
        stored += frame.Pixels.size();
        if (stored > pixelLimit)
            throw EMemoryLimit("The sprite map's frames need more than the limit of " +
                               std::to_string(pixelLimit >> 20) + " MiB of pixel memory");
    }
    sprite.Game = TS;
    sprite.SpriteType = stUnit;
    sprite.SetPaletteFromColours(sheet.Colours.data());
    return sprite;
}

std::string SpriteMapSpriteName(const std::string &sheetFileName)
{
    // The geometry digits stay in the name; only the extension changes.
    return ReplaceSpriteMapExtension(FileNamePart(sheetFileName), ".shp");
}

} // namespace korvane
