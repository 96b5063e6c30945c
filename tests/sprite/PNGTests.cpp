// SPDX-License-Identifier: MIT
#include "Errors.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Render.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// Checks how sprite frames become RGBA images, how pictures are placed in cells, what the checker
// tiles hold, and how images survive a trip through a PNG file. The frame tests build a sprite in
// memory, hand its address to a TRenderer, set the drawing options and then ask for images, so the
// sprite is declared first and outlives the renderer. Their results are compared with pixels
// worked out by hand, and in the random test with FrameToPNG and OverlayPNG used step by step. The
// file tests each work in a TTempDir of their own, which lets some of them count the files left
// behind.
TRGBA Opaque(TRGB c, uint8_t alpha = 255)
{
    return TRGBA{c.R, c.G, c.B, alpha};
}

const TRGBA Clear{1, 2, 255, 0}; // the transparent colour, alpha 0

// An 8-frame TS unit of 6 x 5: frames 4 to 7 hold the shadows of 0 to 3.
std::unique_ptr<TSHP> MakeUnit()
{
    auto sprite = std::make_unique<TSHP>();
    // Half of the eight frames are pictures and half are shadows, so the shadow of frame f is
    // frame f + 4.
    sprite->AddFrames(8, 6, 5);
    sprite->Game = TS;
    sprite->SpriteType = stUnit;
    // Each call sets one pixel; all others stay as AddFrames left them, which the tests rely on
    // when they expect Clear.
    auto set = [&](int f, int x, int y, uint8_t index) { SetCanvasPixel(*sprite, f, x, y, index); };
    set(0, 1, 1, 100); // the unit
    set(4, 1, 1, 5);   // its shadow, under the unit
    set(4, 2, 2, 5);   // and beside it
    set(5, 3, 3, 5);   // frame 1's shadow
    set(5, 4, 4, 7);
    return sprite;
}

std::vector<uint8_t> FileBytes(const std::string &path)
{
    return ReadBytes(path);
}

} // namespace

// --- frames as images -----------------------------------------------------------

TEST(FramePNG, FrameOverItsShadowFrame)
{
    // The sprite and the renderer are built anew for each setting, so nothing drawn under the
    // first can reach the second.
    for (const bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent shadows" : "opaque shadows");
        auto sprite = MakeUnit();
        TRenderer renderer(sprite.get());
        renderer.SetTransparentShadows(transparent);
        // A transparent shadow is black at alpha 127 whatever its index; an opaque one shows the
        // palette colour of its index, here 5.
        const TRGBA shadow = transparent ? TRGBA{0, 0, 0, 127} : Opaque(sprite->Palette[5]);

        const std::optional<TPNGImage> combined = MakeFramePNG(renderer, 0, true);
        ASSERT_TRUE(combined);
        ASSERT_EQ(combined->Width, 6);
        ASSERT_EQ(combined->Height, 5);
        // Both frames have a pixel here, index 100 in frame 0 and index 5 in frame 4.
        EXPECT_EQ(At(*combined, 1, 1), Opaque(sprite->Palette[100])); // the frame wins
        EXPECT_EQ(At(*combined, 2, 2), shadow);
        // This pixel is set only in frame 5, the shadow of frame 1. Finding it clear shows that
        // frame 0 was paired with frame 4 and not with a neighbour.
        EXPECT_EQ(At(*combined, 3, 3), Clear);

        // Without a shadow wanted the frame is alone.
        const std::optional<TPNGImage> alone = MakeFramePNG(renderer, 0, false);
        ASSERT_TRUE(alone);
        EXPECT_EQ(At(*alone, 1, 1), Opaque(sprite->Palette[100]));
        EXPECT_EQ(At(*alone, 2, 2), Clear);

        // A shadow frame has no shadow of its own.
        const std::optional<TPNGImage> fifth = MakeFramePNG(renderer, 5, true);
        // Frame 5 + 4 would be 9, past the last frame, so asking for a shadow must still give
        // frame 5 alone. The transparent setting applies to it all the same, and (1, 1), set only
        // in frames 0 and 4, stays clear.
        ASSERT_TRUE(fifth);
        EXPECT_EQ(At(*fifth, 3, 3), shadow);
        EXPECT_EQ(At(*fifth, 1, 1), Clear);
    }
}

