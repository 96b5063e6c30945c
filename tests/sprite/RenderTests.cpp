// SPDX-License-Identifier: MIT
#include "DataFolder.h"
#include "DisplaySettings.h"
#include "Errors.h"
#include "Palette.h"
#include "Render.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// Checks how TRenderer turns a TSHP sprite into pictures: which colours its drawing palette holds,
// which pixels become shadow or background, and when a kept picture is drawn again. Tests build a
// small sprite with a known palette, set pixels, change settings and read the result back through
// GetFrameRGB and GetFrameAlpha, which draw a frame on demand. Pixels changed in place go
// unnoticed by a renderer, so they have to be set before the first draw or followed by an
// invalidation. Changes of the sprite's palette, game or type are picked up at the next draw. The
// iso tests also read palette files from a temporary folder.
const TRGB Transparent = RGBTriple(1, 2, 255);
const TRGB Black = RGBTriple(0, 0, 0);

// A sprite of frames of width x height with full boxes; every palette entry
// distinct from black so that shadow colour and palette colour differ.
std::unique_ptr<TSHP> MakeSprite(TGame game, TSpriteType type, int frames, int width = 4, int height = 4)
{
    // Entry i becomes (i, 255 - i, 77), so entry 5 is (5, 250, 77). No two entries are equal, and
    // a colour read back from a picture therefore identifies the index it was drawn from.
    auto sprite = std::make_unique<TSHP>();
    sprite->AddFrames(frames, width, height);
    sprite->Game = game;
    sprite->SpriteType = type;
    for (size_t i = 0; i < 256; ++i)
        sprite->Palette[i] = RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77);
    return sprite;
}

// A sprite of MakeSprite with a renderer of it.
struct TDrawn {
    // The renderer keeps a plain pointer to the sprite, so the sprite is declared first: members
    // are destroyed in reverse order and the renderer goes before it. Moving a TDrawn is harmless,
    // because the sprite itself stays at its heap address.
    std::unique_ptr<TSHP> Sprite;
    std::unique_ptr<TRenderer> Renderer;
};

TDrawn MakeDrawn(TGame game, TSpriteType type, int frames, int width = 4, int height = 4)
{
    // Two steps are needed because the renderer takes the address of a sprite that must already
    // exist. Tests unpack the result with a structured binding, which keeps both objects alive
    // until the end of the scope.
    TDrawn drawn{MakeSprite(game, type, frames, width, height), nullptr};
    drawn.Renderer = std::make_unique<TRenderer>(drawn.Sprite.get());
    return drawn;
}

void SetPixel(TSHP &sprite, int f, int x, int y, uint8_t index)
{
    SetCanvasPixel(sprite, f, x, y, index);
}

// Reads one pixel from the picture the renderer keeps, drawing the frame first if it has none.
// Three bytes make a pixel and rows follow without padding: in a canvas 4 wide, pixel (1, 1)
// starts at byte (1 * 4 + 1) * 3 = 15. The canvas must have an area, as GetFrameRGB gives null
// otherwise.
TRGB CachedColour(TRenderer &renderer, int f, int x, int y)
{
    const uint8_t *rgb = renderer.GetFrameRGB(f) + (static_cast<size_t>(y) * renderer.Sprite()->Width + x) * 3;
    return TRGB{rgb[0], rgb[1], rgb[2]};
}

// The alpha plane holds one byte per pixel, so the offset lacks the factor 3 of CachedColour:
// pixel (1, 1) of a canvas 4 wide is byte 5. 0 is background, 127 a transparent shadow and 255
// opaque.
uint8_t CachedAlpha(TRenderer &renderer, int f, int x, int y)
{
    return renderer.GetFrameAlpha(f)[static_cast<size_t>(y) * renderer.Sprite()->Width + x];
}

// Gives the 256 colours frame f would be drawn with, without looking at a picture. The frame
// matters because frame 3 of an iso building has a palette of its own.
TPalette RenderPalette(TRenderer &renderer, int f = 0)
{
    TPalette palette;
    renderer.BuildRenderPalette(f, palette);
    return palette;
}

} // namespace

// --- drawing palette ----------------------------------------------------------

TEST(RenderPalette, RemapRampsFollowTheGame)
{
    // Colour is packed as 0xRRGGBB, and Entry is the palette index whose remapped colour is
    // checked.
    struct Case {
        TGame Game;
        uint32_t Colour;
        size_t Entry;
        TRGB Expected;
    };
    // In TS, RA1 and RA2 the ramp starts at the full colour and loses 15/255 of it per entry: 255,
    // 240, down to 30 at the sixteenth. Channels scale separately and are truncated, so 0xF5D678
    // ends at 245 * 30 / 255 = 28, 214 * 30 / 255 = 25 and 120 * 30 / 255 = 14. The TD ramp does
    // not fall steadily: entry 183 is 28 while entry 184 is 180, which is why both sides of that
    // step are listed.
    const Case cases[] = {
        {TS, 0xFF0000, 16, RGBTriple(255, 0, 0)},     {TS, 0xFF0000, 17, RGBTriple(240, 0, 0)},
        {TS, 0xFF0000, 31, RGBTriple(30, 0, 0)},      {RA2, 0xFF0000, 16, RGBTriple(255, 0, 0)},
        {TS, 0xF5D678, 16, RGBTriple(245, 214, 120)}, // "Gold"
        {TS, 0xF5D678, 31, RGBTriple(28, 25, 14)},    {TD, 0xFF0000, 183, RGBTriple(28, 0, 0)},
        {TD, 0xFF0000, 176, RGBTriple(226, 0, 0)},    {TD, 0xFF0000, 191, RGBTriple(75, 0, 0)},
        {TD, 0xFF0000, 184, RGBTriple(180, 0, 0)},    {RA1, 0xFF0000, 80, RGBTriple(255, 0, 0)},
        {RA1, 0xFF0000, 95, RGBTriple(30, 0, 0)},     {TD, 0x00FF00, 176, RGBTriple(0, 226, 0)},
        {TS, 0x0000FF, 31, RGBTriple(0, 0, 30)},
    };
    for (const Case &c : cases) {
        auto [sprite, renderer] = MakeDrawn(c.Game, stUnit, 1);
        // The side colour only enters the palette while remapping is on; a new renderer has it
        // off.
        renderer->SetRemapEnabled(true);
        renderer->SetRemapColour(c.Colour);
        EXPECT_EQ(RenderPalette(*renderer)[c.Entry], c.Expected)
            << "game " << int(c.Game) << " entry " << c.Entry << " colour " << std::hex << c.Colour;
    }
}

