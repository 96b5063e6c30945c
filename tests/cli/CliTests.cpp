// SPDX-License-Identifier: MIT
#include "TestSupport.h"
#include <gtest/gtest.h>

// ===========================================================================
// korvane-cli convert
// ===========================================================================

#include "ByteOrder.h"
#include "CliRun.h"
#include "Load.h"
#include "Save.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

using namespace korvane;

namespace {

namespace fs = std::filesystem;

// Runs korvane-cli convert on two small sprites and checks the files written, the messages and the
// exit status. MakeTSFixture and MakeTDFixture write an input into the test's folder and return
// its path, and RunConvert puts the command name before the arguments. The TS output is compared
// byte for byte with what WriteTS makes of the same input, the TD one frame by frame after
// loading. The last two tests cover wrong arguments, with status 2, and files that can't be read
// or written, with status 1.
TCliRun RunConvert(std::vector<std::string> args)
{
    // The list is a copy, so the caller's arguments stay as they were.
    args.insert(args.begin(), "convert");
    return RunCommand(args);
}

// A TS/RA2 sprite of three 5 x 4 frames with some transparency, as a file.
std::string MakeTSFixture(const TTempDir &dir)
{
    TSHP sprite;
    sprite.AddFrames(3, 5, 4);
    for (int i = 0; i < 3; ++i) {
        sprite.GetFrame(i).Expand();
        auto &pixels = sprite.GetFrame(i).Pixels;
        // Frame 0 gets a 0 at every second pixel, frame 1 at every third and frame 2 at every
        // fourth. The first row of frame 0 is 0, 1, 0, 3, 0 and that of frame 1 is 0, 2, 3, 0, 5.
        for (size_t p = 0; p < pixels.size(); ++p)
            pixels[p] = static_cast<uint8_t>(p % (i + 2) == 0 ? 0 : p + i);
    }
    sprite.CropFrame(2);
    const std::string path = dir.File("in.shp");
    TSaveOptions options;
    // The input is stored in mode 3, so the other modes can't be met by copying the file.
    options.Compression = static_cast<TCompression>(3);
    SaveToFile(sprite, path, options);
    return path;
}

// A TD/RA1 sprite of two 2 x 2 key frames; each frame's data is one LCW
// literal of four pixels and the end code.
std::string MakeTDFixture(const TTempDir &dir)
{
    TBytes b;
    // Seven 16-bit fields make the 14-byte header: the frame count, two zeros, the width and
    // height, and two more zeros.
    b.U16(2).U16(0).U16(0).U16(2).U16(2).U16(0).U16(0);
    // Four entries of 8 bytes follow the header: two frames, the file size and a closing zero
    // entry. The data thus starts at 14 + 32 = 46.
    const uint32_t data = 14 + 4 * 8;
    b.U24(data).U8(0x80).U32(0);
    // The data of each frame is 6 bytes long: the literal's code, four pixels and the end code.
    // The second therefore starts 6 bytes on and the file ends at 12.
    b.U24(data + 6).U8(0x80).U32(0);
    b.U24(data + 12).U8(0).U32(0); // the file size
    b.U32(0).U32(0);
    b.Raw({0x84, 1, 2, 0, 3, 0x80});
    b.Raw({0x84, 0, 5, 6, 0, 0x80});
    const std::string path = dir.File("td.shp");
    WriteBytes(path, b.Data());
    return path;
}

size_t Lines(const std::string &text)
{
    // Counts line feeds, so a last line without one isn't counted.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CliConvert, WritesTheTSLayoutInTheChosenMode)
{
    TTempDir dir;
    const std::string in = MakeTSFixture(dir);
    struct TCase {
        std::vector<std::string> Options;
        uint8_t Mode;
    };
    // The first case gives no option and expects mode 0, which makes that the default.
    const TCase cases[] = {{{}, 0},
                           {{"--compression", "0"}, 0},
                           {{"--compression", "1"}, 1},
                           {{"--compression", "2"}, 2},
                           {{"--compression", "3"}, 3}};
    // Collects the distinct results. If the modes gave the same bytes for this sprite, a command
    // that ignored --compression would pass too.
    std::set<std::vector<uint8_t>> outputs;
    for (const TCase &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.Mode));
        const std::string out = dir.File("out.shp");
        std::vector<std::string> args{in, out};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TCliRun run = RunConvert(args);
        ASSERT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Err, "");

        // Exactly what the writer makes of the loaded input in that mode.
        const TSHP expected = LoadFromFile(in).Sprite;
        // Written to memory from a fresh load of the input, so the expected bytes don't depend on
        // the command.
        TMemoryStream stream;
        WriteTS(expected, stream, static_cast<TCompression>(c.Mode));
        EXPECT_EQ(ReadBytes(out), stream.Data());
        outputs.insert(stream.Data());
    }
    EXPECT_GE(outputs.size(), 3u); // the fixture tells the modes apart
}