TEST(FramePNG, OlderGamesHaveNoShadowFrames)
{
    auto sprite = MakeUnit();
    // Only the game changes. Frame 4 still has its pixel at (2, 2), but for TD it is an ordinary
    // frame and must not appear under frame 0.
    sprite->Game = TD;
    TRenderer renderer(sprite.get());
    const std::optional<TPNGImage> image = MakeFramePNG(renderer, 0, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(At(*image, 2, 2), Clear);
}

TEST(FramePNG, CanvasWithoutAreaOrFrames)
{
    // Two kinds of nothing are kept apart: a canvas without area gives no image at all, while a
    // canvas with area but no frames gives an image that is empty. Callers have to tell the two
    // apart.
    TSHP flat;
    flat.AddFrames(1, 0, 4);
    TRenderer flatRenderer(&flat);
    EXPECT_FALSE(MakeFramePNG(flatRenderer, 0, true));
    EXPECT_FALSE(DrawFramePNG(flatRenderer, 0, true));

    TSHP noFrames;
    noFrames.Width = 4;
    noFrames.Height = 4;
    TPNGImage given;
    given.SetSize(2, 2);
    // A mark in the 16 bytes of the 2 x 2 image. FrameToPNG must leave both size and bytes alone
    // when the frame asked for doesn't exist, so a cleared or resized image would show.
    given.Pixels[5] = 9;
    const TPNGImage copy = given;
    TRenderer renderer(&noFrames);
    FrameToPNG(renderer, 0, given);
    EXPECT_EQ(given.Width, copy.Width);
    EXPECT_EQ(given.Pixels, copy.Pixels);
    // The braced list compiles only while both functions have the same signature.
    for (const auto &make : {MakeFramePNG, DrawFramePNG}) {
        const std::optional<TPNGImage> none = make(renderer, 0, true);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->Empty());
    }
}

TEST(FramePNG, BlankFrameIsFullyTransparentInTheTransparentColour)
{
    TSHP sprite;
    // No pixel is set after AddFrames, so all six must come out as Clear, with its colour and not
    // just its alpha.
    sprite.AddFrames(1, 3, 2);
    TRenderer renderer(&sprite);
    const std::optional<TPNGImage> image = MakeFramePNG(renderer, 0, false);
    ASSERT_TRUE(image);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(*image, x, y), Clear);
}

TEST(FramePNG, OverlayCopiesEveryPixelThatIsNotFullyTransparent)
{
    TPNGImage top, bottom;
    top.SetSize(3, 1);
    bottom.SetSize(3, 1);
    // Alpha at both ends and in between: 0 is skipped, 127 and 255 are copied.
    const TRGBA tops[] = {{10, 20, 30, 0}, {40, 50, 60, 127}, {70, 80, 90, 255}};
    for (int x = 0; x < 3; ++x) {
        // Copying four bytes relies on TRGBA having the same layout as a pixel of the image: R, G,
        // B, A.
        std::memcpy(top.Pixel(x, 0), &tops[x], 4);
        std::memset(bottom.Pixel(x, 0), 200, 4);
    }
    // The second image is the one written to. Pixels are replaced, not blended: the red 40 at
    // alpha 127 stays 40, where a mix with 200 would give about 120.
    OverlayPNG(top, bottom);
    EXPECT_EQ(At(bottom, 0, 0), (TRGBA{200, 200, 200, 200}));
    EXPECT_EQ(At(bottom, 1, 0), tops[1]);
    EXPECT_EQ(At(bottom, 2, 0), tops[2]);
}

