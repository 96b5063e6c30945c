// SPDX-License-Identifier: MIT
// Sprite maps: the grid, the name ending, the geometry read back, the sheet
// built from a sprite and the sprite cut from a sheet, and the lossless round
// trip over the corpus.
#include "TestSupport.h"

#include "Errors.h"
#include "Load.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "Save.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

using namespace korvane;

namespace {

// --- grid -----------------------------------------------------------------------------

struct TGridCase {
    int Frames;
    TSpriteMapGrid Grid;
};

void PrintTo(const TGridCase &c, std::ostream *os)
{
    *os << c.Frames << " frames";
}

class SpriteMapGridTable : public testing::TestWithParam<TGridCase> {};

// Compares the whole grid at once, columns first and rows second, so a result with the two swapped
// fails wherever they differ.
TEST_P(SpriteMapGridTable, GivesColumnsAndRows)
{
    EXPECT_EQ(SpriteMapGrid(GetParam().Frames), GetParam().Grid);
}

// The counts sit on both sides of each change of shape. With c columns the grid holds up to c * (c
// + 1) frames before a column is added: 12 frames still make 3 x 4, while 13 make 4 x 4. No frames
// give an empty grid.
INSTANTIATE_TEST_SUITE_P(Counts, SpriteMapGridTable,
                         testing::Values(TGridCase{1, {1, 1}}, TGridCase{2, {1, 2}}, TGridCase{3, {2, 2}},
                                         TGridCase{4, {2, 2}}, TGridCase{5, {2, 3}}, TGridCase{6, {2, 3}},
                                         TGridCase{7, {3, 3}}, TGridCase{9, {3, 3}}, TGridCase{10, {3, 4}},
                                         TGridCase{12, {3, 4}}, TGridCase{13, {4, 4}}, TGridCase{16, {4, 4}},
                                         TGridCase{17, {4, 5}}, TGridCase{20, {4, 5}}, TGridCase{32, {6, 6}},
                                         TGridCase{50, {7, 8}}, TGridCase{65535, {256, 256}}, TGridCase{0, {0, 0}}));

// Checks the rules the table can only sample. For 50 frames the grid is 7 x 8: its 56 cells are
// enough, rows exceed columns by one, and seven rows would hold only 49, so the eighth is needed.
TEST(SpriteMapGrid, AlwaysHoldsEveryFrameWithRowsEqualToColumnsOrOneMore)
{
    for (int n = 1; n <= 5000; ++n) {
        const TSpriteMapGrid g = SpriteMapGrid(n);
        ASSERT_GE(g.Columns * g.Rows, n) << n;
        ASSERT_TRUE(g.Rows == g.Columns || g.Rows == g.Columns + 1) << n;
        ASSERT_LT(g.Columns * (g.Rows - 1), n) << n << ": a whole row is empty";
    }
}

// --- names ----------------------------------------------------------------------------

TEST(SpriteMapSuffix, PadsToFourAndSixDigitsAndWritesLongerNumbersInFull)
{
    // The ending is four digits, x, four digits, a hyphen, six digits and a four-character
    // extension, 20 characters in all. ReadSpriteMapSuffix relies on that fixed layout to find the
    // numbers again.
    EXPECT_EQ(SpriteMapSuffix(60, 48, 32), "0060x0048-000032.bmp");
    EXPECT_EQ(SpriteMapSuffix(60, 48, 32).size(), 20u);
    EXPECT_EQ(SpriteMapSuffix(60, 48, 32, TSheetFormat::PNG), "0060x0048-000032.png");
    // The digit counts are minimums. Cutting a number to fit would record a false size, so the
    // ending grows instead, here to 23 characters.
    EXPECT_EQ(SpriteMapSuffix(12345, 65535, 1234567), "12345x65535-1234567.bmp");
    EXPECT_EQ(SpriteMapSuffix(1, 9999, 999999), "0001x9999-999999.bmp");
}

struct TNameCase {
    const char *Chosen;
    const char *Written;
};

void PrintTo(const TNameCase &c, std::ostream *os)
{
    *os << c.Chosen;
}

class SpriteMapNameRule : public testing::TestWithParam<TNameCase> {};

TEST_P(SpriteMapNameRule, ReplacesTheExtensionOfTheFileNamePart)
{
    // The suffix is the same for all rows; only the way the chosen name is split varies.
    EXPECT_EQ(ReplaceSpriteMapExtension(GetParam().Chosen, SpriteMapSuffix(60, 48, 32)), GetParam().Written);
}

// Only the last dot after the last slash starts an extension: the dot in /my.maps stays, and
// tank.old.bmp loses just .bmp. For /maps/.bmp the whole name counts as extension, so the suffix
// alone remains.
INSTANTIATE_TEST_SUITE_P(Names, SpriteMapNameRule,
                         testing::Values(TNameCase{"/maps/unit.bmp", "/maps/unit0060x0048-000032.bmp"},
                                         TNameCase{"tank.bmp", "tank0060x0048-000032.bmp"},
                                         TNameCase{"tank", "tank0060x0048-000032.bmp"},
                                         TNameCase{"/my.maps/tank", "/my.maps/tank0060x0048-000032.bmp"},
                                         TNameCase{"/maps/tank.old.bmp", "/maps/tank.old0060x0048-000032.bmp"},
                                         TNameCase{"/maps/.bmp", "/maps/0060x0048-000032.bmp"}));

// --- the geometry read back ---------------------------------------------------------------

struct TSuffixCase {
    const char *Name;
    TSpriteMapFrames Expected; // from a start of 96 x 160, 1 frame
};

void PrintTo(const TSuffixCase &c, std::ostream *os)
{
    *os << c.Name;
}

class ReadSpriteMapSuffixTable : public testing::TestWithParam<TSuffixCase> {};

// Each of the three numbers is taken or left on its own, so one unreadable part does not spoil the
// others.
TEST_P(ReadSpriteMapSuffixTable, OverridesOnlyTheReadableParts)
{
    // The starting values appear in none of the names, which makes it plain whether a number was
    // read or left alone.
    TSpriteMapFrames frames{96, 160, 1};
    ReadSpriteMapSuffix(GetParam().Name, frames);
    EXPECT_EQ(frames, GetParam().Expected);
}

// The last 20 characters are split at fixed places. In walk00a2x0040-000010.bmp the width part
// 00a2 is no number, so 96 stays while 40 and 10 are read. Wrong separators or too few characters
// leave all three alone. A sign may take one of the four places, so -001 reads as -1.
INSTANTIATE_TEST_SUITE_P(
    Names, ReadSpriteMapSuffixTable,
    testing::Values(TSuffixCase{"walk0032x0040-000010.bmp", {32, 40, 10}},
                    TSuffixCase{"0032x0040-000010.bmp", {32, 40, 10}},     // exactly 20 characters
                    TSuffixCase{"walk0032x0040-000010.png", {32, 40, 10}}, // the extension is not looked at
                    TSuffixCase{"walk0032x0040-000010.xyz", {32, 40, 10}},
                    TSuffixCase{"walk00a2x0040-000010.bmp", {96, 40, 10}}, // letters among the digits
                    TSuffixCase{"walk0032x00b0-0000c0.bmp", {32, 160, 1}},
                    TSuffixCase{"walkabcdxefgh-ijklmn.bmp", {96, 160, 1}},
                    TSuffixCase{"walk 032x0040-000010.bmp", {96, 40, 10}}, // a space is no digit
                    TSuffixCase{"walk0032-0040x000010.bmp", {96, 160, 1}}, // separators swapped
                    TSuffixCase{"032x0040-000010.bmp", {96, 160, 1}},      // 19 characters
                    TSuffixCase{"walk.bmp", {96, 160, 1}},
                    TSuffixCase{"walk0000x0040-000000.bmp", {0, 40, 0}}, // read, refused later by FramesFit
                    TSuffixCase{"walk-001x+040-000010.bmp", {-1, 40, 10}}));

// Stricter than the usual conversion functions, which skip leading spaces and stop at the first
// odd character: the whole text must be one optional sign followed by digits.
TEST(ReadInteger, AcceptsASignAndDigitsOnly)
{
    int value = 5;
    EXPECT_TRUE(ReadInteger("0032", value));
    EXPECT_EQ(value, 32);
    EXPECT_TRUE(ReadInteger("-7", value));
    EXPECT_EQ(value, -7);
    // 99999999999 consists of digits only but is too large for an int, so it is refused as well,
    // not wrapped or clamped.
    for (const char *text : {"", "+", "-", " 1", "1 ", "1x", "0x10", "99999999999", "++1", "+-1", "-+1", "1.0"}) {
        // Set again for each text, so that a value changed by one failure cannot hide or cause
        // another.
        value = 5;
        EXPECT_FALSE(ReadInteger(text, value)) << text;
        EXPECT_EQ(value, 5) << text;
    }
}

struct TFitCase {
    const char *Name;
    int SheetWidth, SheetHeight;
    TSpriteMapFrames Frames;
    bool Fits;
};

void PrintTo(const TFitCase &c, std::ostream *os)
{
    *os << c.Name;
}

class FramesFitTable : public testing::TestWithParam<TFitCase> {};

// Two functions answer the same question, one with a bool and one with a text that is empty when
// the frames fit. Testing both against one table keeps them from drifting apart.
TEST_P(FramesFitTable, DecidesWhetherTheLastFrameLiesInside)
{
    const TFitCase &c = GetParam();
    EXPECT_EQ(FramesFit(c.SheetWidth, c.SheetHeight, c.Frames), c.Fits);
    EXPECT_EQ(SpriteMapFramesProblem(c.SheetWidth, c.SheetHeight, c.Frames).empty(), c.Fits);
}

// A 96 x 160 sheet has 3 columns and 4 rows of 32 x 40, so 12 frames fit and 13 do not. At a width
// of 100 the last 4 pixels form no column, and a fourth frame would need a second row. For the
// huge count, rounding up by adding columns - 1 would overflow an int.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramesFitTable,
    testing::Values(
        TFitCase{"Walk10Frames", 96, 160, {32, 40, 10}, true}, TFitCase{"Walk13Frames", 96, 160, {32, 40, 13}, false},
        TFitCase{"Walk12Frames", 96, 160, {32, 40, 12}, true}, TFitCase{"WholeBitmap", 96, 160, {96, 160, 1}, true},
        TFitCase{"FullGrid", 20, 40, {10, 20, 4}, true}, TFitCase{"RestRightIgnored", 100, 40, {32, 40, 3}, true},
        TFitCase{"RestRightNotACell", 100, 40, {32, 40, 4}, false}, TFitCase{"WidthZero", 96, 160, {0, 40, 10}, false},
        TFitCase{"HeightZero", 96, 160, {32, 0, 10}, false}, TFitCase{"CountZero", 96, 160, {32, 40, 0}, false},
        TFitCase{"Negative", 96, 160, {-32, 40, 10}, false}, TFitCase{"WiderThanSheet", 96, 160, {97, 40, 1}, false},
        TFitCase{"TallerThanSheet", 96, 160, {96, 161, 1}, false},
        TFitCase{"WiderThanACanvas", 70000, 10, {70000, 10, 1}, false},
        TFitCase{"HugeCountNoOverflow", 96, 160, {1, 1, 2147483647}, false}),
    [](const auto &row) { return std::string(row.param.Name); });

