// SPDX-License-Identifier: MIT
// korvane-cli export --format spritemap and import, run in-process.
#include "CliRun.h"
#include "TestSupport.h"

#include "Load.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Save.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace korvane;

namespace {

// 5 frames of 4 x 3, each pixel of frame i (i + 1) * 10 + x, a row of 0 in
// frame 2; saved as a TS/RA2 file.
void WriteSource(const std::string &path, TSHP &sprite)
{
    sprite.AddFrames(5, 4, 3);
    for (int i = 0; i < 5; ++i) {
        // Expand gives the frame pixels for the whole canvas, which the indexing by y * 4 + x
        // needs; CropFrame may cut the zero border off only after they are filled. In frame 2 the
        // pixel at x 3, y 1 is 3 * 10 + 3 = 33, and its empty top row is cropped, so that frame
        // begins at Y 1.
        sprite.GetFrame(i).Expand();
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                sprite.GetFrame(i).Pixels[size_t(y * 4 + x)] = uint8_t(i == 2 && y == 0 ? 0 : (i + 1) * 10 + x);
        sprite.CropFrame(i);
    }
    ASSERT_TRUE(SaveToFile(sprite, path));
}

TEST(CliSpriteMap, ExportThenImportGivesTheFramesBack)
{
    const TTempDir dir;
    TSHP source;
    WriteSource(dir.File("walk.shp"), source);
    WriteBytes(dir.File("grey.pal"), std::vector<uint8_t>(768, 21));
    for (const char *sheet : {"bmp", "png"}) {
        SCOPED_TRACE(sheet);
        const TCliRun e = RunCommand({"export", "--format", "spritemap", dir.File("walk.shp"), "--out",
                                      dir.File("maps"), "--sheet", sheet, "--palette", dir.File("grey.pal")});
        ASSERT_EQ(e.Status, 0) << e.Err;
        // The name carries the frame size in four digits each and the frame count in six. The
        // import below is given neither, so it has to take both from here.
        const std::string written = dir.File("maps") + "/walk0004x0003-000005." + sheet;
        EXPECT_EQ(e.Out, written + "\n");
        TBitmap8 picture;
        ASSERT_TRUE(LoadSpriteMapFile(written, picture));
        // Five frames of 4 x 3 are laid out in 2 columns and 3 rows, 8 x 9 pixels, with the sixth
        // cell left over. The import must still give 5 frames, not 6.
        EXPECT_EQ(picture.Width, 8);
        EXPECT_EQ(picture.Height, 9);
        EXPECT_EQ(picture.Colours[7], 0x545454u); // 21 * 4 from the palette file

        const TCliRun i = RunCommand({"import", written, dir.File("back.shp"), "--compression", "2"});
        ASSERT_EQ(i.Status, 0) << i.Err;
        EXPECT_EQ(i.Out, dir.File("back.shp") + "\n");
        const TSHP back = LoadFromFile(dir.File("back.shp")).Sprite;
        ASSERT_EQ(back.FrameCount(), 5);
        for (int f = 0; f < 5; ++f) {
            // Comparing the canvases alone would miss a frame stored with another crop, so whether
            // it has pixels and its Y are compared too; frame 2 is the one that doesn't start at
            // the top.
            EXPECT_EQ(back.GetFrame(f).HasPixels(), source.GetFrame(f).HasPixels()) << f;
            EXPECT_EQ(back.CanvasPixels(f), source.CanvasPixels(f)) << f;
            EXPECT_EQ(back.GetFrame(f).Y, source.GetFrame(f).Y) << f;
        }
    }
}

TEST(CliSpriteMap, ImportOptionsOverrideTheNameAndFramesThatDontFitAreAnError)
{
    const TTempDir dir;
    TSHP source;
    WriteSource(dir.File("walk.shp"), source);
    // No --sheet is given, and the sheet's name below ends in .bmp, so that is the default.
    ASSERT_EQ(RunCommand({"export", "--format", "spritemap", dir.File("walk.shp"), "--out", dir.Path()}).Status, 0);
    const std::string sheet = dir.File("walk0004x0003-000005.bmp");

    // Frames of 8 x 3 fill the picture's whole width, so there is one column of three, each
    // holding two of the original frames side by side.
    const TCliRun rows = RunCommand({"import", sheet, dir.File("rows.shp"), "--frame-size", "8x3", "--frames", "3"});
    ASSERT_EQ(rows.Status, 0) << rows.Err;
    const TSHP three = LoadFromFile(dir.File("rows.shp")).Sprite;
    EXPECT_EQ(three.FrameCount(), 3);
    EXPECT_EQ(three.Width, 8);

    // Only the count is overridden here; the size 4 x 3 still comes from the name. 8 / 4 gives 2
    // columns, seven frames need 4 rows, and 4 * 3 = 12 is more than the 9 there are.
    const TCliRun tooMany = RunCommand({"import", sheet, dir.File("none.shp"), "--frames", "7"});
    EXPECT_EQ(tooMany.Status, 1);
    EXPECT_EQ(tooMany.Err, "korvane-cli: " + sheet +
                               ": 7 frames of 4 x 3 in 2 columns need 4 rows, 12 pixels high; the picture is 8 x 9.\n");
    // A refused import must not leave an output file behind.
    EXPECT_FALSE(std::ifstream(dir.File("none.shp")).good());
}

TEST(CliSpriteMap, RefusesPicturesThatAreNotEightBitAndBadOptions)
{
    const TTempDir dir;
    TPNGImage rgba;
    rgba.SetSize(2, 2);
    SavePNGFile(rgba, dir.File("rgba.png"));
    const TCliRun r = RunCommand({"import", dir.File("rgba.png"), dir.File("out.shp")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "korvane-cli: " + dir.File("rgba.png") + ": Error Image is not 8-Bit. Unable to Import!\n");

    // These cover sizes and counts that can't be, a compression out of range, an unknown sheet
    // type, and options that don't go with the chosen format. The files don't exist, so status 2
    // means that the options were refused before loading.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"import", "a.bmp", "b.shp", "--frame-size", "0x3"},
             {"import", "a.bmp", "b.shp", "--frame-size", "32"},
             {"import", "a.bmp", "b.shp", "--frames", "0"},
             {"import", "a.bmp", "b.shp", "--compression", "4"},
             {"export", "--format", "png", "a.shp", "--out", "d", "--sheet", "bmp"},
             {"export", "--format", "spritemap", "a.shp", "--out", "d", "--sheet", "gif"},
             {"export", "--format", "spritemap", "a.shp", "--out", "d", "--shadows"},
             {"export", "--format", "raw", "a.shp", "--out", "d", "--palette", "x.pal"}}) {
        const TCliRun bad = RunCommand(args);
        EXPECT_EQ(bad.Status, 2) << args[3] << " " << bad.Err;
    }
}

} // namespace
