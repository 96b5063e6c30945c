// SPDX-License-Identifier: MIT
// The games' own data: game folder settings, the mount order of each game's
// archives and loose files, and the automatic palette choice taking the
// game's palettes (those of the corpus's real cache.mix) before the data
// folder's.
#include "ArchivePath.h"
#include "DisplaySettings.h"
#include "GameData.h"
#include "GamePalettes.h"
#include "MixWrite.h"
#include "Palette.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane;

namespace {

// 768 bytes whose first colour's red is mark (a 6-bit value).
std::vector<uint8_t> MarkedPalette(uint8_t mark)
{
    std::vector<uint8_t> bytes(768, 0);
    bytes[0] = mark;
    return bytes;
}

void WriteArchive(const std::string &path, const std::vector<TMixNewEntry> &entries, TMixGame game = TMixGame::TS)
{
    TMixWriteOptions options;
    options.Game = game;
    WriteMix(path, entries, options);
}

TMixNewEntry Entry(const std::string &name, std::vector<uint8_t> bytes)
{
    TMixNewEntry entry;
    entry.Name = name;
    entry.Bytes = std::move(bytes);
    return entry;
}

// Keeps the folders in use for one test and clears them after it.
class GameData : public ::testing::Test {
protected:
    void TearDown() override { SetGameFoldersInUse({}); }
    void Use(TGame game, const std::string &folder)
    {
        TGameFolders folders;
        folders.Folder[ToIndex(game)] = folder;
        SetGameFoldersInUse(folders);
    }
    TTempDir m_dir;
};

struct TVariableCase {
    const char *Value;
    std::array<std::string, GameCount> Folders;
    size_t Problems;
};

TEST(GameFolderSettings, VariableItems)
{
    const TVariableCase cases[] = {
        {"", {}, 0},
        {"TS=/games/ts", {"", "", "/games/ts/", ""}, 0},
        {"ts=/a:RA2=/b", {"", "", "/a", "/b"}, 0},
        {"cnc=/c;ra=/r", {"/c", "/r", "", ""}, 0},
        // A ":" that doesn't start GAME= belongs to the folder.
        {"TS=/x:y/z:RA2=/b", {"", "", "/x:y/z", "/b"}, 0},
        {"XX=/a:TS=/b", {"", "", "/b", ""}, 1},
        {"TS=", {}, 1},
        {"/no/game", {}, 1},
    };
    for (const TVariableCase &c : cases) {
        SCOPED_TRACE(c.Value);
        std::vector<std::string> problems;
        const TGameFolders folders = ParseGameFoldersVariable(c.Value, &problems);
        for (int g = 0; g < GameCount; ++g) {
            std::string expected = c.Folders[g];
            if (!expected.empty() && expected.back() == '/')
                expected.pop_back();
            EXPECT_EQ(folders.Folder[g], expected) << GameShortNames[g];
        }
        EXPECT_EQ(problems.size(), c.Problems);
    }
}

TEST(GameFolderSettings, SettingFile)
{
    const std::string text = "TS=/games/ts\nra2=/x:y\nTS=/later\nXX=/no\n=\nRA1=";
    const TGameFolders folders =
        ParseGameFoldersSetting(std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size()));
    EXPECT_EQ(folders.Folder, (std::array<std::string, GameCount>{"", "", "/later", "/x:y"}));
    EXPECT_EQ(FormatGameFoldersSetting(folders), "TS=/later\nRA2=/x:y\n");

    TTempDir dir;
    TGameFolderPlaces places;
    places.XdgConfigHome = dir.File("config");
    const std::string path = GameFoldersSettingPath(places);
    EXPECT_EQ(path, dir.File("config") + "/korvane/game-folders");
    EXPECT_TRUE(ReadGameFoldersSetting(path).Empty()); // no file yet
    WriteGameFoldersSetting(path, folders);            // its folder made
    EXPECT_EQ(ReadGameFoldersSetting(path), folders);
    places.XdgConfigHome = "relative";
    places.Home = dir.Path();
    EXPECT_EQ(GameFoldersSettingPath(places), dir.Path() + "/.config/korvane/game-folders");
}

