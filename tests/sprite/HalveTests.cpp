// SPDX-License-Identifier: MIT
// Frame halving: which frames are kept, the output name, the whole job on files
// and its failures.
#include "Errors.h"
#include "Halve.h"
#include "HalveFiles.h"
#include "HalvingFixtures.h"
#include "Load.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// noData is the zero-based index of a source frame to be stored without pixels; the default of -1
// names no frame.
void LoadFixture(TSHP &sprite, int frames, int noData = -1)
{
    LoadBytes(sprite, MakeHalvingSource(frames, noData));
}

// Kept lists zero-based source indexes in the order the result must hold them, so Kept[i] is the
// source of result frame i.
struct TKeptCase {
    int Frames;
    bool Shadows;
    std::vector<int> Kept;
};

// Readable test names and failure output: "10 frames with shadows".
void PrintTo(const TKeptCase &c, std::ostream *os)
{
    *os << c.Frames << " frames " << (c.Shadows ? "with" : "without") << " shadows";
}

class KeptFrames : public testing::TestWithParam<TKeptCase> {};

// The rule is checked twice: first as a bare index list, then through a built sprite, so a failure
// tells whether the choice of frames or the copying of them went wrong.
TEST_P(KeptFrames, ResultHoldsTheKeptSourceFramesInOrder)
{
    const TKeptCase &c = GetParam();
    EXPECT_EQ(HalvedFrameIndexes(c.Frames, c.Shadows), c.Kept);

    TSHP source;
    LoadFixture(source, c.Frames);
    ASSERT_EQ(source.FrameCount(), c.Frames);
    const THalving h = HalveSprite(source, c.Shadows, static_cast<TCompression>(0));
    // KeptFramesMismatch returns a description of the first difference it reports, and an empty
    // string stands for a match; comparing with "" prints that text when the test fails.
    EXPECT_EQ(KeptFramesMismatch(h.Result, source, c.Kept), "");
    EXPECT_EQ(h.SaveOptions.Layout, ffTS);
}

// Without shadows, n / 2 even frames stay and an odd last frame is dropped: 9 frames keep 0, 2, 4,
// 6 but not 8. With shadows, each half of h = n / 2 frames is thinned separately, keeping (h + 1)
// / 2. For 10 frames h is 5, giving 0, 2, 4 and then 5, 7, 9. With 11 frames h is still 5, so
// frame 10 is ignored.
INSTANTIATE_TEST_SUITE_P(Cases, KeptFrames,
                         testing::Values(TKeptCase{10, false, {0, 2, 4, 6, 8}}, TKeptCase{9, false, {0, 2, 4, 6}},
                                         TKeptCase{2, false, {0}}, TKeptCase{3, false, {0}},
                                         TKeptCase{12, false, {0, 2, 4, 6, 8, 10}},
                                         TKeptCase{10, true, {0, 2, 4, 5, 7, 9}},
                                         TKeptCase{12, true, {0, 2, 4, 6, 8, 10}}, TKeptCase{9, true, {0, 2, 4, 6}},
                                         TKeptCase{11, true, {0, 2, 4, 5, 7, 9}}, TKeptCase{2, true, {0, 1}},
                                         TKeptCase{3, true, {0, 1}}, TKeptCase{4, true, {0, 2}},
                                         TKeptCase{6, true, {0, 2, 3, 5}}),
                         [](const testing::TestParamInfo<TKeptCase> &param) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them unique, so the spaced text from PrintTo can't
                             // be used here. Frame count plus shadow flag must therefore not
                             // repeat in the list.
                             return std::to_string(param.param.Frames) +
                                    (param.param.Shadows ? "FramesWithShadows" : "FramesWithoutShadows");
                         });

TEST(Halve, FewerThanTwoFramesFailsWithTheFixedMessageOfTheWindowUnit)
{
    for (int frames : {0, 1})
        for (bool shadows : {false, true}) {
            SCOPED_TRACE(testing::Message() << frames << " frames, shadows " << shadows);
            TSHP source;
            // For 0 frames the sprite stays as constructed, so the empty case does not depend on a
            // file that loads with no frames.
            if (frames)
                LoadFixture(source, frames);
            try {
                HalveSprite(source, shadows, static_cast<TCompression>(0));
                // ADD_FAILURE lets the loop go on to the remaining combinations, where FAIL would
                // leave the test at the first one.
                ADD_FAILURE() << "no failure";
            } catch (const EAssertionFailed &e) {
                EXPECT_STREQ(e.what(), "Error: Less than 2 frames!");
                EXPECT_EQ(e.Unit(), "FormMain");
            }
        }
}

