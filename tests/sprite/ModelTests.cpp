// SPDX-License-Identifier: MIT
// The sprite model: construction, frames, used colours, helpers, the
// sprite-type guess, and the sprite as a value (copies and comparison).
#include "Errors.h"
#include "Load.h"
#include "Render.h"
#include "Save.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

using namespace korvane;

// Every field of a sprite but its frames lives in TSHPFields, which undo and
// the renderer's pictures keep and compare whole: a field added to TSHP
// itself would escape them, and fails this.
namespace {
// Has the base and the one member that TSHP is meant to have, so both get the same size from the
// same layout rules.
struct TFieldsAndFrames : TSHPFields {
    std::vector<TSHPFrame> Frames;
};
} // namespace
// Checked at compile time, so a mismatch stops the build of the tests before one of them runs.
static_assert(sizeof(TSHP) == sizeof(TFieldsAndFrames), "a field of TSHP belongs in TSHPFields");

namespace {

// The checked greys fit (i - 1) * 255 / 254, truncated: entry 1 gives 0, entry 128 gives 127.5 and
// so 127, entry 254 gives 253.99 and so 253, and entry 255 gives 255. Entry 0 stands outside the
// ramp as the transparent colour.
TEST(Model, NewSpriteHasTheGreyRampAndTransparentEntryZero)
{
    TSHP sprite;
    EXPECT_EQ(sprite.FrameCount(), 0);
    EXPECT_EQ(TLoadResult{}.Format, ffNone);
    EXPECT_EQ(sprite.Palette[0], RGBTriple(1, 2, 255));
    EXPECT_EQ(sprite.Palette[0], TransparentColour);
    EXPECT_EQ(sprite.Palette[1], RGBTriple(0, 0, 0));
    EXPECT_EQ(sprite.Palette[128], RGBTriple(127, 127, 127)); // 127.5 truncated
    EXPECT_EQ(sprite.Palette[254], RGBTriple(253, 253, 253));
    EXPECT_EQ(sprite.Palette[255], RGBTriple(255, 255, 255));
    // Stored blue, green, red.
    const auto *bytes = reinterpret_cast<const uint8_t *>(sprite.Palette.data());
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 2);
    EXPECT_EQ(bytes[2], 1);
}

// A stream has no file name, so the error message has to fall back on a fixed one. The refused
// load is used here because its message quotes the name.
TEST(Model, AStreamLoadNamesTheSpriteUnknownShp)
{
    // Two TD frames of 65535 x 65535 ask for more than the limit.
    const std::vector<uint8_t> file = MakeTDFile(0xFFFF, 0xFFFF, {{0x80, {0x80}}, {0x80, {0x80}}});
    TMemoryStream stream(file);
    try {
        LoadFromStream(stream);
        FAIL() << "no exception";
    } catch (const EMemoryLimit &e) {
        EXPECT_NE(std::string(e.what()).find("\"unknown.shp\""), std::string::npos) << e.what();
    }
}

// The names cover a folder in front, capitals and no extension at all. The expected theater is
// computed from the extension exactly as written, so LAMP.TEM counts as an unknown extension and
// gives 0.
TEST(Model, ABytesLoadWithANameIsTheLoadOfThatFile)
{
    // The theater comes from the name's extension, as LoadFromFile takes it.
    const std::vector<uint8_t> sprite = MakeTSFile(8, 8, {TTSFrameSpec{1, 2, 3, 4, 0, {}, true}});
    for (const char *name : {"lamp.tem", "folder.sno/lamp.sno", "LAMP.TEM", "lamp"}) {
        const TLoadResult loaded = LoadFromBytes(sprite, name);
        EXPECT_EQ(loaded.Format, ffTS) << name;
        EXPECT_EQ(loaded.Sprite.Theater, TheaterFromExtension(std::filesystem::path(name).extension().string()))
            << name;
    }
    // Shows that the name really changes the result: .tem is theater 1 and .shp is 0.
    EXPECT_NE(LoadFromBytes(sprite, "lamp.tem").Sprite.Theater, LoadFromBytes(sprite, "lamp.shp").Sprite.Theater);
    // Messages name the file.
    const std::vector<uint8_t> huge = MakeTDFile(0xFFFF, 0xFFFF, {{0x80, {0x80}}, {0x80, {0x80}}});
    try {
        LoadFromBytes(huge, "huge.shp");
        FAIL() << "no exception";
    } catch (const EMemoryLimit &e) {
        EXPECT_NE(std::string(e.what()).find("\"huge.shp\""), std::string::npos) << e.what();
    }
}

