// SPDX-License-Identifier: MIT
// Sprites built from PNG frames: the png8 and png exports come back exactly.
#include "Errors.h"
#include "ImportPNG.h"
#include "IndexedPNG.h"
#include "Load.h"
#include "PNGFile.h"
#include "Render.h"
#include "TDEncode.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iomanip>
#include <sstream>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// Entry i is (i, 255 - i, i * 7 mod 256), so entry 37 is (37, 218, 3) because 259 wraps to 3. Red
// alone tells the entries apart, so an exact colour match leads back to one index.
TPalette DistinctPalette()
{
    TPalette palette;
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7));
    return palette;
}

// The number is padded to five digits, so frame 3 becomes frame_00003.png and the names sort in
// frame order as plain text.
std::string FrameName(const TTempDir &dir, int f)
{
    std::ostringstream name;
    name << "frame_" << std::setw(5) << std::setfill('0') << f << ".png";
    return dir.File(name.str());
}

// The canvas of every frame, 0 where a frame has no pixels.
std::vector<std::vector<uint8_t>> Canvases(const TSHP &sprite)
{
    std::vector<std::vector<uint8_t>> canvases;
    for (int f = 0; f < sprite.FrameCount(); ++f)
        canvases.push_back(sprite.CanvasPixels(f));
    return canvases;
}

// A TS unit of 2 frames and 2 shadow frames with indices from all over the
// palette.
std::unique_ptr<TSHP> MakeUnit()
{
    // The canvas is 9 x 6, so the index pattern below runs over 54 pixels.
    auto sprite = std::make_unique<TSHP>();
    sprite->AddFrames(4, 9, 6);
    sprite->Game = TS;
    sprite->SpriteType = stUnit;
    const TPalette palette = DistinctPalette();
    // SetPalette takes raw bytes, so the entries go in as they lie in memory, in the order the
    // colour type stores them.
    sprite->SetPalette(reinterpret_cast<const uint8_t *>(palette.data()));
    for (int f = 0; f < 4; ++f) {
        sprite->GetFrame(f).Expand(); // the box is the canvas
        std::vector<uint8_t> &pixels = sprite->GetFrame(f).Pixels;
        // The first two frames step by 37, which is odd, so their 54 indices do not repeat: pixel
        // 7 of frame 0 is 259 mod 256 = 3. The last two frames hold only 0 and 1, as shadows.
        // Frame 2 has its ones in columns 1, 4 and 7.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = f >= 2 ? uint8_t((i + f) % 3 == 0) : static_cast<uint8_t>((i * 37 + f * 11) % 256);
        // Cropping gives the frames different boxes for the import to reproduce: frame 0 keeps 9 x
        // 6, while frame 2 shrinks to columns 1 to 7.
        sprite->CropFrame(f);
    }
    return sprite;
}

// Writes every frame with write(sprite, f, path) and gives the paths.
template <typename TWrite> std::vector<std::string> ExportFrames(TSHP &sprite, const TTempDir &dir, TWrite write)
{
    std::vector<std::string> files;
    for (int f = 0; f < sprite.FrameCount(); ++f) {
        // The path is stored before the write, which reads it back through files.back().
        files.push_back(FrameName(dir, f));
        write(sprite, f, files.back());
    }
    return files;
}

// No palette is passed in the options, so the indices and colours can come only from the PNG
// files. The boxes are compared as well as the canvases: the import has to crop its frames as
// CropFrame does.
TEST(ImportPNG, PNG8FramesComeBackWithTheirIndicesAndPalette)
{
    const TTempDir dir;
    std::unique_ptr<TSHP> sprite = MakeUnit();
    const std::vector<std::string> files = ExportFrames(*sprite, dir, SaveFrameIndexedPNG);
    const TPNGImportResult result = ImportPNGFiles(files, {}, {});
    EXPECT_TRUE(result.Warnings.empty());
    EXPECT_EQ(Canvases(result.Sprite), Canvases(*sprite));
    EXPECT_EQ(result.Sprite.Palette, sprite->Palette);
    EXPECT_TRUE(result.Sprite.EmbeddedPalette);
    for (int f = 0; f < 4; ++f) {
        const TSHPFrame &a = result.Sprite.GetFrame(f), &b = sprite->GetFrame(f);
        EXPECT_EQ(std::vector<int>({a.X, a.Y, a.Width, a.Height}), std::vector<int>({b.X, b.Y, b.Width, b.Height}));
    }
}