// MakeFramePNG draws the frame over its shadow in one pass; it must give what
// the two images and OverlayPNG give, for every pixel, under every setting
// that changes the pictures (boxes of their own place and size, unstored box
// pixels, side colour, luminosity, transparent shadows).
TEST(FramePNG, OnePassImageEqualsTheOverlayOfBothFrameImages)
{
    // The fixed seed gives the same sprites in each run, so the round named in a failure can be
    // run again.
    std::mt19937 random(45);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Width is 1 to 37 and height 1 to 23. Neither is ever 0, which the remainders below need
        // and which guarantees that an image is made.
        const int width = 1 + static_cast<int>(random() % 37), height = 1 + static_cast<int>(random() % 23);
        TSHP sprite;
        const TGame games[] = {TS, RA2, TD, RA1};
        sprite.Game = games[round % 4];
        sprite.SpriteType = stUnit;
        sprite.Width = width;
        sprite.Height = height;
        // Three pictures and their three shadows, so the shadow of frame f is f + 3.
        sprite.Frames.resize(6);
        for (TSHPFrame &frame : sprite.Frames) {
            frame.Present = true;
            frame.X = static_cast<uint16_t>(random() % width);
            frame.Y = static_cast<uint16_t>(random() % height);
            // The box stays inside the canvas: with a width of 10 and X at 7, the box is 1 to 3
            // wide.
            frame.Width = static_cast<uint16_t>(1 + random() % (width - frame.X));
            frame.Height = static_cast<uint16_t>(1 + random() % (height - frame.Y));
            // Sometimes fewer bytes than the box: the rest is index 0.
            frame.Pixels.resize(frame.Area() - (random() % 3 == 0 ? random() % frame.Area() : 0));
            // At least one byte is stored, since the part cut off is smaller than the area. A
            // third or so of the bytes are forced to 0, leaving holes in the frame for the shadow
            // to show through.
            for (uint8_t &v : frame.Pixels)
                v = random() % 3 == 0 ? 0 : static_cast<uint8_t>(random());
        }
        TRenderer renderer(&sprite);
        // The shadow setting repeats every 3 rounds and the ambient value every 5, against 4
        // games, so within 40 rounds each game meets both shadow settings and all five values from
        // -20 to 20.
        renderer.SetTransparentShadows(round % 3 == 0);
        renderer.SetRemapEnabled(round % 4 < 2);
        renderer.SetAmbient(static_cast<int16_t>(round % 5 * 10 - 20));
        for (int f = 0; f < 3; ++f) {
            // TS and RA2 sprites have shadow frames; TD and RA1 frames stand alone.
            TPNGImage frameImage, expected;
            FrameToPNG(renderer, f, frameImage);
            if (sprite.HasShadowFrames()) {
                // The shadow goes into the expected image first, because OverlayPNG then writes
                // the frame over it.
                FrameToPNG(renderer, f + 3, expected);
                OverlayPNG(frameImage, expected);
            } else {
                // The shadow is still asked for below, and must be ignored for these games.
                expected = frameImage;
            }
            const std::optional<TPNGImage> combined = MakeFramePNG(renderer, f, true);
            ASSERT_TRUE(combined);
            ASSERT_EQ(combined->Width, width);
            ASSERT_EQ(combined->Height, height);
            EXPECT_EQ(combined->Pixels, expected.Pixels) << "frame " << f;
        }
        // The exports' image, made without the pictures, is the same for
        // every frame, with the shadow wanted or not.
        for (int f = 0; f < 6; ++f)
            for (const bool shadow : {false, true}) {
                // All six frames are compared, so shadow frames asked for on their own are covered
                // as well.
                const std::optional<TPNGImage> drawn = DrawFramePNG(renderer, f, shadow);
                const std::optional<TPNGImage> made = MakeFramePNG(renderer, f, shadow);
                ASSERT_TRUE(drawn && made);
                EXPECT_EQ(drawn->Width, made->Width);
                EXPECT_EQ(drawn->Pixels, made->Pixels) << "frame " << f << (shadow ? " over its shadow" : "");
            }
    }
}

