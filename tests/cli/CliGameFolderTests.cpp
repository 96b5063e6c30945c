// SPDX-License-Identifier: MIT
// korvane-cli with a game folder: --game-folder, palettes listing the game's
// palettes with where each lies, palettes -v naming what was found, and an
// export drawn with the game's own unittem.pal.
#include "CliRun.h"
#include "GameData.h"
#include "MixWrite.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The fixture builds two places that each hold a unittem.pal: a game folder whose tibsun.mix wraps
// the corpus's cache.mix, and a palette folder with a one-colour file. Because the two palettes
// differ, comparing exported frames tells which one a command drew with.
class CliGameFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, so it must
        // cope with a fixture that was never filled.
        const auto corpus = CorpusDir();
        if (!corpus || !fs::exists(*corpus + "/mix/cache.mix"))
            GTEST_SKIP() << "no corpus";
        m_cache = *corpus + "/mix/cache.mix";
        fs::create_directories(m_dir.File("ts"));
        TMixNewEntry cache;
        cache.Name = "cache.mix";
        cache.Path = m_cache;
        // The entry name given here decides the nested place that the listing test expects,
        // tibsun.mix/cache.mix/unittem.pal.
        WriteMix(m_dir.File("ts/tibsun.mix"), {cache}, TMixWriteOptions{});
        // A data folder with a TS unit palette of its own, all one colour.
        fs::create_directories(m_dir.File("palette/TS"));
        // 768 bytes are 256 entries of three components; with 40 in each of them, all indices draw
        // the same grey.
        WriteBytes(m_dir.File("palette/TS/unittem.pal"), std::vector<uint8_t>(768, 40));
        // One 3 x 2 frame of indices 1 to 6.
        WriteBytes(m_dir.File("unit.shp"), MakeTSFile(3, 2, {TTSFrameSpec{0, 0, 3, 2, 0, {1, 2, 3, 4, 5, 6}, false}}));
    }
    // Commands run in this process, so the game folders in use are put back to none rather than
    // left for whichever test comes next.
    void TearDown() override { SetGameFoldersInUse({}); }

    std::string GameFolderArgument() const { return "TS=" + m_dir.File("ts"); }
    std::string Folder() const { return m_dir.File("palette"); }
    // Arguments in before go ahead of the word export, where the program's own options such as
    // --game-folder belong; those in after follow the file and are export's own. The frames land
    // in a folder named out inside the temporary one, where Frame looks for them.
    TCliRun Export(const std::string &out, std::vector<std::string> before, std::vector<std::string> after = {})
    {
        std::vector<std::string> args = std::move(before);
        for (const char *a : {"export", "--format", "png", "--type", "unit", "--game", "ts"})
            args.push_back(a);
        args.push_back(m_dir.File("unit.shp"));
        args.push_back("--out");
        args.push_back(m_dir.File(out));
        args.insert(args.end(), after.begin(), after.end());
        return RunCommand(args, Folder());
    }
    // Returns the PNG file as raw bytes, so equal frames means identical files, not merely similar
    // pictures. The sprite has a single frame, hence number 00000.
    std::vector<uint8_t> Frame(const std::string &out) const { return ReadBytes(m_dir.File(out + "/frame_00000.png")); }

    TTempDir m_dir;
    std::string m_cache;
};