TEST(RenderPalette, RemapTouchesOnlyItsRangeAndNothingWhenOff)
{
    // First and last entry of each game's ramp, both inclusive, so 16 entries each.
    const std::pair<TGame, std::pair<size_t, size_t>> ranges[] = {
        {TD, {176, 191}}, {RA1, {80, 95}}, {TS, {16, 31}}, {RA2, {16, 31}}};
    for (const auto &[game, range] : ranges) {
        auto [sprite, renderer] = MakeDrawn(game, stUnit, 1);
        // The green of 0x123456 is 52, while the fixture's green is at least 64 in these ranges
        // (255 - 191). A ramp that darkens the side colour can therefore not match an original
        // entry by chance, which the comparison below relies on.
        renderer->SetRemapColour(0x123456);
        TPalette expected = sprite->Palette;
        // Entry 0 is replaced by the background colour even with remapping off, so the expected
        // palette is the sprite's with that one entry changed.
        expected[0] = Transparent;
        EXPECT_EQ(RenderPalette(*renderer), expected) << "side colour off, game " << int(game);
        renderer->SetRemapEnabled(true);
        const TPalette remapped = RenderPalette(*renderer);
        for (size_t n = 0; n < 256; ++n) {
            const bool inRange = n >= range.first && n <= range.second;
            // One check covers both directions: inside the range an entry has to differ from the
            // original, outside it has to be equal.
            EXPECT_EQ(remapped[n] == expected[n], !inRange) << "game " << int(game) << " entry " << n;
        }
    }
}

TEST(RenderPalette, LuminosityShiftsLightnessAndClamps)
{
    struct Case {
        TRGB Colour;
        int16_t Ambient;
        TRGB Expected;
    };
    // Ambient is added to the HSL lightness in steps of 1/255, so grey 128 with 50 becomes 178 and
    // with -50 becomes 78. Black and white are the clamping cases: without a limit at 0 and 1 the
    // lightness would leave its range.
    const Case cases[] = {
        {RGBTriple(128, 128, 128), 50, RGBTriple(178, 178, 178)},
        {RGBTriple(128, 128, 128), -50, RGBTriple(78, 78, 78)},
        {RGBTriple(0, 0, 0), -50, RGBTriple(0, 0, 0)},
        {RGBTriple(255, 255, 255), 50, RGBTriple(255, 255, 255)},
        {RGBTriple(255, 0, 0), 0, RGBTriple(255, 0, 0)},
    };
    // These are the edges of the entries that luminosity touches, 1 to 239 and then 255, plus one
    // from the middle.
    for (const size_t entry : {size_t(1), size_t(100), size_t(239), size_t(255)}) {
        for (const Case &c : cases) {
            auto [sprite, renderer] = MakeDrawn(TS, stUnit, 1);
            sprite->Palette[entry] = c.Colour;
            renderer->SetAmbient(c.Ambient);
            EXPECT_EQ(RenderPalette(*renderer)[entry], c.Expected) << "entry " << entry << " ambient " << c.Ambient;
        }
    }
}

TEST(RenderPalette, LuminosityLeavesEntryZeroAnd240To254Alone)
{
    // The smallest steps, -1 and 1, are included so that a change by a single level still has to
    // show in entries 128 and 255.
    for (const int16_t ambient : {int16_t(-50), int16_t(-1), int16_t(1), int16_t(50)}) {
        auto [sprite, renderer] = MakeDrawn(TS, stUnit, 1);
        renderer->SetAmbient(ambient);
        const TPalette palette = RenderPalette(*renderer);
        EXPECT_EQ(palette[0], Transparent);
        for (size_t n = 240; n <= 254; ++n)
            EXPECT_EQ(palette[n], sprite->Palette[n]) << "entry " << n << " ambient " << ambient;
        // Counterpart of the loop above: luminosity must be at work here, or the unchanged entries
        // would prove nothing. Entry 255 is shifted although its neighbours 240 to 254 are not.
        EXPECT_NE(palette[128], sprite->Palette[128]);
        EXPECT_NE(palette[255], sprite->Palette[255]);
    }
}

// Fixes the order of the two steps: the ramp is written first and the luminosity applied to it
// afterwards. In the opposite order entry 16 would come out as pure red again.
TEST(RenderPalette, LuminosityAppliesToTheRemapRamp)
{
    auto [sprite, renderer] = MakeDrawn(TS, stUnit, 1);
    renderer->SetRemapEnabled(true);
    renderer->SetRemapColour(0xFF0000);
    renderer->SetAmbient(-50);
    // The expected value goes through the same conversions as the renderer's, so rounding agrees.
    // Pure red has lightness 0.5; less 50/255 that is about 0.304, a red near 155.
    THSL hsl = RGBToHSL(RGBTriple(255, 0, 0));
    hsl.L -= 50 / 255.0f;
    EXPECT_EQ(RenderPalette(*renderer)[16], HSLToRGB(hsl));
    EXPECT_NE(RenderPalette(*renderer)[16], RGBTriple(255, 0, 0));
}

TEST(ColourSpace, PrimariesAndGreys)
{
    struct Case {
        TRGB Colour;
        float H, S, L;
    };
    // Hue is a fraction of the full circle rather than degrees: green is 120/360 = 1/3 and magenta
    // 300/360 = 5/6. Greys have no hue, and for them hue and saturation are both expected to be 0.
    const Case cases[] = {
        {RGBTriple(255, 0, 0), 0, 1, 0.5f},
        {RGBTriple(0, 255, 0), 1.0f / 3, 1, 0.5f},
        {RGBTriple(0, 0, 255), 2.0f / 3, 1, 0.5f},
        {RGBTriple(255, 0, 255), 5.0f / 6, 1, 0.5f},
        {RGBTriple(128, 128, 128), 0, 0, 128 / 255.0f},
        {RGBTriple(255, 255, 255), 0, 0, 1},
    };
    for (const Case &c : cases) {
        const THSL hsl = RGBToHSL(c.Colour);
        EXPECT_NEAR(hsl.H, c.H, 1e-6) << int(c.Colour.R) << "," << int(c.Colour.G) << "," << int(c.Colour.B);
        EXPECT_NEAR(hsl.S, c.S, 1e-6);
        EXPECT_NEAR(hsl.L, c.L, 1e-6);
    }
    // Full red has to survive the round trip exactly, as conversion back to bytes truncates and a
    // slightly low float would give 254.
    EXPECT_EQ(HSLToRGB(RGBToHSL(RGBTriple(255, 0, 0))), RGBTriple(255, 0, 0));
    EXPECT_EQ(HSLToRGB(THSL{0, 0, 0.5f}), RGBTriple(127, 127, 127)); // 127.5 truncated
    // h wraps into 0..1; then the four pieces of the hue curve.
    EXPECT_NEAR(HueToRGB(0.2f, 0.8f, 1.5f), 0.8f, 1e-6);
    // -0.9 wraps to 0.1, which lies on the rising piece below 1/6: 0.2 + (0.8 - 0.2) * 6 * 0.1 =
    // 0.56.
    EXPECT_NEAR(HueToRGB(0.2f, 0.8f, -0.9f), 0.2f + 0.6f * 6 * 0.1f, 1e-6);
    // Between 1/6 and 1/2 the curve stays at its upper value, the second argument; beyond 2/3 it
    // stays at the lower one, the first argument.
    EXPECT_NEAR(HueToRGB(0.2f, 0.8f, 0.3f), 0.8f, 1e-6);
    EXPECT_NEAR(HueToRGB(0.2f, 0.8f, 0.9f), 0.2f, 1e-6);
}