// --- placing and checkers ---------------------------------------------------------

TEST(FitRect, PicturesAreCentredAndNeverEnlarged)
{
    struct Case {
        TRect Cell;
        int Width, Height;
        TRect Expected;
    };
    const TRect cell{0, 0, 96, 96};
    // Right and Bottom lie one past the picture. 60 x 48 leaves 36 and 48 free, so it starts at
    // 18, 24 and ends at 78, 72. 300 x 299 shrinks to 96 x 95, as 95.68 is cut down, and the one
    // free row halves to 0. A picture of 0 x 0 gives an empty rectangle in the middle.
    const Case cases[] = {
        {cell, 60, 48, {18, 24, 78, 72}},
        {cell, 200, 100, {0, 24, 96, 72}},
        {cell, 100, 200, {24, 0, 72, 96}},
        {cell, 96, 50, {0, 23, 96, 73}}, // not smaller in width, so "scaled" to its own size
        {cell, 96, 96, {0, 0, 96, 96}},
        {cell, 300, 299, {0, 0, 96, 95}},
        {cell, 1, 1, {47, 47, 48, 48}},
        {cell, 0, 0, {48, 48, 48, 48}},
        {{10, 20, 106, 116}, 60, 48, {28, 44, 88, 92}},
        {{0, 0, 100, 50}, 200, 100, {0, 12, 100, 37}}, // a cell that is not square: inside, not in proportion
    };
    for (const Case &c : cases) {
        const TRect r = FitRect(c.Cell, c.Width, c.Height);
        EXPECT_EQ(r, c.Expected) << c.Width << " x " << c.Height << " -> " << r.Left << "," << r.Top << "," << r.Right
                                 << "," << r.Bottom;
    }
}

TEST(Checker, SixteenAndTwelvePixelTiles)
{
    const TBitmap24 big = MakeChecker16();
    ASSERT_EQ(big.Width, 16);
    ASSERT_EQ(big.Height, 16);
    const TBitmap24 &small = Checker12();
    ASSERT_EQ(small.Width, 12);
    ASSERT_EQ(small.Height, 12);
    // The same object must come back each time, as callers get a reference to one shared tile.
    EXPECT_EQ(&small, &Checker12());

    // Checks that the three bytes of a pixel agree and returns one of them. It uses EXPECT because
    // ASSERT can't be used in a function that returns a value.
    auto grey = [](const TBitmap24 &b, int x, int y) {
        const uint8_t *p = b.Row(y) + x * 3;
        EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
        return int(p[0]);
    };
    // The top left and bottom right quarters are 200, the other two 250: (3, 12) is left but not
    // top, so 250.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(grey(big, x, y), (x < 8) == (y < 8) ? 200 : 250) << x << "," << y;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(grey(small, x, y), (x < 6) == (y < 6) ? 25 : 62) << x << "," << y;
}

// --- PNG files ----------------------------------------------------------------------