TEST(GameFolderSettings, NamedBeforeVariableBeforeUsualPlaces)
{
    TTempDir dir;
    const std::string content = dir.File("config/openra/Content/ts");
    std::filesystem::create_directories(content);
    WriteBytes(content + "/cache.mix", {});
    std::filesystem::create_directories(dir.File("named"));
    std::filesystem::create_directories(dir.File("variable"));
    TGameFolderPlaces places;
    places.XdgConfigHome = dir.File("config");
    places.Home = dir.File("home");

    auto choice = ChooseGameFolders({}, "--game-folder", places);
    EXPECT_EQ(choice[ToIndex(TS)].Folder, content + "/");
    EXPECT_EQ(choice[ToIndex(TS)].Source, "found");
    ASSERT_EQ(choice[ToIndex(RA2)].Messages.size(), 1u);
    EXPECT_NE(choice[ToIndex(RA2)].Messages[0].find("openra/Content/ra2/"), std::string::npos);

    TGameFolders saved;
    saved.Folder[ToIndex(TS)] = dir.File("named");
    choice = ChooseGameFolders({}, "--game-folder", places, saved);
    EXPECT_EQ(choice[ToIndex(TS)].Folder, dir.File("named") + "/");
    EXPECT_EQ(choice[ToIndex(TS)].Source, "Game Folders setting");

    places.Variable = "TS=" + dir.File("variable");
    choice = ChooseGameFolders({}, "--game-folder", places, saved);
    EXPECT_EQ(choice[ToIndex(TS)].Folder, dir.File("variable") + "/");
    EXPECT_EQ(choice[ToIndex(TS)].Source, "KORVANE_GAME_FOLDERS");

    TGameFolders named;
    named.Folder[ToIndex(TS)] = dir.File("named");
    choice = ChooseGameFolders(named, "--game-folder", places);
    EXPECT_EQ(choice[ToIndex(TS)].Folder, dir.File("named") + "/");
    EXPECT_EQ(choice[ToIndex(TS)].Source, "--game-folder");

    // "none": only the named folder, nothing looked for.
    places.Variable = "none";
    choice = ChooseGameFolders(named, "--game-folder", places, saved);
    EXPECT_EQ(choice[ToIndex(TS)].Folder, dir.File("named") + "/");
    EXPECT_EQ(choice[ToIndex(RA2)].Folder, "");
    ASSERT_EQ(choice[ToIndex(RA2)].Messages.size(), 1u);
    EXPECT_NE(choice[ToIndex(RA2)].Messages[0].find("none"), std::string::npos);
    places.Variable.clear();

    // A named folder that is missing is not replaced by another: the data
    // folder's palettes are drawn with, and the message says so.
    named.Folder[ToIndex(TS)] = dir.File("gone");
    choice = ChooseGameFolders(named, "--game-folder", places);
    EXPECT_EQ(choice[ToIndex(TS)].Folder, "");
    ASSERT_EQ(choice[ToIndex(TS)].Messages.size(), 1u);
    EXPECT_NE(choice[ToIndex(TS)].Messages[0].find(dir.File("gone")), std::string::npos);
    EXPECT_NE(choice[ToIndex(TS)].Messages[0].find("data folder"), std::string::npos);
}

// Which of several places holding unittem.pal wins: each place's palette is
// marked with its number.
struct TMountCase {
    const char *Name;
    TGame Game;
    std::vector<std::string> Places; // "a.mix", "a.mix/b.mix" (nested) or a loose "unittem.pal" (any case)
    std::string Winner;
};