// Two things are needed: a reader that recognised the layout, and at least one frame. A header
// with no frames loads without an error but is still not something to open.
TEST(Model, AViewerOpensALoadWithALayoutAndFrames)
{
    const std::vector<uint8_t> sprite = MakeTSFile(8, 8, {TTSFrameSpec{1, 2, 3, 4, 0, {}, true}});
    EXPECT_TRUE(OpensAsSprite(LoadFromBytes(sprite)));
    EXPECT_FALSE(OpensAsSprite(LoadFromBytes(MakeTSFile(8, 8, {}))));          // read, but no frames
    EXPECT_FALSE(OpensAsSprite(LoadFromBytes(std::vector<uint8_t>(40, 'x')))); // no reader accepts it
    EXPECT_EQ(NotSpriteMessage("/tmp/a picture.shp"), "/tmp/a picture.shp is not an SHP file that Korvane can read.");
}

// The text and the unit are compared exactly, so rewording the message breaks this test. The
// comparison with a new sprite at the end shows that the refusal comes before any field is set.
TEST(Model, AddFramesRefusesNoFramesWithItsFixedMessage)
{
    TSHP sprite;
    try {
        sprite.AddFrames(0, 10, 10);
        FAIL() << "no exception";
    } catch (const EAssertionFailed &e) {
        EXPECT_STREQ(e.what(), "TSHP.AddFrames - Amount <= 0");
        EXPECT_EQ(e.Unit(), "SHP");
    }
    EXPECT_EQ(sprite.FrameCount(), 0);
    EXPECT_EQ(sprite, TSHP{});
}

TEST(Model, AddFramesMakesFullBoxesOfZeroPixelsAndASaveableSprite)
{
    TSHP sprite;
    sprite.AddFrames(3, 64, 64);
    ASSERT_EQ(sprite.FrameCount(), 3);
    EXPECT_EQ(sprite.Width, 64);
    // Nothing is drawn through this renderer, so its cache has to stay empty while the model is
    // read.
    const TRenderer renderer(&sprite);
    for (int i = 0; i < 3; ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        EXPECT_EQ((std::vector<int>{f.X, f.Y, f.Width, f.Height}), (std::vector<int>{0, 0, 64, 64}));
        EXPECT_TRUE(f.HasPixels());
        EXPECT_EQ(sprite.CanvasPixels(i), std::vector<uint8_t>(64 * 64, 0));
        EXPECT_FALSE(renderer.IsCached(i));
    }
    // Saveable in the TS/RA2 layout, and read back as it was.
    TMemoryStream stream;
    // Called without options, the save picks the TS/RA2 layout itself, which the ffTS of the load
    // below confirms.
    ASSERT_TRUE(SaveToStream(sprite, stream));
    const TLoadResult back = LoadFromBytes(stream.Data());
    EXPECT_EQ(back.Format, ffTS);
    ASSERT_EQ(back.Sprite.FrameCount(), 3);
    // Canvases are compared, not boxes, so the test does not depend on which box the file stores
    // for an empty frame.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back.Sprite.CanvasPixels(i), sprite.CanvasPixels(i));
}

// The product of the first call is about 2.8 * 10^14 bytes, far beyond 32 bits, so the size has to
// be computed in a wider type for the refusal to work.
TEST(Model, AddFramesBeyondThePixelMemoryLimitFailsCleanly)
{
    TSHP sprite;
    EXPECT_THROW(sprite.AddFrames(65535, 65535, 65535), EMemoryLimit);
    EXPECT_EQ(sprite.FrameCount(), 0);
    EXPECT_EQ(sprite.Width, 0);
    // The limit is the caller's: 2 frames of 100 x 100 pass 19999 bytes, not 20000.
    EXPECT_THROW(sprite.AddFrames(2, 100, 100, 19999), EMemoryLimit);
    EXPECT_EQ(sprite, TSHP{});
    // The limit is inclusive: 2 * 100 * 100 = 20000 bytes fit a limit of 20000. The same sprite is
    // used after two refusals, so these must have left it fit for use.
    sprite.AddFrames(2, 100, 100, 20000);
    EXPECT_EQ(sprite.FrameCount(), 2);
}

