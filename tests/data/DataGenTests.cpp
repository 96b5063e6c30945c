// SPDX-License-Identifier: MIT
// The default data folders: what the generator writes loads, with the types
// and palettes the programs will pick, and the build leaves it beside the
// programs.
#include "DataGen.h"
#include "Palettes.h"
#include "Samples.h"
#include "Schemes.h"

#include "ByteOrder.h"
#include "Detect.h"
#include "DisplaySettings.h"
#include "Load.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "Render.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <sys/wait.h>

using namespace korvane;
using namespace korvane::datagen;

namespace fs = std::filesystem;

namespace {

// One generated tree shared by the tests of this file.
class DefaultData : public ::testing::Test {
protected:
    // Generates the tree once for the whole suite. The tests share it, so they may read it but
    // must not change it; a test that needs to write makes a folder of its own.
    static void SetUpTestSuite()
    {
        s_dir = new TTempDir;
        s_files = GenerateDefaultData(s_dir->Path());
    }
    static void TearDownTestSuite()
    {
        // Held by pointer so that the folder goes away when the suite ends and not at some point
        // during static destruction.
        delete s_dir;
        s_dir = nullptr;
    }
    // Usable only between the suite's set-up and tear-down, since s_dir is null outside of them.
    static std::string Path(const std::string &relative) { return s_dir->Path() + "/" + relative; }

    static TTempDir *s_dir;
    // The paths of the written files as the generator returned them, relative to the folder it
    // filled.
    static std::vector<std::string> s_files;
};
TTempDir *DefaultData::s_dir = nullptr;
std::vector<std::string> DefaultData::s_files;

std::map<std::string, std::vector<uint8_t>> ReadTree(const std::string &root)
{
    // Keyed by the path below root with forward slashes, so trees in different places compare
    // equal when their files do. Folders without files leave no trace in the map.
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] = ReadBytes(entry.path().string());
    return files;
}

TEST_F(DefaultData, FillsTheFourFoldersAndNothingElse)
{
    std::set<std::string> tops;
    for (const auto &entry : fs::directory_iterator(s_dir->Path()))
        tops.insert(entry.path().filename().string());
    // Comparing whole sets catches a folder too many as well as one that is missing.
    EXPECT_EQ(tops, (std::set<std::string>(std::begin(DataFolders), std::end(DataFolders))));
    // The map has one entry per file on disk and s_files one per file reported, so a file written
    // twice would make the two counts differ.
    EXPECT_EQ(ReadTree(s_dir->Path()).size(), s_files.size()) << "every file written once";
}

TEST_F(DefaultData, IsTheSameOnEveryRun)
{
    TTempDir again;
    GenerateDefaultData(again.Path());
    // Compares names and bytes alike, so anything in the generator that varies between runs, such
    // as a time or an unseeded random number, fails here.
    EXPECT_EQ(ReadTree(again.Path()), ReadTree(s_dir->Path()));
}

// ---------------------------------------------------------------------------
// Palettes

// The palette names the automatic choice can ask for, per game folder: the
// theater and type tables and the iso palettes of frame 3.
const std::map<std::string, std::set<std::string>> RequiredPalettes = {
    {"TD", {"temperat", "desert", "winter"}},
    {"RA1", {"temperat", "snow", "interior"}},
    {"TS", {"unittem", "anim", "cameo", "isotem", "isosno", "isourb"}},
    {"RA2", {"unittem", "anim", "cameo", "isotem", "isosno", "isourb", "isolun", "isodes", "isoubn"}},
};

// One palette entry as the file stores it, with components from 0 to 63.
struct TRGB6 {
    int R, G, B;
};

std::vector<TRGB6> ReadPal(const std::string &path)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<TRGB6> pal;
    // Takes whole triples and drops an incomplete one at the end; 768 bytes give 256 entries.
    for (size_t i = 0; i + 2 < bytes.size(); i += 3)
        pal.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
    return pal;
}

int Luma(const TRGB6 &c)
{
    // The weights add up to 100, so the result is brightness times 100: a grey of 12 gives 1200
    // and white 6300. Thresholds in the tests are on this scale.
    return c.R * 30 + c.G * 59 + c.B * 11;
}

