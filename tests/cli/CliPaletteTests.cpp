// SPDX-License-Identifier: MIT
// korvane-cli palettes: the listing of the palette folder, --palette by name,
// and the warnings for a palette file that isn't 768 bytes or a missing
// palette folder.
#include "CliRun.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Lists a small palette folder and exports a one-frame sprite to PNG with palettes chosen by path,
// by name or by the command itself. The fixture builds the folder and the sprite afresh for each
// test. Export runs the command and Frame reads the PNG it wrote, so two exports with equal bytes
// were drawn with the same colours. The palettes come from PaletteBytes with different seeds,
// which keeps their pictures apart.
std::vector<uint8_t> PaletteBytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    // The remainder keeps the values within 0 to 63. Seed 1 starts 1, 8, 15 and seed 3 starts 3,
    // 10, 17.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + seed) % 64);
    return bytes;
}

class CliPalettes : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *folder : {"palette/TS", "palette/RA1", "palette/extra"})
            fs::create_directories(m_dir.File(folder));
        // The palette that the export picks by itself for this sprite with --type unit. The other
        // two serve as a wrong size and as a folder that belongs to no game.
        WriteBytes(m_dir.File("palette/TS/unittem.pal"), PaletteBytes(768, 1));
        WriteBytes(m_dir.File("palette/RA1/temperat.pal"), PaletteBytes(700, 2));
        WriteBytes(m_dir.File("palette/extra/odd.pal"), PaletteBytes(768, 3));
        // Not a palette, so it must stay out of the listing.
        WriteBytes(m_dir.File("palette/TS/readme.txt"), {1});
        // One 3 x 2 frame of indices 1 to 6.
        WriteBytes(Sprite(), MakeTSFile(3, 2, {TTSFrameSpec{0, 0, 3, 2, 0, {1, 2, 3, 4, 5, 6}, false}}));
    }

    std::string Folder() const { return m_dir.File("palette"); }
    std::string Sprite() const { return m_dir.File("unit.shp"); }

    // The PNG bytes of the frame exported with these extra options.
    TCliRun Export(const std::string &out, std::vector<std::string> extra, const std::string &folder = {})
    {
        std::vector<std::string> args = {"export", "--format",      "png",    Sprite(),
                                         "--out",  m_dir.File(out), "--type", "unit"};
        args.insert(args.end(), extra.begin(), extra.end());
        // An empty folder is replaced by the fixture's. Passed on as it is, RunCommand would take
        // the one beside the executable, and the result would depend on what lies there.
        return RunCommand(args, folder.empty() ? Folder() : folder);
    }
    // The sprite has one frame, so its picture is number 00000.
    std::vector<uint8_t> Frame(const std::string &out) const { return ReadBytes(m_dir.File(out + "/frame_00000.png")); }

    TTempDir m_dir;
};

TEST_F(CliPalettes, ListsThePaletteFilesWithTheirGameAndMarksTheWrongSize)
{
    const TCliRun r = RunCommand({"palettes"}, Folder());
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The folder comes first, then a line per palette with its relative path, game and size,
    // separated by tabs. The order ignores case, as "extra" comes before "RA1". A palette outside
    // a game folder shows "-" as its game.
    EXPECT_EQ(r.Out, Folder() + "\n"
                                "  extra/odd.pal\t-\t768\n"
                                "  RA1/temperat.pal\tRA1\t700\tnot 768 bytes\n"
                                "  TS/unittem.pal\tTS\t768\n");
    const TCliRun json = RunCommand({"palettes", "--json"}, Folder());
    EXPECT_THAT(json.Out, HasSubstr(R"({"name": "TS/unittem.pal", "game": "TS", "size": 768})"));

    const TCliRun missing = RunCommand({"palettes"}, m_dir.File("nowhere"));
    EXPECT_EQ(missing.Status, 1);
    EXPECT_THAT(missing.Err, HasSubstr("no palette folder " + m_dir.File("nowhere")));
}