TEST(SpriteMapFramesProblem, NamesTheNumbers)
{
    // 96 / 32 gives 3 columns; 13 frames then take 5 rows, and 5 * 40 is 200, more than the 160
    // available. The text is compared in full because the user reads it as it stands.
    EXPECT_EQ(SpriteMapFramesProblem(96, 160, {32, 40, 13}),
              "13 frames of 32 x 40 in 3 columns need 5 rows, 200 pixels high; the picture is 96 x 160.");
}

TEST(SpriteMapPreset, TakesTheWholePictureThenTheSuffixOfTheFileNamePart)
{
    TBitmap8 sheet;
    sheet.SetSize(96, 160);
    // The picture gives 96 x 160 and one frame first, and the suffix then replaces all three.
    // Without a suffix, as in the next check, the whole picture stays as a single frame.
    EXPECT_EQ(SpriteMapPreset(sheet, "/maps/walk0032x0040-000010.bmp"), (TSpriteMapFrames{32, 40, 10}));
    EXPECT_EQ(SpriteMapPreset(sheet, "/maps/walk.bmp"), (TSpriteMapFrames{96, 160, 1}));
    // A folder that looks like a suffix is not read.
    EXPECT_EQ(SpriteMapPreset(sheet, "/0032x0040-000010.bmp/x"), (TSpriteMapFrames{96, 160, 1}));
}

