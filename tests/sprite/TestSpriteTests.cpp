// SPDX-License-Identifier: MIT
// The palette chart test sprite of the Debug menu.
#include "Errors.h"
#include "Render.h"
#include "Save.h"
#include "TestSprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace korvane;

namespace {

std::vector<int> Box(const TSHPFrame &f)
{
    return {f.X, f.Y, f.Width, f.Height};
}

TEST(PaletteTestSprite, FrameZeroIsTheChartWithIndexZeroOnlyInTheTopLeftBlock)
{
    TSHP sprite;
    MakePaletteTestSprite(sprite, PaletteTestFrames);
    const TSHPFrame &frame = sprite.GetFrame(0);
    ASSERT_EQ(frame.Pixels.size(), 64u * 64u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t index = frame.Pixels[static_cast<size_t>(y) * 64 + x];
            ASSERT_EQ(index == 0, x < 4 && y < 4) << "at " << x << "," << y;
        }
    // Block column is the high nibble, block row the low nibble.
    struct {
        int X, Y, Index;
    } const probes[] = {{4, 0, 16}, {0, 4, 1}, {7, 7, 17}, {5, 9, 18}, {60, 0, 240}, {0, 63, 15}, {63, 63, 255}};
    for (const auto &p : probes)
        EXPECT_EQ(frame.Pixels[static_cast<size_t>(p.Y) * 64 + p.X], p.Index) << p.X << "," << p.Y;
    // The chart uses every palette index once per block.
    const auto used = sprite.UsedColours(0);
    EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](uint8_t f) { return f == 1; }));
}

class PaletteTestSpriteCounts : public testing::TestWithParam<int> {};

TEST_P(PaletteTestSpriteCounts, FirstHalfHoldsTheCroppedChartAndTheShadowHalfStaysEmpty)
{
    const int count = GetParam();
    TSHP sprite;
    MakePaletteTestSprite(sprite, count);
    ASSERT_EQ(sprite.FrameCount(), count);
    EXPECT_EQ(sprite.Width, 64);
    EXPECT_EQ(sprite.Height, 64);
    EXPECT_EQ(sprite.Game, TS);
    EXPECT_EQ(sprite.SpriteType, stUnit);
    EXPECT_TRUE(sprite.HasShadowFrames());
    // Saveable in the TS/RA2 layout.
    EXPECT_NO_THROW(CheckWritableTS(sprite));

    const std::vector<uint8_t> chart = sprite.CanvasPixels(0);
    const std::vector<uint8_t> empty(64 * 64, 0);
    const TRenderer renderer(&sprite);
    for (int i = 0; i < count; ++i) {
        const TSHPFrame &frame = sprite.GetFrame(i);
        // Both halves end up with the full box: the chart crops to it, and the
        // empty frames are never cropped.
        ASSERT_EQ(Box(frame), (std::vector<int>{0, 0, 64, 64})) << "frame " << i;
        ASSERT_TRUE(frame.HasPixels()) << "frame " << i;
        ASSERT_FALSE(renderer.IsCached(i)) << "frame " << i;
        // Only the chart frames store pixels.
        ASSERT_EQ(frame.Pixels.size(), i < count / 2 ? 64u * 64u : 0u) << "frame " << i;
        ASSERT_EQ(sprite.CanvasPixels(i), i < count / 2 ? chart : empty) << "frame " << i;
    }
    EXPECT_EQ(sprite.IsShadowFrame(count / 2 - 1), false);
    EXPECT_EQ(sprite.IsShadowFrame(count / 2), true);
}

// 344 and 65534 are the two charts of the Debug menu; 5 shows that the
// middle frame of an odd count belongs to the shadow half.
INSTANTIATE_TEST_SUITE_P(Counts, PaletteTestSpriteCounts, testing::Values(5, PaletteTestFrames, HighFrameTestFrames));

TEST(PaletteTestSprite, FramesOfAnEarlierCanvasAreFreedFirst)
{
    TSHP sprite;
    sprite.AddFrames(3, 10, 7);
    MakePaletteTestSprite(sprite, 4);
    ASSERT_EQ(sprite.FrameCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Box(sprite.GetFrame(i)), (std::vector<int>{0, 0, 64, 64}));
        EXPECT_EQ(sprite.CanvasPixels(i).size(), 64u * 64u);
    }
}

TEST(PaletteTestSprite, NoFramesFailsLikeAddFrames)
{
    TSHP sprite;
    EXPECT_THROW(MakePaletteTestSprite(sprite, 0), EAssertionFailed);
    EXPECT_EQ(sprite.FrameCount(), 0);
    // The chart frames' pixels against the caller's limit: 2 chart frames of
    // 4096 bytes.
    sprite.AddFrames(1, 3, 3);
    const TSHP before = sprite;
    EXPECT_THROW(MakePaletteTestSprite(sprite, 4, 2 * 4096 - 1), EMemoryLimit);
    EXPECT_EQ(sprite, before);
    MakePaletteTestSprite(sprite, 4, 2 * 4096);
    EXPECT_EQ(sprite.FrameCount(), 4);
}

} // namespace