double Hue(const TRGB6 &c)
{
    // Gives the hue in degrees from 0 up to 360, or -1 for a grey, which has none. Callers must
    // test for -1 before comparing angles.
    const int mx = std::max({c.R, c.G, c.B}), mn = std::min({c.R, c.G, c.B});
    if (mx == mn)
        return -1;
    double h;
    if (mx == c.R)
        h = std::fmod((c.G - c.B) / double(mx - mn), 6.0);
    else if (mx == c.G)
        h = (c.B - c.R) / double(mx - mn) + 2;
    else
        h = (c.R - c.G) / double(mx - mn) + 4;
    // Hues just below red come out negative and are turned into the upper range. For 60, 0, 30 red
    // is largest, h is -30 / 60 = -0.5, and -30 + 360 gives 330.
    return std::fmod(h * 60 + 360, 360);
}

TEST_F(DefaultData, HasEveryPaletteTheChoiceCanAskForAsA768ByteFile)
{
    for (const auto &[game, names] : RequiredPalettes)
        for (const std::string &name : names) {
            const std::string path = Path("palette/" + game + "/" + name + ".pal");
            // Stops at the first missing file, because the lines below read it.
            ASSERT_TRUE(fs::exists(path)) << path;
            const std::vector<uint8_t> bytes = ReadBytes(path);
            ASSERT_EQ(bytes.size(), 768u) << path;
            // Components have six bits, so a value over 63 would mean that the file was written
            // with eight-bit colours.
            EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t v) { return v <= 63; })) << path;
        }
    int user = 0;
    // The names in this folder are free, so it is walked rather than looked up; each file must
    // still be a full palette, and at least one must be there.
    for (const auto &entry : fs::directory_iterator(Path("palette/User"))) {
        EXPECT_EQ(entry.path().extension(), ".pal");
        EXPECT_EQ(entry.file_size(), 768u);
        ++user;
    }
    EXPECT_GE(user, 1);
}

TEST_F(DefaultData, TheAutomaticChoiceFindsItsOwnFileForEveryGameTheaterAndType)
{
    for (uint8_t game = 0; game < GameCount; ++game)
        for (uint8_t theater = 0; theater < TheaterCount; ++theater)
            for (uint8_t type = 0; type < SpriteTypeCount; ++type) {
                // A new sprite for each combination, so no choice made for one can carry over to
                // the next.
                TSHP sprite;
                // value() throws when the number has no game, so the loop also requires that all
                // numbers below GameCount are valid.
                sprite.Game = GameFromInt(game).value();
                sprite.Theater = theater;
                sprite.SpriteType = SpriteTypeFromInt(type).value();
                EXPECT_FALSE(ChoosePalette(sprite, Path("palette")).empty())
                    << GameShortNames[game] << " " << TheaterNames[theater] << " " << SpriteTypeNames[type];
            }
    // Frame 3 of the iso building types.
    for (TGame game : {TS, RA2})
        for (TSpriteType type : {stBuildingIsoSnow, stBuildingIsoTemperate, stBuildingIsoUrban}) {
            TSHP sprite;
            sprite.Game = game;
            sprite.SpriteType = type;
            TRenderer renderer(&sprite);
            // The iso palettes are fetched through this source, which has to be set before
            // IsoPalette is asked for one.
            renderer.SetIsoPaletteSource(IsoPalettesIn(Path("palette")));
            EXPECT_NO_THROW(renderer.IsoPalette()) << GameShortName(game) << " " << SpriteTypeName(type);
        }
}

struct TGameLayoutCase {
    const char *Game;
    // The first of the 16 entries that take the side colour; 176 for TD therefore means 176 to
    // 191.
    int RemapFirst;
    // Whether entry 4 is tested for being dark, which holds for the two older games.
    bool ShadowAt4;
};

