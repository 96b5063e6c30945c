// SPDX-License-Identifier: MIT
#include "Diff.h"

#include "Repalette.h"

#include <algorithm>
#include <array>

namespace korvane {

namespace {

// Frame f of both sprites over the part of the canvas their boxes cover
// (outside both boxes both are 0): bitmaps of that part, whose pixel (0, 0)
// is canvas pixel (Left, Top). Only what the boxes cover is allocated, so a
// small frame on a huge canvas costs what the frame holds.
struct TCanvasPair {
    // Both bitmaps get the same size, so one pair of loops can walk them together. When neither
    // frame covers any canvas they stay unsized and Left and Top stay 0.
    TBitmap8 A, B;
    int Left = 0, Top = 0;
};

// The part of frame f's box inside its sprite's canvas, as left, top,
// right, bottom; empty (right <= left) for a frame without pixels.
std::array<int, 4> BoxOnCanvas(const TSHP &sprite, int f)
{
    const TSHPFrame &frame = sprite.GetFrame(f);
    // A canvas without area is handled like a frame without pixels: the zero box counts as empty
    // in Canvases.
    if (!frame.HasPixels() || sprite.Width <= 0 || sprite.Height <= 0)
        return {0, 0, 0, 0};
    // Both edges are cut at the canvas size, so a box lying wholly beyond it collapses: X 70 and
    // Width 10 on a canvas 64 wide give 64 and 64, which is empty.
    return {std::min<int>(frame.X, sprite.Width), std::min<int>(frame.Y, sprite.Height),
            std::min<int>(frame.X + frame.Width, sprite.Width), std::min<int>(frame.Y + frame.Height, sprite.Height)};
}

// Joins the two boxes into one area and copies each frame shifted into it, so frames stored with
// different boxes line up pixel by pixel. Frame f must exist in both sprites.
TCanvasPair Canvases(const TSHP &a, const TSHP &b, int f)
{
    const std::array<int, 4> boxA = BoxOnCanvas(a, f), boxB = BoxOnCanvas(b, f);
    const bool emptyA = boxA[2] <= boxA[0] || boxA[3] <= boxA[1], emptyB = boxB[2] <= boxB[0] || boxB[3] <= boxB[1];
    TCanvasPair pair;
    if (emptyA && emptyB)
        return pair;
    // An empty box must stay out of the union, because its zeros would pull the area to the canvas
    // origin: 0,0,0,0 joined with 40,30,50,36 would give 50 x 36 instead of 10 x 6.
    const std::array<int, 4> box = emptyA ? boxB
                                   : emptyB
                                       ? boxA
                                       : std::array<int, 4>{std::min(boxA[0], boxB[0]), std::min(boxA[1], boxB[1]),
                                                            std::max(boxA[2], boxB[2]), std::max(boxA[3], boxB[3])};
    const int width = box[2] - box[0], height = box[3] - box[1];
    // Checked before either SetSize, with a count of 2 for the two bitmaps allocated below.
    CheckPixelMemory(2, width, height, DefaultPixelMemoryLimit, "The comparison of the two frames");
    pair.Left = box[0];
    pair.Top = box[1];
    pair.A.SetSize(width, height);
    pair.B.SetSize(width, height);
    // The offsets are passed row first, then column. They are negative so that canvas pixel (Left,
    // Top) lands on (0, 0).
    a.CopyFrameIndicesToBitmap(f, pair.A, -pair.Top, -pair.Left);
    b.CopyFrameIndicesToBitmap(f, pair.B, -pair.Top, -pair.Left);
    return pair;
}

// Frame f of both sprites as whole canvases of the larger size of the two,
// 0 outside each sprite's own canvas: for the difference picture.
TCanvasPair WholeCanvases(const TSHP &a, const TSHP &b, int f)
{
    // The 0 in each list keeps a negative sprite size from reaching SetSize.
    const int width = std::max({a.Width, b.Width, 0}), height = std::max({a.Height, b.Height, 0});
    CheckPixelMemory(2, width, height, DefaultPixelMemoryLimit, "The comparison of the two canvases");
    TCanvasPair pair;
    pair.A.SetSize(width, height);
    pair.B.SetSize(width, height);
    a.CopyFrameIndicesToBitmap(f, pair.A, 0, 0);
    b.CopyFrameIndicesToBitmap(f, pair.B, 0, 0);
    return pair;
}

// Counts the differing pixels of a frame that both sprites have and tracks their bounds. Equal
// frames return with Pixels at 0, which DiffSprites uses to leave them out.
TFrameDifference CompareFrame(const TSHP &a, const TSHP &b, int f)
{
    const TCanvasPair pair = Canvases(a, b, f);
    TFrameDifference difference;
    difference.Frame = f;
    // The bounds start inside out, so the first differing pixel sets all four. Right and bottom
    // are exclusive: differences at x 2 and x 5 give left 2 and right 6.
    int left = pair.A.Width, top = pair.A.Height, right = 0, bottom = 0;
    for (int y = 0; y < pair.A.Height; ++y) {
        const uint8_t *rowA = pair.A.Row(y), *rowB = pair.B.Row(y);
        for (int x = 0; x < pair.A.Width; ++x) {
            if (rowA[x] == rowB[x])
                continue;
            ++difference.Pixels;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    // The bounds are relative to the joined area, so its origin is added to get canvas
    // coordinates. Without a difference they are still inside out, and Box keeps its default.
    if (difference.Pixels > 0)
        difference.Box = TRect{pair.Left + left, pair.Top + top, pair.Left + right, pair.Top + bottom};
    return difference;
}

// For example, "10" and "12" give "10 in A, 12 in B".
std::string Pair(const std::string &a, const std::string &b)
{
    return a + " in A, " + b + " in B";
}

std::string Size(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

// Relies on what DiffSprites chose to record: two sprites that embed no palette are equal here
// even when their palettes, games or types differ.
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
    // CompareFrame reads frame f from both sprites, so it may only run below the smaller count.
    const int common = std::min(a.FrameCount(), b.FrameCount());
    for (int f = 0; f < common; ++f) {
        TFrameDifference frame = CompareFrame(a, b, f);
        if (frame.Pixels > 0)
            difference.Frames.push_back(frame);
    }
    // Starts where the common frames end, so at most one sprite holds these frames. With 10 frames
    // in A and 12 in B, frames 10 and 11 are added with 'B', no pixel count and an empty box.
    for (int f = common; f < std::max(a.FrameCount(), b.FrameCount()); ++f)
        difference.Frames.push_back({f, a.FrameCount() > f ? 'A' : 'B', 0, {}});
    difference.EmbeddedA = a.EmbeddedPalette;
    difference.EmbeddedB = b.EmbeddedPalette;
    // With only one palette embedded there is nothing to compare entry by entry; EmbeddingDiffers
    // reports that case instead.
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

// Only formats what DiffSprites recorded, without looking at the sprites again. Equal sprites give
// an empty list.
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
        // OnlyIn is a char, so the + appends the letter itself. Such a frame has no count or box
        // to print.
        if (frame.OnlyIn != 0)
            lines.push_back(name + "only in " + frame.OnlyIn);
        else
            lines.push_back(name + std::to_string(frame.Pixels) +
                            (frame.Pixels == 1 ? " pixel differs" : " pixels differ") + " in " +
                            Size(frame.Box.Width(), frame.Box.Height()) + " at " + std::to_string(frame.Box.Left) +
                            "," + std::to_string(frame.Box.Top));
    }
    // The two palette cases exclude each other: DiffSprites fills PaletteEntries only when both
    // sprites embed a palette, and then the embedding does not differ.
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
    // Whole canvases are needed here, not just the boxes, so that image coordinates are canvas
    // coordinates.
    const TCanvasPair pair = WholeCanvases(a, b, f);
    TPNGImage image;
    image.SetSize(pair.A.Width, pair.A.Height);
    for (int y = 0; y < image.Height; ++y) {
        const uint8_t *rowA = pair.A.Row(y), *rowB = pair.B.Row(y);
        for (int x = 0; x < image.Width; ++x) {
            uint8_t *out = image.Pixel(x, y);
            // The comparison is of indices, not colours: two indices that look alike still show as
            // magenta.
            if (rowA[x] != rowB[x]) {
                out[0] = 255;
                out[1] = 0;
                out[2] = 255;
                out[3] = 255;
            } else if (rowB[x] != 0) {
                // The indices are equal in this branch, but the palettes need not be; the colour
                // is taken from b.
                const TRGB colour = b.Palette[rowB[x]];
                // Averages one part colour with three parts 255: 0 becomes 191, 100 becomes 216
                // and 255 stays 255, so the result fits a byte.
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