// --- shadows ------------------------------------------------------------------

TEST(Render, ShadowFramesOfTheNewerGames)
{
    // Shadows lists the frames expected to be drawn as shadows once transparent shadows are on.
    struct Case {
        TGame Game;
        TSpriteType Type;
        int Frames;
        std::set<int> Shadows;
    };
    // Units and buildings of TS and RA2 keep their shadows in the second half, from frame count /
    // 2 on: 8 frames give 4 to 7, and 3 frames give 1 and 2, as 3 / 2 is 1. A single frame is no
    // shadow, although 1 / 2 = 0 would select it. Animations, cameos and TD sprites have no shadow
    // frames.
    const Case cases[] = {
        {TS, stUnit, 8, {4, 5, 6, 7}},     {TS, stUnit, 3, {1, 2}}, {TS, stUnit, 1, {}},
        {TS, stAnimation, 8, {}},          {TS, stCameo, 2, {}},    {RA2, stBuilding, 4, {2, 3}},
        {RA2, stBuildingIsoUrban, 2, {1}}, {TD, stUnit, 8, {}},
    };
    for (const Case &c : cases) {
        for (const bool transparent : {false, true}) {
            // A fresh sprite and renderer for each setting keep pictures of the previous round out
            // of the result.
            auto [sprite, renderer] = MakeDrawn(c.Game, c.Type, c.Frames);
            for (int f = 0; f < c.Frames; ++f)
                SetPixel(*sprite, f, 1, 1, 5);
            renderer->SetTransparentShadows(transparent);
            for (int f = 0; f < c.Frames; ++f) {
                if (c.Type == stBuildingIsoUrban && f == 3)
                    continue;
                // With transparent shadows off, a shadow frame is drawn like any other, in its
                // palette colours and opaque.
                const bool shadow = transparent && c.Shadows.count(f) != 0;
                SCOPED_TRACE(::testing::Message() << "game " << int(c.Game) << " type " << int(c.Type) << " frames "
                                                  << c.Frames << " frame " << f << " transparent " << transparent);
                EXPECT_EQ(CachedColour(*renderer, f, 1, 1), shadow ? Black : sprite->Palette[5]);
                EXPECT_EQ(CachedAlpha(*renderer, f, 1, 1), shadow ? 127 : 255);
                // Pixel (0, 0) was left at index 0. It has to stay background in shadow frames
                // too, so that only the shape of the shadow is darkened.
                EXPECT_EQ(CachedAlpha(*renderer, f, 0, 0), 0);
                EXPECT_EQ(CachedColour(*renderer, f, 0, 0), Transparent);
            }
        }
    }
}

// In TD and RA1 a shadow is marked by pixels of index 4 within the frame instead of by separate
// frames. TS serves as the contrast: there index 4 is an ordinary colour even with transparent
// shadows on.
TEST(Render, IndexFourIsTheShadowOfTheOlderGames)
{
    for (const TGame game : {TD, RA1, TS}) {
        for (const bool transparent : {false, true}) {
            auto [sprite, renderer] = MakeDrawn(game, stUnit, 3);
            for (int f = 0; f < 3; ++f) {
                SetPixel(*sprite, f, 2, 2, 4);
                // Index 5 is the control pixel: it has to keep its colour and full alpha beside
                // the shadow pixel.
                SetPixel(*sprite, f, 3, 3, 5);
            }
            renderer->SetTransparentShadows(transparent);
            for (int f = 0; f < 3; ++f) {
                if (game == TS && f != 0) // frames 1 and 2 of a TS unit are shadow frames
                    continue;
                const bool shadow = transparent && game != TS;
                SCOPED_TRACE(::testing::Message()
                             << "game " << int(game) << " frame " << f << " transparent " << transparent);
                EXPECT_EQ(CachedColour(*renderer, f, 2, 2), shadow ? Black : sprite->Palette[4]);
                EXPECT_EQ(CachedAlpha(*renderer, f, 2, 2), shadow ? 127 : 255);
                EXPECT_EQ(CachedColour(*renderer, f, 3, 3), sprite->Palette[5]);
                EXPECT_EQ(CachedAlpha(*renderer, f, 3, 3), 255);
            }
        }
    }
}

// --- boxes and caches ---------------------------------------------------------

TEST(Render, OnlyTheBoxIsDrawn)
{
    auto [sprite, renderer] = MakeDrawn(TD, stUnit, 1, 6, 5);
    // The box starts at (1, 2), is 3 wide and 2 high and filled with index 9, so it covers x 1 to
    // 3 and y 2 to 3 of the 6 x 5 canvas.
    SetFrameBox(*sprite, 0, 1, 2, 3, 2, 9);
    // A hole inside the box: index 0 is background wherever it stands, so it must look the same as
    // the area outside the box.
    SetPixel(*sprite, 0, 2, 3, 0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inBox = x >= 1 && x < 4 && y >= 2 && y < 4;
            const bool opaque = inBox && !(x == 2 && y == 3);
            EXPECT_EQ(CachedColour(*renderer, 0, x, y), opaque ? sprite->Palette[9] : Transparent) << x << "," << y;
            EXPECT_EQ(CachedAlpha(*renderer, 0, x, y), opaque ? 255 : 0) << x << "," << y;
        }
    }
}