// Box holds x, y, width and height, in the order in which the test lists the frame's fields.
struct TCropCase {
    std::vector<std::pair<int, int>> Set; // (column, row) pixels made non-zero
    std::vector<int> Box;
};

class CropFrame : public ::testing::TestWithParam<TCropCase> {};

// The reference f stays valid throughout because no frame is added after it is taken.
TEST_P(CropFrame, ShrinksTheBoxToTheNonZeroPixels)
{
    TSHP sprite;
    sprite.AddFrames(1, 16, 12);
    TSHPFrame &f = sprite.GetFrame(0);
    for (auto [x, y] : GetParam().Set)
        SetCanvasPixel(sprite, 0, x, y, 9);
    const std::vector<uint8_t> before = sprite.CanvasPixels(0);
    sprite.CropFrame(0);
    EXPECT_EQ((std::vector<int>{f.X, f.Y, f.Width, f.Height}), GetParam().Box);
    EXPECT_EQ(sprite.CanvasPixels(0), before); // only the box changes, not the picture
}

// The box runs from the smallest to the largest column and row, both included. Pixels (3, 9) and
// (10, 2) give x 3, y 2, width 10 - 3 + 1 = 8 and height 9 - 2 + 1 = 8. With no pixel set, the box
// is all zeros.
INSTANTIATE_TEST_SUITE_P(Cases, CropFrame,
                         ::testing::Values(TCropCase{{}, {0, 0, 0, 0}}, TCropCase{{{5, 7}}, {5, 7, 1, 1}},
                                           TCropCase{{{0, 0}, {15, 11}}, {0, 0, 16, 12}},
                                           TCropCase{{{3, 9}, {10, 2}}, {3, 2, 8, 8}}));

// CropFrame skips zeros a word at a time; on canvases of every width up to
// 40 with a few scattered pixels it must find what a scan of every pixel
// finds.
TEST(Model, CropFrameMatchesAScanOfEveryPixel)
{
    // The fixed seed gives the same canvases in each run, so the round number in a failure is
    // enough to find the case again.
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        const int width = 1 + static_cast<int>(random() % 40), height = 1 + static_cast<int>(random() % 9);
        TSHP sprite;
        sprite.AddFrames(1, width, height);
        TSHPFrame &f = sprite.GetFrame(0);
        f.Expand(); // the box is the canvas: box bytes are canvas bytes
        // From 0 to 3 pixels, so about a quarter of the canvases stay empty and test that result
        // too. Two pixels may land on the same place.
        const int pixels = static_cast<int>(random() % 4);
        // The value is 1 to 255, so a pixel that is placed cannot vanish as a zero.
        for (int k = 0; k < pixels; ++k)
            f.Pixels[random() % f.Pixels.size()] = static_cast<uint8_t>(1 + random() % 255);
        // The start values lie outside the canvas, so the first non-zero pixel replaces all four.
        // If there is none, maxX stays -1, which marks the empty canvas below.
        int minX = width, minY = height, maxX = -1, maxY = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (f.Pixels[static_cast<size_t>(y) * width + x] != 0) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        const std::vector<int> expected =
            maxX < 0 ? std::vector<int>{0, 0, 0, 0} : std::vector<int>{minX, minY, maxX - minX + 1, maxY - minY + 1};
        sprite.CropFrame(0);
        ASSERT_EQ((std::vector<int>{f.X, f.Y, f.Width, f.Height}), expected) << "round " << round;
    }
}