// A name below the palette folder, with or without .pal, in the folder or in
// the sprite's game folder, draws as the file's path does.
TEST_F(CliPalettes, APaletteByNameDrawsAsItsPath)
{
    ASSERT_EQ(Export("path", {"--palette", m_dir.File("palette/extra/odd.pal")}).Status, 0);
    ASSERT_EQ(Export("auto", {}).Status, 0);
    // The two palettes must give different pictures, or the comparisons below would pass whichever
    // palette was used.
    ASSERT_NE(Frame("path"), Frame("auto"));
    for (const char *name : {"extra/odd", "extra/odd.pal"}) {
        // The length of the name keeps the output folders apart: "extra/odd" goes to n9 and
        // "extra/odd.pal" to n13.
        const TCliRun r = Export(std::string("n") + std::to_string(std::string(name).size()), {"--palette", name});
        ASSERT_EQ(r.Status, 0) << name << r.Err;
        EXPECT_EQ(r.Err, "") << name;
        EXPECT_EQ(Frame(std::string("n") + std::to_string(std::string(name).size())), Frame("path")) << name;
    }
    // The bare "unittem" is found in the TS folder because the sprite is a TS one. The second name
    // spells the folder out.
    for (const char *name : {"unittem", "TS/unittem.pal"}) {
        const std::string out = std::string("u") + std::to_string(std::string(name).size());
        ASSERT_EQ(Export(out, {"--palette", name}).Status, 0) << name;
        EXPECT_EQ(Frame(out), Frame("auto")) << name;
    }
    const TCliRun unknown = Export("unknown", {"--palette", "nosuch"});
    EXPECT_EQ(unknown.Status, 1);
    EXPECT_THAT(unknown.Err, HasSubstr("nosuch"));
    // The unknown name stops the export before the output folder is made.
    EXPECT_FALSE(fs::exists(m_dir.File("unknown")));
}

TEST_F(CliPalettes, AWrongSizeOrAMissingFolderIsAWarningNamingWhatWasUsed)
{
    // A palette of 700 bytes is still used: the export succeeds and the warning gives the file
    // with its real size.
    const TCliRun shortFile = Export("short", {"--palette", "RA1/temperat"});
    EXPECT_EQ(shortFile.Status, 0);
    EXPECT_THAT(shortFile.Err, HasSubstr("korvane-cli: warning: " + m_dir.File("palette/RA1/temperat.pal") +
                                         " is 700 bytes, not 768"));

    // One byte too many this time, in the palette that the export picks by itself, so the warning
    // must also come without --palette.
    WriteBytes(m_dir.File("palette/TS/unittem.pal"), PaletteBytes(769, 1));
    const TCliRun longFile = Export("long", {});
    EXPECT_EQ(longFile.Status, 0);
    EXPECT_THAT(longFile.Err, HasSubstr("TS/unittem.pal is 769 bytes, not 768: only its first 768 bytes were used"));

    const TCliRun noFolder = Export("grey", {}, m_dir.File("nowhere"));
    EXPECT_EQ(noFolder.Status, 0);
    EXPECT_THAT(noFolder.Err, HasSubstr("korvane-cli: warning: no palette folder " + m_dir.File("nowhere")));
    EXPECT_THAT(noFolder.Err, HasSubstr("built-in grey palette"));

    // Several files that miss the same folder: one warning, counted once.
    WriteBytes(m_dir.File("second.shp"), ReadBytes(Sprite()));
    const TCliRun two =
        RunCommand({"export", "--format", "png", Sprite(), m_dir.File("second.shp"), "--out", m_dir.File("two")},
                   m_dir.File("nowhere"));
    EXPECT_EQ(two.Status, 0);
    // Two line feeds: the single warning about the folder and the summary.
    EXPECT_EQ(std::count(two.Err.begin(), two.Err.end(), '\n'), 2) << two.Err;
    EXPECT_THAT(two.Err, HasSubstr("korvane-cli: 2 files, 2 frames, 1 warning, 0 failed"));
}

} // namespace
