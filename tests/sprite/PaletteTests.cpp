// SPDX-License-Identifier: MIT
#include "DataFolder.h"
#include "DisplaySettings.h"
#include "Errors.h"
#include "Palette.h"
#include "Render.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// A temporary palette folder for each test.
class PaletteTest : public ::testing::Test {
protected:
    // A palette file whose entry 1 has red = marker (6-bit), so that a test
    // can tell which file was loaded: Palette[1].R == 4 * marker.
    void WritePalette(const std::string &relative, uint8_t marker)
    {
        // 768 bytes are 256 entries of three components. The zeros leave the other entries black,
        // so the marker is the one value that differs between two such files.
        std::vector<uint8_t> bytes(768, 0);
        // Byte 3 is the red component of entry 1, because entries are stored as red, green, blue
        // from byte 0. Reading multiplies by 4, so marker 9 shows up as 36. Keep markers below 64:
        // 64 would wrap to 0 and look like an unset entry.
        bytes[3] = marker;
        const fs::path path = fs::path(m_dir.Path()) / relative;
        // Names such as "RA2/isotem.pal" carry a game folder, which has to exist before the file
        // can be written.
        fs::create_directories(path.parent_path());
        WriteBytes(path.string(), bytes);
    }
    std::string Folder() const { return m_dir.Path(); }

    // Google Test builds a new fixture object for each test, so palette files written by one test
    // are not seen by the next.
    TTempDir m_dir;
};

// With the three components equal, the order of the TRGB members doesn't matter. The tests use
// such a palette as a background on which untouched components keep a known value.
TPalette Filled(uint8_t value)
{
    TPalette palette;
    palette.fill(TRGB{value, value, value});
    return palette;
}

} // namespace

// --- palette files ----------------------------------------------------------

TEST_F(PaletteTest, ReadPaletteFileScalesSixBitValuesAndSwapsToBlueGreenRed)
{
    struct Case {
        std::vector<uint8_t> File; // from the start of the file; the rest is zero up to 768 bytes
        size_t Entry;
        TRGB Expected;
    };
    // Components are multiplied by 4 and cut to 8 bits: 63 gives 252, 64 gives 256 and so 0, 65
    // gives 260 and so 4, 255 gives 1020 and so 252. The last row looks at entry 255, to show that
    // reading reaches the end of the table.
    const Case cases[] = {
        {{63, 0, 0}, 0, RGBTriple(252, 0, 0)},
        {{0, 0, 0, 1, 2, 3}, 1, RGBTriple(4, 8, 12)},
        {{64, 65, 255}, 0, RGBTriple(0, 4, 252)}, // 8-bit arithmetic wraps
        {{0, 0, 0}, 255, RGBTriple(0, 0, 0)},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = c.File;
        bytes.resize(768, 0);
        const std::string path = m_dir.File("p.pal");
        WriteBytes(path, bytes);
        // The 0xAA background makes a skipped component visible. Starting from zero, the rows that
        // expect 0 would pass even if nothing was written.
        TPalette palette = Filled(0xAA);
        ReadPaletteFile(path, palette);
        EXPECT_EQ(palette[c.Entry], c.Expected) << "entry " << c.Entry;
    }
    // In memory the first entry of "63, 0, 0" reads 0, 0, 252.
    TPalette palette = Filled(0);
    std::vector<uint8_t> bytes(768, 0);
    bytes[0] = 63;
    WriteBytes(m_dir.File("red.pal"), bytes);
    ReadPaletteFile(m_dir.File("red.pal"), palette);
    // Comparing TRGB values can't show the byte order in memory, so the raw bytes are checked:
    // blue first, red third.
    const auto *raw = reinterpret_cast<const uint8_t *>(palette.data());
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(raw[1], 0);
    EXPECT_EQ(raw[2], 252);
}

TEST_F(PaletteTest, ReadPaletteFileUsesOnlyTheFirst768Bytes)
{
    std::vector<uint8_t> bytes(800, 0);
    // Values run from 0 to 63 and start over, so times 4 they stay within a byte, and neighbouring
    // components differ. A read that started at the wrong byte would give other colours.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i % 64);
    WriteBytes(m_dir.File("long.pal"), bytes);
    bytes.resize(768);
    WriteBytes(m_dir.File("exact.pal"), bytes);
    // The two palettes start from different fills. If both reads left the same entry unset, it
    // would hold 0 in one and 0xAA in the other, and the comparison would fail.
    TPalette fromLong = Filled(0), fromExact = Filled(0xAA);
    ReadPaletteFile(m_dir.File("long.pal"), fromLong);
    ReadPaletteFile(m_dir.File("exact.pal"), fromExact);
    EXPECT_EQ(fromLong, fromExact);
}

