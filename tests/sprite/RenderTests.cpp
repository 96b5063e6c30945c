// SPDX-License-Identifier: MIT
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

const TRGB Transparent = RGBTriple(1, 2, 255);
const TRGB Black = RGBTriple(0, 0, 0);

// A sprite of frames of width x height with full boxes; every palette entry
// distinct from black so that shadow colour and palette colour differ.
std::unique_ptr<TSHP> MakeSprite(TGame game, TSpriteType type, int frames, int width = 4, int height = 4)
{
    auto sprite = std::make_unique<TSHP>();
    sprite->AddFrames(frames, width, height);
    sprite->SetGame(game);
    sprite->SetSpriteType(type);
    for (size_t i = 0; i < 256; ++i)
        sprite->SetPaletteEntry(static_cast<int>(i),
                                RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77));
    return sprite;
}

void SetPixel(TSHP &sprite, int f, int x, int y, uint8_t index)
{
    sprite.GetFrame(f).Pixels[static_cast<size_t>(y) * sprite.Width + x] = index;
}

TRGB CachedColour(TSHP &sprite, int f, int x, int y)
{
    const uint8_t *rgb = sprite.GetFrameRGB(f) + (static_cast<size_t>(y) * sprite.Width + x) * 3;
    return TRGB{rgb[0], rgb[1], rgb[2]};
}

uint8_t CachedAlpha(TSHP &sprite, int f, int x, int y)
{
    return sprite.GetFrameAlpha(f)[static_cast<size_t>(y) * sprite.Width + x];
}

TPalette RenderPalette(TSHP &sprite, int f = 0)
{
    TPalette palette;
    sprite.BuildRenderPalette(f, palette);
    return palette;
}

} // namespace

// --- drawing palette ----------------------------------------------------------

TEST(RenderPalette, RemapRampsFollowTheGame)
{
    struct Case {
        TGame Game;
        uint32_t Colour;
        size_t Entry;
        TRGB Expected;
    };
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
        auto sprite = MakeSprite(c.Game, stUnit, 1);
        sprite->SetRemapEnabled(true);
        sprite->SetRemapColour(c.Colour);
        EXPECT_EQ(RenderPalette(*sprite)[c.Entry], c.Expected)
            << "game " << int(c.Game) << " entry " << c.Entry << " colour " << std::hex << c.Colour;
    }
}