TEST_F(CliGameFolder, ExportDrawsWithTheGamesUnitPalette)
{
    // The game's unittem.pal, taken out of the real archive.
    const TCliRun extract = RunCommand({"mix", "extract", m_cache, "unittem.pal", "--out", m_dir.File("x")}, Folder());
    ASSERT_EQ(extract.Status, 0) << extract.Err;
    // The reference picture: no game folder is set, and the palette is named by its full path.
    const TCliRun byHand = Export("hand", {}, {"--palette", m_dir.File("x/unittem.pal")});
    ASSERT_EQ(byHand.Status, 0) << byHand.Err;
    const TCliRun game = Export("game", {"--game-folder", GameFolderArgument()});
    ASSERT_EQ(game.Status, 0) << game.Err;
    EXPECT_EQ(Frame("game"), Frame("hand"));
    // No --game-folder here, although the command before had one, so this also shows that a folder
    // doesn't stick from one command to the next. The inequality below gives the other comparisons
    // their worth: with equal pictures they couldn't tell the palettes apart.
    const TCliRun data = Export("data", {});
    ASSERT_EQ(data.Status, 0) << data.Err;
    EXPECT_NE(Frame("data"), Frame("hand"));
    // --palette NAME finds the game's too; a data folder name still works.
    const TCliRun named = Export("named", {"--game-folder", GameFolderArgument()}, {"--palette", "unittem"});
    ASSERT_EQ(named.Status, 0) << named.Err;
    EXPECT_EQ(Frame("named"), Frame("hand"));
    // A name with a folder part, TS/unittem.pal, means the data folder's file even while a game
    // folder is set, so the frame has to match data and not hand.
    const TCliRun below = Export("below", {"--game-folder", GameFolderArgument()}, {"--palette", "TS/unittem.pal"});
    ASSERT_EQ(below.Status, 0) << below.Err;
    EXPECT_EQ(Frame("below"), Frame("data"));
}

TEST_F(CliGameFolder, PalettesListsTheGamesGroupFirst)
{
    const TCliRun r = RunCommand({"--game-folder", GameFolderArgument(), "palettes"}, Folder());
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_THAT(r.Out, HasSubstr("TS game: unittem.pal\tTS\t768\ttibsun.mix/cache.mix/unittem.pal\n"));
    EXPECT_THAT(r.Out, HasSubstr("TS game: isotem.pal\tTS\t768\ttibsun.mix/cache.mix/isotem.pal\n"));
    EXPECT_LT(r.Out.find("TS game: unittem.pal"), r.Out.find("  TS/unittem.pal"));
    const TCliRun json = RunCommand({"--game-folder", GameFolderArgument(), "palettes", "--json"}, Folder());
    // The JSON form gives the place with the game folder's full path in front, while the text
    // lines above start at tibsun.mix.
    EXPECT_THAT(json.Out, HasSubstr("\"where\": \"" + m_dir.File("ts") + "/tibsun.mix/cache.mix/unittem.pal\""));
}

TEST_F(CliGameFolder, VerboseSaysWhatWasFoundOrMissing)
{
    const TCliRun found = RunCommand({"--game-folder", GameFolderArgument(), "palettes", "-v"}, Folder());
    ASSERT_EQ(found.Status, 0) << found.Err;
    EXPECT_THAT(found.Out, HasSubstr("  TS: " + m_dir.File("ts") + "/ (--game-folder)\n"));

    // This folder is never created. A missing game folder is reported in the output but is no
    // failure, so the status stays 0 and the data folder's palettes are still listed.
    const std::string gone = m_dir.File("gone");
    const TCliRun missing = RunCommand({"--game-folder", "TS=" + gone, "palettes", "-v"}, Folder());
    ASSERT_EQ(missing.Status, 0) << missing.Err;
    EXPECT_THAT(missing.Out, HasSubstr("TS game folder " + gone + " (--game-folder) is not a folder"));
    EXPECT_THAT(missing.Out, Not(HasSubstr("TS game: ")));
    EXPECT_THAT(missing.Out, HasSubstr("  TS/unittem.pal\tTS\t768\n"));
    // And the export falls back to the data folder's palette.
    const TCliRun data = Export("data", {});
    const TCliRun fallback = Export("fallback", {"--game-folder", "TS=" + gone});
    ASSERT_EQ(fallback.Status, 0) << fallback.Err;
    EXPECT_EQ(Frame("fallback"), Frame("data"));
}

TEST(CliGameFolderArgument, RefusesAMalformedOne)
{
    // Each value breaks another part of GAME=DIR: no equals sign, a game that isn't known, and an
    // empty folder. The test doesn't use the fixture, so it runs without the corpus too.
    for (const char *bad : {"TS", "XX=/a", "TS="}) {
        const TCliRun r = RunCommand({"--game-folder", bad, "palettes"});
        EXPECT_EQ(r.Status, 2) << bad;
        EXPECT_THAT(r.Err, HasSubstr("GAME=DIR")) << bad;
    }
}

} // namespace