// A frame can have a place in the file and no pixels. CropFrame has to accept it, and must not
// turn it into a frame that has pixels.
TEST(Model, CropFrameLeavesAFrameWithoutPixelsAlone)
{
    TSHP sprite = LoadFromBytes(MakeTSFile(8, 8, {TTSFrameSpec{1, 2, 3, 4, 0, {}, true}})).Sprite;
    sprite.CropFrame(0);
    EXPECT_EQ(sprite.GetFrame(0).Width, 0);
    EXPECT_FALSE(sprite.GetFrame(0).HasPixels());
}

// A sprite with no frames uses no colour, not even 0. In the second sprite -1 joins both frames,
// while frame 0 alone does not show the 200 of frame 1.
TEST(Model, UsedColoursOfOneFrameOrAll)
{
    TSHP empty;
    EXPECT_EQ(empty.UsedColours(-1), (std::array<uint8_t, 256>{}));

    TSHP sprite;
    sprite.AddFrames(2, 4, 4);
    SetCanvasPixel(sprite, 0, 3, 0, 7);
    SetCanvasPixel(sprite, 1, 3, 3, 200);
    const auto all = sprite.UsedColours(-1);
    const auto first = sprite.UsedColours(0);
    EXPECT_EQ(all[0], 1);
    EXPECT_EQ(all[7], 1);
    EXPECT_EQ(all[200], 1);
    EXPECT_EQ(first[7], 1);
    EXPECT_EQ(first[200], 0);
    int marked = 0;
    for (uint8_t v : all)
        marked += v;
    // Entries are flags of 0 or 1, so a sum of 3 with 0, 7 and 200 set means that no other entry
    // is set.
    EXPECT_EQ(marked, 3);
}

TEST(Model, FrameUsesColourLooksInsideTheBoxOnly)
{
    TSHP sprite;
    sprite.AddFrames(1, 8, 8);
    TSHPFrame &f = sprite.GetFrame(0);
    std::vector<uint8_t> canvas(8 * 8, 0);
    canvas[0] = 12; // (0, 0)
    // Index 45 is column 5, row 5, which lies inside the box of columns and rows 4 to 7.
    canvas[8 * 5 + 5] = 13;
    f.X = 4;
    f.Y = 4;
    f.Width = 4;
    f.Height = 4;
    // The box has to be set first, since it decides which canvas pixels the frame keeps. The 12 at
    // (0, 0) lies outside and is not found afterwards.
    sprite.SetCanvasPixels(0, canvas);
    EXPECT_FALSE(sprite.FrameUsesColour(12, 0));
    EXPECT_TRUE(sprite.FrameUsesColour(13, 0));
    EXPECT_TRUE(sprite.FrameUsesColour(0, 0));
    // A frame number beyond either end answers false and does not throw.
    EXPECT_FALSE(sprite.FrameUsesColour(13, 1));
    EXPECT_FALSE(sprite.FrameUsesColour(13, -1));
}

// The two helpers treat case differently. The theater table knows lower case only, so .SNO gives
// 0, while IsSHPExtension takes .Sno and .SHP. Both expect the leading dot: a bare shp is refused.
TEST(Helpers, TheaterAndSpriteExtensions)
{
    const std::vector<std::pair<std::string, int>> theaters = {
        {".shp", 0}, {".tem", 1}, {".sno", 2}, {".urb", 3}, {".lun", 4}, {".des", 5},
        {".ubn", 6}, {".int", 7}, {".win", 8}, {".SNO", 0}, {".pal", 0}, {"", 0},
    };
    for (const auto &[ext, theater] : theaters)
        EXPECT_EQ(TheaterFromExtension(ext), theater) << ext;
    for (const char *ext : {".shp", ".SHP", ".Sno", ".WIN", ".ubn"})
        EXPECT_TRUE(IsSHPExtension(ext)) << ext;
    for (const char *ext : {".pal", ".png", "shp", ""})
        EXPECT_FALSE(IsSHPExtension(ext)) << ext;
}