TEST(Halve, SourceFrameWithoutPixelsGivesItsEmptyBoxOverAZeroCanvas)
{
    TSHP source;
    // Source frame 2 has no data and is one of the kept frames 0, 2, 4, so it becomes result frame
    // 1, the one examined below.
    LoadFixture(source, 6, 2);
    ASSERT_FALSE(source.GetFrame(2).HasPixels());
    const THalving h = HalveSprite(source, false, static_cast<TCompression>(0));
    EXPECT_EQ(KeptFramesMismatch(h.Result, source, {0, 2, 4}), "");
    const TSHPFrame &f = h.Result.GetFrame(1);
    EXPECT_EQ(f.Width, 0);
    EXPECT_EQ(f.Height, 0);
    // Every frame of a built sprite is present; this one stores no pixels and
    // is all 0 on its canvas.
    EXPECT_TRUE(f.HasPixels());
    EXPECT_TRUE(f.Pixels.empty());
    EXPECT_EQ(h.Result.CanvasPixels(1), std::vector<uint8_t>(HalvingCanvasWidth * HalvingCanvasHeight, 0));
}

TEST(Halve, ResultIsANewTSSpriteKeepingTheEmbeddedPaletteWithTheChosenMode)
{
    // A TD/RA1 source with an embedded palette: its layout does not pass to
    // the result, its palette, game and type do (the written file keeps them).
    TPalette red{};
    // A single distinctive colour makes it visible if the result carries some other palette than
    // the one in the file.
    red.fill(RGBTriple(200, 0, 0));
    std::vector<uint8_t> bytes = MakeTDFile(4, 2, {{0x80, {0x81, 9, 0x80}}, {0x80, {0x81, 8, 0x80}}});
    // The block with palette, game and type goes after the complete TD data, so the frame offsets
    // in the file stay valid.
    const std::vector<uint8_t> extra = MakeExtraBlock(red, RA1, stUnit);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    const TLoadResult loaded = LoadBytes(bytes);
    const TSHP source = loaded.Sprite;
    ASSERT_EQ(loaded.Format, ffTD);
    ASSERT_TRUE(source.EmbeddedPalette);

    // Mode 3 is the uncompressed choice and has to arrive in the save options as cmNone.
    const THalving h = HalveSprite(source, false, static_cast<TCompression>(3));
    const TSHP &r = h.Result;
    EXPECT_EQ(h.SaveOptions.Layout, ffTS);
    EXPECT_EQ(h.SaveOptions.Compression, cmNone);
    EXPECT_EQ(h.SaveOptions.ForceFlags, 0);
    // Extra may be left unset, and then the sprite's own EmbeddedPalette flag decides. The check
    // accepts either way of asking for the palette, but fails if Extra is explicitly false.
    EXPECT_TRUE(h.SaveOptions.Extra.value_or(r.EmbeddedPalette)); // the written file keeps the palette
    EXPECT_EQ(r.Palette, red);
    EXPECT_TRUE(r.EmbeddedPalette);
    EXPECT_EQ(r.Game, RA1);
    EXPECT_EQ(r.SpriteType, stUnit);
    EXPECT_EQ(KeptFramesMismatch(r, source, {0}), "");
    EXPECT_EQ(HalvedFileName("infantry.shp"), "infantry_HALFED.shp");
    // The source is untouched.
    EXPECT_EQ(source.FrameCount(), 2);
    // source is a copy of loaded.Sprite taken before the halving, so the comparison covers the
    // whole sprite and not just the frame count.
    EXPECT_EQ(source, loaded.Sprite);
}

