// SPDX-License-Identifier: MIT
// The animated GIF and APNG writers, decoded back (giflib; APNG chunks with
// libpng for each frame's image), and the palette PNG frames.
#include "Animation.h"
#include "Errors.h"
#include "FuzzFormatChecks.h"
#include "IndexedPNG.h"
#include "Load.h"
#include "PNGFile.h"
#include "Render.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// A palette whose 256 colours all differ (and differ from the transparent
// colour), so that colours tell indices apart.
TPalette DistinctPalette()
{
    TPalette palette;
    // Red alone already tells the entries apart. Blue wraps at 256: entry 16 is (16, 239, 112),
    // and entry 40 has 280 - 256 = 24 for blue.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7));
    return palette;
}

// A 7 x 5 TS unit of 3 frames and their 3 shadow frames. The frames use the
// side colour entries 16 to 31 and other indices; the shadows index 1.
std::unique_ptr<TSHP> MakeUnit()
{
    auto sprite = std::make_unique<TSHP>();
    // Six frames of 7 x 5: numbers 0 to 2 are the unit, and frame f + 3 is the shadow of frame f.
    sprite->AddFrames(6, 7, 5);
    sprite->Game = TS;
    sprite->SpriteType = stUnit;
    const TPalette palette = DistinctPalette();
    sprite->SetPalette(reinterpret_cast<const uint8_t *>(palette.data()));
    // Expanding comes before drawing, so that the loops below have all 35 pixels of a frame to
    // write to.
    for (TSHPFrame &frame : sprite->Frames)
        frame.Expand(); // the box is the canvas
    for (int f = 0; f < 3; ++f) {
        std::vector<uint8_t> &pixels = sprite->GetFrame(f).Pixels;
        // A quarter of the pixels stay 0 and the rest run from 16 to 55. In frame 0, pixel 1 gets
        // 16 + 3 = 19, and pixel 15 gets 16 + 45 % 40 = 21. Adding f shifts the pattern, so a
        // frame played out of turn is noticed.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (i + f) % 4 == 0 ? 0 : static_cast<uint8_t>(16 + (i * 3 + f) % 40);
        std::vector<uint8_t> &shadow = sprite->GetFrame(f + 3).Pixels;
        for (size_t i = 0; i < shadow.size(); ++i)
            shadow[i] = (i + f) % 3 == 0 ? 1 : 0;
    }
    // Cropping depends on the pixels, so it has to wait until they are drawn.
    for (int f = 0; f < 6; ++f)
        sprite->CropFrame(f);
    return sprite;
}

// Frames and the two delay lists run in parallel, with one delay for each frame played.
struct TAnimationCase {
    const char *Name;
    // Filled by position in the table: frames per second, enlargement, shadows.
    TAnimationOptions Options;
    // A setting of the renderer and not of the writers, so SetUp passes it on.
    bool TransparentShadows;
    std::vector<int> Frames;     // the frames played
    std::vector<int> GIFDelays;  // hundredths
    std::vector<int> APNGDelays; // thousandths
};

// With shadows on, only frames 0 to 2 are played, each over its shadow; without them all six are.
// At 5 FPS a frame lasts 20 hundredths. At 3 FPS it would last 33.3, so the end times are rounded
// instead, to 33, 67 and 100, giving 33, 34 and 33: the total stays one second.
const TAnimationCase AnimationCases[] = {
    {"AllFramesAtFiveFPS",
     {5, 1, false},
     false,
     {0, 1, 2, 3, 4, 5},
     {20, 20, 20, 20, 20, 20},
     {200, 200, 200, 200, 200, 200}},
    {"ShadowsUnderTheFirstHalf", {5, 2, true}, true, {0, 1, 2}, {20, 20, 20}, {200, 200, 200}},
    {"ThreeFPSKeepsTheRunningTime", {3, 3, true}, false, {0, 1, 2}, {33, 34, 33}, {333, 334, 333}},
};

class AnimationRoundTrip : public ::testing::TestWithParam<TAnimationCase> {
protected:
    // The pictures the window shows for the frames played, enlarged.
    static std::vector<TPNGImage> Expected(TRenderer &renderer, const TAnimationCase &c)
    {
        std::vector<TPNGImage> pictures;
        // Renders at the original size and enlarges afterwards, which gives the writers' own
        // scaling something separate to be held against.
        for (const int f : c.Frames) {
            TPNGImage picture = *MakeFramePNG(renderer, f, c.Options.Shadows);
            pictures.push_back(ScaleNearest(picture, c.Options.Scale));
        }
        return pictures;
    }

    // The unit and its renderer with the window's settings of the case.
    void SetUp() override
    {
        m_sprite = MakeUnit();
        m_renderer = std::make_unique<TRenderer>(m_sprite.get());
        // These settings change the colours, so a writer that went past the renderer to the bare
        // palette would not match.
        m_renderer->SetRemapEnabled(true);
        m_renderer->SetRemapColour(0x3070F0);
        m_renderer->SetAmbient(-20);
        m_renderer->SetTransparentShadows(GetParam().TransparentShadows);
    }