TEST(Helpers, TrailingSeparatorAndColours)
{
    // An empty path stays empty; with a separator added it would name the root folder.
    EXPECT_EQ(WithTrailingSeparator(""), "");
    EXPECT_EQ(WithTrailingSeparator("/a/b"), "/a/b/");
    EXPECT_EQ(WithTrailingSeparator("/a/b/"), "/a/b/");
    // A backslash at the end counts as a separator and is replaced, not followed by a second one.
    EXPECT_EQ(WithTrailingSeparator("a\\"), "a/");
    // Colours are 0xRRGGBB numbers with the top byte free. OpaqueColour sets that byte to FF, and
    // Offset24 clears it, so 0xAB123456 becomes 0x123456.
    EXPECT_EQ(OpaqueColour(0x00123456), 0xFF123456u);
    EXPECT_EQ(ColourToRGB(0x00123456), RGBTriple(0x12, 0x34, 0x56));
    EXPECT_EQ(RGBToColour(RGBTriple(0x12, 0x34, 0x56)), 0x123456u);
    EXPECT_EQ(Offset24(0xAB123456), 0x123456u);
    EXPECT_TRUE(FlagTest(0x0102, 0x0002));
    EXPECT_FALSE(FlagTest(0x0101, 0x0002));
}

// N is the frame count handed to GuessSpriteType. The sprite itself needs no frames for these
// cases, only a canvas size, a game and a starting type.
struct TGuessCase {
    int Width, Height;
    TGame Game;
    int N;
    TSpriteType ExpectedType;
    TGame ExpectedGame;
};

class Guess : public ::testing::TestWithParam<TGuessCase> {};

TEST_P(Guess, FollowsTheRulesInOrder)
{
    const TGuessCase &c = GetParam();
    TSHP sprite;
    sprite.Width = c.Width;
    sprite.Height = c.Height;
    sprite.Game = c.Game;
    // Cases that match no rule keep this value: TD with 102 frames and TS with 2 frames at 50 x 40
    // both end as stUnit.
    sprite.SpriteType = stUnit; // as after a load
    sprite.GuessSpriteType(c.N);
    EXPECT_EQ(int(sprite.SpriteType), int(c.ExpectedType));
    EXPECT_EQ(int(sprite.Game), int(c.ExpectedGame));
}

// Order matters where rules overlap. At 72 x 48, a TS sprite of 5 frames is a building although 5
// is odd, because the range 2 to 6 is tested ahead of the odd count; 9 frames fall through to
// animation. A rule can change the game as well: 50 x 40 with 8 frames turns TS into RA2.
INSTANTIATE_TEST_SUITE_P(Cases, Guess,
                         ::testing::Values(TGuessCase{60, 48, TS, 1, stCameo, RA2},      // RA2 cameo
                                           TGuessCase{60, 48, RA2, 2, stCameo, RA2},     //
                                           TGuessCase{64, 48, TD, 1, stCameo, TD},       // TD cameo
                                           TGuessCase{64, 48, RA1, 1, stAnimation, RA1}, // no RA1 cameo: odd count
                                           TGuessCase{72, 48, TS, 5, stBuilding, TS},    // 2 <= N <= 6
                                           TGuessCase{72, 48, TS, 9, stAnimation, TS},   // odd: rule 4
                                           TGuessCase{72, 48, TS, 12, stBuilding, TS},   // even
                                           TGuessCase{72, 48, RA2, 8, stBuilding, RA2},  // RA2 goes on to rule 3
                                           TGuessCase{72, 48, TD, 200, stBuilding, TD},  //
                                           TGuessCase{50, 40, TS, 8, stBuilding, RA2},   // rule 3
                                           TGuessCase{50, 40, TS, 6, stBuilding, RA2},   //
                                           TGuessCase{50, 40, TD, 64, stUnit, TD},       // multiple of 8 above 60
                                           TGuessCase{50, 40, TD, 102, stUnit, TD},      // neither: keeps stUnit
                                           TGuessCase{50, 40, TS, 10, stAnimation, TS},  //
                                           TGuessCase{50, 40, TS, 2, stUnit, TS},        //
                                           TGuessCase{50, 40, TS, 101, stAnimation, TS}, // odd
                                           TGuessCase{50, 40, TS, 1, stAnimation, TS}));