// --- export ----------------------------------------------------------------------------

// A sprite of count frames of width x height whose frame i has pixel (x, y) =
// 1 + (i * 31 + x * 7 + y) mod 255: never 0, different between frames.
void MakePatternSprite(TSHP &sprite, int count, int width, int height)
{
    sprite.AddFrames(count, width, height);
    for (int i = 0; i < count; ++i) {
        sprite.GetFrame(i).Expand(); // the box is the canvas
        // Pixels are stored row by row, so (x, y) lies at y * width + x. This relies on Expand
        // having made the frame's box as large as the canvas.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                sprite.GetFrame(i).Pixels[size_t(y * width + x)] = uint8_t(1 + (i * 31 + x * 7 + y) % 255);
    }
    // The three channels run differently, so swapped channels would show. Entry 100, for example,
    // is 100, 155 and 244, the last being 500 wrapped at 256.
    for (size_t c = 0; c < 256; ++c)
        sprite.Palette[c] = RGBTriple(uint8_t(c), uint8_t(255 - c), uint8_t(c * 5));
}

TEST(MakeSpriteMap, TwoFramesStackInOneColumn)
{
    TSHP sprite;
    MakePatternSprite(sprite, 2, 10, 20);
    const TBitmap8 sheet = MakeSpriteMap(sprite);
    ASSERT_EQ(sheet.Width, 10);
    ASSERT_EQ(sheet.Height, 40);
    // With a single column, row y of frame f is sheet row f * 20 + y, so frame 1 starts at row 20.
    for (int f = 0; f < 2; ++f)
        for (int y = 0; y < 20; ++y)
            EXPECT_EQ(std::vector<uint8_t>(sheet.Row(f * 20 + y), sheet.Row(f * 20 + y) + 10),
                      std::vector<uint8_t>(sprite.GetFrame(f).Pixels.begin() + y * 10,
                                           sprite.GetFrame(f).Pixels.begin() + y * 10 + 10));
    for (size_t c = 0; c < 256; ++c)
        EXPECT_EQ(sheet.Colours[c], RGBToColour(sprite.Palette[c]));
}