TEST_F(DefaultData, PalettesCarryTheirGamesRemapRampAndSpecialEntries)
{
    const TGameLayoutCase cases[] = {{"TD", 176, true}, {"RA1", 80, true}, {"TS", 16, false}, {"RA2", 16, false}};
    for (const TGameLayoutCase &c : cases)
        for (const std::string &name : RequiredPalettes.at(c.Game)) {
            SCOPED_TRACE(std::string(c.Game) + "/" + name);
            const std::vector<TRGB6> pal = ReadPal(Path(std::string("palette/") + c.Game + "/" + name + ".pal"));
            // The remap range: one hue from light to dark.
            const double hue = Hue(pal[static_cast<size_t>(c.RemapFirst)]);
            for (int i = c.RemapFirst; i < c.RemapFirst + 16; ++i) {
                const TRGB6 &e = pal[static_cast<size_t>(i)];
                const double h = Hue(e);
                if (h >= 0 && std::max({e.R, e.G, e.B}) > 4) { // the darkest entries lose their hue to rounding
                    // Hues lie on a circle, so the shorter way round counts: 350 and 5 are 345
                    // apart one way and 15 the other, which is within the limit.
                    const double apart = std::abs(h - hue);
                    EXPECT_LT(std::min(apart, 360 - apart), 16.0) << "entry " << i;
                }
                // The ramp may stay level but not get brighter again. Its first entry is left out,
                // since the one before it belongs to another range.
                if (i > c.RemapFirst) {
                    EXPECT_LE(Luma(e), Luma(pal[static_cast<size_t>(i - 1)])) << "entry " << i;
                }
            }
            EXPECT_GT(Luma(pal[static_cast<size_t>(c.RemapFirst)]),
                      3 * Luma(pal[static_cast<size_t>(c.RemapFirst + 15)]));
            // The old games' shadow entry is dark; the lights are bright.
            if (c.ShadowAt4) {
                // Luma is scaled by 100, so the limit is the brightness of a grey of 12 out of 63.
                EXPECT_LT(Luma(pal[4]), 12 * 100);
            }
            // The lights end at 254; entry 255 isn't held to this rule. The largest component
            // counts, so a strongly coloured light passes as well as a white one.
            for (int i = ixLightFirst; i < 255; ++i) {
                const TRGB6 &light = pal[static_cast<size_t>(i)];
                EXPECT_GE(std::max({light.R, light.G, light.B}), 28) << "light " << i;
            }
        }
}

TEST_F(DefaultData, TheaterPalettesDifferInTheirGroundAndAnimPalettesBurn)
{
    // The ground ramp of a snow theater is lighter and bluer than that of a
    // temperate one; the rest of the palette is the same.
    const std::vector<TRGB6> tem = ReadPal(Path("palette/RA2/isotem.pal"));
    const std::vector<TRGB6> sno = ReadPal(Path("palette/RA2/isosno.pal"));
    // An entry a little way into the first ground ramp stands for the theater's ground; RampBase
    // gives where the ramp starts in that game's layout.
    const int ground = RampBase(RA2, rpTerrainA) + 4;
    EXPECT_GT(Luma(sno[static_cast<size_t>(ground)]), Luma(tem[static_cast<size_t>(ground)]));
    EXPECT_GT(sno[static_cast<size_t>(ground)].B, tem[static_cast<size_t>(ground)].B);
    // The 48 entries from the ramp's start are the ground, which may differ between theaters, so
    // they are left out of the comparison.
    for (int i = 0; i < 256; ++i)
        if (i < RampBase(RA2, rpTerrainA) || i >= RampBase(RA2, rpTerrainA) + 48) {
            EXPECT_EQ(tem[static_cast<size_t>(i)].R, sno[static_cast<size_t>(i)].R) << i;
        }
    // Fire: a run of entries from yellow-white through orange to dark red.
    const std::vector<TRGB6> anim = ReadPal(Path("palette/TS/anim.pal"));
    int fiery = 0;
    // Adds 1 for each entry that passes. An entry of 60, 40, 10 counts; 60, 60, 20 doesn't,
    // because red must be larger than green.
    for (const TRGB6 &c : anim)
        fiery += c.R >= 50 && c.R > c.G && c.G > c.B;
    EXPECT_GE(fiery, 24);
}

// ---------------------------------------------------------------------------
// Sample sprites

struct TSampleCase {
    const char *File;
    TFileFormat Format;
    // What the loader guesses, not what the art was drawn for: ra1-radar.shp is entered as TD,
    // because the old layout is always taken for that game.
    TGame Game;
    TSpriteType Type;
    uint8_t Theater;
    // Frames includes the shadow frames, so the 64 of ts-tank.shp are 32 pictures of the tank and
    // 32 shadows.
    int Frames, Width, Height;
    // Whether the file brings a palette of its own.
    bool Embedded;
};

// The table serves two tests: one loads each row, the other compares the names with the folder's
// content. A sample added to the generator therefore needs a row here, and one taken out must lose
// it.
const TSampleCase SampleCases[] = {
    {"ts-tank.shp", ffTS, TS, stUnit, 0, 64, 64, 56, false},
    {"ts-explosion.shp", ffTS, TS, stAnimation, 0, 20, 64, 64, false},
    {"ts-lamp.tem", ffTS, TS, stUnit, 1, 2, 64, 72, false},
    {"ra2-depot.shp", ffTS, RA2, stBuilding, 0, 6, 100, 80, false},
    {"ra2-silo.shp", ffTS, RA2, stBuildingIsoSnow, 0, 8, 72, 60, false},
    {"ra2-cameo.shp", ffTS, RA2, stCameo, 0, 1, 60, 48, false},
    {"ra2-beacon.shp", ffTS, RA2, stAnimation, 0, 12, 40, 40, true},
    {"td-tank.shp", ffTD, TD, stUnit, 0, 64, 48, 40, false},
    {"td-cameo.shp", ffTD, TD, stCameo, 0, 1, 64, 48, false},
    {"td-pine.win", ffTD, TD, stBuilding, 8, 2, 24, 48, false},
    {"ra1-radar.shp", ffTD, TD, stBuilding, 0, 16, 48, 48, false},
    {"empty.shp", ffTS, TD, stBuilding, 0, 1, 0, 0, false},
};