TEST_F(GameData, MountOrderOfEachGame)
{
    const TMountCase cases[] = {
        {"TS loose first", TS, {"tibsun.mix", "UnitTem.PAL", "expand01.mix"}, "UnitTem.PAL"},
        {"TS expansions highest first",
         TS,
         {"tibsun.mix", "expand01.mix", "EXPAND02.MIX", "patch.mix"},
         "EXPAND02.MIX/unittem.pal"},
        {"TS patch before main", TS, {"tibsun.mix/cache.mix", "patch.mix"}, "patch.mix/unittem.pal"},
        {"TS main's nested before other archives",
         TS,
         {"tibsun.mix/cache.mix", "cache.mix"},
         "tibsun.mix/cache.mix/unittem.pal"},
        {"RA2 expansion's before the game's",
         RA2,
         {"ra2.mix/cache.mix", "ra2md.mix/cachemd.mix", "expand01.mix"},
         "ra2md.mix/cachemd.mix/unittem.pal"},
        {"RA2 expandmd first", RA2, {"ra2md.mix", "expandmd01.mix", "expand02.mix"}, "expandmd01.mix/unittem.pal"},
        {"RA2 expand before ra2.mix", RA2, {"ra2.mix/cache.mix", "expand02.mix"}, "expand02.mix/unittem.pal"},
        {"RA1 theater archives before the main one",
         RA1,
         {"redalert.mix/local.mix", "temperat.mix"},
         "temperat.mix/unittem.pal"},
    };
    for (const TMountCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string folder = m_dir.File(c.Name);
        std::filesystem::create_directories(folder);
        uint8_t mark = 1;
        uint8_t winnerMark = 0;
        for (const std::string &place : c.Places) {
            const size_t slash = place.find('/');
            if (place.find(".pal") != std::string::npos || place.find(".PAL") != std::string::npos) {
                WriteBytes(folder + "/" + place, MarkedPalette(mark));
            } else if (slash == std::string::npos) {
                WriteArchive(folder + "/" + place, {Entry("unittem.pal", MarkedPalette(mark))});
            } else {
                const std::vector<uint8_t> inner =
                    MakeMix({Entry("unittem.pal", MarkedPalette(mark))}, TMixWriteOptions{});
                WriteArchive(folder + "/" + place.substr(0, slash), {Entry(place.substr(slash + 1), inner)});
            }
            if (c.Winner.rfind(place, 0) == 0)
                winnerMark = mark;
            ++mark;
        }
        const auto data = MountGameFolder(c.Game, folder);
        ASSERT_TRUE(data);
        const std::optional<TGameFile> found = data->Find("UNITTEM.pal");
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Where, c.Winner);
        Use(c.Game, folder);
        const std::optional<TGamePalette> palette = FindGamePalette(c.Game, "unittem");
        ASSERT_TRUE(palette);
        EXPECT_EQ(palette->Palette[0].R, winnerMark * 4);
        // The path it gives is one every program reads.
        EXPECT_EQ(ReadPathBytes(found->Path), MarkedPalette(winnerMark));
    }
}

TEST_F(GameData, MountNoticesChangedFolder)
{
    WriteArchive(m_dir.File("tibsun.mix"), {Entry("unittem.pal", MarkedPalette(1))});
    ASSERT_EQ(MountGameFolder(TS, m_dir.Path())->Find("unittem.pal")->Where, "tibsun.mix/unittem.pal");
    WriteBytes(m_dir.File("unittem.pal"), MarkedPalette(2));
    EXPECT_EQ(MountGameFolder(TS, m_dir.Path())->Find("unittem.pal")->Where, "unittem.pal");
    // An archive that can't be read is reported, the rest still mounted.
    WriteBytes(m_dir.File("broken.mix"), {1, 2, 3});
    const auto data = MountGameFolder(TS, m_dir.Path());
    ASSERT_EQ(data->Problems.size(), 1u);
    EXPECT_NE(data->Problems[0].find("broken.mix"), std::string::npos);
    EXPECT_FALSE(MountGameFolder(TS, m_dir.File("nowhere")));
}

TEST_F(GameData, NewUrbanTakesTheGamesName)
{
    // The game's file is isoubn.pal; the choice for a .ubn sprite finds it.
    WriteArchive(m_dir.File("ra2.mix"), {Entry("isoubn.pal", MarkedPalette(9))}, TMixGame::RA2);
    Use(RA2, m_dir.Path());
    TSHP sprite;
    sprite.Game = RA2;
    sprite.SpriteType = stUnit;
    sprite.Theater = TheaterFromExtension(".ubn");
    EXPECT_EQ(ChooseGamePalette(sprite, m_dir.File("no-data")), "RA2 game: isoubn.pal");
    EXPECT_EQ(sprite.Palette[0].R, 36);
}

std::optional<std::string> CacheMix()
{
    const auto dir = CorpusDir();
    if (!dir || !std::filesystem::exists(*dir + "/mix/cache.mix"))
        return std::nullopt;
    return *dir + "/mix/cache.mix";
}