TEST(PNGFile, RoundTripKeepsEveryByteAsEightBitRGBA)
{
    TTempDir dir;
    TPNGImage image;
    image.SetSize(7, 3);
    // The 84 bytes wrap at 256 but are all different, as 37 is odd, so swapped channels or shifted
    // rows can't go unseen. Byte 7 is 270 - 256 = 14.
    for (size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = static_cast<uint8_t>(i * 37 + 11);
    // Fully transparent pixels keep their colour too.
    std::memcpy(image.Pixel(0, 0), "\x01\x02\xff\x00", 4);
    const std::string path = dir.File("frame.png");
    SavePNGFile(image, path);

    const std::vector<uint8_t> bytes = FileBytes(path);
    // The signature takes 8 bytes and the IHDR chunk 25. Stopping here keeps the reads below
    // inside the file. The chunk's data starts at 16 with width and height, four bytes each, which
    // puts the bit depth at 24.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 12, "IHDR", 4), 0);
    EXPECT_EQ(bytes[24], 8); // bit depth
    EXPECT_EQ(bytes[25], 6); // colour type: RGB with alpha

    const TPNGImage back = LoadPNGFile(path);
    EXPECT_EQ(back.Width, 7);
    EXPECT_EQ(back.Height, 3);
    // This includes the alpha 0 pixel, whose colour would be lost if colours were multiplied by
    // alpha on the way.
    EXPECT_EQ(back.Pixels, image.Pixels);
}

TEST(PNGFile, SavingReplacesTheTargetAndLeavesNoTemporaryFile)
{
    TTempDir dir;
    const std::string path = dir.File("frame.png");
    TPNGImage first, second;
    first.SetSize(2, 2);
    // Another shape and other bytes than the first image, so anything kept from the first save
    // would show.
    second.SetSize(3, 1);
    std::fill(second.Pixels.begin(), second.Pixels.end(), uint8_t(99));
    SavePNGFile(first, path);
    SavePNGFile(second, path);
    EXPECT_EQ(LoadPNGFile(path).Pixels, second.Pixels);
    int files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(PNGFile, ReadsOtherPixelFormatsAsRGBA)
{
    TTempDir dir;
    const std::string path = dir.File("grey.png");
    const uint8_t greys[] = {0, 128, 255, 7};
    png_image png;
    // libpng's simplified interface wants the structure zeroed and its version set before the
    // first call.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 2;
    png.height = 2;
    png.format = PNG_FORMAT_GRAY;
    // The 0 asks for no conversion to 8 bits, and the 2 is the length of a row, so the second row
    // is 255, 7.
    ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, greys, 2, nullptr)) << png.message;

    const TPNGImage image = LoadPNGFile(path);
    ASSERT_EQ(image.Width, 2);
    ASSERT_EQ(image.Height, 2);
    // Grey is repeated in all three colours, and the alpha the file doesn't have becomes 255.
    EXPECT_EQ(At(image, 1, 0), (TRGBA{128, 128, 128, 255}));
    EXPECT_EQ(At(image, 1, 1), (TRGBA{7, 7, 7, 255}));
}

TEST(PNGFile, FailuresNameTheFile)
{
    TTempDir dir;
    TPNGImage image;
    image.SetSize(2, 2);
    WriteBytes(dir.File("junk.png"), {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // A folder where a file is expected makes both saving and loading fail.
    fs::create_directory(dir.File("folder.png"));
    const std::pair<std::string, std::function<void()>> cases[] = {
        {dir.File("no/such/folder/a.png"), [&] { SavePNGFile(image, dir.File("no/such/folder/a.png")); }},
        {dir.File("folder.png"), [&] { SavePNGFile(image, dir.File("folder.png")); }},
        {dir.File("empty.png"), [&] { SavePNGFile(TPNGImage{}, dir.File("empty.png")); }},
        {dir.File("missing.png"), [&] { LoadPNGFile(dir.File("missing.png")); }},
        {dir.File("junk.png"), [&] { LoadPNGFile(dir.File("junk.png")); }},
        {dir.File("folder.png"), [&] { LoadPNGFile(dir.File("folder.png")); }},
    };
    // Each action must throw EFileError with its path in double quotes. A case that doesn't throw
    // is recorded and the loop goes on; any other exception ends the test as a failure.
    for (const auto &[path, action] : cases) {
        try {
            action();
            ADD_FAILURE() << "no error for " << path;
        } catch (const EFileError &e) {
            EXPECT_NE(std::string(e.what()).find("\"" + path + "\""), std::string::npos) << e.what();
        }
    }
    // A failed save must leave what was at the target, and must not create a file where there was
    // none.
    EXPECT_TRUE(fs::is_directory(dir.File("folder.png")));
    EXPECT_FALSE(fs::exists(dir.File("empty.png")));
    int files = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 2); // junk.png and folder.png: no temporary file left behind
}