TEST_F(DefaultData, SamplesLoadWithTheGuessedGameAndType)
{
    for (const TSampleCase &c : SampleCases) {
        SCOPED_TRACE(c.File);
        // Loaded without any hints, so game, type and theater are the loader's own guesses from
        // the file.
        const TLoadResult loaded = LoadFromFile(Path(std::string("SHPs/") + c.File));
        const TSHP &sprite = loaded.Sprite;
        EXPECT_EQ(loaded.Format, c.Format);
        EXPECT_EQ(sprite.Game, c.Game);
        EXPECT_EQ(sprite.SpriteType, c.Type);
        EXPECT_EQ(sprite.Theater, c.Theater);
        EXPECT_EQ(sprite.FrameCount(), c.Frames);
        EXPECT_EQ(sprite.Width, c.Width);
        EXPECT_EQ(sprite.Height, c.Height);
        EXPECT_EQ(sprite.EmbeddedPalette, c.Embedded);
        // Only the empty sprite is not listed as a sprite by the file tests.
        EXPECT_EQ(IsSHP(Path(std::string("SHPs/") + c.File)), c.Width > 0);
    }
}

TEST_F(DefaultData, EverySpriteFileOfTheFolderIsASample)
{
    std::set<std::string> expected;
    for (const TSampleCase &c : SampleCases)
        expected.insert(c.File);
    std::set<std::string> found;
    // Looks at the folder itself and not below it, so the odd file in the subfolder stays out. The
    // extension test has to accept .tem and .win too, since the table holds such samples.
    for (const auto &entry : fs::directory_iterator(Path("SHPs")))
        if (entry.is_regular_file() && IsSHPExtension(entry.path().extension().string()))
            found.insert(entry.path().filename().string());
    EXPECT_EQ(found, expected);
}

// Which palette indices the frames use, over their whole canvases.
std::set<int> IndicesOf(const TSHP &sprite, int first, int last)
{
    // Frames from first to last, both included. CanvasPixels puts a cropped frame back on its
    // canvas, so index 0 turns up wherever the border was cut off; frames without pixels add
    // nothing.
    std::set<int> used;
    for (int f = first; f <= last; ++f)
        if (sprite.GetFrame(f).HasPixels())
            for (uint8_t v : sprite.CanvasPixels(f))
                used.insert(v);
    return used;
}

int CountIn(const std::set<int> &used, int from, int to)
{
    // Both ends belong to the range. It counts different indices and not pixels, so a large area
    // in one colour still counts as 1.
    return static_cast<int>(std::count_if(used.begin(), used.end(), [&](int v) { return v >= from && v <= to; }));
}

TEST_F(DefaultData, SamplesUseTheRemapRangeShadowsAndLightsOfTheirGames)
{
    const TSHP tank = LoadFromFile(Path("SHPs/ts-tank.shp")).Sprite;
    // The split into frames 0 to 31 and 32 to 63 below makes sense only if the second half holds
    // shadows, so this is settled first.
    ASSERT_TRUE(tank.HasShadowFrames());
    const std::set<int> body = IndicesOf(tank, 0, 31), shadows = IndicesOf(tank, 32, 63);
    EXPECT_GE(CountIn(body, 16, 31), 6) << "side colour shows on the hull";
    EXPECT_EQ(body.count(ixTSShadow), 0u);
    EXPECT_EQ(shadows, (std::set<int>{0, ixTSShadow})) << "shadow frames hold only the shadow";

    const TSHP tdTank = LoadFromFile(Path("SHPs/td-tank.shp")).Sprite;
    // This tank has no separate shadow half: the shadow index is drawn into the same frames as the
    // body, so all 64 are searched together.
    const std::set<int> td = IndicesOf(tdTank, 0, 63);
    EXPECT_GE(CountIn(td, 176, 191), 6);
    EXPECT_EQ(td.count(ixTDShadow), 1u);

    const TSHP radar = LoadFromFile(Path("SHPs/ra1-radar.shp")).Sprite;
    const std::set<int> ra1 = IndicesOf(radar, 0, 15);
    EXPECT_GE(CountIn(ra1, 80, 95), 4);
    EXPECT_EQ(CountIn(ra1, 176, 191), 0) << "RA1 art keeps clear of the TD remap range";
    EXPECT_EQ(ra1.count(ixTDShadow), 1u);

    const TSHP lamp = LoadFromFile(Path("SHPs/ts-lamp.tem")).Sprite;
    EXPECT_GE(CountIn(IndicesOf(lamp, 0, 0), ixLightFirst, 254), 3) << "the lamp glows in the lights range";

    const TSHP explosion = LoadFromFile(Path("SHPs/ts-explosion.shp")).Sprite;
    // The fire ramp has 16 entries, and at least ten of them must occur somewhere in the twenty
    // frames.
    EXPECT_GE(CountIn(IndicesOf(explosion, 0, 19), RampBase(TS, rpFire), RampBase(TS, rpFire) + 15), 10);
}