// Name becomes the suffix of the test's name, so it may hold only letters and digits.
struct TRGBACase {
    const char *Name;
    bool TransparentShadows;
    bool AsShadows; // the second half given as shadow files
};

class ImportRGBA : public ::testing::TestWithParam<TRGBACase> {};

// These PNGs carry colours instead of indices, so the import has to find the indices by looking
// the colours up in options.Palette. That palette was given by the caller, hence EmbeddedPalette
// stays false.
TEST_P(ImportRGBA, ThePNGExportWithTheSamePaletteGivesTheIndices)
{
    const TRGBACase &c = GetParam();
    const TTempDir dir;
    std::unique_ptr<TSHP> sprite = MakeUnit();
    TRenderer renderer(sprite.get());
    // Set before the export, because the lambda below draws through this renderer.
    renderer.SetTransparentShadows(c.TransparentShadows);
    std::vector<std::string> files = ExportFrames(*sprite, dir, [&](TSHP &, int f, const std::string &path) {
        TPNGImage image;
        FrameToPNG(renderer, f, image);
        SavePNGFile(image, path);
    });
    std::vector<std::string> shadows;
    if (c.AsShadows) {
        // The shadow paths have to be copied out before resize drops them. Of four files, 0 and 1
        // stay frames, and 2 and 3 become shadows, which the import puts back behind the frames.
        shadows.assign(files.begin() + 2, files.end());
        files.resize(2);
    }
    TPNGImportOptions options;
    options.Palette = DistinctPalette();
    const TPNGImportResult result = ImportPNGFiles(files, shadows, options);
    EXPECT_TRUE(result.Warnings.empty());
    EXPECT_EQ(Canvases(result.Sprite), Canvases(*sprite));
    EXPECT_FALSE(result.Sprite.EmbeddedPalette);
}

const TRGBACase RGBACases[] = {
    {"OpaqueShadows", false, false},
    {"TranslucentShadows", true, false},
    {"ShadowFiles", true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, ImportRGBA, ::testing::ValuesIn(RGBACases),
                         [](const auto &param) { return std::string(param.param.Name); });

// Pixels are given row by row from the top left, and there must be no more than width * height of
// them.
TImportPicture RGBAPicture(const std::string &name, int width, int height, std::vector<TRGBA> pixels)
{
    TImportPicture picture;
    picture.Name = name;
    picture.RGBA.SetSize(width, height);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const TRGBA &p = pixels[i];
        // Copies R, G, B and A in one go, which needs the four to be adjacent bytes in TRGBA.
        std::copy_n(&p.R, 4, picture.RGBA.Pixels.data() + i * 4);
    }
    return picture;
}

// The second pixel has the red and green of entry 11 but differs from its blue by 7, while entry
// 10 is one off in two channels, so 10 wins. The fully transparent pixel becomes 0 and is not
// counted, though its colour is not in the palette. Two inexact pixels in a picture used twice
// make the 4 of the warning.
TEST(ImportPNG, OtherColoursGetTheNearestWithAWarningCountingThem)
{
    TPNGImportOptions options;
    options.Palette = DistinctPalette();
    // Entry 10 is (10, 245, 70); entry 200 is (200, 55, 120).
    const TImportPicture picture =
        RGBAPicture("a.png", 2, 2, {{10, 245, 70, 255}, {11, 244, 70, 255}, {199, 55, 121, 255}, {9, 9, 9, 0}});
    const TPNGImportResult result = SpriteFromPictures({picture, picture}, {}, options);
    EXPECT_EQ(result.Sprite.CanvasPixels(0), std::vector<uint8_t>({10, 10, 200, 0}));
    ASSERT_EQ(result.Warnings.size(), 1U);
    EXPECT_EQ(result.Warnings[0],
              "4 pixels in 2 frames had colours the palette does not hold; they got the nearest palette colour.");
}