TEST(RenderPalette, RemapTouchesOnlyItsRangeAndNothingWhenOff)
{
    const std::pair<TGame, std::pair<size_t, size_t>> ranges[] = {
        {TD, {176, 191}}, {RA1, {80, 95}}, {TS, {16, 31}}, {RA2, {16, 31}}};
    for (const auto &[game, range] : ranges) {
        auto sprite = MakeSprite(game, stUnit, 1);
        sprite->SetRemapColour(0x123456);
        TPalette expected = sprite->Palette;
        expected[0] = Transparent;
        EXPECT_EQ(RenderPalette(*sprite), expected) << "side colour off, game " << int(game);
        sprite->SetRemapEnabled(true);
        const TPalette remapped = RenderPalette(*sprite);
        for (size_t n = 0; n < 256; ++n) {
            const bool inRange = n >= range.first && n <= range.second;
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
    const Case cases[] = {
        {RGBTriple(128, 128, 128), 50, RGBTriple(178, 178, 178)},
        {RGBTriple(128, 128, 128), -50, RGBTriple(78, 78, 78)},
        {RGBTriple(0, 0, 0), -50, RGBTriple(0, 0, 0)},
        {RGBTriple(255, 255, 255), 50, RGBTriple(255, 255, 255)},
        {RGBTriple(255, 0, 0), 0, RGBTriple(255, 0, 0)},
    };
    for (const size_t entry : {size_t(1), size_t(100), size_t(239), size_t(255)}) {
        for (const Case &c : cases) {
            auto sprite = MakeSprite(TS, stUnit, 1);
            sprite->SetPaletteEntry(static_cast<int>(entry), c.Colour);
            sprite->SetAmbient(c.Ambient);
            EXPECT_EQ(RenderPalette(*sprite)[entry], c.Expected) << "entry " << entry << " ambient " << c.Ambient;
        }
    }
}

TEST(RenderPalette, LuminosityLeavesEntryZeroAnd240To254Alone)
{
    for (const int16_t ambient : {int16_t(-50), int16_t(-1), int16_t(1), int16_t(50)}) {
        auto sprite = MakeSprite(TS, stUnit, 1);
        sprite->SetAmbient(ambient);
        const TPalette palette = RenderPalette(*sprite);
        EXPECT_EQ(palette[0], Transparent);
        for (size_t n = 240; n <= 254; ++n)
            EXPECT_EQ(palette[n], sprite->Palette[n]) << "entry " << n << " ambient " << ambient;
        EXPECT_NE(palette[128], sprite->Palette[128]);
        EXPECT_NE(palette[255], sprite->Palette[255]);
    }
}

TEST(RenderPalette, LuminosityAppliesToTheRemapRamp)
{
    auto sprite = MakeSprite(TS, stUnit, 1);
    sprite->SetRemapEnabled(true);
    sprite->SetRemapColour(0xFF0000);
    sprite->SetAmbient(-50);
    THSL hsl = RGBToHSL(RGBTriple(255, 0, 0));
    hsl.L -= 50 / 255.0f;
    EXPECT_EQ(RenderPalette(*sprite)[16], HSLToRGB(hsl));
    EXPECT_NE(RenderPalette(*sprite)[16], RGBTriple(255, 0, 0));
}

TEST(ColourSpace, PrimariesAndGreys)
{
    struct Case {
        TRGB Colour;
        float H, S, L;
    };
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
    EXPECT_EQ(HSLToRGB(RGBToHSL(RGBTriple(255, 0, 0))), RGBTriple(255, 0, 0));
    EXPECT_EQ(HSLToRGB(THSL{0, 0, 0.5f}), RGBTriple(127, 127, 127)); // 127.5 truncated
    // h wraps into 0..1; then the four pieces of the hue curve.
    EXPECT_NEAR(HueToRGB(0.2f, 0.8f, 1.5f), 0.8f, 1e-6);
    EXPECT_NEAR(HueToRGB(0.2f, 0.8f, -0.9f), 0.2f + 0.6f * 6 * 0.1f, 1e-6);
    EXPECT_NEAR(HueToRGB(0.2f, 0.8f, 0.3f), 0.8f, 1e-6);
    EXPECT_NEAR(HueToRGB(0.2f, 0.8f, 0.9f), 0.2f, 1e-6);
}

// --- shadows ------------------------------------------------------------------

TEST(Render, ShadowFramesOfTheNewerGames)
{
    struct Case {
        TGame Game;
        TSpriteType Type;
        int Frames;
        std::set<int> Shadows;
    };
    const Case cases[] = {
        {TS, stUnit, 8, {4, 5, 6, 7}},     {TS, stUnit, 3, {1, 2}}, {TS, stUnit, 1, {}},
        {TS, stAnimation, 8, {}},          {TS, stCameo, 2, {}},    {RA2, stBuilding, 4, {2, 3}},
        {RA2, stBuildingIsoUrban, 2, {1}}, {TD, stUnit, 8, {}},
    };
    for (const Case &c : cases) {
        for (const bool transparent : {false, true}) {
            auto sprite = MakeSprite(c.Game, c.Type, c.Frames);
            for (int f = 0; f < c.Frames; ++f)
                SetPixel(*sprite, f, 1, 1, 5);
            sprite->SetTransparentShadows(transparent);
            for (int f = 0; f < c.Frames; ++f) {
                if (c.Type == stBuildingIsoUrban && f == 3)
                    continue;
                const bool shadow = transparent && c.Shadows.count(f) != 0;
                SCOPED_TRACE(::testing::Message() << "game " << int(c.Game) << " type " << int(c.Type) << " frames "
                                                  << c.Frames << " frame " << f << " transparent " << transparent);
                EXPECT_EQ(CachedColour(*sprite, f, 1, 1), shadow ? Black : sprite->Palette[5]);
                EXPECT_EQ(CachedAlpha(*sprite, f, 1, 1), shadow ? 127 : 255);
                EXPECT_EQ(CachedAlpha(*sprite, f, 0, 0), 0);
                EXPECT_EQ(CachedColour(*sprite, f, 0, 0), Transparent);
            }
        }
    }
}

TEST(Render, IndexFourIsTheShadowOfTheOlderGames)
{
    for (const TGame game : {TD, RA1, TS}) {
        for (const bool transparent : {false, true}) {
            auto sprite = MakeSprite(game, stUnit, 3);
            for (int f = 0; f < 3; ++f) {
                SetPixel(*sprite, f, 2, 2, 4);
                SetPixel(*sprite, f, 3, 3, 5);
            }
            sprite->SetTransparentShadows(transparent);
            for (int f = 0; f < 3; ++f) {
                if (game == TS && f != 0) // frames 1 and 2 of a TS unit are shadow frames
                    continue;
                const bool shadow = transparent && game != TS;
                SCOPED_TRACE(::testing::Message()
                             << "game " << int(game) << " frame " << f << " transparent " << transparent);
                EXPECT_EQ(CachedColour(*sprite, f, 2, 2), shadow ? Black : sprite->Palette[4]);
                EXPECT_EQ(CachedAlpha(*sprite, f, 2, 2), shadow ? 127 : 255);
                EXPECT_EQ(CachedColour(*sprite, f, 3, 3), sprite->Palette[5]);
                EXPECT_EQ(CachedAlpha(*sprite, f, 3, 3), 255);
            }
        }
    }
}

// --- boxes and caches ---------------------------------------------------------

TEST(Render, OnlyTheBoxIsDrawn)
{
    auto sprite = MakeSprite(TD, stUnit, 1, 6, 5);
    TSHPFrame &frame = sprite->GetFrame(0);
    std::fill(frame.Pixels.begin(), frame.Pixels.end(), uint8_t(9));
    frame.X = 1;
    frame.Y = 2;
    frame.Width = 3;
    frame.Height = 2;
    SetPixel(*sprite, 0, 2, 3, 0);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inBox = x >= 1 && x < 4 && y >= 2 && y < 4;
            const bool opaque = inBox && !(x == 2 && y == 3);
            EXPECT_EQ(CachedColour(*sprite, 0, x, y), opaque ? sprite->Palette[9] : Transparent) << x << "," << y;
            EXPECT_EQ(CachedAlpha(*sprite, 0, x, y), opaque ? 255 : 0) << x << "," << y;
        }
    }
}

