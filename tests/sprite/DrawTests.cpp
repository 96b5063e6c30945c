// SPDX-License-Identifier: MIT
// Pixel drawing on a frame: each tool's pixels as tables of small canvases
// (rows of characters, '.' for index 0, a hex digit for 1 to 15), the frame's
// box after each step, the step's record of changed pixels and its undo and
// redo; the shadow-frame rule; the nearest-colour mapping of pasted pictures.
#include "Draw.h"
#include "Errors.h"
#include "NearestColour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace korvane;

namespace {

using TRows = std::vector<std::string>;

uint8_t CellIndex(char c)
{
    return c == '.' ? 0 : static_cast<uint8_t>(std::stoi(std::string(1, c), nullptr, 16));
}

// A TS unit whose frame 0 holds rows, cropped to its non-zero pixels as a
// loaded frame is; frames more frames of 0 follow (the second half of the
// frames are shadow frames).
TSHP SpriteOf(const TRows &rows, int frames = 1)
{
    TSHP sprite;
    sprite.Game = TS;
    sprite.SpriteType = stUnit;
    sprite.AddFrames(frames, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    std::vector<uint8_t> canvas;
    for (const std::string &row : rows)
        for (const char c : row)
            canvas.push_back(CellIndex(c));
    sprite.SetCanvasPixels(0, canvas, false);
    for (int f = 1; f < frames; ++f)
        sprite.CropFrame(f);
    return sprite;
}

TRows RowsOf(const TSHP &sprite, int f = 0)
{
    TRows rows;
    for (int y = 0; y < sprite.Height; ++y) {
        std::string row;
        for (int x = 0; x < sprite.Width; ++x) {
            const uint8_t v = sprite.GetPixelIndex(f, x, y);
            row += v == 0 ? '.' : "0123456789abcdef"[v & 15];
        }
        rows.push_back(row);
    }
    return rows;
}

// The smallest box holding the non-zero pixels, as CropFrame makes it.
TFrameBox CroppedBox(TSHP sprite, int f)
{
    sprite.CropFrame(f);
    return TFrameBox::Of(sprite.GetFrame(f));
}

// The checks every step must pass: the pixels drawn, the box cropped to
// them, the record holding exactly the pixels that differ, and undo and redo
// giving the frame before and after.
void CheckStep(const TSHP &before, const TSHP &after, const TFrameChange &change, const TRows &expected, int f = 0)
{
    EXPECT_EQ(RowsOf(after, f), expected);
    EXPECT_EQ(TFrameBox::Of(after.GetFrame(f)), CroppedBox(after, f));
    EXPECT_EQ(change.BoxAfter, TFrameBox::Of(after.GetFrame(f)));
    EXPECT_EQ(change.BoxBefore, TFrameBox::Of(before.GetFrame(f)));
    size_t differing = 0;
    for (int y = 0; y < before.Height; ++y)
        for (int x = 0; x < before.Width; ++x)
            differing += before.GetPixelIndex(f, x, y) != after.GetPixelIndex(f, x, y);
    EXPECT_EQ(change.Pixels.size(), differing);
    for (const TPixelChange &p : change.Pixels) {
        EXPECT_EQ(p.Before, before.GetPixelIndex(f, p.X, p.Y));
        EXPECT_EQ(p.After, after.GetPixelIndex(f, p.X, p.Y));
    }
    TSHP undone = after;
    UndoFrameChange(undone, change);
    EXPECT_EQ(undone, before);
    EXPECT_EQ(TFrameBox::Of(undone.GetFrame(f)), TFrameBox::Of(before.GetFrame(f)));
    RedoFrameChange(undone, change);
    EXPECT_EQ(undone, after);
    EXPECT_EQ(TFrameBox::Of(undone.GetFrame(f)), TFrameBox::Of(after.GetFrame(f)));
}

// --- lines and dabs ---------------------------------------------------------------------

struct TLineCase {
    const char *Name;
    TCanvasPoint A, B;
    int Size;
    uint8_t Index;
    TRows Start;
    TRows Expected;
};

void PrintTo(const TLineCase &c, std::ostream *os)
{
    *os << c.Name;
}

class Lines : public testing::TestWithParam<TLineCase> {};

TEST_P(Lines, DrawTheirPixels)
{
    const TLineCase &c = GetParam();
    const TSHP before = SpriteOf(c.Start);
    TSHP sprite = before;
    const TFrameChange change = DrawLine(sprite, 0, c.A, c.B, c.Size, c.Index);
    CheckStep(before, sprite, change, c.Expected);
}

const TRows Empty5x4{".....", ".....", ".....", "....."};

INSTANTIATE_TEST_SUITE_P(
    Cases, Lines,
    testing::Values(
        TLineCase{"OnePixel", {2, 1}, {2, 1}, 1, 7, Empty5x4, {".....", "..7..", ".....", "....."}},
        TLineCase{"Horizontal", {4, 2}, {1, 2}, 1, 3, Empty5x4, {".....", ".....", ".3333", "....."}},
        TLineCase{"Diagonal", {0, 0}, {3, 3}, 1, 5, Empty5x4, {"5....", ".5...", "..5..", "...5."}},
        TLineCase{"Shallow", {0, 0}, {4, 2}, 1, 9, Empty5x4, {"9....", ".99..", "...99", "....."}},
        TLineCase{"Steep", {1, 3}, {2, 0}, 1, 4, Empty5x4, {"..4..", "..4..", ".4...", ".4..."}},
        TLineCase{"PastTheCanvas", {3, 1}, {9, 1}, 1, 2, Empty5x4, {".....", "...22", ".....", "....."}},
        TLineCase{"SizeTwo", {1, 1}, {1, 1}, 2, 6, Empty5x4, {".....", ".66..", ".66..", "....."}},
        TLineCase{"SizeThreeAtTheEdge", {0, 0}, {0, 0}, 3, 8, Empty5x4, {"88...", "88...", ".....", "....."}},
        TLineCase{"EraserOverPixels",
                  {0, 1},
                  {4, 1},
                  1,
                  0,
                  {".....", "12345", ".....", "..6.."},
                  {".....", ".....", ".....", "..6.."}},
        TLineCase{"SizeEightIsTheLargest", {3, 3}, {3, 3}, 99, 1, Empty5x4, {"11111", "11111", "11111", "11111"}}));

// --- rectangles ---------------------------------------------------------------------------

struct TRectangleCase {
    const char *Name;
    TCanvasPoint A, B;
    bool Filled;
    TRows Expected;
};

void PrintTo(const TRectangleCase &c, std::ostream *os)
{
    *os << c.Name;
}

class Rectangles : public testing::TestWithParam<TRectangleCase> {};

TEST_P(Rectangles, DrawTheirPixels)
{
    const TRectangleCase &c = GetParam();
    const TSHP before = SpriteOf({"......", ".....a", "......", "......", "......"});
    TSHP sprite = before;
    const TFrameChange change = DrawRectangle(sprite, 0, c.A, c.B, c.Filled, 2);
    CheckStep(before, sprite, change, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rectangles,
    testing::Values(
        TRectangleCase{"Outline", {1, 1}, {4, 3}, false, {"......", ".2222a", ".2..2.", ".2222.", "......"}},
        TRectangleCase{"Filled", {1, 1}, {4, 3}, true, {"......", ".2222a", ".2222.", ".2222.", "......"}},
        TRectangleCase{"CornersSwapped", {4, 3}, {1, 1}, false, {"......", ".2222a", ".2..2.", ".2222.", "......"}},
        TRectangleCase{"OneRow", {0, 4}, {3, 4}, false, {"......", ".....a", "......", "......", "2222.."}},
        TRectangleCase{"PastTheCanvas", {3, 2}, {8, 9}, false, {"......", ".....a", "...222", "...2..", "...2.."}},
        TRectangleCase{"FilledOverAPixel", {4, 0}, {5, 1}, true, {"....22", "....22", "......", "......", "......"}}));

// --- flood fill ---------------------------------------------------------------------------

struct TFillCase {
    const char *Name;
    TCanvasPoint Seed;
    uint8_t Index;
    TRows Start;
    TRows Expected;
};

void PrintTo(const TFillCase &c, std::ostream *os)
{
    *os << c.Name;
}

class Fills : public testing::TestWithParam<TFillCase> {};

TEST_P(Fills, FillTheAreaOfTheSeedsIndex)
{
    const TFillCase &c = GetParam();
    const TSHP before = SpriteOf(c.Start);
    TSHP sprite = before;
    const TFrameChange change = FloodFill(sprite, 0, c.Seed, c.Index);
    CheckStep(before, sprite, change, c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fills,
    testing::Values(
        // The ring's inside is 4-connected to nothing outside it: a diagonal gap
        // does not leak.
        TFillCase{"InsideARing",
                  {2, 2},
                  5,
                  {".....", ".111.", ".1.1.", "..11.", "....."},
                  {".....", ".111.", ".151.", "..11.", "....."}},
        // Index 0 outside the box is filled to the canvas edge.
        TFillCase{"ZeroToTheCanvasEdge",
                  {0, 0},
                  5,
                  {".....", ".111.", ".1.1.", "..11.", "....."},
                  {"55555", "51115", "51.15", "55115", "55555"}},
        TFillCase{"StopsAtOtherIndices",
                  {1, 1},
                  4,
                  {"..2..", ".12..", "11...", "2...."},
                  {"..2..", ".42..", "44...", "2...."}},
        TFillCase{"ANonZeroAreaToZero", {0, 0}, 0, {"33.", "3.3", "...", "..7"}, {"...", "..3", "...", "..7"}},
        TFillCase{"TheSameIndexChangesNothing", {1, 0}, 3, {"33.", "3.3"}, {"33.", "3.3"}},
        TFillCase{"OutsideTheCanvasFillsNothing", {9, 0}, 3, {"...", "..1"}, {"...", "..1"}}));

// --- selections ---------------------------------------------------------------------------

TEST(DrawSelection, PasteKeepsTheFramesPixelsUnderIndexZero)
{
    const TSHP before = SpriteOf({"......", ".9999.", ".9999.", "......"});
    TBitmap8 clip;
    clip.SetSize(3, 2);
    clip.Data = {4, 0, 4, 0, 5, 0};
    TSHP sprite = before;
    const TFrameChange change = PasteIndices(sprite, 0, clip, {2, 1});
    CheckStep(before, sprite, change, {"......", ".9494.", ".9959.", "......"});
    // Partly past the canvas: the part inside is pasted, the box grows to it.
    TSHP edge = before;
    const TFrameChange clipped = PasteIndices(edge, 0, clip, {4, 3});
    CheckStep(before, edge, clipped, {"......", ".9999.", ".9999.", "....4."});
}

TEST(DrawSelection, CopyCutAndMove)
{
    const TSHP before = SpriteOf({"12....", "34....", "......"});
    const TBitmap8 clip = CopyFrameRect(before, 0, {0, 0, 3, 9});
    ASSERT_EQ(clip.Width, 3);
    ASSERT_EQ(clip.Height, 3);
    EXPECT_EQ(clip.Data, (std::vector<uint8_t>{1, 2, 0, 3, 4, 0, 0, 0, 0}));
    EXPECT_EQ(clip.Colours[1], RGBToColour(before.Palette[1]));

    TSHP cut = before;
    CheckStep(before, cut, ClearRect(cut, 0, {1, 0, 1, 2}), {"1.....", "3.....", "......"});

    // The moved pixels leave 0 behind and cover what lies under them, except
    // where they are 0 themselves.
    TSHP moved = before;
    CheckStep(before, moved, MoveRect(moved, 0, {0, 0, 3, 2}, 3, 1), {"......", "...12.", "...34."});
    TSHP overlapping = before;
    CheckStep(before, overlapping, MoveRect(overlapping, 0, {0, 0, 2, 2}, 1, 0), {".12...", ".34...", "......"});
}

// --- shadow frames -------------------------------------------------------------------------

TEST(DrawShadowFrames, EveryToolPutsTheShadowIndexOnAShadowFrame)
{
    // A TS unit of 2 frames: frame 1 is its shadow frame.
    const TSHP before = SpriteOf({"....", "....", "...."}, 2);
    ASSERT_TRUE(before.IsShadowFrame(1));
    EXPECT_EQ(PaintIndex(before, 1, 7), ShadowFrameIndex);
    EXPECT_EQ(PaintIndex(before, 1, 0), 0);
    EXPECT_EQ(PaintIndex(before, 0, 7), 7);

    TSHP sprite = before;
    CheckStep(before, sprite, DrawLine(sprite, 1, {0, 0}, {3, 0}, 1, 7), {"1111", "....", "...."}, 1);
    const TSHP lined = sprite;
    CheckStep(lined, sprite, FloodFill(sprite, 1, {0, 2}, 200), {"1111", "1111", "1111"}, 1);
    const TSHP filled = sprite;
    TBitmap8 clip;
    clip.SetSize(2, 1);
    clip.Data = {9, 0};
    CheckStep(filled, sprite, DrawLine(sprite, 1, {0, 1}, {1, 1}, 1, 0), {"1111", "..11", "1111"}, 1);
    const TSHP erased = sprite;
    CheckStep(erased, sprite, PasteIndices(sprite, 1, clip, {0, 1}), {"1111", "1.11", "1111"}, 1);
    // Frame 0 is no shadow: its index stays.
    TSHP plain = before;
    CheckStep(before, plain, DrawDab(plain, 0, {1, 1}, 1, 7), {"....", ".7..", "...."});
}

// --- the box and the record -----------------------------------------------------------------

TEST(DrawBox, GrowsToWhatIsDrawnAndShrinksToWhatStays)
{
    const TSHP before = SpriteOf({"........", "..3.....", "........", "........", "........"});
    ASSERT_EQ(TFrameBox::Of(before.GetFrame(0)), (TFrameBox{2, 1, 1, 1, true}));
    TSHP sprite = before;
    const TFrameChange grown = DrawDab(sprite, 0, {6, 4}, 1, 5);
    EXPECT_EQ(grown.BoxAfter, (TFrameBox{2, 1, 5, 4, true}));
    CheckStep(before, sprite, grown, {"........", "..3.....", "........", "........", "......5."});
    // Erasing the first pixel leaves the box of the second alone.
    const TSHP two = sprite;
    const TFrameChange shrunk = DrawDab(sprite, 0, {2, 1}, 1, 0);
    EXPECT_EQ(shrunk.BoxAfter, (TFrameBox{6, 4, 1, 1, true}));
    EXPECT_EQ(shrunk.Pixels, (std::vector<TPixelChange>{{2, 1, 3, 0}}));
    CheckStep(two, sprite, shrunk, {"........", "........", "........", "........", "......5."});
    // Erasing the last one leaves an empty box.
    const TSHP one = sprite;
    const TFrameChange emptied = DrawDab(sprite, 0, {6, 4}, 1, 0);
    EXPECT_EQ(emptied.BoxAfter, (TFrameBox{0, 0, 0, 0, true}));
    CheckStep(one, sprite, emptied, TRows(5, "........"));
}

TEST(DrawBox, AFrameWithoutPixelsGetsThemWhenDrawnOn)
{
    TSHP before = SpriteOf({"...", "..."}, 2);
    before.GetFrame(0) = TSHPFrame{}; // no data in the file
    ASSERT_FALSE(before.GetFrame(0).HasPixels());
    TSHP sprite = before;
    const TFrameChange change = DrawDab(sprite, 0, {1, 1}, 1, 4);
    EXPECT_TRUE(sprite.GetFrame(0).HasPixels());
    CheckStep(before, sprite, change, {"...", ".4."});
    // Erasing on it changes nothing at all.
    TSHP erased = before;
    EXPECT_TRUE(DrawDab(erased, 0, {1, 1}, 1, 0).Empty());
    EXPECT_FALSE(erased.GetFrame(0).HasPixels());
}

TEST(DrawRecord, AStepThatChangesNothingLeavesTheFrameAsItWas)
{
    TSHP before = SpriteOf({"....", ".66.", "...."});
    // A frame that stores only part of its box (the rest is 0).
    before.GetFrame(0).Pixels.resize(1);
    TSHP sprite = before;
    const TFrameChange change = DrawDab(sprite, 0, {1, 1}, 1, 6);
    EXPECT_TRUE(change.Empty());
    EXPECT_EQ(sprite.GetFrame(0).Pixels, before.GetFrame(0).Pixels);
    // A pasted clip reaching past the box whose only non-zero pixel is the
    // frame's own: the box grew for it and goes back.
    TBitmap8 clip;
    clip.SetSize(4, 3);
    clip.Row(1)[1] = 6;
    EXPECT_TRUE(PasteIndices(sprite, 0, clip, {0, 0}).Empty());
    EXPECT_EQ(sprite.GetFrame(0).Pixels, before.GetFrame(0).Pixels);
}

TEST(DrawRecord, MergedStepsUndoAsOne)
{
    const TSHP before = SpriteOf({"1.....", "......", "......"});
    TSHP sprite = before;
    TFrameChange stroke = DrawLine(sprite, 0, {0, 2}, {3, 2}, 1, 5);
    MergeFrameChanges(stroke, DrawLine(sprite, 0, {3, 2}, {5, 0}, 1, 5));
    // Over the first pixel and back: it drops out of the record.
    MergeFrameChanges(stroke, DrawDab(sprite, 0, {0, 0}, 1, 9));
    MergeFrameChanges(stroke, DrawDab(sprite, 0, {0, 0}, 1, 1));
    CheckStep(before, sprite, stroke, {"1....5", "....5.", "5555.."});
    EXPECT_EQ(stroke.Pixels.size(), 6u);
}

TEST(DrawRecord, KeepsOnlyTheChangedPixelsOfALargeFrame)
{
    TSHP sprite;
    sprite.AddFrames(1, 640, 480);
    std::fill(sprite.GetFrame(0).Pixels.begin(), sprite.GetFrame(0).Pixels.end(), uint8_t(3));
    const TFrameChange change = DrawLine(sprite, 0, {10, 10}, {19, 10}, 1, 4);
    EXPECT_EQ(change.Pixels.size(), 10u);
    EXPECT_LT(change.Bytes(), 1024u);
}

// --- pictures from other programs -----------------------------------------------------------

TEST(NearestColour, MapsColoursToTheNearestIndexAndClearPixelsToZero)
{
    TPalette palette{};
    palette[0] = RGBTriple(0, 0, 0);
    palette[1] = RGBTriple(0, 0, 0);
    palette[2] = RGBTriple(255, 0, 0);
    palette[3] = RGBTriple(0, 250, 0);
    palette[4] = RGBTriple(255, 0, 0); // equal to 2: the lower index wins
    for (size_t i = 5; i < 256; ++i)
        palette[i] = RGBTriple(0, 0, 200);
    const std::vector<uint8_t> rgba = {
        255, 0,   0,   255, // exactly index 2
        10,  240, 5,   255, // nearest 3
        0,   0,   0,   200, // black: index 1, never 0
        0,   250, 0,   127, // clear enough: 0
        0,   0,   0,   0,   // transparent: 0
        0,   0,   255, 128, // nearest 5
    };
    const TBitmap8 picture = IndicesFromRGBA(rgba, 3, 2, palette);
    EXPECT_EQ(picture.Data, (std::vector<uint8_t>{2, 3, 1, 0, 0, 5}));
    EXPECT_EQ(picture.Colours[3], RGBToColour(palette[3]));
    EXPECT_THROW(IndicesFromRGBA(rgba, 4, 2, palette), EAssertionFailed);
}

} // namespace