TEST(ImportPNG, SizesMustAgreeUnlessACanvasPlacesThemTopLeft)
{
    const TImportPicture small = RGBAPicture("small.png", 1, 2, {{1, 254, 7, 255}, {1, 254, 7, 255}});
    const TImportPicture wide = RGBAPicture("wide.png", 3, 1, {{2, 253, 14, 255}, {0, 0, 0, 0}, {2, 253, 14, 255}});
    TPNGImportOptions options;
    options.Palette = DistinctPalette();
    try {
        SpriteFromPictures({small, wide}, {}, options);
        FAIL() << "different sizes accepted";
    } catch (const ESpriteError &e) {
        EXPECT_EQ(std::string(e.what()), "The pictures differ in size: \"small.png\" is 1 x 2, \"wide.png\" is 3 x 1. "
                                         "A canvas size places them at its top left.");
    }
    options.CanvasWidth = 3;
    options.CanvasHeight = 2;
    const TPNGImportResult result = SpriteFromPictures({small, wide}, {}, options);
    // The 1 x 2 picture fills column 0 of both rows, and the 3 x 1 picture fills row 0. What they
    // do not cover is index 0.
    EXPECT_EQ(Canvases(result.Sprite), (std::vector<std::vector<uint8_t>>{{1, 0, 0, 1, 0, 0}, {2, 0, 2, 0, 0, 0}}));
    // A canvas narrower than a picture is refused, not clipped: 2 columns cannot take the picture
    // of 3.
    options.CanvasWidth = 2;
    EXPECT_THROW(SpriteFromPictures({small, wide}, {}, options), ESpriteError);
    // The small picture fits this canvas, so the refusal comes from the counts: two shadows for
    // one frame.
    EXPECT_THROW(SpriteFromPictures({small}, {small, small}, options), ESpriteError);
}

// Natural order compares the numbers, so f2 comes before f10, which plain text order would
// reverse. The extension matches in either case, and a folder is left out even when its name ends
// in .png.
TEST(ImportPNG, FoldersListTheirPNGFilesInNaturalOrder)
{
    const TTempDir dir;
    for (const char *name : {"f10.png", "f2.PNG", "f1.png", "notes.txt"})
        WriteBytes(dir.File(name), {0});
    fs::create_directory(dir.File("sub.png"));
    EXPECT_EQ(PNGFilesInFolder(dir.Path()),
              (std::vector<std::string>{dir.File("f1.png"), dir.File("f2.PNG"), dir.File("f10.png")}));
}

// Every corpus sprite through png8 and back into a file of its own layout.
TEST(ImportPNG, PNG8RoundTripsEveryCorpusFileExactly)
{
    const auto corpus = CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "no corpus";
    int files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(*corpus)) {
        if (entry.path().extension() != ".shp")
            continue;
        const TLoadResult loaded = LoadFromFile(entry.path().string());
        // ExportFrames takes a sprite it may change, so it gets a copy of the loaded one.
        TSHP sprite = loaded.Sprite;
        if (loaded.Format == ffNone || sprite.Width <= 0 || sprite.Height <= 0 || sprite.FrameCount() == 0)
            continue;
        SCOPED_TRACE(entry.path().string());
        const TTempDir dir;
        const std::vector<std::string> pngs = ExportFrames(sprite, dir, SaveFrameIndexedPNG);
        TPNGImportOptions options;
        // Game and type are handed over from the loaded sprite, so the import does not depend on
        // the PNG files for them.
        options.Game = sprite.Game;
        options.SpriteType = sprite.SpriteType;
        const TPNGImportResult result = ImportPNGFiles(pngs, {}, options);
        const std::string out = dir.File("back.shp");
        SaveImportedSprite(result.Sprite, out, loaded.Format);
        const TLoadResult backLoaded = LoadFromFile(out);
        const TSHP &back = backLoaded.Sprite;
        // A failed ASSERT ends the whole walk, and the trace above names the file it stopped at.
        ASSERT_EQ(backLoaded.Format, loaded.Format);
        ASSERT_EQ(back.Width, sprite.Width);
        ASSERT_EQ(back.Height, sprite.Height);
        ASSERT_EQ(Canvases(back), Canvases(sprite));
        ++files;
    }
    // A corpus in which no file got through the checks above must not pass as a success.
    EXPECT_GT(files, 0);
}

} // namespace
