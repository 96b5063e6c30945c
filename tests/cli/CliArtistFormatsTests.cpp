// SPDX-License-Identifier: MIT
// korvane-cli and the paint programs' files: palette convert, every palette
// format where --palette is taken, export --format aseprite and its import
// back, and import --shadows-from-alpha of 3D renders.
#include "CliRun.h"
#include "TestSupport.h"

#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "PaletteFormats.h"
#include "Save.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// Fixture shared by the tests below. gtest builds a new one for each TEST_F, so the sprite and
// palette SetUp makes are fresh every time.
class CliArtistFormats : public testing::Test {
protected:
    void SetUp() override
    {
        // A TS unit of two bodies and their shadows.
        TSHP sprite;
        sprite.Game = TS;
        sprite.SpriteType = stUnit;
        // Four frames on an 8 x 6 canvas: the first half are bodies and the second half shadows,
        // so the shadow of body f is frame f + 2.
        sprite.AddFrames(4, 8, 6);
        for (int f = 0; f < 2; ++f) {
            // The bodies differ in place and index (40 at x 1, 41 at x 2), so a diff notices if
            // they trade places. The two shadows are alike and use index 1.
            SetFrameBox(sprite, f, 1 + f, 1, 3, 3, uint8_t(40 + f));
            SetFrameBox(sprite, f + 2, 2, 3, 4, 2, 1);
        }
        m_shp = m_dir.File("unit.shp");
        SaveToFile(sprite, m_shp);
        for (int i = 0; i < 256; ++i)
            m_palette[size_t(i)] = RGBTriple(uint8_t(i), uint8_t(i), uint8_t(i));
    }

    TTempDir m_dir;
    std::string m_shp;
    TPalette m_palette{};
};

TEST_F(CliArtistFormats, PaletteConvertListsTheColoursTheSixBitFormatChanges)
{
    const std::string gpl = m_dir.File("grey.gpl");
    SavePaletteFile(m_palette, gpl, TPaletteFormat::GIMP);
    const TCliRun run = RunCommand({"palette", "convert", gpl, m_dir.File("grey.pal")});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Greys 0 to 255: all but the multiples of 4 up to 252 change.
    EXPECT_NE(run.Out.find("pal from gpl, 256 colours read"), std::string::npos) << run.Out;
    // 64 of the 256 greys are multiples of 4 and stay, which leaves 192. Grey 255 becomes 63 in
    // six bits and comes back as 63 * 4 = 252, the FC in the next check.
    EXPECT_NE(run.Out.find("rounded to 6 bits: 192 colours"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("  255: #FFFFFF -> #FCFCFC"), std::string::npos) << run.Out;
    // A raw palette has no header: 256 entries of three bytes.
    EXPECT_EQ(fs::file_size(m_dir.File("grey.pal")), 768u);

    // The extension .txt names no palette format, so --format has to decide. A JASC file opens
    // with the text JASC-PAL, hence the J.
    const TCliRun jasc = RunCommand({"palette", "convert", gpl, m_dir.File("grey.txt"), "--format", "jasc"});
    ASSERT_EQ(jasc.Status, 0) << jasc.Err;
    EXPECT_EQ(ReadBytes(m_dir.File("grey.txt"))[0], 'J');

    // The same output name without --format is a usage error, status 2. The unreadable palette
    // further down exits with 1 instead.
    const TCliRun unknown = RunCommand({"palette", "convert", gpl, m_dir.File("grey.txt")});
    EXPECT_EQ(unknown.Status, 2);
    WriteBytes(m_dir.File("bad.gpl"), {'G', 'I', 'M', 'P', ' ', 'P', 'a', 'l', 'e', 't', 't', 'e', '\n', 'x', '\n'});
    const TCliRun bad = RunCommand({"palette", "convert", m_dir.File("bad.gpl"), m_dir.File("out.pal")});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_NE(bad.Err.find("is not a GIMP palette: line 2"), std::string::npos) << bad.Err;
    EXPECT_FALSE(fs::exists(m_dir.File("out.pal")));
}

// --palette of repalette and of an export takes each palette format.
TEST_F(CliArtistFormats, PaletteOptionsTakeEveryFormat)
{
    // p.pal holds JASC text under the extension that raw palettes use, so this row fails if the
    // extension alone picks the reader.
    for (const auto &[format, name] :
         {std::pair{TPaletteFormat::JASC, "p.pal"}, std::pair{TPaletteFormat::GIMP, "p.gpl"},
          std::pair{TPaletteFormat::ACT, "p.act"}, std::pair{TPaletteFormat::Swatch, "p.png"}}) {
        SCOPED_TRACE(name);
        SavePaletteFile(m_palette, m_dir.File(name), format);
        // Giving one file as both source and target makes a single run read it through both
        // options.
        const TCliRun run = RunCommand(
            {"repalette", m_shp, m_dir.File("re.shp"), "--palette", m_dir.File(name), "--from", m_dir.File(name)});
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err.find("bytes, not 768"), std::string::npos) << run.Err;
    }
}