// A Tiberian Sun folder as the game has it: tibsun.mix holding the real
// cache.mix.
std::string MakeTSFolder(const TTempDir &dir, const std::string &cacheMix)
{
    const std::string folder = dir.File("ts");
    std::filesystem::create_directories(folder);
    TMixNewEntry cache;
    cache.Name = "cache.mix";
    cache.Path = cacheMix;
    WriteArchive(folder + "/tibsun.mix", {cache});
    return folder;
}

TPalette PaletteOf(const std::vector<uint8_t> &bytes)
{
    TPalette palette{};
    ReadPaletteBytes(bytes, palette);
    return palette;
}

struct TChoiceCase {
    const char *Name;
    TSpriteType Type;
    const char *Extension; // the sprite's theater
    const char *Palette;   // the game's palette drawn with
};

TEST_F(GameData, AutomaticChoiceTakesTheGamesPalettes)
{
    const auto cacheMix = CacheMix();
    if (!cacheMix)
        GTEST_SKIP() << "no corpus";
    const std::string folder = MakeTSFolder(m_dir, *cacheMix);
    // A data folder whose own TS palettes are all other colours.
    const std::string data = m_dir.File("palette");
    std::filesystem::create_directories(data + "/TS");
    for (const char *name : {"unittem", "anim", "cameo", "isotem", "isosno", "isourb"})
        WriteBytes(data + "/TS/" + name + ".pal", MarkedPalette(63));
    Use(TS, folder);

    const TChoiceCase cases[] = {
        {"unit", stUnit, "", "unittem.pal"},
        {"building", stBuilding, "", "unittem.pal"},
        {"animation", stAnimation, "", "anim.pal"},
        {"cameo", stCameo, "", "cameo.pal"},
        {"temperate theater", stUnit, ".tem", "isotem.pal"},
        {"snow theater", stBuilding, ".sno", "isosno.pal"},
    };
    for (const TChoiceCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSHP sprite;
        sprite.Game = TS;
        sprite.SpriteType = c.Type;
        sprite.Theater = *c.Extension ? TheaterFromExtension(c.Extension) : 0;
        TRenderer renderer;
        TDisplaySettings settings;
        settings.PaletteFolder = data;
        EXPECT_EQ(ApplyDisplaySettings(sprite, renderer, settings), std::string("TS game: ") + c.Palette);
        EXPECT_EQ(sprite.Palette, PaletteOf(ReadPathBytes(*cacheMix + "/" + c.Palette)));
    }
    // The iso palettes of frame 3 come from the game's data too; the
    // urban one, which the folder doesn't have, from the data folder.
    const TRenderer::TIsoPaletteSource iso = IsoPalettesIn(data);
    EXPECT_EQ(iso(TS, stBuildingIsoTemperate), PaletteOf(ReadPathBytes(*cacheMix + "/isotem.pal")));
    EXPECT_EQ(iso(TS, stBuildingIsoUrban), PaletteOf(MarkedPalette(63)));
    // --palette NAME finds the game's palette as a path into its files.
    EXPECT_EQ(FindPaletteWithGame("unittem", data, TS), folder + "/tibsun.mix/cache.mix/unittem.pal");
    EXPECT_EQ(FindPaletteWithGame("TS game: cameo.pal", data, TS), folder + "/tibsun.mix/cache.mix/cameo.pal");

    // A loose palette beside the archives wins over the archive's.
    WriteBytes(folder + "/unittem.pal", MarkedPalette(5));
    TSHP sprite;
    sprite.Game = TS;
    sprite.SpriteType = stUnit;
    EXPECT_EQ(ChooseGamePalette(sprite, data), "TS game: unittem.pal");
    EXPECT_EQ(sprite.Palette[0].R, 20);

    // The listing names each once, with where it lies.
    const auto palettes = MountGameFolder(TS, folder)->Palettes();
    ASSERT_FALSE(palettes.empty());
    EXPECT_EQ(palettes[0].Where, "unittem.pal");
    size_t isotem = 0;
    for (const TGameFile &file : palettes)
        isotem += file.Where == "tibsun.mix/cache.mix/isotem.pal";
    EXPECT_EQ(isotem, 1u);

    // Without the game folder, the data folder's palettes again.
    SetGameFoldersInUse({});
    TSHP plain;
    plain.Game = TS;
    plain.SpriteType = stUnit;
    EXPECT_EQ(ChooseGamePalette(plain, data), "TS/unittem.pal");
    EXPECT_EQ(plain.Palette[0].R, 252);
}

} // namespace