TEST_F(PaletteTest, ShortPaletteFileSetsOnlyTheComponentsItHolds)
{
    // Five bytes: entry 0 complete, entry 1 red and green.
    WriteBytes(m_dir.File("short.pal"), {1, 2, 3, 4, 5});
    TPalette palette = Filled(0xAA);
    ReadPaletteFile(m_dir.File("short.pal"), palette);
    EXPECT_EQ(palette[0], RGBTriple(4, 8, 12));
    // The braces list blue, green, red. Bytes 4 and 5 of the file become red 16 and green 20,
    // while blue has no byte in the file and keeps 0xAA.
    EXPECT_EQ(palette[1], (TRGB{0xAA, 20, 16}));
    EXPECT_EQ(palette[2], (TRGB{0xAA, 0xAA, 0xAA}));
    EXPECT_EQ(palette[255], (TRGB{0xAA, 0xAA, 0xAA}));

    // An empty file is the extreme case of a short one: it is no error, and no component changes.
    WriteBytes(m_dir.File("empty.pal"), {});
    TPalette untouched = Filled(0x55);
    ReadPaletteFile(m_dir.File("empty.pal"), untouched);
    EXPECT_EQ(untouched, Filled(0x55));
}

TEST_F(PaletteTest, UnreadablePaletteFileFailsNamingTheFileAndLeavesThePaletteAlone)
{
    // A folder exists, so a check for existence alone would let it through. On some systems even
    // opening it succeeds and only reading fails.
    fs::create_directory(m_dir.File("folder.pal"));
    for (const std::string &path : {m_dir.File("missing.pal"), m_dir.File("folder.pal")}) {
        TPalette palette = Filled(0x11);
        try {
            ReadPaletteFile(path, palette);
            // ADD_FAILURE records the failure without leaving the test, so the palette is still
            // compared and the second path still tried.
            ADD_FAILURE() << "no error for " << path;
        } catch (const EFileError &e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        // The error has to come before the first write to the palette, so a caller that catches it
        // can go on with the old colours.
        EXPECT_EQ(palette, Filled(0x11));
    }
    try {
        TPalette palette;
        ReadPaletteFile(m_dir.File("missing.pal"), palette);
    } catch (const EFileError &e) {
        // Besides the path, the message must carry the system's own text for a missing file. It is
        // taken from strerror here because the wording depends on the platform.
        EXPECT_NE(std::string(e.what()).find(std::strerror(ENOENT)), std::string::npos) << e.what();
    }
}

// The colour a renderer draws canvas pixel (0, 0) of frame f with.
TRGB DrawnColour(TRenderer &renderer, int f)
{
    // The frame buffer holds blue, green, red for a pixel, the same order as the members of TRGB,
    // so the three bytes can be copied across without swapping.
    const uint8_t *rgb = renderer.GetFrameRGB(f);
    return TRGB{rgb[0], rgb[1], rgb[2]};
}

TEST_F(PaletteTest, LoadPaletteFileIsDrawnAndKeepsTheEmbeddedFlag)
{
    TSHP sprite;
    sprite.AddFrames(2, 4, 4);
    // The pixel that DrawnColour reads gets index 1 in both frames, so its drawn colour is
    // Palette[1], the entry WritePalette marks.
    SetCanvasPixel(sprite, 0, 0, 0, 1);
    SetCanvasPixel(sprite, 1, 0, 0, 1);
    TRenderer renderer(&sprite);
    // Both frames are drawn with the old palette first. Without these calls there would be no
    // stored picture to go stale, and the colour checks below would prove little.
    renderer.RenderFrame(0);
    renderer.RenderFrame(1);
    // The flag is set before loading, so the check below shows that LoadPaletteFile does not clear
    // it.
    sprite.EmbeddedPalette = true;
    WritePalette("a.pal", 9);
    LoadPaletteFile(sprite, m_dir.File("a.pal"));
    EXPECT_EQ(sprite.Palette[1].R, 36);
    EXPECT_TRUE(sprite.EmbeddedPalette);
    // The renderer follows the new palette without being told.
    EXPECT_EQ(DrawnColour(renderer, 0), sprite.Palette[1]);
    EXPECT_EQ(DrawnColour(renderer, 1), sprite.Palette[1]);

    // Frame 0 is drawn again so that it is in the cache when the failing load runs. It must still
    // be there afterwards: a failed load changes no colours, so it gives no reason to drop a
    // picture.
    renderer.RenderFrame(0);
    const TPalette before = sprite.Palette;
    EXPECT_THROW(LoadPaletteFile(sprite, m_dir.File("gone.pal")), EFileError);
    EXPECT_EQ(sprite.Palette, before);
    EXPECT_TRUE(renderer.IsCached(0));
}

TEST_F(PaletteTest, SetPaletteFromColoursUnpacksRedGreenBlue)
{
    TSHP sprite;
    sprite.AddFrames(1, 2, 2);
    SetCanvasPixel(sprite, 0, 0, 0, 7);
    TRenderer renderer(&sprite);
    renderer.RenderFrame(0);
    // The pointer passed on carries no length, so the array has one value for each of the 256
    // palette entries.
    std::vector<uint32_t> colours(256, 0);
    // Red sits in the high byte: 0x123456 unpacks to red 0x12, green 0x34, blue 0x56. Three
    // different values make a swapped pair show up. They are taken as full 8-bit values, without
    // the times 4 of palette files.
    colours[7] = 0x123456;
    sprite.SetPaletteFromColours(colours.data());
    EXPECT_EQ(sprite.Palette[7], RGBTriple(0x12, 0x34, 0x56));
    const auto *raw = reinterpret_cast<const uint8_t *>(&sprite.Palette[7]);
    EXPECT_EQ(raw[0], 0x56);
    EXPECT_EQ(raw[1], 0x34);
    EXPECT_EQ(raw[2], 0x12);
    // The test does not set the flag itself: here it is SetPaletteFromColours that turns it on,
    // whereas LoadPaletteFile leaves it as it was.
    EXPECT_TRUE(sprite.EmbeddedPalette);
    EXPECT_EQ(DrawnColour(renderer, 0), RGBTriple(0x12, 0x34, 0x56));
}

// --- automatic choice -------------------------------------------------------

TEST_F(PaletteTest, ChoosePalettePicksByTheaterThenTypeThenUnit)
{
    struct Case {
        const char *Name;
        TGame Game;
        const char *Extension;
        TSpriteType Type;
        std::vector<std::string> Files;
        std::string Loaded; // file expected to be loaded, empty for none
        // The expected return value. It can be empty although a file was loaded: a TS animation
        // without its own palette draws with unittem.pal but gets no name back.
        std::string PaletteName;
    };
    // Many rows offer a second file that a wrong rule would pick. For "RA2 .tem" both isotem and
    // unittem exist and the theater wins. With ".TEM" the theater is 0, so the same two files lead
    // to unittem through the sprite type.
    const Case cases[] = {
        {"RA2 .ubn", RA2, ".ubn", stUnit, {"RA2/isourn.pal", "RA2/unittem.pal"}, "RA2/isourn.pal", "RA2/isourn.pal"},
        // New Urban under the game's own name, and the older name first.
        {"RA2 .ubn as isoubn",
         RA2,
         ".ubn",
         stUnit,
         {"RA2/isoubn.pal", "RA2/unittem.pal"},
         "RA2/isoubn.pal",
         "RA2/isoubn.pal"},
        {"RA2 .ubn isourn before isoubn",
         RA2,
         ".ubn",
         stUnit,
         {"RA2/isourn.pal", "RA2/isoubn.pal", "RA2/unittem.pal"},
         "RA2/isourn.pal",
         "RA2/isourn.pal"},
        {"RA2 .tem", RA2, ".tem", stUnit, {"RA2/isotem.pal", "RA2/unittem.pal"}, "RA2/isotem.pal", "RA2/isotem.pal"},
        {"RA2 .TEM is theater 0",
         RA2,
         ".TEM",
         stUnit,
         {"RA2/isotem.pal", "RA2/unittem.pal"},
         "RA2/unittem.pal",
         "RA2/unittem.pal"},
        {"TD cameo .des", TD, ".des", stCameo, {"TD/desert.pal", "TD/temperat.pal"}, "TD/desert.pal", "TD/desert.pal"},
        {"RA1 building .urb", RA1, ".urb", stBuilding, {"RA1/temperat.pal"}, "RA1/temperat.pal", "RA1/temperat.pal"},
        {"TD .urb falls back to type", TD, ".urb", stUnit, {"TD/temperat.pal"}, "TD/temperat.pal", "TD/temperat.pal"},
        {"TD animation uses the unit column",
         TD,
         ".shp",
         stAnimation,
         {"TD/temperat.pal"},
         "TD/temperat.pal",
         "TD/temperat.pal"},
        {"TD .win", TD, ".win", stAnimation, {"TD/winter.pal", "TD/temperat.pal"}, "TD/winter.pal", "TD/winter.pal"},
        {"TS unit .sno", TS, ".sno", stUnit, {"TS/isosno.pal", "TS/unittem.pal"}, "TS/isosno.pal", "TS/isosno.pal"},
        {"TS cameo", TS, ".shp", stCameo, {"TS/cameo.pal", "TS/unittem.pal"}, "TS/cameo.pal", "TS/cameo.pal"},
        {"TS iso type uses unittem",
         TS,
         ".shp",
         stBuildingIsoTemperate,
         {"TS/unittem.pal", "TS/isotem.pal"},
         "TS/unittem.pal",
         "TS/unittem.pal"},
        {"TS animation falls back to unittem", TS, ".shp", stAnimation, {"TS/unittem.pal"}, "TS/unittem.pal", ""},
        {"TS animation, neither file", TS, ".shp", stAnimation, {"RA2/anim.pal", "RA2/unittem.pal"}, "", ""},
        {"letter case follows the file system", TS, ".shp", stUnit, {"TS/UNITTEM.PAL"}, "", ""},
        {"a folder is not a palette file",
         TS,
         ".shp",
         stAnimation,
         {"TS/anim.pal/x.pal", "TS/unittem.pal"},
         "TS/unittem.pal",
         ""},
    };
    uint8_t marker = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A folder of its own for each case, so that a palette from an earlier row can't be found
        // when a row expects a fallback or nothing.
        TTempDir folder;
        std::map<std::string, uint8_t> markers;
        for (const std::string &file : c.Files) {
            const fs::path path = fs::path(folder.Path()) / file;
            // For "TS/anim.pal/x.pal" this also creates a folder named anim.pal, which is what the
            // last row needs.
            fs::create_directories(path.parent_path());
            std::vector<uint8_t> bytes(768, 0);
            bytes[3] = marker;
            WriteBytes(path.string(), bytes);
            // The marker goes on counting across cases, so no two files share a red value. In the
            // first case isourn.pal gets 1 and unittem.pal gets 2, so Palette[1].R is 4 if the
            // right one was loaded and 8 if not. The rows use 30 files, well below the 64 at which
            // values would wrap.
            markers[file] = marker++;
        }
        TSHP sprite;
        sprite.AddFrames(1, 2, 2);
        SetCanvasPixel(sprite, 0, 0, 0, 1);
        sprite.Game = c.Game;
        sprite.Theater = TheaterFromExtension(c.Extension);
        sprite.SpriteType = c.Type;
        TRenderer renderer(&sprite);
        // Drawing before the choice puts frame 0 in the cache, so the checks can tell a palette
        // that was left alone from one that was replaced.
        renderer.RenderFrame(0);
        const TPalette before = sprite.Palette;
        EXPECT_EQ(ChoosePalette(sprite, folder.Path()), c.PaletteName);
        if (c.Loaded.empty()) {
            EXPECT_EQ(sprite.Palette, before);
            EXPECT_TRUE(renderer.IsCached(0));
        } else {
            // Loaded has to be one of the row's Files: operator[] would add an unknown name with
            // marker 0.
            EXPECT_EQ(sprite.Palette[1].R, 4 * markers[c.Loaded]);
        }
        // The renderer draws with the palette the sprite has now.
        EXPECT_EQ(DrawnColour(renderer, 0), sprite.Palette[1]);
    }
}

