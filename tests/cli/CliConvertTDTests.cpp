// SPDX-License-Identifier: MIT
// korvane-cli convert --layout td
#include "CliRun.h"
#include "Detect.h"
#include "Load.h"
#include "Save.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace korvane;

namespace {

namespace fs = std::filesystem;

TCliRun Convert(std::vector<std::string> args)
{
    args.insert(args.begin(), "convert");
    return RunCommand(args);
}

// Four 6 x 5 frames with cropped boxes: a shape that moves one pixel a frame.
std::string MakeTSInput(const TTempDir &dir)
{
    TSHP sprite;
    sprite.AddFrames(4, 6, 5);
    for (int i = 0; i < 4; ++i) {
        sprite.GetFrame(i).Expand();
        auto &pixels = sprite.GetFrame(i).Pixels;
        for (int y = 1; y < 4; ++y)
            for (int x = i; x < i + 2; ++x)
                pixels[static_cast<size_t>(y * 6 + x)] = static_cast<uint8_t>(16 + y + x);
        sprite.CropFrame(i);
    }
    const std::string path = dir.File("in.shp");
    SaveToFile(sprite, path);
    return path;
}

TEST(CliConvertTD, WritesTheTDLayoutWithEveryFrameAsAWholeCanvas)
{
    TTempDir dir;
    const std::string in = MakeTSInput(dir), out = dir.File("out.shp"), back = dir.File("back.shp");
    const TCliRun run = Convert({in, out, "--layout", "td"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    TFileStream file(out, TFileStream::Mode::Read);
    EXPECT_TRUE(IsTDSHP(file));

    const TSHP input = LoadFromFile(in).Sprite;
    const TLoadResult outputLoad = LoadFromFile(out);
    const TSHP &output = outputLoad.Sprite;
    ASSERT_EQ(outputLoad.Format, ffTD);
    ASSERT_EQ(output.FrameCount(), input.FrameCount());
    for (int i = 0; i < input.FrameCount(); ++i) {
        EXPECT_EQ(output.GetFrame(i).HasPixels(), input.GetFrame(i).HasPixels()) << "frame " << i;
        EXPECT_EQ(output.CanvasPixels(i), input.CanvasPixels(i)) << "frame " << i;
        EXPECT_EQ(output.GetFrame(i).Width, 6);
        EXPECT_EQ(output.GetFrame(i).Height, 5);
    }

    // And back to the TS/RA2 layout (the default), from the TD/RA1 file.
    ASSERT_EQ(Convert({out, back, "--layout", "ts"}).Status, 0);
    const TLoadResult again = LoadFromFile(back);
    EXPECT_EQ(again.Format, ffTS);
    for (int i = 0; i < input.FrameCount(); ++i) {
        EXPECT_EQ(again.Sprite.GetFrame(i).HasPixels(), input.GetFrame(i).HasPixels()) << "frame " << i;
        EXPECT_EQ(again.Sprite.CanvasPixels(i), input.CanvasPixels(i)) << "frame " << i;
    }
}

// --td-format takes the two TD/RA1 modes of the window's Save Options, with
// its default, and writes what the library's save writes in that mode.
TEST(CliConvertTD, TDFormatWritesTheModesOfTheSaveOptions)
{
    TTempDir dir;
    const std::string in = MakeTSInput(dir);
    const TSHP sprite = LoadFromFile(in).Sprite;
    struct TCase {
        std::vector<std::string> Extra;
        TTDSaveMode Mode;
    };
    const std::vector<TCase> cases = {
        {{}, tdsDeltas},
        {{"--td-format", "deltas"}, tdsDeltas},
        {{"--td-format", "keyframes"}, tdsKeyFrames},
        {{"--td-format=keyframes"}, tdsKeyFrames},
    };
    std::vector<std::vector<uint8_t>> written;
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Extra));
        const std::string out = dir.File("out" + std::to_string(written.size()) + ".shp");
        std::vector<std::string> args = {in, out, "--layout", "td"};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const TCliRun run = Convert(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        TSaveOptions options;
        options.Layout = ffTD;
        options.TDMode = c.Mode;
        TMemoryStream expected;
        SaveToStream(sprite, expected, options);
        written.push_back(ReadBytes(out));
        EXPECT_EQ(written.back(), expected.Data());
    }
    EXPECT_NE(written[1], written[2]) << "the moving shape gets deltas, which key frames only don't have";
}

TEST(CliConvertTD, UsageErrorsExitWithStatusTwo)
{
    TTempDir dir;
    const std::string in = MakeTSInput(dir), out = dir.File("out.shp");
    const std::vector<std::vector<std::string>> cases = {
        {in, out, "--layout"},
        {in, out, "--layout", "TD"},
        {in, out, "--layout", "ra1"},
        {in, out, "--layout", "td", "--compression", "2"},
        {in, out, "--td-format", "keyframes"},
        {in, out, "--layout", "ts", "--td-format", "deltas"},
        {in, out, "--layout", "td", "--td-format", "xor"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const TCliRun run = Convert(args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_THAT(run.Err, ::testing::HasSubstr("see korvane-cli convert --help"));
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(CliConvertTD, ASpriteWithoutCanvasIsRefusedAndOutStaysAsItWas)
{
    TTempDir dir;
    const std::string in = dir.File("empty.shp"), out = dir.File("out.shp");
    WriteBytes(in, {0, 0, 0, 0, 0, 0, 1, 0}); // one empty frame on a 0 x 0 canvas
    WriteBytes(out, {7, 7});
    const TCliRun run = Convert({in, out, "--layout", "td"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_THAT(run.Err, ::testing::HasSubstr("korvane-cli: "));
    EXPECT_EQ(ReadBytes(out), (std::vector<uint8_t>{7, 7}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 2) << "no temporary file left";
}

} // namespace