// Drawing must cut a box at the right and bottom edges of the canvas. Otherwise it would write
// past the end of the picture or wrap into the next row.
TEST(Render, BoxReachingOutsideTheCanvasIsClipped)
{
    struct Case {
        uint16_t X, Y, Width, Height;
    };
    // On the 8 x 5 canvas the visible parts are: columns 6 and 7; row 4; the single pixel (7, 4);
    // nothing; and the top row. The 0xFFFF sizes test that position plus size is not computed in
    // 16 bits, where 7 + 65535 would wrap to 6.
    const Case cases[] = {{6, 0, 10, 5}, {0, 4, 8, 10}, {7, 4, 0xFFFF, 0xFFFF}, {20, 20, 5, 5}, {0, 0, 0xFFFF, 1}};
    for (const Case &c : cases) {
        auto [sprite, renderer] = MakeDrawn(TD, stUnit, 1, 8, 5);
        // The box is written straight into the frame, so its size and the number of stored pixels
        // can be chosen independently. The largest case claims 65535 * 65535 pixels but stores
        // only 65535 * 5, so drawing may only read rows that fall on the canvas.
        TSHPFrame &frame = sprite->GetFrame(0);
        frame.X = c.X;
        frame.Y = c.Y;
        frame.Width = c.Width;
        frame.Height = c.Height;
        // Every box pixel the canvas shows (the box's first five rows) is 9;
        // the stored pixels end there.
        frame.Pixels.assign(std::min(frame.Area(), size_t(c.Width) * 5), uint8_t(9));
        renderer->RenderFrame(0);
        TBitmap24 bitmap;
        renderer->CopyFrameToBitmap(0, bitmap);
        // Size and byte count are asserted, not merely expected: 8 * 5 * 3 = 120 bytes means rows
        // without padding, which the offsets in CachedColour and CachedAlpha depend on.
        ASSERT_EQ(bitmap.Width, 8);
        ASSERT_EQ(bitmap.Height, 5);
        ASSERT_EQ(bitmap.Data.size(), 8u * 5 * 3);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                // The uint16_t operands are promoted to int, so the sum 7 + 65535 = 65542 is exact
                // here.
                const bool inBox = x >= c.X && x < c.X + c.Width && y >= c.Y && y < c.Y + c.Height;
                EXPECT_EQ(CachedAlpha(*renderer, 0, x, y), inBox ? 255 : 0)
                    << c.X << "," << c.Y << " at " << x << "," << y;
            }
    }
}

// A sprite can have frames and still a canvas of 0 x 0. Callers then get null pointers rather than
// an empty buffer and must check for them.
TEST(Render, CanvasWithoutAreaHasNoCache)
{
    TSHP sprite;
    sprite.AddFrames(1, 0, 0);
    TRenderer renderer(&sprite);
    EXPECT_EQ(renderer.GetFrameRGB(0), nullptr);
    EXPECT_EQ(renderer.GetFrameAlpha(0), nullptr);
    TBitmap24 bitmap;
    // The bitmap starts with a size of its own, so the test shows that copying an empty canvas
    // resets it and does not leave the old picture standing.
    bitmap.SetSize(3, 3);
    renderer.CopyFrameToBitmap(0, bitmap);
    EXPECT_EQ(bitmap.Width, 0);
    EXPECT_EQ(bitmap.Height, 0);
}

TEST(Render, FrameIsRenderedOnceUntilMarkedDirty)
{
    auto [sprite, renderer] = MakeDrawn(TS, stUnit, 2);
    SetPixel(*sprite, 0, 1, 1, 20);
    EXPECT_FALSE(renderer->IsCached(0));
    // The pointer is kept to tell reuse from redrawing: an equal address together with the old
    // colour further down shows that the picture was left alone.
    const uint8_t *first = renderer->GetFrameRGB(0);
    EXPECT_TRUE(renderer->IsCached(0));
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), sprite->Palette[20]);

    // A change of pixels in place nobody announces is not seen: the picture is
    // reused as it is.
    SetPixel(*sprite, 0, 1, 1, 21);
    EXPECT_EQ(renderer->GetFrameRGB(0), first);
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), sprite->Palette[20]);

    // Needed after pixels are changed in place, because the renderer does not compare them. It
    // drops the pictures of all frames, where InvalidateFrame takes one.
    renderer->InvalidateFrames();
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), sprite->Palette[21]);

    // Freed pictures are made again on demand; out-of-range frames are ignored.
    SetPixel(*sprite, 0, 1, 1, 22);
    renderer->FreeFrameCaches(0);
    renderer->FreeFrameCaches(-1);
    renderer->FreeFrameCaches(2);
    EXPECT_FALSE(renderer->IsCached(0));
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), sprite->Palette[22]);

    // InvalidateFrame drops that frame's picture alone.
    renderer->RenderFrame(1);
    SetPixel(*sprite, 0, 1, 1, 23);
    renderer->InvalidateFrame(0);
    renderer->InvalidateFrame(-1);
    renderer->InvalidateFrame(2);
    EXPECT_FALSE(renderer->IsCached(0));
    EXPECT_TRUE(renderer->IsCached(1));
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), sprite->Palette[23]);
}