TEST_F(PaletteTest, ChoosePaletteAcceptsTheFolderWithOrWithoutFinalSeparator)
{
    WritePalette("TS/unittem.pal", 5);
    // The backslash counts as a final separator on POSIX systems too, where it is an ordinary
    // character in a file name and simple joining would look in a folder that doesn't exist.
    for (const std::string &folder : {Folder(), Folder() + "/", Folder() + "\\"}) {
        SCOPED_TRACE(folder);
        TSHP sprite;
        sprite.Game = TS;
        sprite.SpriteType = stUnit;
        EXPECT_EQ(ChoosePalette(sprite, folder), "TS/unittem.pal");
        EXPECT_EQ(sprite.Palette[1].R, 20);
    }
}

// --- palette folder ---------------------------------------------------------

TEST_F(PaletteTest, DefaultPaletteFolderIsTheDataFoldersOne)
{
    const std::string program = ProgramFolder();
    // ASSERT rather than EXPECT, because calling back() on an empty string is undefined.
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    EXPECT_TRUE(fs::is_directory(program));
    // One lookup: the data folder's palette/, which in a build tree is the
    // one beside the executable.
    EXPECT_EQ(DefaultPaletteFolder(), DataFolderOfProcess().Path + "palette/");
    // The data folder can come from another source than the program's own folder, and then nothing
    // is claimed about where it lies.
    if (DataFolderOfProcess().Source == TDataFolderSource::Program) {
        EXPECT_EQ(DefaultPaletteFolder(), program + "palette/");
    }
}

