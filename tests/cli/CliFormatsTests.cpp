// SPDX-License-Identifier: MIT
// korvane-cli export --format gif|apng|png8 and import of PNG frames, run
// in-process.
#include "CliRun.h"
#include "FuzzFormatChecks.h"
#include "IndexedPNG.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// A 5 x 4 TS unit of 4 frames (the last two its shadows), uncompressed, with
// indices from all over the palette.
std::vector<uint8_t> MakeUnitFile()
{
    std::vector<TTSFrameSpec> frames;
    for (int f = 0; f < 4; ++f) {
        // A box of 4 x 3 at (1, 0), so each frame needs 12 indices and leaves part of the canvas
        // uncovered.
        TTSFrameSpec spec{1, 0, 4, 3, 0, {}, false};
        // Shadow frames set every third pixel to 1. In the others the step of 53 is odd, so the 12
        // indices of a frame differ: frame 0 runs 0, 53, 106, 159, 212, 9 and frame 1 starts at
        // 101.
        for (int i = 0; i < 12; ++i)
            spec.Data.push_back(f >= 2 ? uint8_t(i % 3 == 0) : uint8_t((i * 53 + f * 101) % 256));
        frames.push_back(spec);
    }
    return MakeTSFile(5, 4, frames);
}

// A palette file (6-bit values) whose 256 colours all differ.
std::vector<uint8_t> DistinctPaletteFile()
{
    std::vector<uint8_t> bytes;
    // Red holds the upper six bits of i and green the lower six, so together they identify it: 200
    // gives (50, 8, 40). Equal colours would make it impossible to get the index back from an RGBA
    // picture.
    for (int i = 0; i < 256; ++i)
        bytes.insert(bytes.end(), {uint8_t(i >> 2), uint8_t(i & 63), uint8_t((i * 5) & 63)});
    return bytes;
}

// The extension includes its dot, so frame 2 with ".raw" gives frame_00002.raw inside the
// directory.
std::string Frame(const std::string &dir, int f, const char *ext)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d%s", f, ext);
    return (fs::path(dir) / name).string();
}

// Every test starts with the sprite and the palette already written to its temporary directory.
class CliFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_sprite = m_dir.File("unit.shp");
        m_palette = m_dir.File("distinct.pal");
        WriteBytes(m_sprite, MakeUnitFile());
        WriteBytes(m_palette, DistinctPaletteFile());
    }
    TTempDir m_dir;
    std::string m_sprite, m_palette;
};

TEST_F(CliFormats, AnimationsHoldTheFramesTheWindowPlays)
{
    const TCliRun gif = RunCommand({"export", "--format", "gif", m_sprite, "--out", m_dir.File("anim"), "--shadows",
                                    "--palette", m_palette, "--scale", "2"});
    ASSERT_EQ(gif.Status, 0) << gif.Err;
    // The command prints the path it wrote, named after the sprite with the extension of the
    // format.
    EXPECT_EQ(gif.Out, m_dir.File("anim") + "/unit.gif\n");
    const TDecodedAnimation decodedGif = DecodeGIF(ReadBytes(m_dir.File("anim/unit.gif")));
    // The canvas is 5 wide, doubled by --scale 2.
    EXPECT_EQ(decodedGif.Width, 10);
    ASSERT_EQ(decodedGif.Frames.size(), 2U); // the first half, over the shadows
    // No --fps was given, so this is the default delay.
    EXPECT_EQ(decodedGif.Frames[0].DelayNumerator, 20);

    const TCliRun apng =
        RunCommand({"export", "--format", "apng", m_sprite, "--out", m_dir.File("anim"), "--fps", "10"});
    ASSERT_EQ(apng.Status, 0) << apng.Err;
    const TDecodedAnimation decodedPng = DecodeAPNG(ReadBytes(m_dir.File("anim/unit.png")));
    // Without --shadows the shadow frames are played as ordinary ones, giving all four.
    ASSERT_EQ(decodedPng.Frames.size(), 4U);
    // At 10 frames a second a frame lasts a tenth of a second, held here as the numerator 100.
    EXPECT_EQ(decodedPng.Frames[3].DelayNumerator, 100);
    // In an APNG a play count of 0 means endless repetition.
    EXPECT_EQ(decodedPng.Loops, 0);
}