// The frame as drawn: colours and alpha of every canvas pixel.
std::vector<uint8_t> Drawn(TRenderer &renderer, int f)
{
    const TSHP &sprite = *renderer.Sprite();
    const size_t n = static_cast<size_t>(sprite.Width) * sprite.Height;
    // Copies the picture out, so that it survives the next drawing with other settings. Colours
    // come first with 3 bytes a pixel, then alpha with one: a canvas of 64 x 56 has 3584 pixels
    // and gives 14336 bytes.
    std::vector<uint8_t> out(renderer.GetFrameRGB(f), renderer.GetFrameRGB(f) + n * 3);
    out.insert(out.end(), renderer.GetFrameAlpha(f), renderer.GetFrameAlpha(f) + n);
    return out;
}

int CountAlpha(TRenderer &renderer, int f, uint8_t alpha)
{
    const TSHP &sprite = *renderer.Sprite();
    const uint8_t *a = renderer.GetFrameAlpha(f);
    // Counts exact matches over the full canvas, so a pixel one step more or less opaque isn't
    // included.
    return static_cast<int>(std::count(a, a + static_cast<size_t>(sprite.Width) * sprite.Height, alpha));
}

TEST_F(DefaultData, SideColourLuminosityAndShadowsVisiblyChangeTheSamples)
{
    for (const char *file : {"ts-tank.shp", "ra2-depot.shp", "td-tank.shp", "ra1-radar.shp", "ra2-cameo.shp"}) {
        SCOPED_TRACE(file);
        TSHP sprite = LoadFromFile(Path(std::string("SHPs/") + file)).Sprite;
        if (std::string(file).starts_with("ra1"))
            sprite.Game = RA1; // the user's choice: the reader takes every old file for TD
        ASSERT_FALSE(ChoosePalette(sprite, Path("palette")).empty());
        // The renderer works on the sprite through a pointer, so the sprite has to outlive it and
        // must have its game set before this line.
        TRenderer renderer(&sprite);
        // The picture with no effect switched on, against which the effects below are compared.
        const std::vector<uint8_t> plain = Drawn(renderer, 0);
        renderer.SetRemapColour(0x2040FF);
        renderer.SetRemapEnabled(true);
        const std::vector<uint8_t> side = Drawn(renderer, 0);
        EXPECT_NE(side, plain) << "side colour";
        // Each effect is switched off before the next is tried, so that a difference from plain
        // can come from one setting alone.
        renderer.SetRemapEnabled(false);
        renderer.SetAmbient(40);
        EXPECT_NE(Drawn(renderer, 0), plain) << "luminosity";
        renderer.SetAmbient(0);

        // Shadows: a translucent shadow in the shadow frame (TS/RA2) or in
        // the frame itself (TD/RA1).
        const int shadowFrame = sprite.HasShadowFrames() ? sprite.FrameCount() / 2 : 0;
        if (std::string(file).find("cameo") != std::string::npos)
            continue; // a cameo has no shadow
        // No pixel may have half alpha yet, so those counted after the switch must be the shadow.
        // For ts-tank.shp this looks at frame 32, the shadow of frame 0; for td-tank.shp at frame
        // 0 itself.
        EXPECT_EQ(CountAlpha(renderer, shadowFrame, 127), 0);
        renderer.SetTransparentShadows(true);
        EXPECT_GT(CountAlpha(renderer, shadowFrame, 127), 20) << "shadow frame " << shadowFrame;
    }
}