// Changing one thing at a time shows what decides. Index 12 in a unit turns TS into RA2, and index
// 11 does not. Index 1 makes an animation a building only in the second half of the frames: of 4
// frames, frame 2 counts and frame 1 does not.
TEST(Refine, RA2UnitsByColourTwelveAndBuildingsByColourOne)
{
    struct TCase {
        TSpriteType Type;
        int Frames;
        int FrameWithPixel;
        uint8_t Index;
        TSpriteType ExpectedType;
        TGame ExpectedGame;
    };
    const TCase cases[] = {
        {stUnit, 2, 0, 12, stUnit, RA2},
        {stUnit, 2, 0, 11, stUnit, TS},
        {stAnimation, 4, 2, 1, stBuilding, TS},
        {stAnimation, 4, 1, 1, stAnimation, TS},
    };
    for (const TCase &c : cases) {
        TSHP sprite;
        sprite.AddFrames(c.Frames, 10, 10);
        sprite.Game = TS;
        sprite.SpriteType = c.Type;
        // One pixel on an otherwise zero sprite is the only evidence RefineSpriteType gets, so the
        // result can be put down to that index and frame.
        SetCanvasPixel(sprite, c.FrameWithPixel, 5, 5, c.Index);
        sprite.RefineSpriteType();
        EXPECT_EQ(int(sprite.SpriteType), int(c.ExpectedType));
        EXPECT_EQ(int(sprite.Game), int(c.ExpectedGame));
    }
}

// For 50 x 40 with 8 frames, GuessSpriteType alone gives stBuilding and RA2, as the table above
// shows. Ending at stBuildingIsoSnow therefore proves that a load also runs the refining step
// after the guess.
TEST(Refine, EightFrameRA2BuildingBecomesIsoSnowAfterAFullLoad)
{
    std::vector<TTSFrameSpec> frames(8, TTSFrameSpec{0, 0, 2, 1, 0, {3, 3}, false});
    const TLoadResult r = LoadFromBytes(MakeTSFile(50, 40, frames));
    const TSHP &sprite = r.Sprite;
    EXPECT_EQ(r.Format, ffTS);
    EXPECT_EQ(int(sprite.Game), int(RA2));
    EXPECT_EQ(int(sprite.SpriteType), int(stBuildingIsoSnow));
}

// --- the sprite as a value ------------------------------------------------------

TSHP ValueSprite()
{
    // Built to differ from a new sprite in many fields, so that a comparison which skips one of
    // them is noticed. It gives an equal sprite on each call, which the copy test relies on.
    TSHP sprite;
    sprite.AddFrames(3, 6, 5);
    SetCanvasPixel(sprite, 0, 1, 1, 7);
    SetCanvasPixel(sprite, 1, 5, 4, 200);
    sprite.Game = RA2;
    sprite.SpriteType = stBuilding;
    sprite.Theater = 3;
    // Frame 1 shrinks to a 1 x 1 box at (5, 4), while frames 0 and 2 keep the full 6 x 5.
    sprite.CropFrame(1);
    return sprite;
}

// Copy construction and assignment are checked apart. If a copy shared its frames, the pixel set
// in it would show up in the original.
TEST(Value, ACopyEqualsItsOriginalAndOwnsItsFrames)
{
    const TSHP sprite = ValueSprite();
    TSHP copy = sprite;
    EXPECT_EQ(copy, sprite);
    TSHP assigned;
    assigned = sprite;
    EXPECT_EQ(assigned, sprite);

    // Changing the copy leaves the original as it was.
    SetCanvasPixel(copy, 0, 2, 2, 9);
    EXPECT_EQ(sprite.GetPixelIndex(0, 2, 2), 0);
    EXPECT_NE(copy, sprite);
    // Compares the original with a freshly built sprite, which covers all that equality looks at
    // and not just the one pixel.
    EXPECT_EQ(ValueSprite(), sprite);
}