TEST(Render, BoxReachingOutsideTheCanvasIsClipped)
{
    struct Case {
        uint16_t X, Y, Width, Height;
    };
    const Case cases[] = {{6, 0, 10, 5}, {0, 4, 8, 10}, {7, 4, 0xFFFF, 0xFFFF}, {20, 20, 5, 5}, {0, 0, 0xFFFF, 1}};
    for (const Case &c : cases) {
        auto sprite = MakeSprite(TD, stUnit, 1, 8, 5);
        TSHPFrame &frame = sprite->GetFrame(0);
        std::fill(frame.Pixels.begin(), frame.Pixels.end(), uint8_t(9));
        frame.X = c.X;
        frame.Y = c.Y;
        frame.Width = c.Width;
        frame.Height = c.Height;
        sprite->RenderFrame(0);
        ASSERT_EQ(frame.RGBCache.size(), 8u * 5 * 3);
        ASSERT_EQ(frame.AlphaCache.size(), 8u * 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inBox = x >= c.X && x < c.X + c.Width && y >= c.Y && y < c.Y + c.Height;
                EXPECT_EQ(CachedAlpha(*sprite, 0, x, y), inBox ? 255 : 0)
                    << c.X << "," << c.Y << " at " << x << "," << y;
            }
    }
}