// Five frames need a 2 x 3 grid, which for 3 x 2 pixels makes a 6 x 6 sheet with one cell to
// spare. Frame 3 is emptied too, so a gap inside the sequence and one at its end are both covered.
TEST(MakeSpriteMap, FiveFramesFillTwoColumnsThreeRowsWithAnEmptySixthCell)
{
    TSHP sprite;
    MakePatternSprite(sprite, 5, 3, 2);
    sprite.GetFrame(3).Pixels.clear(); // a frame without pixels copies nothing
    sprite.GetFrame(3).Present = false;
    const TBitmap8 sheet = MakeSpriteMap(sprite);
    ASSERT_EQ(sheet.Width, 6);
    ASSERT_EQ(sheet.Height, 6);
    // Counts six although the sprite has five frames, so that the unused last cell can be cut out
    // and inspected as well.
    const TSpriteMapFrames frames{3, 2, 6};
    for (int i = 0; i < 6; ++i) {
        const TBitmap8 cell = SpriteMapCell(sheet, frames, i);
        ASSERT_EQ(cell.Width, 3) << i;
        // Cell 5 has no frame behind it, so this branch also keeps CanvasPixels from being asked
        // for a frame that does not exist.
        if (i == 3 || i == 5)
            EXPECT_EQ(cell.Data, std::vector<uint8_t>(6, 0)) << i;
        else
            EXPECT_EQ(cell.Data, sprite.CanvasPixels(i)) << i;
    }
}