TEST(Halve, OutputNameReplacesTheExtension)
{
    const std::pair<std::string, std::string> cases[] = {
        {"tank.shp", "tank_HALFED.shp"},
        {"TANK.SHP", "TANK_HALFED.shp"},
        {"/home/me/mod.v2/units/tank.shp", "/home/me/mod.v2/units/tank_HALFED.shp"},
        {"dir.d/tank", "dir.d/tank_HALFED.shp"},
        {"tank.anim.shp", "tank.anim_HALFED.shp"},
        {"tank.sno", "tank_HALFED.shp"},
        {"tank.", "tank_HALFED.shp"},
    };
    for (const auto &[input, output] : cases)
        EXPECT_EQ(HalvedFileName(input), output) << input;
    // The extension includes its dot and keeps its case, and a dot in a folder name does not
    // count.
    EXPECT_EQ(FileNameExtension("dir.d/tank"), "");
    EXPECT_EQ(FileNameExtension("a/TANK.SHP"), ".SHP");
}

// --- the whole job on files -------------------------------------------------

TEST(HalveFile, WritesTheKeptFramesBesideTheInputAndReplacesAnOldOutput)
{
    TTempDir dir;
    fs::create_directory(dir.File("units"));
    const std::string input = dir.File("units/TANK.SHP");
    // Frame 4 is stored without pixels and is among the kept frames, so the file job also has to
    // carry an empty frame through saving and loading.
    WriteBytes(input, MakeHalvingSource(10, 4));
    // An older output of 50 filler bytes stands in the way; it must be replaced as a whole for the
    // result to load.
    WriteBytes(dir.File("units/TANK_HALFED.shp"), std::vector<uint8_t>(50, 0xAA));

    const std::string written = HalveFile(input, true, static_cast<TCompression>(0));
    EXPECT_EQ(written, dir.File("units/TANK_HALFED.shp"));

    const TSHP source = LoadFromFile(input).Sprite;
    const TLoadResult loaded = LoadFromFile(written);
    const TSHP &result = loaded.Sprite;
    ASSERT_EQ(loaded.Format, ffTS);
    EXPECT_EQ(KeptFramesMismatch(result, source, {0, 2, 4, 5, 7, 9}), "");
    EXPECT_FALSE(result.EmbeddedPalette); // the writer adds no EXTRA block
    // Only the input and the output are in the folder: no temporary file stays.
    int entries = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir.File("units")))
        ++entries;
    EXPECT_EQ(entries, 2);
}

TEST(HalveFile, ATypedTDFileIsHalvedIntoATSFile)
{
    TTempDir dir;
    std::vector<TTDFrameSpec> frames;
    // The pixel values depend on i, so neighbouring frames differ and picking a wrong source frame
    // can't pass as a match.
    for (uint8_t i = 1; i <= 5; ++i)
        frames.push_back({0x80, {0x84, i, uint8_t(i + 1), 0, i, 0x80}});
    WriteBytes(dir.File("inf.shp"), MakeTDFile(2, 2, frames));
    const std::string written = HalveFile(dir.File("inf.shp"), false, static_cast<TCompression>(2));

    const TLoadResult source = LoadFromFile(dir.File("inf.shp"));
    ASSERT_EQ(source.Format, ffTD);
    const TLoadResult result = LoadFromFile(written);
    EXPECT_EQ(result.Format, ffTS);
    // Five frames keep 5 / 2 = 2 of them, frames 0 and 2; frame 4 is the odd one left over.
    EXPECT_EQ(KeptFramesMismatch(result.Sprite, source.Sprite, {0, 2}), "");
}