TEST(Render, CanvasWithoutAreaHasNoCache)
{
    TSHP sprite;
    sprite.AddFrames(1, 0, 0);
    EXPECT_EQ(sprite.GetFrameRGB(0), nullptr);
    EXPECT_EQ(sprite.GetFrameAlpha(0), nullptr);
    EXPECT_TRUE(sprite.GetFrame(0).RGBCache.empty());
    TBitmap24 bitmap;
    bitmap.SetSize(3, 3);
    sprite.CopyFrameToBitmap(0, bitmap);
    EXPECT_EQ(bitmap.Width, 0);
    EXPECT_EQ(bitmap.Height, 0);
}

TEST(Render, FrameIsRenderedOnceUntilMarkedDirty)
{
    auto sprite = MakeSprite(TS, stUnit, 2);
    SetPixel(*sprite, 0, 1, 1, 20);
    EXPECT_TRUE(sprite->GetFrame(0).Dirty);
    const uint8_t *first = sprite->GetFrameRGB(0);
    EXPECT_FALSE(sprite->GetFrame(0).Dirty);
    EXPECT_EQ(CachedColour(*sprite, 0, 1, 1), sprite->Palette[20]);

    // A change nobody announces is not seen: the cache is reused as it is.
    SetPixel(*sprite, 0, 1, 1, 21);
    EXPECT_EQ(sprite->GetFrameRGB(0), first);
    EXPECT_EQ(CachedColour(*sprite, 0, 1, 1), sprite->Palette[20]);

    sprite->InvalidateFrames();
    EXPECT_EQ(CachedColour(*sprite, 0, 1, 1), sprite->Palette[21]);

    // Freed caches are made again on demand; out-of-range frames are ignored.
    SetPixel(*sprite, 0, 1, 1, 22);
    sprite->FreeFrameCaches(0);
    sprite->FreeFrameCaches(-1);
    sprite->FreeFrameCaches(2);
    EXPECT_TRUE(sprite->GetFrame(0).RGBCache.empty());
    EXPECT_TRUE(sprite->GetFrame(0).AlphaCache.empty());
    EXPECT_EQ(CachedColour(*sprite, 0, 1, 1), sprite->Palette[22]);
}