TEST_F(DefaultData, TDLayoutSamplesHoldKeyAndBothKindsOfDeltaFrames)
{
    for (const char *file : {"td-tank.shp", "ra1-radar.shp"}) {
        SCOPED_TRACE(file);
        TLoadOptions options;
        // Asks the loader to hand back the raw frame headers, which the loop below reads.
        options.KeepHeaders = true;
        const TLoadResult loaded = LoadFromFile(Path(std::string("SHPs/") + file), options);
        std::set<int> formats;
        // Each header takes 8 bytes, and its fourth byte tells how the frame is stored. The set
        // gathers these over the file: all three values have to occur and no other may.
        for (size_t i = 0; i < loaded.RawFrameHeaders.size(); i += 8)
            formats.insert(loaded.RawFrameHeaders[i + 3]);
        EXPECT_EQ(formats, (std::set<int>{0x20, 0x40, 0x80}));
    }
}

TEST_F(DefaultData, TheBeaconBringsItsOwnPalette)
{
    const TSHP beacon = LoadFromFile(Path("SHPs/ra2-beacon.shp")).Sprite;
    // The expected colours come from the generator's own scheme, put through AsLoaded so that they
    // can be compared with what a reader returns from the file.
    const TPalette expected = AsLoaded(MakePalette(TPaletteFile{std::nullopt, "Sunset"}));
    EXPECT_EQ(beacon.Palette[200], expected[200]);
    EXPECT_EQ(beacon.Palette[255], expected[255]);
}

TEST_F(DefaultData, TheSampleSubfolderHoldsAFileThatIsNotASprite)
{
    int odd = 0;
    for (const auto &entry : fs::recursive_directory_iterator(Path("SHPs"))) {
        // Passes over folders and the files directly in SHPs, which leaves just what lies in a
        // subfolder.
        if (!entry.is_regular_file() || entry.path().parent_path() == fs::path(Path("SHPs")))
            continue;
        // The file has a sprite's extension, so nothing but its content can give it away.
        ASSERT_TRUE(IsSHPExtension(entry.path().extension().string()));
        EXPECT_FALSE(IsSHP(entry.path().string()));
        // Loading it is no exception: the result comes back with the format ffNone, which callers
        // have to test for.
        EXPECT_EQ(LoadFromFile(entry.path().string()).Format, ffNone) << "no reader accepts it";
        ++odd;
    }
    EXPECT_EQ(odd, 1);
}

// ---------------------------------------------------------------------------
// Level backgrounds

TEST_F(DefaultData, BackgroundsAreSeamlessOpaquePicturesForEveryGameAndOneMore)
{
    ASSERT_TRUE(fs::exists(Path("Backgrounds/TS-Temperate.png"))) << "the picture loaded at start";
    std::set<std::string> prefixes;
    for (const auto &entry : fs::directory_iterator(Path("Backgrounds"))) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        EXPECT_EQ(entry.path().extension(), ".png");
        std::string prefix = "other";
        for (const char *p : {"TD", "RA1", "TS", "RA2"}) // the order of the icon rule
            if (name.starts_with(p)) {
                prefix = p;
                break;
            }
        prefixes.insert(prefix);

        const TPNGImage image = LoadPNGFile(entry.path().string());
        // The steps below wrap from the last column and row to the first, which needs at least one
        // of each.
        ASSERT_FALSE(image.Empty());
        // Opaque, and the seam between two tiles no harsher than the
        // harshest step from one column (row) to the next inside the picture.
        auto columnStep = [&](int a, int b) {
            // Adds up the differences in red, green and blue over the full height. Alpha is left
            // out here and tested by itself at the end.
            long sum = 0;
            for (int y = 0; y < image.Height; ++y)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(image.Pixel(a, y)[c] - image.Pixel(b, y)[c]);
            return sum;
        };
        auto rowStep = [&](int a, int b) {
            long sum = 0;
            for (int x = 0; x < image.Width; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(image.Pixel(x, a)[c] - image.Pixel(x, b)[c]);
            return sum;
        };
        long harshestColumn = 0, harshestRow = 0;
        // Begins at 1, as each column is compared with the one to its left. The limit comes from
        // the picture itself, so a rough texture may have a rougher seam than a smooth one.
        for (int x = 1; x < image.Width; ++x)
            harshestColumn = std::max(harshestColumn, columnStep(x - 1, x));
        for (int y = 1; y < image.Height; ++y)
            harshestRow = std::max(harshestRow, rowStep(y - 1, y));
        // When the picture is tiled, the last column lies beside the first of the next copy; this
        // is that step, and the line below is the same for rows.
        EXPECT_LE(columnStep(image.Width - 1, 0), harshestColumn);
        EXPECT_LE(rowStep(image.Height - 1, 0), harshestRow);
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x)
                ASSERT_EQ(image.Pixel(x, y)[3], 255);
    }
    // All four games must have at least one picture, and at least one must belong to none of them.
    EXPECT_EQ(prefixes, (std::set<std::string>{"TD", "RA1", "TS", "RA2", "other"}));
}