    // The renderer holds a plain pointer to the sprite. Members are destroyed in reverse order, so
    // declaring the sprite first keeps it alive until the renderer is gone.
    std::unique_ptr<TSHP> m_sprite;
    std::unique_ptr<TRenderer> m_renderer;
};

TEST_P(AnimationRoundTrip, GIFGivesTheWindowsPicturesOpaqueWhereVisible)
{
    const TAnimationCase &c = GetParam();
    EXPECT_EQ(AnimationFrameNumbers(*m_sprite, c.Options.Shadows), c.Frames);
    const std::vector<TPNGImage> expected = Expected(*m_renderer, c);
    TMemoryStream stream;
    WriteAnimatedGIF(*m_renderer, c.Options, stream);

    const TDecodedAnimation gif = DecodeGIF(stream.Data());
    EXPECT_EQ(gif.Width, 7 * c.Options.Scale);
    EXPECT_EQ(gif.Height, 5 * c.Options.Scale);
    // In both formats a loop count of 0 means playing without end.
    EXPECT_EQ(gif.Loops, 0);
    ASSERT_EQ(gif.Frames.size(), c.Frames.size());
    int translucent = 0;
    for (size_t i = 0; i < gif.Frames.size(); ++i) {
        EXPECT_EQ(gif.Frames[i].DelayNumerator, c.GIFDelays[i]) << "frame " << i;
        // Disposal 2 clears the frame before the next one is drawn; otherwise the old picture
        // would show through the transparent pixels of the new one.
        EXPECT_EQ(gif.Frames[i].Disposal, 2) << "frame " << i;
        for (int y = 0; y < gif.Height; ++y)
            for (int x = 0; x < gif.Width; ++x) {
                TRGBA want = At(expected[i], x, y);
                // An alpha of 127 marks a half transparent shadow pixel; the comparison adds 1 for
                // each.
                translucent += want.A == 127;
                // A GIF pixel is either transparent or opaque, so 127 is expected to come back as
                // 255. The colour behind a fully transparent pixel means nothing and is set to 0
                // on both sides.
                if (want.A == 0)
                    want = TRGBA{0, 0, 0, 0};
                else
                    want.A = 255;
                TRGBA got = At(gif.Frames[i].Image, x, y);
                if (got.A == 0)
                    got = TRGBA{0, 0, 0, 0};
                ASSERT_EQ(got, want) << "frame " << i << " at " << x << ", " << y;
            }
    }
    // Shows that the conversion above was really put to use: half transparent pixels turn up only
    // in the case with both shadow settings on.
    EXPECT_EQ(translucent > 0, c.TransparentShadows && c.Options.Shadows);
}

TEST_P(AnimationRoundTrip, APNGGivesTheWindowsPicturesExactly)
{
    const TAnimationCase &c = GetParam();
    const std::vector<TPNGImage> expected = Expected(*m_renderer, c);
    TMemoryStream stream;
    WriteAnimatedPNG(*m_renderer, c.Options, stream);

    const TDecodedAnimation apng = DecodeAPNG(stream.Data());
    EXPECT_EQ(apng.Loops, 0);
    ASSERT_EQ(apng.Frames.size(), c.Frames.size());
    for (size_t i = 0; i < apng.Frames.size(); ++i) {
        EXPECT_EQ(apng.Frames[i].DelayNumerator, c.APNGDelays[i]) << "frame " << i;
        EXPECT_EQ(apng.Frames[i].DelayDenominator, 1000) << "frame " << i;
        // Compared without any adjustment, because PNG stores a full alpha channel and the 127 of
        // the shadows must survive.
        EXPECT_EQ(apng.Frames[i].Image.Pixels, expected[i].Pixels) << "frame " << i;
    }
    // A reader without animation shows frame 0.
    EXPECT_EQ(LoadPNGBytes(stream.Data(), "apng").Pixels, expected[0].Pixels);
}

// The case name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, AnimationRoundTrip, ::testing::ValuesIn(AnimationCases),
                         [](const auto &param) { return std::string(param.param.Name); });

TEST(GIFFrameColours, KeepsTheMostFrequentColoursOfAFrameOfTooMany)
{
    // 300 colours: colour k is on 1 pixel for k < 100, on 3 pixels otherwise.
    TPNGImage frame;
    // 100 colours on 1 pixel and 200 colours on 3 make 700, so the row is filled exactly.
    frame.SetSize(700, 1);
    int x = 0;
    for (int k = 0; k < 300; ++k)
        for (int n = 0; n < (k < 100 ? 1 : 3); ++n, ++x) {
            uint8_t *p = frame.Pixel(x, 0);
            // Red takes the low byte of k and green the high one, which keeps colours above 255
            // distinct: k = 299 gives red 43 and green 1.
            p[0] = static_cast<uint8_t>(k);
            p[1] = static_cast<uint8_t>(k >> 8);
            p[2] = 9;
            p[3] = 255;
        }
    const TGIFFrameColours colours = GIFFrameColours(frame);
    ASSERT_EQ(colours.Colours.size(), 256U);
    // Entry 0 is set aside for transparent pixels, which leaves 255 places for the 300 colours.
    const std::set<uint32_t> table(colours.Colours.begin() + 1, colours.Colours.end());
    // The 200 frequent colours must all be in the table, so the 100 rare ones share the 55 places
    // left. The key packs red, green and blue from the top: k = 299 is looked up as 43, 1, 9.
    for (int k = 100; k < 300; ++k)
        EXPECT_TRUE(table.count((uint32_t(k & 0xFF) << 16) | (uint32_t(k >> 8) << 8) | 9)) << k;
    // All pixels here are opaque, so even one whose colour was dropped must go to some other
    // colour and not turn transparent.
    for (size_t i = 0; i < colours.Indices.size(); ++i)
        EXPECT_NE(colours.Indices[i], 0) << i;
}