TEST(Render, SettersMarkFramesOnlyWhenSomethingChanges)
{
    struct Case {
        const char *Name;
        std::function<void(TSHP &)> Setup;
        std::function<void(TSHP &)> Change;
        bool Dirty;
    };
    const Case cases[] = {
        {"side colour while off", nullptr, [](TSHP &s) { s.SetRemapColour(0x00FF00); }, false},
        {"same side colour while on", [](TSHP &s) { s.SetRemapEnabled(true); },
         [](TSHP &s) { s.SetRemapColour(0xFF0000); }, false},
        {"side colour while on", [](TSHP &s) { s.SetRemapEnabled(true); }, [](TSHP &s) { s.SetRemapColour(0x00FF00); },
         true},
        {"side colour off again", nullptr, [](TSHP &s) { s.SetRemapEnabled(false); }, false},
        {"side colour on", nullptr, [](TSHP &s) { s.SetRemapEnabled(true); }, true},
        {"shadows unchanged", nullptr, [](TSHP &s) { s.SetTransparentShadows(false); }, false},
        {"shadows on", nullptr, [](TSHP &s) { s.SetTransparentShadows(true); }, true},
        {"ambient unchanged", nullptr, [](TSHP &s) { s.SetAmbient(0); }, false},
        {"ambient", nullptr, [](TSHP &s) { s.SetAmbient(-3); }, true},
        {"type unchanged", nullptr, [](TSHP &s) { s.SetSpriteType(stUnit); }, false},
        {"type", nullptr, [](TSHP &s) { s.SetSpriteType(stAnimation); }, true},
        {"game unchanged", nullptr, [](TSHP &s) { s.SetGame(TS); }, false},
        {"game", nullptr, [](TSHP &s) { s.SetGame(RA2); }, true},
        {"palette entry unchanged", nullptr, [](TSHP &s) { s.SetPaletteEntry(7, s.Palette[7]); }, false},
        {"palette entry", nullptr, [](TSHP &s) { s.SetPaletteEntry(7, RGBTriple(1, 2, 3)); }, true},
        {"palette folder unchanged", nullptr, [](TSHP &s) { s.SetPaletteFolder(DefaultPaletteFolder()); }, false},
        {"palette folder", nullptr, [](TSHP &s) { s.SetPaletteFolder("/nowhere"); }, true},
    };
    for (const Case &c : cases) {
        auto sprite = MakeSprite(TS, stUnit, 2);
        if (c.Setup)
            c.Setup(*sprite);
        sprite->RenderFrame(0);
        sprite->RenderFrame(1);
        c.Change(*sprite);
        EXPECT_EQ(sprite->GetFrame(0).Dirty, c.Dirty) << c.Name;
        EXPECT_EQ(sprite->GetFrame(1).Dirty, c.Dirty) << c.Name;
    }
}

TEST(Render, SideColourSetWhileOffShowsWhenSwitchedOn)
{
    auto sprite = MakeSprite(TS, stUnit, 1);
    SetPixel(*sprite, 0, 0, 0, 16);
    EXPECT_EQ(CachedColour(*sprite, 0, 0, 0), sprite->Palette[16]);
    sprite->SetRemapColour(0x0000FF);
    EXPECT_EQ(CachedColour(*sprite, 0, 0, 0), sprite->Palette[16]);
    sprite->SetRemapEnabled(true);
    EXPECT_EQ(CachedColour(*sprite, 0, 0, 0), RGBTriple(0, 0, 255));
}

// --- iso frame ----------------------------------------------------------------

class IsoRender : public ::testing::Test {
protected:
    TTempDir m_dir;
};

TEST_F(IsoRender, FrameThreeOfAnIsoBuildingUsesTheIsoPaletteUnchanged)
{
    std::vector<uint8_t> bytes(768);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 7) % 64);
    fs::create_directories(m_dir.File("TS"));
    WriteBytes(m_dir.File("TS/isotem.pal"), bytes);
    TPalette iso{};
    ReadPaletteFile(m_dir.File("TS/isotem.pal"), iso);

    auto sprite = MakeSprite(TS, stBuildingIsoTemperate, 8);
    sprite->SetPaletteFolder(m_dir.Path());
    SetPixel(*sprite, 3, 1, 1, 16);
    SetPixel(*sprite, 2, 1, 1, 16);
    sprite->SetRemapEnabled(true);
    sprite->SetAmbient(30);
    EXPECT_EQ(RenderPalette(*sprite, 3), iso);
    EXPECT_NE(RenderPalette(*sprite, 2), iso);
    EXPECT_EQ(CachedColour(*sprite, 3, 1, 1), iso[16]);
    // Index 0 stays transparent, in the iso palette's entry 0.
    EXPECT_EQ(CachedColour(*sprite, 3, 0, 0), iso[0]);
    EXPECT_EQ(CachedAlpha(*sprite, 3, 0, 0), 0);
}