// Runs each row of a table on a fresh TS unit: Setup, draw both frames, alter the pixels silently,
// then Change. If the new pixels show, the picture was drawn again. A setter given its current
// value, or a side colour that is not in use, must keep the pictures, since redrawing would be
// wasted work.
TEST(Render, SettersMarkFramesOnlyWhenSomethingChanges)
{
    using TChange = std::function<void(TSHP &, TRenderer &)>;
    // Setup may be null and runs before the first draw. Dirty says whether the change has to lead
    // to a new picture.
    struct Case {
        const char *Name;
        TChange Setup;
        TChange Change;
        bool Dirty;
        bool OfTheSprite = false; // a change of the sprite, seen at the next draw
    };
    TPalette other;
    other.fill(RGBTriple(9, 9, 9));
    // The unchanged rows also fix the defaults of a new renderer: side colour 0xFF0000 but off,
    // opaque shadows, ambient 0 and no palette override.
    const Case cases[] = {
        {"side colour while off", nullptr, [](TSHP &, TRenderer &r) { r.SetRemapColour(0x00FF00); }, false},
        {"same side colour while on", [](TSHP &, TRenderer &r) { r.SetRemapEnabled(true); },
         [](TSHP &, TRenderer &r) { r.SetRemapColour(0xFF0000); }, false},
        {"side colour while on", [](TSHP &, TRenderer &r) { r.SetRemapEnabled(true); },
         [](TSHP &, TRenderer &r) { r.SetRemapColour(0x00FF00); }, true},
        {"side colour off again", nullptr, [](TSHP &, TRenderer &r) { r.SetRemapEnabled(false); }, false},
        {"side colour on", nullptr, [](TSHP &, TRenderer &r) { r.SetRemapEnabled(true); }, true},
        {"shadows unchanged", nullptr, [](TSHP &, TRenderer &r) { r.SetTransparentShadows(false); }, false},
        {"shadows on", nullptr, [](TSHP &, TRenderer &r) { r.SetTransparentShadows(true); }, true},
        {"ambient unchanged", nullptr, [](TSHP &, TRenderer &r) { r.SetAmbient(0); }, false},
        {"ambient", nullptr, [](TSHP &, TRenderer &r) { r.SetAmbient(-3); }, true},
        {"type unchanged", nullptr, [](TSHP &s, TRenderer &) { s.SpriteType = stUnit; }, false, true},
        {"type", nullptr, [](TSHP &s, TRenderer &) { s.SpriteType = stAnimation; }, true, true},
        {"game unchanged", nullptr, [](TSHP &s, TRenderer &) { s.Game = TS; }, false, true},
        {"game", nullptr, [](TSHP &s, TRenderer &) { s.Game = RA2; }, true, true},
        {"palette entry unchanged", nullptr, [](TSHP &s, TRenderer &) { s.Palette[7] = s.Palette[7]; }, false, true},
        {"palette entry", nullptr, [](TSHP &s, TRenderer &) { s.Palette[7] = RGBTriple(1, 2, 3); }, true, true},
        {"iso palette source", nullptr, [](TSHP &, TRenderer &r) { r.SetIsoPaletteSource(IsoPalettesIn("/nowhere")); },
         true},
        {"no palette override again", nullptr, [](TSHP &, TRenderer &r) { r.SetPaletteOverride(std::nullopt); }, false},
        {"palette override", nullptr, [&](TSHP &, TRenderer &r) { r.SetPaletteOverride(other); }, true},
        {"same palette override", [&](TSHP &, TRenderer &r) { r.SetPaletteOverride(other); },
         [&](TSHP &, TRenderer &r) { r.SetPaletteOverride(other); }, false},
    };
    // A picture drawn again shows pixels changed in place since the last
    // draw; one kept shows the pixels as they were.
    for (const Case &c : cases) {
        auto [sprite, renderer] = MakeDrawn(TS, stUnit, 2);
        for (const int f : {0, 1})
            SetPixel(*sprite, f, 1, 1, 40);
        if (c.Setup)
            c.Setup(*sprite, *renderer);
        // Both frames must have pictures before the change, otherwise IsCached would be false for
        // lack of a draw and not because of the change.
        renderer->RenderFrame(0);
        renderer->RenderFrame(1);
        for (const int f : {0, 1})
            SetPixel(*sprite, f, 1, 1, 41); // not announced
        c.Change(*sprite, *renderer);
        // The renderer's setters drop the pictures at once; a change of the
        // sprite is seen at the next draw.
        if (!c.OfTheSprite || !c.Dirty) {
            // Skipped for changes of the sprite that need a redraw: nobody tells the renderer
            // about them, so the outdated picture still counts as cached until the next draw.
            EXPECT_EQ(!renderer->IsCached(0), c.Dirty) << c.Name;
            EXPECT_EQ(!renderer->IsCached(1), c.Dirty) << c.Name;
        }
        // Taken after the change, so the expected colour already includes new settings. Index 41
        // means drawn again and 40 means kept; both lie outside the ramp of TS and RA2, entries 16
        // to 31. With the uniform override the two colours are equal, and there the IsCached
        // checks decide.
        const TPalette palette = RenderPalette(*renderer);
        EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), palette[c.Dirty ? 41 : 40]) << c.Name;
        // Frame 1 is the shadow frame of frame 0: black with transparent shadows.
        EXPECT_EQ(CachedColour(*renderer, 1, 1, 1), renderer->TransparentShadows() ? Black : palette[c.Dirty ? 41 : 40])
            << c.Name;
    }
}

// The side colour is remembered while remapping is off, even though it changes no picture then.
// Pixel index 16 is the first ramp entry in TS and so shows the colour undimmed.
TEST(Render, SideColourSetWhileOffShowsWhenSwitchedOn)
{
    auto [sprite, renderer] = MakeDrawn(TS, stUnit, 1);
    SetPixel(*sprite, 0, 0, 0, 16);
    EXPECT_EQ(CachedColour(*renderer, 0, 0, 0), sprite->Palette[16]);
    renderer->SetRemapColour(0x0000FF);
    EXPECT_EQ(CachedColour(*renderer, 0, 0, 0), sprite->Palette[16]);
    renderer->SetRemapEnabled(true);
    EXPECT_EQ(CachedColour(*renderer, 0, 0, 0), RGBTriple(0, 0, 255));
}

// --- iso frame ----------------------------------------------------------------

class IsoRender : public ::testing::Test {
protected:
    // Stands in for the folder of game data, with one subfolder per game such as TS/isotem.pal. It
    // starts without palette files, which the test of the missing palette needs.
    TTempDir m_dir;
};

TEST_F(IsoRender, FrameThreeOfAnIsoBuildingUsesTheIsoPaletteUnchanged)
{
    // A palette file is 256 entries of 3 bytes. The values stay within 0 to 63, the range such
    // files use; a stored 10 is read as 40.
    std::vector<uint8_t> bytes(768);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 7) % 64);
    fs::create_directories(m_dir.File("TS"));
    WriteBytes(m_dir.File("TS/isotem.pal"), bytes);
    // Read with the same function the expected colours should agree with, so the test does not
    // repeat the scaling from file values to 0..255.
    TPalette iso{};
    ReadPaletteFile(m_dir.File("TS/isotem.pal"), iso);

    auto [sprite, renderer] = MakeDrawn(TS, stBuildingIsoTemperate, 8);
    renderer->SetIsoPaletteSource(IsoPalettesIn(m_dir.Path()));
    SetPixel(*sprite, 3, 1, 1, 16);
    SetPixel(*sprite, 2, 1, 1, 16);
    // Side colour and luminosity are switched on because they must have no effect on frame 3.
    // Index 16 would be recoloured in TS if the frame went through the usual steps.
    renderer->SetRemapEnabled(true);
    renderer->SetAmbient(30);
    EXPECT_EQ(RenderPalette(*renderer, 3), iso);
    // Frame 2 of the same sprite takes the normal path, which shows that the iso palette is bound
    // to frame 3 and not to the sprite type as a whole.
    EXPECT_NE(RenderPalette(*renderer, 2), iso);
    EXPECT_EQ(CachedColour(*renderer, 3, 1, 1), iso[16]);
    // Index 0 stays transparent, in the iso palette's entry 0.
    EXPECT_EQ(CachedColour(*renderer, 3, 0, 0), iso[0]);
    EXPECT_EQ(CachedAlpha(*renderer, 3, 0, 0), 0);
}