TEST(Value, OneChangeAnywhereMakesTheSpritesDiffer)
{
    const TSHP sprite = ValueSprite();
    struct TCase {
        const char *Name;
        std::function<void(TSHP &)> Change;
    };
    // A change counts only if it alters the value that ValueSprite left. Frame 2 holds nothing but
    // zeros, so clearing Present there is a difference no pixel shows. Width 5 and height 4
    // replace 6 and 5, and the theater goes from 3 to 0. A new field that takes part in equality
    // belongs in this list.
    const TCase cases[] = {
        {"one pixel", [](TSHP &s) { SetCanvasPixel(s, 0, 3, 2, 1); }},
        {"one pixel of another frame", [](TSHP &s) { SetCanvasPixel(s, 2, 0, 0, 255); }},
        {"one palette entry", [](TSHP &s) { s.Palette[77] = RGBTriple(1, 2, 3); }},
        {"entry 255 of the palette", [](TSHP &s) { s.Palette[255].B ^= 1; }},
        {"the box's x", [](TSHP &s) { s.GetFrame(1).X -= 1; }},
        {"the box's width", [](TSHP &s) { s.GetFrame(0).Width = 5; }},
        {"the box's height", [](TSHP &s) { s.GetFrame(2).Height = 4; }},
        {"whether a frame has pixels", [](TSHP &s) { s.GetFrame(2).Present = false; }},
        {"a frame more", [](TSHP &s) { s.Frames.push_back(s.Frames.back()); }},
        {"the canvas width", [](TSHP &s) { s.Width = 7; }},
        {"the canvas height", [](TSHP &s) { s.Height = 4; }},
        {"the game", [](TSHP &s) { s.Game = TS; }},
        {"the sprite type", [](TSHP &s) { s.SpriteType = stUnit; }},
        {"the theater", [](TSHP &s) { s.Theater = 0; }},
        {"the embedded palette flag", [](TSHP &s) { s.EmbeddedPalette = true; }},
        {"the one-frame flag", [](TSHP &s) { s.OneFrameLoad = true; }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Starts again from the unchanged sprite, so the cases do not add up.
        TSHP changed = sprite;
        c.Change(changed);
        EXPECT_NE(changed, sprite);
        EXPECT_FALSE(changed == sprite);
    }
}

// A frame may store fewer bytes than its box has, and the missing ones read as 0. Equality has to
// go by what the pixels read as, not by how many bytes are stored.
TEST(Value, FramesWhosePixelsEndEarlyEqualTheExpandedFrame)
{
    TSHPFrame stored;
    stored.X = 1;
    stored.Y = 2;
    stored.Width = 4;
    stored.Height = 3;
    stored.Present = true;
    stored.Pixels = {5, 6, 0, 7, 8}; // the rest of the 12-byte box is 0
    TSHPFrame expanded = stored;
    // Expand fills the 4 x 3 box up to its 12 bytes with zeros and leaves the first five as they
    // were.
    expanded.Expand();
    ASSERT_EQ(expanded.Pixels.size(), 12u);
    EXPECT_EQ(expanded.Pixels, (std::vector<uint8_t>{5, 6, 0, 7, 8, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(stored, expanded);
    // Both orders are tested because the byte vectors differ in length, and either side may be the
    // longer one.
    EXPECT_EQ(expanded, stored);

    // Stored zeros at the end equal no bytes at all.
    TSHPFrame trailingZeros = stored;
    trailingZeros.Pixels.push_back(0);
    trailingZeros.Pixels.push_back(0);
    EXPECT_EQ(trailingZeros, stored);
    // Keeps Present true with no bytes at all, which still means a box of 12 zero pixels.
    TSHPFrame none = stored;
    none.Pixels.clear();
    TSHPFrame zeros = stored;
    zeros.Pixels.assign(12, 0);
    EXPECT_EQ(none, zeros);
    EXPECT_NE(none, stored);

    // A non-zero byte past the stored end makes them differ.
    TSHPFrame other = expanded;
    // Byte 11 is the last of the box, well past the 5 bytes stored in the other frame. A
    // comparison of the common part alone would miss it.
    other.Pixels[11] = 1;
    EXPECT_NE(other, stored);
    EXPECT_NE(stored, other);

    // The reads agree as well.
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 4; ++c)
            EXPECT_EQ(stored.BoxPixel(c, r), expanded.BoxPixel(c, r)) << c << "," << r;
    // StoredRow gives only the bytes that exist. Of 5 bytes in rows of 4, row 0 has four, row 1
    // has one and row 2 has none, so a caller must not assume a full row.
    EXPECT_EQ(stored.StoredRow(0).size(), 4u);
    EXPECT_EQ(stored.StoredRow(1).size(), 1u);
    EXPECT_TRUE(stored.StoredRow(2).empty());

    // Whole sprites with such frames compare the same way.
    TSHP a;
    // The canvas is set by hand, and has to hold the box, which reaches column 4 and row 4.
    a.Width = 8;
    a.Height = 8;
    a.Frames = {stored};
    TSHP b = a;
    b.Frames = {expanded};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.CanvasPixels(0), b.CanvasPixels(0));
    // Canvas positions are turned into box positions first. With the box at (1, 2), canvas (4, 2)
    // is column 3 of row 0, byte 3, which is 7; canvas (1, 3) is column 0 of row 1, byte 4, which
    // is 8.
    EXPECT_EQ(a.GetPixelIndex(0, 4, 2), 7);
    EXPECT_EQ(a.GetPixelIndex(0, 1, 3), 8);
    EXPECT_EQ(a.GetPixelIndex(0, 2, 3), 0); // past the stored bytes
    EXPECT_EQ(a.GetPixelIndex(0, 0, 2), 0); // outside the box
    EXPECT_EQ(a.UsedColours(0), b.UsedColours(0));
}

} // namespace

// The shadow frame of a frame and the animation's cycle, shared by the
// window, korvane-cli and the page: a table of sprites.
TEST(ShadowFrames, ShadowFrameAndAnimationCycle)
{
    // With shadows, the second half of the frames holds them: the shadow of frame f is f + Frames
    // / 2, so frame 1 of 8 has shadow 5. The division rounds down, so 5 frames give a cycle of 2
    // and shadow 3.
    struct TCase {
        TGame Game;
        TSpriteType Type;
        int Frames;
        int ShadowOf1;    // ShadowFrameOf(1)
        int CycleShadows; // AnimationFrameCount(true)
    };
    // Animations and TD sprites have no shadow half, so -1 and the full count come back. With one
    // frame the cycle stays 1, although half of it rounds to 0. With two frames, frame 1 is itself
    // the shadow.
    const TCase cases[] = {
        {TS, stUnit, 8, 5, 4},       {RA2, stBuilding, 6, 4, 3}, {TS, stBuildingIsoSnow, 5, 3, 2},
        {TS, stAnimation, 8, -1, 8}, {TD, stUnit, 8, -1, 8},     {TS, stUnit, 1, -1, 1},
        {TS, stUnit, 2, -1, 1},
    };
    for (const TCase &c : cases) {
        TSHP sprite;
        sprite.Game = c.Game;
        sprite.SpriteType = c.Type;
        // The frames stay empty, since only their number matters here.
        sprite.Frames.resize(static_cast<size_t>(c.Frames));
        const std::string what =
            std::string(GameShortName(c.Game)) + " " + SpriteTypeName(c.Type) + " of " + std::to_string(c.Frames);
        EXPECT_EQ(sprite.ShadowFrameOf(1), c.ShadowOf1) << what;
        EXPECT_EQ(sprite.AnimationFrameCount(true), c.CycleShadows) << what;
        EXPECT_EQ(sprite.AnimationFrameCount(false), c.Frames) << what;
        // The last frame is a shadow frame or has no shadow: none either way.
        EXPECT_EQ(sprite.ShadowFrameOf(c.Frames - 1), -1) << what;
        // A negative frame number gets the same -1 as a frame without a shadow, so callers need
        // only one test.
        EXPECT_EQ(sprite.ShadowFrameOf(-1), -1) << what;
    }
}

// The name is optional. Without it the sentence changes its wording, so that no gap is left where
// the name would stand.
TEST(ShadowFrames, NotSpriteMessageIsOneSentence)
{
    EXPECT_EQ(NotSpriteMessage("a.shp"), "a.shp is not an SHP file that Korvane can read.");
    EXPECT_EQ(NotSpriteMessage(), "Not an SHP file that Korvane can read.");
}