TEST(AnimationProblem, RefusesWhatTheFormatsCantHold)
{
    std::unique_ptr<TSHP> sprite = MakeUnit();
    EXPECT_EQ(AnimationProblem(*sprite, {}), "");
    EXPECT_NE(AnimationProblem(*sprite, {0, 1, false}), "");
    EXPECT_NE(AnimationProblem(*sprite, {5, 0, false}), "");
    EXPECT_NE(AnimationProblem(*sprite, {5, MaxAnimationScale + 1, false}), "");
    // The enlarged picture (7 x 5 pixels of 4 bytes, twice enlarged) against
    // the caller's limit.
    EXPECT_NE(AnimationProblem(*sprite, {5, 2, false}, 100), "");
    // Enlarged, a picture takes 14 x 10 x 4 = 560 bytes: too many for the limit of 100 above, well
    // within this one.
    EXPECT_EQ(AnimationProblem(*sprite, {5, 2, false}, 1 << 20), "");
    TSHP empty;
    EXPECT_NE(AnimationProblem(empty, {}), "");
    TMemoryStream stream;
    TRenderer renderer(&empty);
    EXPECT_THROW(WriteAnimatedGIF(renderer, {}, stream), ESpriteError);
    // The refusal comes before the first byte is written, so the caller's stream is left
    // untouched. The same stream serves the next attempt for that reason.
    EXPECT_TRUE(stream.Data().empty());
    // A renderer that was never given a sprite must be refused in the same way as one whose sprite
    // has no frames.
    TRenderer none;
    EXPECT_THROW(WriteAnimatedGIF(none, {}, stream), ESpriteError);
    EXPECT_TRUE(stream.Data().empty());
}

// The png8 frames: indices exactly as the raw export has them, the sprite's
// palette, index 0 transparent and every other index opaque.
void ExpectPNG8MatchesRaw(const TSHP &sprite, const TTempDir &dir, const std::string &name)
{
    for (int f = 0; f < sprite.FrameCount(); ++f) {
        // One file name serves all the frames; each export replaces the one before and is read
        // back at once.
        const std::string path = dir.File("frame.png");
        SaveFrameIndexedPNG(sprite, f, path);
        const std::vector<uint8_t> bytes = ReadBytes(path);
        TBitmap8 bitmap;
        // Reads the stored indices themselves, since comparing colours would miss a swap of two
        // indices with equal colours.
        ASSERT_TRUE(ReadIndexedPNG(bytes, bitmap));
        const std::vector<uint8_t> raw = sprite.CanvasPixels(f); // all 0 for a frame without pixels
        ASSERT_EQ(bitmap.Data, raw) << name << " frame " << f;
        for (size_t i = 0; i < 256; ++i)
            ASSERT_EQ(bitmap.Colours[i], RGBToColour(sprite.Palette[i])) << i;
        // Decodes the same bytes a second time as RGBA, because the transparency is not part of
        // the bitmap above. Byte i * 4 + 3 is the alpha of pixel i.
        const TPNGImage rgba = LoadPNGBytes(bytes, path);
        for (size_t i = 0; i < raw.size(); ++i)
            ASSERT_EQ(rgba.Pixels[i * 4 + 3], raw[i] == 0 ? 0 : 255) << name << " pixel " << i;
    }
}

TEST(PNG8, IndicesEqualTheRawFramesOfAUnit)
{
    const TTempDir dir;
    std::unique_ptr<TSHP> sprite = MakeUnit();
    sprite->Frames[2].Pixels.clear(); // a frame without pixels: all 0
    sprite->Frames[2].Present = false;
    ExpectPNG8MatchesRaw(*sprite, dir, "unit");
}

TEST(PNG8, IndicesEqualTheRawFramesOfTheCorpus)
{
    const auto corpus = CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "no corpus";
    const TTempDir dir;
    int files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(*corpus)) {
        // The limit keeps the run short. Files skipped here or below do not use up any of the 40.
        if (entry.path().extension() != ".shp" || files >= 40)
            continue;
        const TLoadResult loaded = LoadFromFile(entry.path().string());
        if (loaded.Format == ffNone || loaded.Sprite.Width <= 0 || loaded.Sprite.Height <= 0)
            continue;
        ExpectPNG8MatchesRaw(loaded.Sprite, dir, entry.path().string());
        ++files;
    }
    // Without this, a corpus in which no file could be loaded would pass although nothing had been
    // compared.
    EXPECT_GT(files, 0);
}

} // namespace