// ---------------------------------------------------------------------------
// Colour schemes

struct TReadScheme {
    uint8_t GameType;
    // The index map of 256 bytes: the value at place i is the index that i turns into.
    std::vector<uint8_t> Data;
    std::string Name;
};

std::vector<TReadScheme> ReadBank(const std::vector<uint8_t> &bytes)
{
    std::vector<TReadScheme> out;
    // The bank starts with a count of 2 bytes. Each entry then has 1 byte of game type, 256 of
    // map, 2 of name length and the name itself.
    size_t pos = 2;
    const uint16_t count = GetU16(bytes.data());
    for (int i = 0; i < count; ++i) {
        TReadScheme s;
        s.GameType = bytes.at(pos);
        s.Data.assign(bytes.begin() + static_cast<ptrdiff_t>(pos + 1),
                      bytes.begin() + static_cast<ptrdiff_t>(pos + 257));
        // Places are counted from the entry's start: the map fills 1 to 256, the length stands at
        // 257 and the name begins at 259.
        const uint16_t len = GetU16(&bytes.at(pos + 257));
        s.Name.assign(bytes.begin() + static_cast<ptrdiff_t>(pos + 259),
                      bytes.begin() + static_cast<ptrdiff_t>(pos + 259 + len));
        // The name's length makes entries differ in size. With a name of 6 characters the first
        // entry takes 265 bytes, so the second begins at 2 + 265 = 267.
        pos += 259 + len;
        out.push_back(std::move(s));
    }
    EXPECT_EQ(pos, bytes.size()) << "nothing after the last entry";
    return out;
}

bool Identity(const std::vector<uint8_t> &data)
{
    // True when each index maps to itself, that is, when applying the scheme would change nothing.
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i] != i)
            return false;
    return true;
}

TEST_F(DefaultData, TheSchemeBankHoldsADozenSchemesOverSeveralCategories)
{
    const std::vector<TReadScheme> bank = ReadBank(ReadBytes(Path("cscheme/default.bcs")));
    EXPECT_GE(bank.size(), 12u);
    // A set, so several schemes of one game type count as a single category.
    std::set<int> categories;
    for (const TReadScheme &s : bank) {
        SCOPED_TRACE(s.Name);
        EXPECT_FALSE(s.Name.empty());
        EXPECT_GE(s.GameType, 1);
        EXPECT_LE(s.GameType, 19);
        EXPECT_FALSE(Identity(s.Data)) << "a scheme changes something";
        categories.insert(s.GameType);
    }
    EXPECT_GE(categories.size(), 8u);
    EXPECT_TRUE(categories.count(18) && categories.count(19)) << "TD and RA1 schemes too";
}

// A small INI reader: section and key names without regard to case.
std::map<std::string, std::map<std::string, std::string>> ReadIni(const std::string &text)
{
    auto lower = [](std::string s) {
        // The character is taken as unsigned, because tolower isn't defined for the negative
        // values a plain char can have.
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
        return s;
    };
    std::map<std::string, std::map<std::string, std::string>> ini;
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        // The size test also keeps front() and back() off an empty line. Names are lowered, while
        // values stay as written; lines with neither brackets nor an equals sign are passed over.
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            section = lower(line.substr(1, line.size() - 2));
        else if (const size_t eq = line.find('='); eq != std::string::npos)
            ini[section][lower(line.substr(0, eq))] = line.substr(eq + 1);
    }
    return ini;
}

int IniInteger(const std::string &v)
{
    // Accepts the three ways a number may be written: 0x1F, $1F and 31 all give 31. Text that is
    // no number makes stoi throw, which fails the test.
    if (v.size() > 2 && (v.rfind("0x", 0) == 0 || v.rfind("0X", 0) == 0))
        return std::stoi(v.substr(2), nullptr, 16);
    if (!v.empty() && v[0] == '$')
        return std::stoi(v.substr(1), nullptr, 16);
    return std::stoi(v);
}