TEST_F(IsoRender, MissingIsoPaletteFailsTheRenderAndLeavesTheBackground)
{
    auto [sprite, renderer] = MakeDrawn(TS, stBuildingIsoSnow, 8);
    renderer->SetIsoPaletteSource(IsoPalettesIn(m_dir.Path()));
    SetPixel(*sprite, 3, 1, 1, 16);
    // The missing file is reported once, by the draw that needs it. The frame nevertheless counts
    // as cached afterwards, with a picture that is background throughout.
    EXPECT_THROW(renderer->RenderFrame(3), EFileError);
    EXPECT_TRUE(renderer->IsCached(3));
    const uint8_t *alpha = renderer->GetFrameAlpha(3);
    ASSERT_NE(alpha, nullptr);
    EXPECT_TRUE(std::all_of(alpha, alpha + 16, [](uint8_t a) { return a == 0; }));
    EXPECT_EQ(CachedColour(*renderer, 3, 1, 1), Transparent);
    // The failed picture is kept, so drawing again neither looks for the file nor throws. Without
    // this a view that repaints often would raise the same error each time.
    EXPECT_NO_THROW(renderer->RenderFrame(3));

    // Once the file is there, the next render after a change reads it.
    fs::create_directories(m_dir.File("TS"));
    std::vector<uint8_t> bytes(768, 0);
    // Byte 16 * 3 = 48 is the red of entry 16, the index of the test pixel; 10 is scaled to 40.
    bytes[16 * 3] = 10;
    WriteBytes(m_dir.File("TS/isosno.pal"), bytes);
    // Required even though the file now exists: the background picture from the failed draw
    // remains valid until something invalidates it.
    renderer->InvalidateFrames();
    EXPECT_EQ(CachedColour(*renderer, 3, 1, 1), RGBTriple(40, 0, 0));
    EXPECT_EQ(CachedAlpha(*renderer, 3, 1, 1), 255);
}

TEST_F(IsoRender, AChangeOfGameDrawsFrameThreeWithTheNewGamesIsoPalette)
{
    // The same type's iso palette in both games, told apart by entry 16.
    for (const auto &[game, red] : {std::pair<const char *, uint8_t>{"TS", 10}, {"RA2", 20}}) {
        std::vector<uint8_t> bytes(768, 0);
        bytes[16 * 3] = red;
        fs::create_directories(m_dir.File(game));
        // The file name depends on the sprite type alone and is the same for both games, so only
        // the folder separates them. Red 10 is read as 40 for TS, and 20 as 80 for RA2.
        WriteBytes(m_dir.File(std::string(game) + "/isosno.pal"), bytes);
    }
    auto [sprite, renderer] = MakeDrawn(TS, stBuildingIsoSnow, 8);
    renderer->SetIsoPaletteSource(IsoPalettesIn(m_dir.Path()));
    SetPixel(*sprite, 3, 1, 1, 16);
    EXPECT_EQ(CachedColour(*renderer, 3, 1, 1), RGBTriple(40, 0, 0));

    // No call to the renderer follows. It has to notice the new game itself and also drop the iso
    // palette it read for the old one.
    sprite->Game = RA2;
    EXPECT_EQ(CachedColour(*renderer, 3, 1, 1), RGBTriple(80, 0, 0));
}

// --- bitmaps and queries --------------------------------------------------------

TEST(Render, CopyFrameToBitmapCopiesTheCache)
{
    auto [sprite, renderer] = MakeDrawn(TD, stUnit, 1, 5, 3);
    // The last pixel of the canvas, so a wrong row length or order would move it.
    SetPixel(*sprite, 0, 4, 2, 200);
    TBitmap24 bitmap;
    renderer->CopyFrameToBitmap(0, bitmap);
    ASSERT_EQ(bitmap.Width, 5);
    ASSERT_EQ(bitmap.Height, 3);
    const uint8_t *rgb = renderer->GetFrameRGB(0);
    EXPECT_EQ(bitmap.Data, std::vector<uint8_t>(rgb, rgb + 5 * 3 * 3));
    // Row 2 holds x = 4 at bytes 12 to 14, in the order red, green, blue, the same as in the
    // renderer's picture.
    EXPECT_EQ((TRGB{bitmap.Row(2)[12], bitmap.Row(2)[13], bitmap.Row(2)[14]}), sprite->Palette[200]);
}

// Copies palette indices instead of colours, so it needs the sprite only and no renderer. Parts of
// the canvas that fall outside the target are left out, and target pixels the canvas does not
// cover keep their value.
TEST(Render, CopyFrameIndicesToBitmapPlacesAndClipsTheCanvas)
{
    struct Case {
        int Top, Left;
    };
    // Top comes before Left. With {-1, -2} canvas pixel (2, 1) lands at (0, 0) and carries 1 + 1 *
    // 4 + 2 = 7; with {8, 8} only a 2 x 2 corner fits; the last two cases miss the bitmap
    // entirely.
    const Case cases[] = {{2, 3}, {0, 0}, {-1, -2}, {8, 8}, {-10, 0}, {0, 20}};
    for (const Case &c : cases) {
        auto sprite = MakeSprite(TD, stUnit, 1, 4, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                SetPixel(*sprite, 0, x, y, static_cast<uint8_t>(1 + y * 4 + x));
        TBitmap8 bitmap;
        bitmap.SetSize(10, 10);
        // 0xEE lies outside the indices 1 to 12 used in the canvas, so an untouched target pixel
        // cannot be mistaken for a copied one.
        std::fill(bitmap.Data.begin(), bitmap.Data.end(), uint8_t(0xEE));
        sprite->CopyFrameIndicesToBitmap(0, bitmap, c.Top, c.Left);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const int sx = x - c.Left, sy = y - c.Top;
                const bool covered = sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
                EXPECT_EQ(bitmap.Row(y)[x], covered ? 1 + sy * 4 + sx : 0xEE)
                    << "top " << c.Top << " left " << c.Left << " at " << x << "," << y;
            }
    }
    TSHP empty;
    empty.AddFrames(1, 4, 3);
    // A frame that is not present has no pixels to read although the canvas has a size. Copying it
    // must leave the target as it was and not fill it with index 0.
    empty.GetFrame(0).Pixels.clear();
    empty.GetFrame(0).Present = false;
    TBitmap8 bitmap;
    bitmap.SetSize(4, 3);
    std::fill(bitmap.Data.begin(), bitmap.Data.end(), uint8_t(0xEE));
    empty.CopyFrameIndicesToBitmap(0, bitmap, 0, 0);
    EXPECT_TRUE(std::all_of(bitmap.Data.begin(), bitmap.Data.end(), [](uint8_t v) { return v == 0xEE; }));
}