TEST_F(PaletteTest, RendererWithoutAnIsoPaletteSourceReadsNoFile)
{
    TSHP sprite;
    sprite.AddFrames(4, 2, 2);
    sprite.Game = TS;
    sprite.SpriteType = stBuildingIsoSnow;
    TRenderer renderer(&sprite);
    EXPECT_FALSE(renderer.IsoPaletteSource());
    // Without a source, asking for the iso palette is an error. The renderer does not fall back on
    // the default folder by itself.
    EXPECT_THROW(renderer.IsoPalette(), EFileError);
    // Each renderer has its own source, also one of the same sprite.
    WritePalette("TS/isosno.pal", 5);
    renderer.SetIsoPaletteSource(IsoPalettesIn(Folder()));
    EXPECT_EQ(renderer.IsoPalette()[1].R, 20);
    EXPECT_FALSE(TRenderer(&sprite).IsoPaletteSource());
}

TEST_F(PaletteTest, DisplaySettingsGiveTheRendererItsPaletteFolder)
{
    WritePalette("TS/unittem.pal", 6);
    WritePalette("TS/isosno.pal", 11);
    TSHP sprite;
    sprite.AddFrames(8, 2, 2);
    TRenderer renderer(&sprite);
    TDisplaySettings settings;
    settings.PaletteFolder = Folder();
    settings.Game = TS;
    settings.SpriteType = stBuildingIsoSnow;
    // One call serves two palettes. The sprite itself gets unittem.pal, with red 4 * 6 = 24, while
    // the renderer takes the snow palette from the same folder, with red 4 * 11 = 44.
    EXPECT_EQ(ApplyDisplaySettings(sprite, renderer, settings), "TS/unittem.pal");
    EXPECT_EQ(sprite.Palette[1].R, 24);
    EXPECT_EQ(renderer.IsoPalette()[1].R, 44);

    // No folder in the settings: the iso palettes of the default folder.
    ApplyDisplaySettings(sprite, renderer, TDisplaySettings{});
    // Whether the default folder holds this palette depends on where the test runs. Either outcome
    // is accepted as long as the renderer agrees with a direct read: the same colours, or the same
    // kind of error.
    try {
        const TPalette expected = ReadIsoPalette(DefaultPaletteFolder(), TS, stBuildingIsoSnow);
        EXPECT_EQ(renderer.IsoPalette(), expected);
    } catch (const EFileError &) {
        EXPECT_THROW(renderer.IsoPalette(), EFileError);
    }
}