TEST_F(DefaultData, SchemeFilesAreIniFilesInTheFolderAndBelow)
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(Path("cscheme")))
        if (entry.path().extension() == ".cscheme")
            files.push_back(entry.path());
    ASSERT_GE(files.size(), 3u);
    // At least one file must lie deeper than cscheme itself, so that searching below the folder
    // has something to find.
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const fs::path &p) {
        return p.parent_path() != fs::path(Path("cscheme"));
    })) << "one in a subfolder";
    // Gathered over all the files and tested after the loop, since a single file needn't use both
    // notations.
    bool sawHex = false, sawDollar = false;
    // SchemeFiles holds the definitions that the files are compared with, so each file is read
    // back and held against its source.
    for (const TSchemeFile &def : SchemeFiles()) {
        SCOPED_TRACE(def.File);
        const std::vector<uint8_t> bytes = ReadBytes(Path("cscheme/" + def.File));
        const auto ini = ReadIni(std::string(bytes.begin(), bytes.end()));
        // at() throws when the section or key is missing, so an incomplete file fails here instead
        // of reading as empty.
        EXPECT_EQ(ini.at("info").at("name"), def.Scheme.Name);
        EXPECT_EQ(IniInteger(ini.at("info").at("gametype")), def.Scheme.GameType);
        std::vector<uint8_t> data(256);
        for (int i = 0; i < 256; ++i) {
            const auto &keys = ini.at("data");
            const auto it = keys.find(std::to_string(i));
            // A file may leave out indices that stay as they are, so a missing key stands for i
            // itself. With just 16=$20 in the section, data[16] is 32 and all the others keep
            // their own number.
            data[static_cast<size_t>(i)] = static_cast<uint8_t>(it == keys.end() ? i : IniInteger(it->second));
            if (it != keys.end()) {
                sawHex = sawHex || it->second.rfind("0x", 0) == 0;
                sawDollar = sawDollar || it->second.rfind("$", 0) == 0;
            }
        }
        EXPECT_EQ(data, std::vector<uint8_t>(def.Scheme.Data.begin(), def.Scheme.Data.end()));
        EXPECT_FALSE(Identity(data));
    }
    EXPECT_TRUE(sawHex && sawDollar) << "hexadecimal values in both notations";
}

// ---------------------------------------------------------------------------
// The build tree

#ifdef KORVANE_BIN_DIR
TEST(BuildTree, HoldsTheGeneratedFoldersBesideThePrograms)
{
    TTempDir fresh;
    // Generates a second tree to compare with, so this fails when the generator has changed but
    // the folders beside the programs weren't made again.
    const std::vector<std::string> files = GenerateDefaultData(fresh.Path());
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const std::string built = std::string(KORVANE_BIN_DIR) + "/" + file;
        // Tested before the bytes are read, so a file the build left out is reported by its name.
        ASSERT_TRUE(fs::exists(built));
        EXPECT_EQ(ReadBytes(built), ReadBytes(fresh.File(file))) << "the build's copy is up to date";
    }
}

// An option is never taken for the folder to fill: --help prints the usage
// (status 0), an unknown option is refused (status 2), and neither writes a
// file.
TEST(Program, OptionsAreNotFolderNames)
{
    struct TCase {
        const char *Argument;
        int Status;
        const char *Says; // on standard output for 0, standard error otherwise
    };
    for (const TCase &c : {TCase{"--help", 0, "usage: korvane-datagen OUTDIR"}, TCase{"-h", 0, "usage:"},
                           TCase{"-x", 2, "usage:"}, TCase{"--out", 2, "usage:"}}) {
        SCOPED_TRACE(c.Argument);
        // Each case runs in an empty folder of its own, where anything written by mistake would
        // show.
        TTempDir work;
        // The program starts inside that folder, so an option wrongly taken for a folder name
        // would create that folder right there. The paths are quoted in case they contain spaces.
        const std::string command = "cd '" + work.Path() + "' && '" + std::string(KORVANE_BIN_DIR) +
                                    "/korvane-datagen' " + c.Argument + " >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        // system returns a wait status and not the exit code; WEXITSTATUS has a meaning only after
        // a normal exit, so that is settled first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.Status);
        // Help that was asked for belongs on standard output, a refusal on standard error.
        const std::vector<uint8_t> said = ReadBytes(work.File(c.Status == 0 ? "out.txt" : "err.txt"));
        EXPECT_NE(std::string(said.begin(), said.end()).find(c.Says), std::string::npos);
        size_t entries = 0;
        for ([[maybe_unused]] const auto &entry : fs::directory_iterator(work.Path()))
            ++entries;
        // The shell creates out.txt and err.txt even when nothing is printed, so two is the least
        // there can be and a third entry would come from the program.
        EXPECT_EQ(entries, 2u) << "only the two captured outputs";
    }
}
#endif

} // namespace