TEST(Render, GetPixelIndexReadsTheCanvas)
{
    auto sprite = MakeSprite(TD, stUnit, 2, 5, 4);
    SetPixel(*sprite, 0, 4, 3, 77);
    EXPECT_EQ(sprite->GetPixelIndex(0, 4, 3), 77);
    EXPECT_EQ(sprite->GetPixelIndex(0, 3, 3), 0);
    SetPixel(*sprite, 1, 4, 3, 78);
    // The pixel was 78 before, so the 0 read afterwards shows that a frame without pixels is
    // answered with background instead of an access to the empty buffer.
    sprite->GetFrame(1).Pixels.clear();
    sprite->GetFrame(1).Present = false;
    EXPECT_EQ(sprite->GetPixelIndex(1, 4, 3), 0);
    // Outside the canvas and outside the box: 0.
    EXPECT_EQ(sprite->GetPixelIndex(0, 5, 3), 0);
    EXPECT_EQ(sprite->GetPixelIndex(0, -1, 0), 0);
    // The box covers x and y from 1 to 2, so (2, 2) is its last pixel and (0, 0) lies outside it
    // though still on the canvas.
    SetFrameBox(*sprite, 0, 1, 1, 2, 2, 9);
    EXPECT_EQ(sprite->GetPixelIndex(0, 2, 2), 9);
    EXPECT_EQ(sprite->GetPixelIndex(0, 0, 0), 0);
}

// --- renderers of one sprite ----------------------------------------------------

TEST(Renderers, TwoRenderersOfOneSpriteDrawWithTheirOwnSettings)
{
    auto sprite = MakeSprite(TS, stUnit, 2);
    SetPixel(*sprite, 0, 1, 1, 16); // a side colour entry
    SetPixel(*sprite, 0, 2, 2, 100);
    // A full copy, compared at the end to show that neither renderer wrote its side colour or
    // luminosity into the shared sprite.
    const TSHP before = *sprite;

    // Both hold the same sprite pointer, while settings, drawing palette and pictures belong to
    // each renderer alone.
    TRenderer red(sprite.get()), lighter(sprite.get());
    red.SetRemapEnabled(true);
    red.SetRemapColour(0xFF0000);
    lighter.SetAmbient(50);

    // Entry 100 is (100, 155, 77) with lightness (155 + 77) / 2 / 255 = 116/255, raised here to
    // 166/255.
    THSL hsl = RGBToHSL(sprite->Palette[100]);
    hsl.L += 50 / 255.0f;
    const TRGB lighterColour = HSLToRGB(hsl);
    // Guards the test itself: if the shift had no effect, the later comparisons could not tell the
    // two renderers apart.
    ASSERT_NE(lighterColour, sprite->Palette[100]);

    // Drawn one after the other, each picture has its own settings.
    EXPECT_EQ(CachedColour(red, 0, 1, 1), RGBTriple(255, 0, 0));
    EXPECT_EQ(CachedColour(red, 0, 2, 2), sprite->Palette[100]);
    EXPECT_NE(CachedColour(lighter, 0, 1, 1), RGBTriple(255, 0, 0));
    EXPECT_EQ(CachedColour(lighter, 0, 2, 2), lighterColour);

    // Neither disturbs the other's picture or settings.
    EXPECT_TRUE(red.IsCached(0));
    EXPECT_TRUE(lighter.IsCached(0));
    EXPECT_EQ(CachedColour(red, 0, 1, 1), RGBTriple(255, 0, 0));
    EXPECT_EQ(CachedColour(red, 0, 2, 2), sprite->Palette[100]);
    EXPECT_EQ(red.Ambient(), 0);
    EXPECT_FALSE(lighter.RemapEnabled());

    // A change of one renderer's settings drops its own pictures only.
    lighter.SetAmbient(-50);
    EXPECT_FALSE(lighter.IsCached(0));
    EXPECT_TRUE(red.IsCached(0));
    EXPECT_EQ(CachedColour(red, 0, 2, 2), sprite->Palette[100]);
    // Starts from the sprite's colour again, since luminosity is not cumulative: going from 50 to
    // -50 gives 116 - 50 = 66, not 166 - 50 = 116.
    hsl = RGBToHSL(sprite->Palette[100]);
    hsl.L -= 50 / 255.0f;
    EXPECT_EQ(CachedColour(lighter, 0, 2, 2), HSLToRGB(hsl));

    // The pictures agree with fresh renderers of the same settings.
    TRenderer freshRed(sprite.get());
    freshRed.SetRemapEnabled(true);
    freshRed.SetRemapColour(0xFF0000);
    for (const int f : {0, 1})
        EXPECT_EQ(std::vector<uint8_t>(red.GetFrameRGB(f), red.GetFrameRGB(f) + 4 * 4 * 3),
                  std::vector<uint8_t>(freshRed.GetFrameRGB(f), freshRed.GetFrameRGB(f) + 4 * 4 * 3))
            << "frame " << f;

    // Drawing never changes the sprite.
    EXPECT_EQ(*sprite, before);
}