TEST_F(CliFormats, PNG8IndicesEqualTheRawExportAndImportBringsThemBack)
{
    // The raw files are the reference for both the PNG indices and the sprite that is imported
    // again.
    ASSERT_EQ(RunCommand({"export", "--format", "raw", m_sprite, "--out", m_dir.File("raw")}).Status, 0);
    const TCliRun png8 = RunCommand({"export", "--format", "png8", m_sprite, "--out", m_dir.File("png8")});
    ASSERT_EQ(png8.Status, 0) << png8.Err;
    for (int f = 0; f < 4; ++f) {
        TBitmap8 bitmap;
        ASSERT_TRUE(ReadIndexedPNG(ReadBytes(Frame(m_dir.File("png8"), f, ".png")), bitmap));
        EXPECT_EQ(bitmap.Data, ReadBytes(Frame(m_dir.File("raw"), f, ".raw"))) << f;
    }
    // Import takes the directory as its input here, and the empty error output below shows that it
    // had nothing to warn about.
    const TCliRun back = RunCommand({"import", "--out", m_dir.File("back.shp"), m_dir.File("png8")});
    ASSERT_EQ(back.Status, 0) << back.Err;
    EXPECT_EQ(back.Err, "");
    // The sprites are compared through a second raw export, so only the pixels have to agree, not
    // the way the SHP file stores them.
    ASSERT_EQ(RunCommand({"export", "--format", "raw", m_dir.File("back.shp"), "--out", m_dir.File("raw2")}).Status, 0);
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(ReadBytes(Frame(m_dir.File("raw2"), f, ".raw")), ReadBytes(Frame(m_dir.File("raw"), f, ".raw"))) << f;
}

TEST_F(CliFormats, RGBAImportWithTheExportsPaletteGivesTheIndices)
{
    ASSERT_EQ(RunCommand({"export", "--format", "raw", m_sprite, "--out", m_dir.File("raw")}).Status, 0);
    const TCliRun png =
        RunCommand({"export", "--format", "png", m_sprite, "--out", m_dir.File("png"), "--palette", m_palette});
    ASSERT_EQ(png.Status, 0) << png.Err;
    // Frames 0 and 1 are passed as the unit; 2 and 3 follow --shadows, which puts them back in the
    // second half of the sprite.
    const std::vector<std::string> files = {Frame(m_dir.File("png"), 0, ".png"), Frame(m_dir.File("png"), 1, ".png")};
    const TCliRun back =
        RunCommand({"import", "--out", m_dir.File("back.shp"), files[0], files[1], "--palette", m_palette, "--shadows",
                    Frame(m_dir.File("png"), 2, ".png"), Frame(m_dir.File("png"), 3, ".png")});
    ASSERT_EQ(back.Status, 0) << back.Err;
    EXPECT_EQ(back.Err, "");
    // The indices can only match if every colour led back to its own entry, which relies on the
    // palette having no duplicates.
    ASSERT_EQ(RunCommand({"export", "--format", "raw", m_dir.File("back.shp"), "--out", m_dir.File("raw2")}).Status, 0);
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(ReadBytes(Frame(m_dir.File("raw2"), f, ".raw")), ReadBytes(Frame(m_dir.File("raw"), f, ".raw"))) << f;

    // Without the palette the colours are mapped to the automatic one: the
    // pixels it doesn't hold are counted in a warning.
    const TCliRun other = RunCommand({"import", "--out", m_dir.File("other.shp"), m_dir.File("png")}, m_dir.Path());
    ASSERT_EQ(other.Status, 0) << other.Err;
    EXPECT_NE(other.Err.find("korvane-cli: warning: "), std::string::npos) << other.Err;
}

TEST_F(CliFormats, RefusesOptionsOfAnotherFormOrFormat)
{
    // The input files named here are never created by the test. Status 2, not the 1 of a file
    // error, shows that the options are refused before the input matters.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"export", "--format", "png", "a.shp", "--out", "d", "--fps", "5"},
             {"export", "--format", "gif", "a.shp", "--out", "d", "--scale", "0"},
             {"export", "--format", "apng", "a.shp", "--out", "d", "--fps", "0"},
             {"export", "--format", "png8", "a.shp", "--out", "d", "--side-colour", "FF0000"},
             {"import", "a.png", "--out", "b.shp", "--frames", "2"},
             {"import", "a.bmp", "b.shp", "--canvas", "4x4"},
             {"import", "a.png", "--out", "b.shp", "--dither", "floyd"}}) {
        const TCliRun bad = RunCommand(args);
        // Every row has at least four arguments, so args[3] can be printed.
        EXPECT_EQ(bad.Status, 2) << args[3] << " " << bad.Err;
    }
    // A palette file isn't a picture, so this command line is valid but its input is not: status
    // 1, and no sprite is left behind.
    const TCliRun sizes = RunCommand({"import", "--out", m_dir.File("x.shp"), m_palette});
    EXPECT_EQ(sizes.Status, 1);
    EXPECT_FALSE(fs::exists(m_dir.File("x.shp")));
}

} // namespace