TEST(MakeSpriteMap, SixteenFramesFillAFourByFourGrid)
{
    TSHP sprite;
    MakePatternSprite(sprite, 16, 4, 3);
    const TBitmap8 sheet = MakeSpriteMap(sprite);
    EXPECT_EQ(sheet.Width, 16);
    EXPECT_EQ(sheet.Height, 12);
    // The last cell lies in column 3 and row 3 and starts at pixel (12, 9); it is right only if
    // both the column and the row step are.
    EXPECT_EQ(SpriteMapCell(sheet, {4, 3, 16}, 15).Data, sprite.CanvasPixels(15));
}

// A sheet needs at least one frame and a canvas with area. The flat sprite has three frames, so
// its zero height alone must cause the refusal.
TEST(MakeSpriteMap, RefusesASpriteWithoutFramesOrArea)
{
    TSHP none;
    EXPECT_THROW(MakeSpriteMap(none), ESpriteError);
    TSHP flat;
    flat.AddFrames(3, 10, 0);
    EXPECT_THROW(MakeSpriteMap(flat), ESpriteError);
    const TTempDir dir;
    EXPECT_THROW(ExportSpriteMap(flat, dir.File("flat.bmp"), TSheetFormat::BMP), ESpriteError);
    // This is the name the export would have used, 10 x 0 with 3 frames. No file may be there,
    // which means the sprite is checked before anything is opened for writing.
    EXPECT_FALSE(std::ifstream(dir.File("flat0010x0000-000003.bmp")).good());
}

TEST(ExportSpriteMap, WritesUnderTheSuffixedNameAt360By288)
{
    TSHP sprite;
    MakePatternSprite(sprite, 32, 60, 48);
    const TTempDir dir;
    // The chosen name is only a base. The returned path is the one really written, and callers
    // have to use it to find the file: 32 frames of 60 x 48 in a 6 x 6 grid, hence 360 x 288.
    const std::string written = ExportSpriteMap(sprite, dir.File("unit.bmp"), TSheetFormat::BMP);
    EXPECT_EQ(written, dir.File("unit0060x0048-000032.bmp"));
    TBitmap8 sheet;
    ASSERT_TRUE(LoadSpriteMapFile(written, sheet));
    EXPECT_EQ(sheet.Width, 360);
    EXPECT_EQ(sheet.Height, 288);
    EXPECT_EQ(sheet.Data, MakeSpriteMap(sprite).Data);
}

// --- import ----------------------------------------------------------------------------

