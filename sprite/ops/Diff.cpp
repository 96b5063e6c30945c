// SPDX-License-Identifier: MIT
#include "Diff.h"

#include "Repalette.h"

#include <algorithm>

namespace korvane {

namespace {

// Frame f of both sprites as canvases of indices of the larger size of the
// two, 0 outside each sprite's own canvas.
struct TCanvasPair {
    TBitmap8 A, B;
};

// Both frames are drawn at 0,0, so the two pictures are aligned at their top left corners and a
// difference in canvas size shows at the right and bottom edges only.
TCanvasPair Canvases(const TSHP &a, const TSHP &b, int f)
{
    // The 0 keeps a negative size from reaching SetSize. A 48 x 48 and a 64 x 32 canvas give two
    // bitmaps of 64 x 48, so the callers can walk both with one pair of loop limits.
    const int width = std::max({a.Width, b.Width, 0}), height = std::max({a.Height, b.Height, 0});
    // The count of 2 stands for the two bitmaps below. The check comes before SetSize so that the
    // size is judged before memory is taken.
    CheckPixelMemory(2, width, height, DefaultPixelMemoryLimit, "Diff");
    TCanvasPair pair;
    pair.A.SetSize(width, height);
    pair.B.SetSize(width, height);
    a.CopyFrameIndicesToBitmap(f, pair.A, 0, 0);
    b.CopyFrameIndicesToBitmap(f, pair.B, 0, 0);
    return pair;
}

// Counts the differing pixels and stretches a bounding box around them in one pass. Differences at
// (5,2) and (12,7) alone give Pixels = 2 and the box 5,2 to 13,8, which DifferenceLines prints as
// "8 x 6 at 5,2".
TFrameDifference CompareFrame(const TSHP &a, const TSHP &b, int f)
{
    const TCanvasPair pair = Canvases(a, b, f);
    TFrameDifference difference;
    difference.Frame = f;
    // The box starts inside out, left and top at their largest and right and bottom at 0, so that
    // the first differing pixel sets all four sides.
    int left = pair.A.Width, top = pair.A.Height, right = 0, bottom = 0;
    for (int y = 0; y < pair.A.Height; ++y) {
        const uint8_t *rowA = pair.A.Row(y), *rowB = pair.B.Row(y);
        for (int x = 0; x < pair.A.Width; ++x) {
            if (rowA[x] == rowB[x])
                continue;
            ++difference.Pixels;
            left = std::min(left, x);
            // Right and bottom are exclusive, one past the pixel, so that width and height come
            // from plain subtraction.
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    // For equal frames the four sides are still inside out, so Box keeps its default value
    // instead.
    if (difference.Pixels > 0)
        difference.Box = TRect{left, top, right, bottom};
    return difference;
}

std::string Pair(const std::string &a, const std::string &b)
{
    return a + " in A, " + b + " in B";
}

std::string Size(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

// Games, Types and PaletteEntries count only as far as DiffSprites fills them: two sprites without
// embedded palettes are equal even when their Game values differ.
bool TSpriteDifference::Equal() const
{
    return !CanvasDiffers() && !FrameCountDiffers() && Frames.empty() && !EmbeddingDiffers() &&
           PaletteEntries.empty() && !Games && !Types;
}

TSpriteDifference DiffSprites(const TSHP &a, const TSHP &b)
{
    TSpriteDifference difference;
    difference.WidthA = a.Width;
    difference.HeightA = a.Height;
    difference.WidthB = b.Width;
    difference.HeightB = b.Height;
    difference.FramesA = a.FrameCount();
    difference.FramesB = b.FrameCount();
    const int common = std::min(a.FrameCount(), b.FrameCount());
    for (int f = 0; f < common; ++f) {
        TFrameDifference frame = CompareFrame(a, b, f);
        // Equal frames leave no entry, which lets Equal() test Frames.empty().
        if (frame.Pixels > 0)
            difference.Frames.push_back(frame);
    }
    // With 10 frames in A and 12 in B, common is 10 and this loop adds frames 10 and 11, both
    // marked 'B'. Their pixel count stays 0 and their box empty, since there is nothing to compare
    // them with.
    for (int f = common; f < std::max(a.FrameCount(), b.FrameCount()); ++f)
        difference.Frames.push_back({f, a.FrameCount() > f ? 'A' : 'B', 0, {}});
    difference.EmbeddedA = a.EmbeddedPalette;
    difference.EmbeddedB = b.EmbeddedPalette;
    if (a.EmbeddedPalette && b.EmbeddedPalette)
        for (size_t i = 0; i < a.Palette.size(); ++i)
            if (a.Palette[i] != b.Palette[i])
                difference.PaletteEntries.push_back(static_cast<uint8_t>(i));
    if (a.EmbeddedPalette || b.EmbeddedPalette) {
        if (a.Game != b.Game)
            difference.Games = std::pair(a.Game, b.Game);
        if (a.SpriteType != b.SpriteType)
            difference.Types = std::pair(a.SpriteType, b.SpriteType);
    }
    return difference;
}

// Works from the record alone, without the sprites. The result is empty exactly when Equal() is
// true, so a new kind of difference has to be added in both places.
std::vector<std::string> DifferenceLines(const TSpriteDifference &difference)
{
    std::vector<std::string> lines;
    if (difference.CanvasDiffers())
        lines.push_back("canvas: " +
                        Pair(Size(difference.WidthA, difference.HeightA), Size(difference.WidthB, difference.HeightB)));
    if (difference.FrameCountDiffers())
        lines.push_back("frames: " + Pair(std::to_string(difference.FramesA), std::to_string(difference.FramesB)));
    for (const TFrameDifference &frame : difference.Frames) {
        const std::string name = "frame " + std::to_string(frame.Frame) + ": ";
        // This test has to come first: a frame held by one sprite has Pixels = 0 and would
        // otherwise be reported as "0 pixels differ".
        if (frame.OnlyIn != 0)
            lines.push_back(name + "only in " + frame.OnlyIn);
        else
            lines.push_back(name + std::to_string(frame.Pixels) +
                            (frame.Pixels == 1 ? " pixel differs" : " pixels differ") + " in " +
                            Size(frame.Box.Width(), frame.Box.Height()) + " at " + std::to_string(frame.Box.Left) +
                            "," + std::to_string(frame.Box.Top));
    }
    // PaletteEntries is filled only when both sprites embed a palette, so the two branches can't
    // both apply and one palette line is enough.
    if (difference.EmbeddingDiffers())
        lines.push_back(std::string("palette: embedded in ") + (difference.EmbeddedA ? "A" : "B") + " only");
    else if (!difference.PaletteEntries.empty())
        lines.push_back((difference.PaletteEntries.size() == 1 ? "palette: entry " : "palette: entries ") +
                        IndexRunsText(difference.PaletteEntries) +
                        (difference.PaletteEntries.size() == 1 ? " differs" : " differ"));
    if (difference.Games)
        lines.push_back("game: " +
                        Pair(GameShortName(difference.Games->first), GameShortName(difference.Games->second)));
    if (difference.Types)
        lines.push_back("type: " +
                        Pair(SpriteTypeName(difference.Types->first), SpriteTypeName(difference.Types->second)));
    return lines;
}

TPNGImage DifferenceImage(const TSHP &a, const TSHP &b, int f)
{
    const TCanvasPair pair = Canvases(a, b, f);
    TPNGImage image;
    image.SetSize(pair.A.Width, pair.A.Height);
    for (int y = 0; y < image.Height; ++y) {
        const uint8_t *rowA = pair.A.Row(y), *rowB = pair.B.Row(y);
        for (int x = 0; x < image.Width; ++x) {
            uint8_t *out = image.Pixel(x, y);
            // Tested before the index 0 case, so that a pixel set in a but 0 in b still shows as
            // magenta.
            if (rowA[x] != rowB[x]) {
                out[0] = 255;
                out[1] = 0;
                out[2] = 255;
                out[3] = 255;
            } else if (rowB[x] != 0) {
                // One part colour to three parts white: a channel of 0 becomes 191, 100 becomes
                // 216 and 255 stays 255. Pixels that are 0 in both sprites reach neither branch
                // and keep what SetSize put there.
                const TRGB colour = b.Palette[rowB[x]];
                out[0] = static_cast<uint8_t>((colour.R + 3 * 255) / 4);
                out[1] = static_cast<uint8_t>((colour.G + 3 * 255) / 4);
                out[2] = static_cast<uint8_t>((colour.B + 3 * 255) / 4);
                out[3] = 255;
            }
        }
    }
    return image;
}

} // namespace korvane