TEST(CliConvert, WritesATDSpriteInTheTSLayoutWithTheSameFrames)
{
    TTempDir dir;
    const std::string in = MakeTDFixture(dir), out = dir.File("out.shp");
    // The load result is kept in a variable because input refers to the sprite inside it.
    const TLoadResult inputLoad = LoadFromFile(in);
    const TSHP &input = inputLoad.Sprite;
    // Makes sure that the hand-built file really is read as a TD sprite. Otherwise the test would
    // not convert between layouts.
    ASSERT_EQ(inputLoad.Format, ffTD);
    ASSERT_EQ(input.CanvasPixels(1), (std::vector<uint8_t>{0, 5, 6, 0}));

    const TCliRun run = RunConvert({in, out, "--compression", "2"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const TLoadResult outputLoad = LoadFromFile(out);
    const TSHP &output = outputLoad.Sprite;
    EXPECT_EQ(outputLoad.Format, ffTS);
    ASSERT_EQ(output.FrameCount(), 2);
    EXPECT_EQ(output.Width, 2);
    EXPECT_EQ(output.Height, 2);
    for (int i = 0; i < 2; ++i) {
        const TSHPFrame &a = output.GetFrame(i), &e = input.GetFrame(i);
        // The box is compared as well as the canvas, since the same canvas can come from boxes of
        // different sizes.
        EXPECT_EQ((std::vector<int>{a.X, a.Y, a.Width, a.Height}), (std::vector<int>{e.X, e.Y, e.Width, e.Height}));
        EXPECT_EQ(a.HasPixels(), e.HasPixels());
        EXPECT_EQ(output.CanvasPixels(i), input.CanvasPixels(i));
    }
    const std::vector<uint8_t> bytes = ReadBytes(out);
    // Skips the 8-byte file header and the 8 bytes of the first frame's box to reach its flags at
    // offset 16.
    EXPECT_EQ(GetU16(bytes.data() + 8 + 8), 3); // transparent and compressed
}

TEST(CliConvert, UsageErrorsExitWithStatusTwo)
{
    TTempDir dir;
    const std::string in = MakeTSFixture(dir), out = dir.File("out.shp");
    // The input is a good sprite, so the arguments alone are at fault. "01" is refused although 1
    // is a valid mode, and a third path is an error rather than being ignored.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {in},
        {in, out, "extra"},
        {in, out, "--compression"},
        {in, out, "--compression", "4"},
        {in, out, "--compression", "-1"},
        {in, out, "--compression", "01"},
        {in, out, "--compression", "two"},
        {in, out, "--bogus"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const TCliRun run = RunConvert(args);
        EXPECT_EQ(run.Status, 2);
        EXPECT_THAT(run.Err, ::testing::HasSubstr("see korvane-cli convert --help"));
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(CliConvert, FailuresPrintOneLineAndExitWithStatusOne)
{
    TTempDir dir;
    const std::string in = MakeTSFixture(dir);
    WriteBytes(dir.File("junk.shp"), std::vector<uint8_t>{1, 2, 3});
    // Stands for an output file that is already there. A failed conversion must leave its two
    // bytes as they are.
    WriteBytes(dir.File("keep.shp"), std::vector<uint8_t>{9, 9});
    fs::create_directory(dir.File("folder"));
    struct TCase {
        const char *Name;
        std::string In, Out, Named;
    };
    // The first two cases fail on the input and the last two on the output. Named is the path that
    // the message must give, so a message that blames the wrong side fails.
    const TCase cases[] = {
        {"missing input", dir.File("missing.shp"), dir.File("keep.shp"), dir.File("missing.shp")},
        {"input is no sprite", dir.File("junk.shp"), dir.File("keep.shp"), dir.File("junk.shp")},
        {"output folder missing", in, dir.File("nowhere/out.shp"), dir.File("nowhere/out.shp")},
        {"output is a folder", in, dir.File("folder"), dir.File("folder")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TCliRun run = RunConvert({c.In, c.Out});
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(Lines(run.Err), 1u) << run.Err;
        EXPECT_THAT(run.Err, ::testing::StartsWith("korvane-cli: "));
        EXPECT_THAT(run.Err, ::testing::HasSubstr(c.Named));
        EXPECT_EQ(run.Out, "");
    }
    // Checked after all cases: the existing file is unchanged, and the folder given as output is
    // still an empty folder, with nothing left inside it.
    EXPECT_EQ(ReadBytes(dir.File("keep.shp")), (std::vector<uint8_t>{9, 9}));
    EXPECT_TRUE(fs::is_directory(dir.File("folder")));
    EXPECT_TRUE(fs::is_empty(dir.File("folder")));
}

} // namespace

// ===========================================================================