TEST(SpriteFromSpriteMap, CutsCropsAndTakesTheColoursAsAUnitOfTS)
{
    TSHP source;
    MakePatternSprite(source, 5, 3, 2);
    for (uint8_t &p : source.GetFrame(1).Pixels)
        p = 0; // all index 0: empty bounds
    // The only non-zero pixel has index 4 in a canvas 3 wide, which is x = 1, y = 1. The cropped
    // box must therefore be 1 x 1 at (1, 1).
    source.GetFrame(2).Pixels = {0, 0, 0, 0, 9, 0};
    const TBitmap8 sheet = MakeSpriteMap(source);
    const TSHP sprite = SpriteFromSpriteMap(sheet, {3, 2, 5});
    ASSERT_EQ(sprite.FrameCount(), 5);
    EXPECT_EQ(sprite.Width, 3);
    EXPECT_EQ(sprite.Height, 2);
    // Whole canvases are compared, so cropping must lose nothing: what lies outside a box has to
    // read as index 0.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sprite.CanvasPixels(i), source.CanvasPixels(i)) << i;
    const TSHPFrame &empty = sprite.GetFrame(1), &one = sprite.GetFrame(2);
    // A frame with no visible pixel gets a box of all zeros, not the full canvas; this is also
    // what CroppedBox expects in the round trip.
    EXPECT_EQ((std::vector<int>{empty.X, empty.Y, empty.Width, empty.Height}), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ((std::vector<int>{one.X, one.Y, one.Width, one.Height}), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(one.Pixels, std::vector<uint8_t>{9}); // only the box's pixels are stored
    EXPECT_EQ(sprite.Game, TS);
    EXPECT_EQ(sprite.SpriteType, stUnit);
    EXPECT_TRUE(sprite.EmbeddedPalette);
    EXPECT_EQ(sprite.Palette, source.Palette);
    // The folder goes and the extension changes, but the size and count in the name stay.
    EXPECT_EQ(SpriteMapSpriteName("/maps/walk0003x0002-000005.bmp"), "walk0003x0002-000005.shp");
    // Saved in the TS/RA2 layout, it reads back with the same boxes and pixels.
    TMemoryStream stream;
    // The crop has to survive the file format too, so the boxes are compared after loading, not
    // just the pixels.
    ASSERT_TRUE(SaveToStream(sprite, stream));
    const TLoadResult back = LoadFromBytes(stream.Data());
    EXPECT_EQ(back.Format, ffTS);
    ASSERT_EQ(back.Sprite.FrameCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(BoxOf(back.Sprite.GetFrame(i)), BoxOf(sprite.GetFrame(i))) << i;
        EXPECT_EQ(back.Sprite.CanvasPixels(i), sprite.CanvasPixels(i)) << i;
    }
}

TEST(SpriteFromSpriteMap, IgnoresTheRestRightOfTheLastWholeColumnAndRefusesFramesThatDontFit)
{
    TBitmap8 sheet;
    // Seven pixels hold two columns of 3, leaving one over. The data runs from 1 to 14, so each
    // value tells its position.
    sheet.SetSize(7, 2);
    for (size_t i = 0; i < sheet.Data.size(); ++i)
        sheet.Data[i] = uint8_t(i + 1);
    const TSHP sprite = SpriteFromSpriteMap(sheet, {3, 1, 4});
    EXPECT_EQ(sprite.CanvasPixels(1), (std::vector<uint8_t>{4, 5, 6}));
    // Frame 2 starts the second row at value 8. The 7 at the end of the first row belongs to no
    // frame; a cutter that did not skip it would be off by one from here on.
    EXPECT_EQ(sprite.CanvasPixels(2), (std::vector<uint8_t>{8, 9, 10}));
    EXPECT_EQ(SpriteMapSpriteName("s.bmp"), "s.shp");
    // Two columns and two rows give four cells, so a fifth frame has no place. A width of 0 must
    // be refused before it is used to divide the sheet.
    EXPECT_THROW(SpriteFromSpriteMap(sheet, {3, 1, 5}), ESpriteError);
    EXPECT_THROW(SpriteFromSpriteMap(sheet, {0, 1, 1}), ESpriteError);
}

// --- round trip over the corpus ----------------------------------------------------------

// The smallest box around the non-zero pixels of a canvas (all 0 when none).
std::vector<int> CroppedBox(const std::vector<uint8_t> &pixels, int width, int height)
{
    // The bounds start inside out, so the first non-zero pixel sets all four. If maxX is still -1
    // after the loops, there was no such pixel.
    int minX = width, minY = height, maxX = -1, maxY = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (!pixels.empty() && pixels[size_t(y * width + x)] != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    if (maxX < 0)
        return {0, 0, 0, 0};
    // Both ends are included, hence the + 1: a single pixel at x = 1 has a width of 2 - 1, not 0.
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

TEST(SpriteMapRoundTrip, EveryCorpusSpriteComesBackWithTheSamePixelsAndColours)
{
    // The corpus is optional; without its folder the test is reported as skipped, not as passed or
    // failed.
    const auto dir = CorpusDir();
    if (!dir)
        GTEST_SKIP() << "no corpus folder";
    std::ifstream in(*dir + "/expected.json");
    const nlohmann::json expected = nlohmann::json::parse(in);
    const TTempDir out;
    int checked = 0;
    for (const auto &entry : expected.at("files")) {
        // Entries marked "none" are passed over, and so are those with a zero side, for which
        // MakeSpriteMap throws.
        if (entry.at("format") == "none" || entry.at("width") == 0 || entry.at("height") == 0)
            continue;
        const std::string file = entry.at("file");
        TSHP source = LoadFromFile(*dir + "/" + file).Sprite;
        // Gives each sprite a palette in which no two entries are equal, so a colour that lands at
        // the wrong index is noticed.
        for (size_t c = 0; c < 256; ++c)
            source.Palette[c] = RGBTriple(uint8_t(c * 3), uint8_t(c), uint8_t(255 - c));
        for (const TSheetFormat format : {TSheetFormat::BMP, TSheetFormat::PNG}) {
            SCOPED_TRACE(file + (format == TSheetFormat::PNG ? " as PNG" : " as BMP"));
            std::string name = file; // "cnc/camera.shp" and "ts/camera.shp" stay apart
            std::replace(name.begin(), name.end(), '/', '_');
            const std::string written = ExportSpriteMap(source, out.File(name), format);
            TBitmap8 sheet;
            ASSERT_TRUE(LoadSpriteMapFile(written, sheet));
            // The frame size and count come only from the written name, as they would for a user.
            // The count matters: a grid can have spare cells, and without it they would come back
            // as extra empty frames.
            const TSHP back = SpriteFromSpriteMap(sheet, SpriteMapPreset(sheet, written));
            // Fatal, because the loop below asks the new sprite for every frame number of the
            // source.
            ASSERT_EQ(back.FrameCount(), source.FrameCount());
            ASSERT_EQ(back.Width, source.Width);
            ASSERT_EQ(back.Height, source.Height);
            for (int i = 0; i < source.FrameCount(); ++i) {
                const TSHPFrame &to = back.GetFrame(i);
                const std::vector<uint8_t> pixels = source.CanvasPixels(i); // all 0 for a frame without pixels
                ASSERT_EQ(back.CanvasPixels(i), pixels) << "frame " << i;
                // The source may store a larger box than it needs. The box that comes back is
                // therefore compared with one computed here from the pixels, not with the source's
                // own.
                EXPECT_EQ((std::vector<int>{to.X, to.Y, to.Width, to.Height}),
                          CroppedBox(pixels, source.Width, source.Height))
                    << "frame " << i;
            }
            EXPECT_EQ(back.Palette, source.Palette);
        }
        ++checked;
    }
    // Guards against an index file that is nearly empty or skipped almost whole, in which case the
    // test would pass without checking much. Each sprite counts once, not once per format.
    EXPECT_GT(checked, 100);
}

} // namespace

namespace {

// --- the whole export and import of korvane-cli ------------------------------------------

TEST(SpriteMapFiles, ExportThenImportWithTheSuffixAndWithOverrides)
{
    const TTempDir dir;
    TSHP source;
    MakePatternSprite(source, 5, 3, 2);
    SaveToFile(source, dir.File("walk.shp"));
    // The palette comes from a palette file, as a viewer would give it.
    std::vector<uint8_t> pal(768);
    // 768 bytes are 256 entries of three channels. The remainder keeps each value within 0 to 63,
    // the range of 6-bit palette channels.
    for (size_t i = 0; i < pal.size(); ++i)
        pal[i] = uint8_t(i * 7 % 64);
    WriteBytes(dir.File("ramp.pal"), pal);
    TDisplaySettings settings;
    settings.PaletteFile = dir.File("ramp.pal");
    // The in-memory sprite gets the same palette as the export is told to use, so it can serve as
    // the reference for the sheet's colours below.
    LoadPaletteFile(source, settings.PaletteFile);
    // The export is given a folder, not a file name: the sheet takes its name from the sprite file
    // and the suffix from the sprite's size and frame count.
    const std::string sheet = ExportSpriteMapFile(dir.File("walk.shp"), dir.Path(), TSheetFormat::PNG, settings);
    EXPECT_EQ(sheet, dir.File("walk0003x0002-000005.png"));

    // With empty options the size and the number of frames come from the sheet's name.
    ImportSpriteMapFile(sheet, dir.File("back.shp"), {});
    const TSHP back = LoadFromFile(dir.File("back.shp")).Sprite;
    ASSERT_EQ(back.FrameCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(back.CanvasPixels(i), source.CanvasPixels(i)) << i;
    // A TS/RA2 file holds no palette: the colours travel in the sheet.
    TBitmap8 picture;
    ASSERT_TRUE(LoadSpriteMapFile(sheet, picture));
    for (size_t c = 0; c < 256; ++c)
        EXPECT_EQ(picture.Colours[c], RGBToColour(source.Palette[c])) << c;

    // The options win over the name: 3 frames of 6 x 2 (one per row).
    ImportSpriteMapFile(sheet, dir.File("rows.shp"), {6, 2, 3, cmAll});
    // The sheet is 6 x 6, so frames of 6 x 2 fill it in three rows. The name still says 3 x 2 and
    // 5 frames, which shows that it was overruled.
    const TSHP rows = LoadFromFile(dir.File("rows.shp")).Sprite;
    EXPECT_EQ(rows.FrameCount(), 3);
    EXPECT_EQ(rows.Width, 6);

    try {
        // Only the count is given, so 3 x 2 still comes from the name. Seven frames in 2 columns
        // need 4 rows, 8 pixels high, and the sheet has 6.
        ImportSpriteMapFile(sheet, dir.File("none.shp"), {std::nullopt, std::nullopt, 7, cmAuto});
        FAIL() << "no error";
    } catch (const ESpriteError &e) {
        EXPECT_STREQ(e.what(), "7 frames of 3 x 2 in 2 columns need 4 rows, 8 pixels high; the picture is 6 x 6.");
    }
    // The frames are checked before the output is opened, so a refused import leaves no file
    // behind.
    EXPECT_FALSE(std::ifstream(dir.File("none.shp")).good());
}

TEST(SpriteMapFiles, APictureThatIsNotEightBitGivesTheNotice)
{
    const TTempDir dir;
    TPNGImage rgba;
    rgba.SetSize(4, 4);
    // The name announces four frames of 2 x 2, which would fit a 4 x 4 picture exactly. The kind
    // of picture is then the only reason left for the import to fail.
    SavePNGFile(rgba, dir.File("rgba0002x0002-000004.png"));
    try {
        // The reader only answers false for such a picture; the import has to turn that into an
        // exception carrying the text for the user.
        ImportSpriteMapFile(dir.File("rgba0002x0002-000004.png"), dir.File("out.shp"), {});
        FAIL() << "no error";
    } catch (const ESpriteError &e) {
        EXPECT_STREQ(e.what(), "Error Image is not 8-Bit. Unable to Import!");
    }
}

} // namespace