// The drawing palette is kept between frames and made again when what it is
// made from changes: after every change in a row of them, a renderer that
// has drawn before draws what a fresh renderer of the same settings draws.
TEST(Renderers, AfterEveryChangeTheKeptDrawingPaletteEqualsAFreshOne)
{
    auto sprite = MakeSprite(TS, stUnit, 2);
    // Spreads 16 pixels over both frames, even i in frame 0 and odd i in frame 1. Even i gives
    // index 17 * i, odd i 16 more, cut to a byte: i = 2 gives 34, the entry a later step changes,
    // and i = 15 gives 271, stored as 15.
    for (int i = 0; i < 16; ++i)
        SetPixel(*sprite, i % 2, i % 4, i / 4, static_cast<uint8_t>(i * 17 + 16 * (i % 2)));
    struct TStep {
        const char *What;
        std::function<void(TRenderer &, TSHP &)> Change;
    };
    // The steps build on one another, so the order matters: the palette entries change while the
    // side colour and luminosity are on, and the override is dropped only after the side colour
    // was changed while off.
    const std::vector<TStep> steps = {
        {"side colour on", [](TRenderer &r, TSHP &) { r.SetRemapEnabled(true); }},
        {"another side colour", [](TRenderer &r, TSHP &) { r.SetRemapColour(0x20C040); }},
        {"luminosity up", [](TRenderer &r, TSHP &) { r.SetAmbient(30); }},
        {"palette entry changed in place", [](TRenderer &, TSHP &s) { s.Palette[34] = RGBTriple(1, 2, 3); }},
        {"side colour entry changed in place", [](TRenderer &, TSHP &s) { s.Palette[20] = RGBTriple(9, 8, 7); }},
        {"game changed", [](TRenderer &, TSHP &s) { s.Game = RA2; }},
        {"palette override",
         [](TRenderer &r, TSHP &) {
             TPalette other{};
             for (size_t n = 0; n < other.size(); ++n)
                 other[n] = RGBTriple(static_cast<uint8_t>(n), 0, static_cast<uint8_t>(255 - n));
             r.SetPaletteOverride(other);
         }},
        {"luminosity down", [](TRenderer &r, TSHP &) { r.SetAmbient(-40); }},
        {"side colour off", [](TRenderer &r, TSHP &) { r.SetRemapEnabled(false); }},
        {"colour changed while off", [](TRenderer &r, TSHP &) { r.SetRemapColour(0xFF00FF); }},
        {"override dropped", [](TRenderer &r, TSHP &) { r.SetPaletteOverride(std::nullopt); }},
        {"luminosity off", [](TRenderer &r, TSHP &) { r.SetAmbient(0); }},
    };
    TRenderer kept(sprite.get());
    TRenderer settings(sprite.get()); // the same changes, never drawn
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.What);
        // Drawing before the step gives the renderer a palette and pictures that the change can
        // make outdated.
        for (const int f : {0, 1})
            kept.RenderFrame(f);
        step.Change(kept, *sprite);
        // A change of the sprite runs twice this way. That is harmless as those steps only assign
        // fixed values.
        step.Change(settings, *sprite);
        // Created after the step, so it sees the changed sprite and cannot hold anything older.
        TRenderer fresh(sprite.get());
        fresh.SetRemapEnabled(settings.RemapEnabled());
        // RemapColour returns separate channels but SetRemapColour takes 0xRRGGBB, so they are
        // packed again: 0x20, 0xC0 and 0x40 give 0x20C040.
        fresh.SetRemapColour((uint32_t(settings.RemapColour().R) << 16) | (uint32_t(settings.RemapColour().G) << 8) |
                             settings.RemapColour().B);
        fresh.SetAmbient(settings.Ambient());
        fresh.SetPaletteOverride(settings.PaletteOverride());
        for (const int f : {0, 1}) {
            // The palettes are compared as well as the pictures, because the few pixels use only
            // some of the 256 entries. Entry 20, for instance, is in no pixel.
            TPalette a, b;
            kept.BuildRenderPalette(f, a);
            fresh.BuildRenderPalette(f, b);
            EXPECT_EQ(a, b) << "frame " << f;
            EXPECT_EQ(std::vector<uint8_t>(kept.GetFrameRGB(f), kept.GetFrameRGB(f) + 4 * 4 * 3),
                      std::vector<uint8_t>(fresh.GetFrameRGB(f), fresh.GetFrameRGB(f) + 4 * 4 * 3))
                << "frame " << f;
        }
    }
}

TEST(Renderers, ARendererFollowsAChangeOfTheSpritesPaletteWithoutBeingTold)
{
    auto [sprite, renderer] = MakeDrawn(TS, stUnit, 2);
    SetPixel(*sprite, 0, 1, 1, 100);
    SetPixel(*sprite, 1, 1, 1, 100);
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), sprite->Palette[100]);
    // Frame 1 gets a picture too, so the palette change has to outdate both frames and not just
    // the one drawn next.
    renderer->RenderFrame(1);

    sprite->Palette[100] = RGBTriple(10, 20, 30);
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), RGBTriple(10, 20, 30));
    EXPECT_EQ(CachedColour(*renderer, 1, 1, 1), RGBTriple(10, 20, 30));
    EXPECT_EQ(RenderPalette(*renderer)[100], RGBTriple(10, 20, 30));

    // A whole new palette, as a palette file or the automatic choice gives it.
    TPalette grey;
    grey.fill(RGBTriple(7, 7, 7));
    sprite->Palette = grey;
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), RGBTriple(7, 7, 7));

    // A palette override wins over the sprite's palette, and the sprite's
    // palette is drawn again once the override is gone.
    TPalette overriding;
    overriding.fill(RGBTriple(200, 0, 0));
    renderer->SetPaletteOverride(overriding);
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), RGBTriple(200, 0, 0));
    // Changes the sprite's palette while it is hidden. The override must go on showing, but the
    // new value has to appear as soon as the override is removed.
    sprite->Palette[100] = RGBTriple(1, 1, 1);
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), RGBTriple(200, 0, 0));
    renderer->SetPaletteOverride(std::nullopt);
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), RGBTriple(1, 1, 1));

    // A renderer given another sprite draws that one.
    auto second = MakeSprite(TS, stUnit, 1);
    SetPixel(*second, 0, 1, 1, 5);
    // The renderer does not take ownership; the test keeps the second sprite. Pictures of the
    // first sprite must be dropped, or frame 0 would still show its old colour.
    renderer->SetSprite(second.get());
    EXPECT_EQ(renderer->Sprite(), second.get());
    EXPECT_EQ(CachedColour(*renderer, 0, 1, 1), second->Palette[5]);
}

TEST(Renderers, ARendererFollowsTheCanvasAndTheFrameCount)
{
    auto [sprite, renderer] = MakeDrawn(TS, stUnit, 1, 4, 4);
    SetPixel(*sprite, 0, 3, 3, 9);
    EXPECT_EQ(CachedAlpha(*renderer, 0, 3, 3), 255);

    // A new canvas and more frames: the pictures are made again at the new size.
    *sprite = TSHP{};
    // The sprite object stays at the same address with new contents, so the renderer cannot rely
    // on the pointer to notice. The old buffer held 4 * 4 = 16 pixels; the new canvas needs 6 * 2
    // = 12 with another row length.
    sprite->AddFrames(2, 6, 2);
    sprite->Game = TS;
    sprite->SpriteType = stUnit;
    SetPixel(*sprite, 1, 5, 1, 9);
    TBitmap24 bitmap;
    // Frame 1 did not exist when the renderer last drew, so its list of pictures has to grow
    // before this copy. Frame 1 is a shadow frame of a TS unit, yet opaque here because
    // transparent shadows are off.
    renderer->CopyFrameToBitmap(1, bitmap);
    EXPECT_EQ(bitmap.Width, 6);
    EXPECT_EQ(bitmap.Height, 2);
    EXPECT_EQ(CachedAlpha(*renderer, 1, 5, 1), 255);
    EXPECT_EQ(CachedAlpha(*renderer, 0, 5, 1), 0);
}