TEST_F(IsoRender, MissingIsoPaletteFailsTheRenderAndLeavesTheBackground)
{
    auto sprite = MakeSprite(TS, stBuildingIsoSnow, 8);
    sprite->SetPaletteFolder(m_dir.Path());
    SetPixel(*sprite, 3, 1, 1, 16);
    EXPECT_THROW(sprite->RenderFrame(3), EFileError);
    const TSHPFrame &frame = sprite->GetFrame(3);
    EXPECT_FALSE(frame.Dirty);
    ASSERT_EQ(frame.AlphaCache.size(), 16u);
    EXPECT_TRUE(std::all_of(frame.AlphaCache.begin(), frame.AlphaCache.end(), [](uint8_t a) { return a == 0; }));
    EXPECT_EQ(CachedColour(*sprite, 3, 1, 1), Transparent);
    EXPECT_NO_THROW(sprite->RenderFrame(3));

    // Once the file is there, the next render after a change reads it.
    fs::create_directories(m_dir.File("TS"));
    std::vector<uint8_t> bytes(768, 0);
    bytes[16 * 3] = 10;
    WriteBytes(m_dir.File("TS/isosno.pal"), bytes);
    sprite->InvalidateFrames();
    EXPECT_EQ(CachedColour(*sprite, 3, 1, 1), RGBTriple(40, 0, 0));
    EXPECT_EQ(CachedAlpha(*sprite, 3, 1, 1), 255);
}

TEST_F(IsoRender, AChangeOfGameDrawsFrameThreeWithTheNewGamesIsoPalette)
{
    // The same type's iso palette in both games, told apart by entry 16.
    for (const auto &[game, red] : {std::pair<const char *, uint8_t>{"TS", 10}, {"RA2", 20}}) {
        std::vector<uint8_t> bytes(768, 0);
        bytes[16 * 3] = red;
        fs::create_directories(m_dir.File(game));
        WriteBytes(m_dir.File(std::string(game) + "/isosno.pal"), bytes);
    }
    auto sprite = MakeSprite(TS, stBuildingIsoSnow, 8);
    sprite->SetPaletteFolder(m_dir.Path());
    SetPixel(*sprite, 3, 1, 1, 16);
    EXPECT_EQ(CachedColour(*sprite, 3, 1, 1), RGBTriple(40, 0, 0));

    sprite->SetGame(RA2);
    EXPECT_TRUE(sprite->GetFrame(3).Dirty);
    EXPECT_EQ(CachedColour(*sprite, 3, 1, 1), RGBTriple(80, 0, 0));
}

// --- bitmaps and queries --------------------------------------------------------

TEST(Render, CopyFrameToBitmapCopiesTheCache)
{
    auto sprite = MakeSprite(TD, stUnit, 1, 5, 3);
    SetPixel(*sprite, 0, 4, 2, 200);
    TBitmap24 bitmap;
    sprite->CopyFrameToBitmap(0, bitmap);
    ASSERT_EQ(bitmap.Width, 5);
    ASSERT_EQ(bitmap.Height, 3);
    EXPECT_EQ(bitmap.Data, sprite->GetFrame(0).RGBCache);
    EXPECT_EQ((TRGB{bitmap.Row(2)[12], bitmap.Row(2)[13], bitmap.Row(2)[14]}), sprite->Palette[200]);
}

TEST(Render, CopyFrameIndicesToBitmapPlacesAndClipsTheCanvas)
{
    struct Case {
        int Top, Left;
    };
    const Case cases[] = {{2, 3}, {0, 0}, {-1, -2}, {8, 8}, {-10, 0}, {0, 20}};
    for (const Case &c : cases) {
        auto sprite = MakeSprite(TD, stUnit, 1, 4, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                SetPixel(*sprite, 0, x, y, static_cast<uint8_t>(1 + y * 4 + x));
        TBitmap8 bitmap;
        bitmap.SetSize(10, 10);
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
    empty.GetFrame(0).Pixels.clear();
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
    sprite->GetFrame(1).Pixels.clear();
    EXPECT_EQ(sprite->GetPixelIndex(1, 4, 3), 0);
}