// Mode 0 compresses what gets smaller; mode 1 the first half of the result's
// frames, which with shadows are exactly the normal frames; 2 all; 3 none.
TEST(HalveFile, EachCompressionModeDecidesWhichFramesAreCompressed)
{
    // To trace 10 frames with shadows in mode 0: the result holds sources 0, 2, 4, 5, 7, 9, of
    // which 0, 4, 5 and 9 get smaller, giving true, false, true, true, false, true. Mode 1 goes by
    // position alone, so source 2 is compressed there although it does not shrink. Nine frames
    // give four result frames, of which the first two are compressed.
    struct TCase {
        int Frames;
        bool Shadows;
        uint8_t Mode;
        std::vector<bool> Compressed; // per result frame
    };
    // Of the fixture's frames, 0, 1, 4, 5, 8, 9 get smaller when compressed.
    // 12 frames keep 0, 2, 4, 6, 8, 10 with or without shadows; 10 frames with
    // shadows keep 0, 2, 4 and 5, 7, 9.
    const TCase cases[] = {
        {12, false, 0, {true, false, true, false, true, false}},
        {12, false, 1, {true, true, true, false, false, false}},
        {12, false, 2, {true, true, true, true, true, true}},
        {12, false, 3, {false, false, false, false, false, false}},
        {12, true, 1, {true, true, true, false, false, false}},
        {10, true, 0, {true, false, true, true, false, true}},
        {10, true, 1, {true, true, true, false, false, false}},
        {9, false, 1, {true, true, false, false}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Frames << " frames, mode " << int(c.Mode) << ", shadows " << c.Shadows);
        TTempDir dir;
        WriteBytes(dir.File("a.shp"), MakeHalvingSource(c.Frames));
        const std::string written = HalveFile(dir.File("a.shp"), c.Shadows, static_cast<TCompression>(c.Mode));
        // The flags are read from the raw file bytes, because the compression choice concerns the
        // stored form while the loaded sprite is compared by its pixels. Bit value 2 marks a
        // compressed frame.
        const std::vector<uint16_t> flags = TSFrameFlags(ReadBytes(written));
        // This must stop the test on a mismatch, since the loop indexes Compressed by the number
        // of flags.
        ASSERT_EQ(flags.size(), c.Compressed.size());
        for (size_t i = 0; i < flags.size(); ++i)
            EXPECT_EQ((flags[i] & 2) != 0, c.Compressed[i]) << "frame " << i;
        const TSHP source = LoadFromFile(dir.File("a.shp")).Sprite;
        const TSHP result = LoadFromFile(written).Sprite;
        // Whatever the mode, the pixels read back have to equal the source frames.
        EXPECT_EQ(KeptFramesMismatch(result, source, HalvedFrameIndexes(c.Frames, c.Shadows)), "");
    }
}

TEST(HalveFile, FailuresWriteNothingAndKeepAnOldOutput)
{
    TTempDir dir;
    WriteBytes(dir.File("one.shp"), MakeHalvingSource(1));
    WriteBytes(dir.File("junk.shp"), std::vector<uint8_t>(40, 0)); // no reader accepts it
    const std::vector<uint8_t> old(33, 0x55);
    // An output from an earlier run already exists, so the failing job must leave these 33 bytes
    // as they are.
    WriteBytes(dir.File("one_HALFED.shp"), old);

    EXPECT_THROW(HalveFile(dir.File("one.shp"), false, static_cast<TCompression>(0)), EAssertionFailed);
    EXPECT_EQ(ReadBytes(dir.File("one_HALFED.shp")), old);
    // No reader accepts the file: 0 frames, the same failure.
    try {
        HalveFile(dir.File("junk.shp"), false, static_cast<TCompression>(0));
        ADD_FAILURE() << "no failure";
    } catch (const EAssertionFailed &e) {
        EXPECT_STREQ(e.what(), "Error: Less than 2 frames!");
    }
    EXPECT_FALSE(fs::exists(dir.File("junk_HALFED.shp")));
    // Removed since it was chosen: the opening error.
    EXPECT_THROW(HalveFile(dir.File("gone.shp"), false, static_cast<TCompression>(0)), EFileError);
    EXPECT_FALSE(fs::exists(dir.File("gone_HALFED.shp")));
}

TEST(HalveFile, OutputBlockedByAFolderFailsWithoutPartialFiles)
{
    TTempDir dir;
    WriteBytes(dir.File("tank.shp"), MakeHalvingSource(8));
    // The output name is taken by a folder that is not empty. A file can't be renamed over a
    // folder, so the job has to fail, and keep.txt shows that the folder's content survived.
    fs::create_directory(dir.File("tank_HALFED.shp"));
    WriteBytes(dir.File("tank_HALFED.shp/keep.txt"), {1, 2, 3});

    EXPECT_THROW(HalveFile(dir.File("tank.shp"), false, static_cast<TCompression>(0)), EFileError);
    ASSERT_TRUE(fs::is_directory(dir.File("tank_HALFED.shp")));
    EXPECT_EQ(ReadBytes(dir.File("tank_HALFED.shp/keep.txt")), (std::vector<uint8_t>{1, 2, 3}));
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // An exact list also rules out a temporary file left by the failed write.
    EXPECT_EQ(names, (std::vector<std::string>{"tank.shp", "tank_HALFED.shp"}));
}