// --- iso theater palettes ---------------------------------------------------

TEST_F(PaletteTest, IsoPaletteIsChosenByTypeInTheGameFolder)
{
    WritePalette("RA2/isosno.pal", 1);
    WritePalette("RA2/isotem.pal", 2);
    WritePalette("RA2/isourb.pal", 3);
    // A decoy: if the game folder were ignored or mixed up, the temperate case could read this
    // file and give 16 instead of 8.
    WritePalette("TS/isotem.pal", 4);
    const std::pair<TSpriteType, uint8_t> cases[] = {
        {stBuildingIsoSnow, 1}, {stBuildingIsoTemperate, 2}, {stBuildingIsoUrban, 3}};
    for (const auto &[type, marker] : cases) {
        TSHP sprite;
        sprite.Game = RA2;
        sprite.SpriteType = type;
        TRenderer renderer(&sprite);
        renderer.SetIsoPaletteSource(IsoPalettesIn(Folder()));
        EXPECT_EQ(renderer.IsoPalette()[1].R, 4 * marker) << int(type);
        EXPECT_EQ(ReadIsoPalette(Folder() + "/", RA2, type)[1].R, 4 * marker) << int(type);
    }
}

TEST_F(PaletteTest, IsoPaletteIsCachedUntilTheGameTheTypeOrTheFolderChanges)
{
    WritePalette("TS/isotem.pal", 7);
    TSHP sprite;
    sprite.AddFrames(1, 2, 2);
    sprite.Game = TS;
    sprite.SpriteType = stBuildingIsoTemperate;
    TRenderer renderer(&sprite);
    renderer.SetIsoPaletteSource(IsoPalettesIn(Folder()));
    EXPECT_EQ(renderer.IsoPalette()[1].R, 28);

    // Read once: the file is not needed again while game, type and source stay.
    fs::remove(m_dir.File("TS/isotem.pal"));
    // Assigning the values already set must not count as a change.
    sprite.Game = TS;
    sprite.SpriteType = stBuildingIsoTemperate;
    EXPECT_EQ(renderer.IsoPalette()[1].R, 28);

    // Another game has palettes of its own: the cache goes with the game.
    sprite.Game = RA2;
    // The TS palette is still in the cache at this point. The throw shows that it isn't handed out
    // for RA2, whose file does not exist yet.
    EXPECT_THROW(renderer.IsoPalette(), EFileError);
    WritePalette("RA2/isotem.pal", 9);
    EXPECT_EQ(renderer.IsoPalette()[1].R, 36);

    // And with the source.
    TTempDir other;
    renderer.SetIsoPaletteSource(IsoPalettesIn(other.Path()));
    EXPECT_THROW(renderer.IsoPalette(), EFileError);
    // Setting the first folder again makes the renderer read anew, after the failure in the empty
    // folder.
    renderer.SetIsoPaletteSource(IsoPalettesIn(Folder()));
    EXPECT_EQ(renderer.IsoPalette()[1].R, 36);

    // And with the type: a renderer that drew the sprite as a unit reads the
    // iso palette again once it is an iso type again.
    sprite.SpriteType = stUnit;
    // Drawing while the type is stUnit lets the renderer meet the changed type. By the next call
    // to IsoPalette the type is back to the earlier one, so a comparison made only then would find
    // no difference.
    renderer.RenderFrame(0);
    sprite.SpriteType = stBuildingIsoTemperate;
    // The file is rewritten with another marker, so 32 means it was read again and 36 would be the
    // old cached palette.
    WritePalette("RA2/isotem.pal", 8);
    EXPECT_EQ(renderer.IsoPalette()[1].R, 32);

    // From one iso type to another the cache goes too.
    sprite.SpriteType = stBuildingIsoSnow;
    // No isosno.pal exists in the RA2 folder, so a throw is the right answer, and getting the
    // temperate colours would mean a stale cache.
    EXPECT_THROW(renderer.IsoPalette(), EFileError);
}

TEST_F(PaletteTest, FailedIsoPaletteReadLeavesNoCacheAndIsTriedAgain)
{
    TSHP sprite;
    sprite.Game = TS;
    sprite.SpriteType = stBuildingIsoSnow;
    TRenderer renderer(&sprite);
    renderer.SetIsoPaletteSource(IsoPalettesIn(Folder()));
    try {
        renderer.IsoPalette();
        ADD_FAILURE() << "no error for a missing iso palette";
    } catch (const EFileError &e) {
        EXPECT_NE(std::string(e.what()).find("TS/isosno.pal"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ReadIsoPalette(Folder() + "/", TS, stBuildingIsoSnow), EFileError);

    WritePalette("TS/isosno.pal", 3);
    // The renderer and its source are the same as in the failed call. The failure is not
    // remembered, so the palette is found as soon as the file is there.
    EXPECT_EQ(renderer.IsoPalette()[1].R, 12);
    // Kept once read.
    fs::remove(m_dir.File("TS/isosno.pal"));
    EXPECT_EQ(renderer.IsoPalette()[1].R, 12);
}
