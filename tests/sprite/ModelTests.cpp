// SPDX-License-Identifier: MIT
// The sprite model: construction, frames, used colours, helpers and the
// sprite-type guess.
#include "Errors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace korvane;

namespace {

TEST(Model, NewSpriteHasTheGreyRampAndTransparentEntryZero)
{
    TSHP sprite;
    EXPECT_EQ(sprite.FrameCount(), 0);
    EXPECT_EQ(sprite.FileFormat, ffNone);
    EXPECT_EQ(sprite.FileName, "unknown.shp");
    EXPECT_EQ(sprite.Palette[0], RGBTriple(1, 2, 255));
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
    EXPECT_EQ(sprite.FileFormat, ffNone);
}

TEST(Model, AddFramesMakesFullBoxesOfZeroPixelsAndASaveableSprite)
{
    TSHP sprite;
    sprite.AddFrames(3, 64, 64);
    ASSERT_EQ(sprite.FrameCount(), 3);
    EXPECT_EQ(sprite.FileFormat, ffTS);
    EXPECT_EQ(sprite.Width, 64);
    for (int i = 0; i < 3; ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        EXPECT_EQ((std::vector<int>{f.X, f.Y, f.Width, f.Height}), (std::vector<int>{0, 0, 64, 64}));
        EXPECT_EQ(f.Pixels, std::vector<uint8_t>(64 * 64, 0));
        EXPECT_TRUE(f.Dirty);
    }
}

TEST(Model, AddFramesBeyondThePixelMemoryLimitFailsCleanly)
{
    TSHP sprite;
    EXPECT_THROW(sprite.AddFrames(65535, 65535, 65535), EMemoryLimit);
    EXPECT_EQ(sprite.FrameCount(), 0);
    EXPECT_EQ(sprite.Width, 0);
}

struct TCropCase {
    std::vector<std::pair<int, int>> Set; // (column, row) pixels made non-zero
    std::vector<int> Box;
};

class CropFrame : public ::testing::TestWithParam<TCropCase> {};

TEST_P(CropFrame, ShrinksTheBoxToTheNonZeroPixels)
{
    TSHP sprite;
    sprite.AddFrames(1, 16, 12);
    TSHPFrame &f = sprite.GetFrame(0);
    for (auto [x, y] : GetParam().Set)
        f.Pixels[static_cast<size_t>(y) * 16 + x] = 9;
    const std::vector<uint8_t> before = f.Pixels;
    sprite.CropFrame(0);
    EXPECT_EQ((std::vector<int>{f.X, f.Y, f.Width, f.Height}), GetParam().Box);
    EXPECT_EQ(f.Pixels, before); // only the box changes
}

INSTANTIATE_TEST_SUITE_P(Cases, CropFrame,
                         ::testing::Values(TCropCase{{}, {0, 0, 0, 0}}, TCropCase{{{5, 7}}, {5, 7, 1, 1}},
                                           TCropCase{{{0, 0}, {15, 11}}, {0, 0, 16, 12}},
                                           TCropCase{{{3, 9}, {10, 2}}, {3, 2, 8, 8}}));

// CropFrame skips zeros a word at a time; on canvases of every width up to
// 40 with a few scattered pixels it must find what a scan of every pixel
// finds.
TEST(Model, CropFrameMatchesAScanOfEveryPixel)
{
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        const int width = 1 + static_cast<int>(random() % 40), height = 1 + static_cast<int>(random() % 9);
        TSHP sprite;
        sprite.AddFrames(1, width, height);
        TSHPFrame &f = sprite.GetFrame(0);
        const int pixels = static_cast<int>(random() % 4);
        for (int k = 0; k < pixels; ++k)
            f.Pixels[random() % f.Pixels.size()] = static_cast<uint8_t>(1 + random() % 255);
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

TEST(Model, CropFrameLeavesAFrameWithoutPixelsAlone)
{
    TSHP sprite;
    LoadBytes(sprite, MakeTSFile(8, 8, {TTSFrameSpec{1, 2, 3, 4, 0, {}, true}}));
    sprite.CropFrame(0);
    EXPECT_EQ(sprite.GetFrame(0).Width, 0);
    EXPECT_FALSE(sprite.GetFrame(0).HasPixels());
}

TEST(Model, UsedColoursOfOneFrameOrAll)
{
    TSHP empty;
    EXPECT_EQ(empty.UsedColours(-1), (std::array<uint8_t, 256>{}));

    TSHP sprite;
    sprite.AddFrames(2, 4, 4);
    sprite.GetFrame(0).Pixels[3] = 7;
    sprite.GetFrame(1).Pixels[15] = 200;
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
    EXPECT_EQ(marked, 3);
}

TEST(Model, FrameUsesColourLooksInsideTheBoxOnly)
{
    TSHP sprite;
    sprite.AddFrames(1, 8, 8);
    TSHPFrame &f = sprite.GetFrame(0);
    f.Pixels[0] = 12; // (0, 0)
    f.Pixels[8 * 5 + 5] = 13;
    f.X = 4;
    f.Y = 4;
    f.Width = 4;
    f.Height = 4;
    EXPECT_FALSE(sprite.FrameUsesColour(12, 0));
    EXPECT_TRUE(sprite.FrameUsesColour(13, 0));
    EXPECT_TRUE(sprite.FrameUsesColour(0, 0));
    EXPECT_FALSE(sprite.FrameUsesColour(13, 1));
    EXPECT_FALSE(sprite.FrameUsesColour(13, -1));
}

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
    EXPECT_EQ(WithTrailingSeparator(""), "");
    EXPECT_EQ(WithTrailingSeparator("/a/b"), "/a/b/");
    EXPECT_EQ(WithTrailingSeparator("/a/b/"), "/a/b/");
    EXPECT_EQ(WithTrailingSeparator("a\\"), "a/");
    EXPECT_EQ(OpaqueColour(0x00123456), 0xFF123456u);
    EXPECT_EQ(ColourToRGB(0x00123456), RGBTriple(0x12, 0x34, 0x56));
    EXPECT_EQ(RGBToColour(RGBTriple(0x12, 0x34, 0x56)), 0x123456u);
    EXPECT_EQ(Offset24(0xAB123456), 0x123456u);
    EXPECT_TRUE(FlagTest(0x0102, 0x0002));
    EXPECT_FALSE(FlagTest(0x0101, 0x0002));
}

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
    sprite.SetGame(c.Game);
    sprite.SetSpriteType(stUnit); // as after a load
    sprite.GuessSpriteType(c.N);
    EXPECT_EQ(int(sprite.SpriteType), int(c.ExpectedType));
    EXPECT_EQ(int(sprite.Game), int(c.ExpectedGame));
}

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
        sprite.SetGame(TS);
        sprite.SetSpriteType(c.Type);
        sprite.GetFrame(c.FrameWithPixel).Pixels[55] = c.Index;
        sprite.RefineSpriteType();
        EXPECT_EQ(int(sprite.SpriteType), int(c.ExpectedType));
        EXPECT_EQ(int(sprite.Game), int(c.ExpectedGame));
    }
}

TEST(Refine, EightFrameRA2BuildingBecomesIsoSnowAfterAFullLoad)
{
    std::vector<TTSFrameSpec> frames(8, TTSFrameSpec{0, 0, 2, 1, 0, {3, 3}, false});
    TSHP sprite;
    LoadBytes(sprite, MakeTSFile(50, 40, frames));
    EXPECT_EQ(sprite.FileFormat, ffTS);
    EXPECT_EQ(int(sprite.Game), int(RA2));
    EXPECT_EQ(int(sprite.SpriteType), int(stBuildingIsoSnow));
}

} // namespace