// --- the corpus ---------------------------------------------------------------

// The kept frames counted out independently of the library.
std::vector<int> ExpectedKept(int n, bool shadows)
{
    std::vector<int> kept;
    if (!shadows) {
        // The bound i + 1 < n takes a frame only if it has a partner after it: for n = 9 it stops
        // after 6, because 8 + 1 is not below 9.
        for (int i = 0; i + 1 < n; i += 2)
            kept.push_back(i);
        return kept;
    }
    // Both halves start on their own first frame, so an odd h gives odd source indexes in the
    // second half. With n = 6, h is 3 and each half keeps 2: 0, 2 and 3, 5. With n = 2, each half
    // keeps its single frame.
    const int h = n / 2;
    for (int start : {0, h})
        for (int i = 0; i < (h + 1) / 2; ++i)
            kept.push_back(start + 2 * i);
    return kept;
}

TEST(HalveCorpus, EveryTSFileHalvesIntoItsKeptFrames)
{
    // The corpus is optional; without it the test is reported as skipped, not as passed.
    const auto corpus = CorpusDir();
    if (!corpus)
        GTEST_SKIP() << "no corpus folder";
    std::ifstream in(*corpus + "/expected.json");
    const nlohmann::json expected = nlohmann::json::parse(in);
    int halved = 0;
    for (const auto &entry : expected.at("files")) {
        if (entry.at("format") != "ts")
            continue;
        const std::string file = entry.at("file");
        const int n = entry.at("frames");
        for (bool shadows : {false, true}) {
            SCOPED_TRACE(testing::Message() << file << ", shadows " << shadows);
            // The output goes beside the input, so the input is copied to a
            // temporary folder first.
            TTempDir dir;
            const std::string input = dir.File(fs::path(file).filename().string());
            fs::copy_file(*corpus + "/" + file, input);
            // Files too short to halve stay in the run: they must throw and leave no output file.
            if (n < 2) {
                EXPECT_THROW(HalveFile(input, shadows, static_cast<TCompression>(0)), EAssertionFailed);
                EXPECT_FALSE(fs::exists(HalvedFileName(input)));
                continue;
            }
            // The two runs also use different compression modes. The boxes and canvas hashes
            // expected below are the same for both, since compression must not change pixels.
            const std::string written = HalveFile(input, shadows, static_cast<TCompression>(shadows ? 1 : 0));
            const TLoadResult loaded = LoadFromFile(written);
            const TSHP &result = loaded.Sprite;
            ASSERT_EQ(loaded.Format, ffTS);
            EXPECT_EQ(result.Width, entry.at("width").get<int>());
            EXPECT_EQ(result.Height, entry.at("height").get<int>());
            const std::vector<int> kept = ExpectedKept(n, shadows);
            // The count has to match before the loop asks the result for each frame by index.
            ASSERT_EQ(result.FrameCount(), static_cast<int>(kept.size()));
            for (size_t i = 0; i < kept.size(); ++i) {
                const TSHPFrame &f = result.GetFrame(static_cast<int>(i));
                // i counts result frames and k is the matching source frame; the expected boxes
                // and hashes are stored per source frame, so they are looked up by k.
                const size_t k = static_cast<size_t>(kept[i]);
                EXPECT_EQ((std::vector<int>{f.X, f.Y, f.Width, f.Height}),
                          entry.at("boxes").at(k).get<std::vector<int>>())
                    << "frame " << i << " (source " << k << ")";
                // The hash covers the full canvas, not just the frame's box, so a frame placed
                // wrongly on the canvas is caught as well.
                const std::vector<uint8_t> pixels = result.CanvasPixels(static_cast<int>(i));
                EXPECT_EQ(Sha256Hex(pixels.data(), pixels.size()), entry.at("frame_sha256").at(k).get<std::string>())
                    << "frame " << i << " (source " << k << ")";
            }
            ++halved;
        }
    }
    // Guards against an empty pass, where the list holds no TS file of two or more frames and
    // nothing was compared.
    EXPECT_GT(halved, 0);
}

} // namespace