TEST_F(CliArtistFormats, AsepriteExportAndImportGiveAnEqualSprite)
{
    const TCliRun exported =
        RunCommand({"export", "--format", "aseprite", m_shp, "--out", m_dir.File("ase"), "--fps", "10"});
    ASSERT_EQ(exported.Status, 0) << exported.Err;
    // The export names its file after the sprite, so unit.shp gives unit.aseprite in the --out
    // folder, and it prints that path and nothing else.
    const std::string ase = m_dir.File("ase/unit.aseprite");
    EXPECT_EQ(exported.Out, ase + "\n");
    const TCliRun imported = RunCommand({"import", "--out", m_dir.File("back.shp"), ase});
    ASSERT_EQ(imported.Status, 0) << imported.Err;
    // The round trip is judged by diff, not by comparing bytes, so back.shp may be stored
    // differently as long as the sprite is equal.
    const TCliRun diff = RunCommand({"diff", m_shp, m_dir.File("back.shp")});
    EXPECT_EQ(diff.Status, 0) << diff.Out;
    EXPECT_EQ(diff.Out, "");
    // The form of a sprite map import takes an Aseprite file too.
    const TCliRun positional = RunCommand({"import", ase, m_dir.File("back2.shp")});
    ASSERT_EQ(positional.Status, 0) << positional.Err;
    EXPECT_EQ(RunCommand({"diff", m_shp, m_dir.File("back2.shp")}).Status, 0);
    // --scale doesn't go with the aseprite format and is refused as a usage error.
    EXPECT_EQ(RunCommand({"export", "--format", "aseprite", m_shp, "--out", m_dir.Path(), "--scale", "2"}).Status, 2);
}

TEST_F(CliArtistFormats, ShadowsFromAlphaReportsEachFrame)
{
    fs::create_directories(m_dir.File("renders"));
    for (int f = 0; f < 2; ++f) {
        TPNGImage image;
        image.SetSize(3, 2);
        // Body, shadow, shadow; faint, bright translucent, transparent.
        const uint8_t pixels[6][4] = {{9, 9, 9, 255}, {0, 0, 0, 90},       {10, 10, 10, 60},
                                      {0, 0, 0, 10},  {250, 250, 250, 90}, {0, 0, 0, 0}};
        // Copies four bytes, RGBA, for each pixel, row by row: k 0 to 2 is the top row, 3 to 5 the
        // bottom one.
        for (int k = 0; k < 6; ++k)
            std::copy(pixels[k], pixels[k] + 4, image.Pixels.data() + k * 4);
        // This raises the black pixel of alpha 90 to 200, which moves it from shadow to body: 1,
        // 2, 3 becomes 2, 1, 3.
        if (f == 1)
            image.Pixel(1, 0)[3] = 200; // a second body pixel
        SavePNGFile(image, m_dir.File("renders/r" + std::to_string(f) + ".png"));
    }
    const std::string pal = m_dir.File("grey.gpl");
    SavePaletteFile(m_palette, pal, TPaletteFormat::GIMP);
    const TCliRun run = RunCommand(
        {"import", "--out", m_dir.File("r.shp"), m_dir.File("renders"), "--shadows-from-alpha", "--palette", pal});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Alpha 255 is body; black at alpha 90 and grey 10 at alpha 60 are shadow; the pixels of alpha
    // 10, of grey 250 and of alpha 0 end up transparent. The counts add up to the six pixels.
    EXPECT_NE(run.Out.find("frame 0: body 1, shadow 2, transparent 3\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("frame 1: body 2, shadow 1, transparent 3\n"), std::string::npos) << run.Out;
    // Two renders make four frames, because each gives a body and a shadow frame.
    const TCliRun info = RunCommand({"info", "--json", m_dir.File("r.shp")});
    EXPECT_NE(info.Out.find("\"frames\": 4"), std::string::npos) << info.Out;

    // A stricter darkness limit leaves the grey-10 pixel transparent.
    const TCliRun strict = RunCommand({"import", "--out", m_dir.File("s.shp"), m_dir.File("renders"),
                                       "--shadows-from-alpha", "--palette", pal, "--shadow-darkness", "5"});
    ASSERT_EQ(strict.Status, 0) << strict.Err;
    EXPECT_NE(strict.Out.find("frame 0: body 1, shadow 1, transparent 4\n"), std::string::npos) << strict.Out;

    // --shadow-floor tunes the split, so without --shadows-from-alpha it is a usage error.
    EXPECT_EQ(RunCommand({"import", "--out", m_dir.File("t.shp"), m_dir.File("renders"), "--shadow-floor", "3"}).Status,
              2);
    // The options are well formed, but an animation has no shadow half to put the split into, so
    // the status is 1 and not 2.
    const TCliRun animation = RunCommand({"import", "--out", m_dir.File("a.shp"), m_dir.File("renders"),
                                          "--shadows-from-alpha", "--palette", pal, "--type", "animation"});
    EXPECT_EQ(animation.Status, 1);
    EXPECT_NE(animation.Err.find("have no shadow frames"), std::string::npos) << animation.Err;
}

TEST_F(CliArtistFormats, HelpStatesTheDefaultsOfTheSplit)
{
    const TCliRun help = RunCommand({"import", "--help"});
    // These strings repeat the defaults of the split; whoever changes a default has to change it
    // here too.
    EXPECT_NE(help.Out.find("(default 128)"), std::string::npos);
    EXPECT_NE(help.Out.find("(default 16)"), std::string::npos);
    EXPECT_NE(help.Out.find("(default 96)"), std::string::npos);
}

} // namespace
