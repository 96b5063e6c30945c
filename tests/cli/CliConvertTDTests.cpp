// SPDX-License-Identifier: MIT
// korvane-cli convert --layout td, and --td-format of every command that
// writes the TD/RA1 layout
#include "CliRun.h"
#include "Detect.h"
#include "LayoutTD.h"
#include "Load.h"
#include "Save.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

// Every command that writes a sprite, with what it needs besides the
// sprite: a scheme folder, two palettes, the sprite's frames as palette PNGs.
class CliTDFormat : public testing::Test {
protected:
    // A command as a row of the tables: its arguments for the input file and
    // the folder it writes into, and the files it writes there.
    struct TWriter {
        std::string Name;
        std::vector<std::string> Outputs;
        // Writes the layout read when neither --layout nor --compression is
        // given (the others write TS/RA2 then).
        bool KeepsLayoutRead;
        std::function<std::vector<std::string>(const std::string &in, const std::string &dir)> Args;
    };

    void SetUp() override
    {
        // Eight frames of one noisy picture, each a few pixels away from the
        // one before: XOR deltas are far smaller than key frames, also
        // between every second frame and between a body and a shadow frame.
        TSHP sprite;
        sprite.AddFrames(8, 16, 12);
        uint32_t noise = 12345;
        std::vector<uint8_t> picture(16 * 12);
        for (uint8_t &pixel : picture) {
            noise = noise * 1103515245u + 12345u;
            pixel = static_cast<uint8_t>(16 + (noise >> 16) % 200);
        }
        for (int f = 0; f < 8; ++f) {
            for (size_t p = 0; p < 3; ++p)
                picture[static_cast<size_t>(f) * 20 + p] = 7;
            sprite.GetFrame(f).Expand();
            sprite.GetFrame(f).Pixels = picture;
        }
        m_in = m_dir.File("in.shp");
        SaveToFile(sprite, m_in);
        fs::create_directories(m_dir.File("cscheme"));
        const std::string scheme = "[Info]\nName=Shift\ngametype=1\n[Data]\n17=40\n18=41\n";
        WriteBytes(m_dir.File("cscheme/shift.cscheme"), std::vector<uint8_t>(scheme.begin(), scheme.end()));
        std::vector<uint8_t> palette;
        for (int i = 0; i < 256; ++i)
            palette.insert(palette.end(), {uint8_t(i % 64), uint8_t(i / 64 * 16), 50});
        WriteBytes(m_dir.File("source.pal"), palette);
        std::swap(palette[17 * 3], palette[60 * 3]);
        WriteBytes(m_dir.File("target.pal"), palette);
        const TCliRun frames = RunCommand(
            {"export", "--format", "png8", m_in, "--out", m_dir.File("frames"), "--palette", m_dir.File("source.pal")});
        ASSERT_EQ(frames.Status, 0) << frames.Err;
        // The same sprite in the TD/RA1 layout, for the commands that keep it.
        m_tdIn = m_dir.File("in-td.shp");
        const TCliRun td = RunCommand({"convert", m_in, m_tdIn, "--layout", "td"});
        ASSERT_EQ(td.Status, 0) << td.Err;
    }

    std::vector<TWriter> Writers() const
    {
        const std::string schemes = m_dir.File("cscheme"), frames = m_dir.File("frames");
        const std::string source = m_dir.File("source.pal"), target = m_dir.File("target.pal");
        return {
            {"convert",
             {"out.shp"},
             false,
             [](const std::string &in, const std::string &dir) {
                 return std::vector<std::string>{"convert", in, dir + "/out.shp"};
             }},
            {"halve",
             {"in_HALFED.shp"},
             false,
             [](const std::string &in, const std::string &) {
                 return std::vector<std::string>{"halve", in};
             }},
            {"recolour",
             {"out.shp"},
             false,
             [schemes](const std::string &in, const std::string &dir) {
                 return std::vector<std::string>{"recolour", in,          dir + "/out.shp", "--scheme",
                                                 "Shift",    "--schemes", schemes};
             }},
            {"import",
             {"out.shp"},
             false,
             [frames](const std::string &, const std::string &dir) {
                 return std::vector<std::string>{"import", "--out", dir + "/out.shp", frames};
             }},
            {"edit",
             {"out.shp"},
             true,
             [](const std::string &in, const std::string &dir) {
                 return std::vector<std::string>{"edit", in, dir + "/out.shp", "--reverse", "all"};
             }},
            {"split-shadows",
             {"body.shp", "shadow.shp"},
             true,
             [](const std::string &in, const std::string &dir) {
                 return std::vector<std::string>{"split-shadows", in,   dir + "/body.shp", dir + "/shadow.shp",
                                                 "--game",        "ts", "--type",          "unit"};
             }},
            {"merge-shadows",
             {"out.shp"},
             true,
             [](const std::string &in, const std::string &dir) {
                 return std::vector<std::string>{"merge-shadows", in, in, dir + "/out.shp"};
             }},
            {"repalette",
             {"out.shp"},
             true,
             [source, target](const std::string &in, const std::string &dir) {
                 return std::vector<std::string>{"repalette", in,    dir + "/out.shp", "--palette", target,
                                                 "--from",    source};
             }},
        };
    }

    // Runs writer on a copy of input in a folder of its own (halve writes
    // beside its file) with extra options; run is what it printed, the
    // result the paths of the files it was to write.
    std::vector<std::string> Write(const TWriter &writer, const std::string &input,
                                   const std::vector<std::string> &extra, TCliRun &run)
    {
        const std::string dir = m_dir.File("run" + std::to_string(m_runs++));
        fs::create_directories(dir);
        const std::string in = dir + "/in.shp";
        fs::copy_file(input, in);
        std::vector<std::string> args = writer.Args(in, dir);
        args.insert(args.end(), extra.begin(), extra.end());
        run = RunCommand(args);
        std::vector<std::string> outputs;
        for (const std::string &name : writer.Outputs)
            outputs.push_back(dir + "/" + name);
        return outputs;
    }

    TTempDir m_dir;
    std::string m_in, m_tdIn;
    int m_runs = 0;
};

bool EveryFrameIsAKeyFrame(const std::vector<uint8_t> &file)
{
    if (file.size() < TDHeaderSize)
        return false;
    const size_t count = ParseTDHeader(file).Count;
    if (file.size() < TDHeaderSize + count * TDEntrySize)
        return false;
    const std::span<const uint8_t> table = std::span<const uint8_t>(file).subspan(TDHeaderSize);
    for (size_t i = 0; i < count; ++i)
        if (ParseTDEntry(TDEntryBytes(table, i)).Format != tdKey)
            return false;
    return true;
}

// Each command writes in each --td-format exactly what convert --layout td
// writes in it of the sprite the command makes (its TS/RA2 output, the same
// frames), so every command has the choice and the default of convert: from
// a TS/RA2 sprite with --layout td, and from a TD/RA1 sprite without
// --layout where the command keeps the layout read.
TEST_F(CliTDFormat, EveryCommandWritesTheTDFormatsAsConvertDoes)
{
    const std::vector<std::vector<std::string>> formats = {{}, {"--td-format", "deltas"}, {"--td-format", "keyframes"}};
    for (const TWriter &writer : Writers()) {
        for (const bool fromTD : {false, true}) {
            if (fromTD && !writer.KeepsLayoutRead)
                continue;
            SCOPED_TRACE(writer.Name + (fromTD ? " from TD/RA1" : " with --layout td"));
            const std::string input = fromTD ? m_tdIn : m_in;
            TCliRun run;
            const std::vector<std::string> sprites = Write(writer, input, {"--layout", "ts"}, run);
            ASSERT_EQ(run.Status, 0) << run.Err;
            std::vector<std::vector<uint8_t>> firstFiles; // of each format
            for (const std::vector<std::string> &format : formats) {
                SCOPED_TRACE(::testing::PrintToString(format));
                std::vector<std::string> extra = format;
                if (!fromTD)
                    extra.insert(extra.begin(), {"--layout", "td"});
                const std::vector<std::string> written = Write(writer, input, extra, run);
                ASSERT_EQ(run.Status, 0) << run.Err;
                firstFiles.push_back(ReadBytes(written.front()));
                for (size_t k = 0; k < written.size(); ++k) {
                    const std::string expected = m_dir.File("expected.shp");
                    std::vector<std::string> convert = {"convert", sprites[k], expected, "--layout", "td"};
                    convert.insert(convert.end(), format.begin(), format.end());
                    ASSERT_EQ(RunCommand(convert).Status, 0);
                    const std::vector<uint8_t> bytes = ReadBytes(written[k]);
                    EXPECT_EQ(bytes, ReadBytes(expected)) << written[k];
                    const bool keyFrames = !format.empty() && format.back().ends_with("keyframes");
                    EXPECT_TRUE(!keyFrames || EveryFrameIsAKeyFrame(bytes)) << written[k];
                }
            }
            EXPECT_EQ(firstFiles[0], firstFiles[1]) << "deltas is the default";
            EXPECT_NE(firstFiles[1], firstFiles[2]) << "the sprite gets deltas, which key frames only don't have";
        }
    }
}

// --td-format with an output that is not TD/RA1, and --compression with one
// that is, are usage errors in every command, as in convert, and nothing is
// written.
TEST_F(CliTDFormat, AnOptionOfTheOtherLayoutIsAUsageError)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--layout", "td", "--compression", "2"},    {"--td-format", "keyframes"},
        {"--layout", "ts", "--td-format", "deltas"}, {"--layout", "td", "--td-format", "xor"},
        {"--layout", "td", "--td-format"},
    };
    for (const TWriter &writer : Writers()) {
        std::vector<std::vector<std::string>> rows = cases;
        if (writer.KeepsLayoutRead) // --compression alone means TS/RA2, also for a TD/RA1 sprite
            rows.push_back({"--compression", "2", "--td-format", "keyframes"});
        for (const bool fromTD : {false, true}) {
            for (const std::vector<std::string> &extra : rows) {
                // A TD/RA1 sprite keeps its layout: --td-format alone goes
                // with it.
                if (fromTD && (!writer.KeepsLayoutRead || extra.front() == "--td-format"))
                    continue;
                SCOPED_TRACE(writer.Name + (fromTD ? " from TD/RA1 " : " ") + ::testing::PrintToString(extra));
                TCliRun run;
                const std::vector<std::string> written = Write(writer, fromTD ? m_tdIn : m_in, extra, run);
                EXPECT_EQ(run.Status, 2);
                EXPECT_THAT(run.Err, ::testing::HasSubstr("see korvane-cli " + writer.Name + " --help"));
                for (const std::string &file : written)
                    EXPECT_FALSE(fs::exists(file)) << file;
            }
        }
    }
    // The sprite-map form of import writes TS/RA2 only.
    const TCliRun sheet = RunCommand(
        {"import", m_dir.File("frames/frame_00000.png"), m_dir.File("sheet.shp"), "--td-format", "keyframes"});
    EXPECT_EQ(sheet.Status, 2);
    EXPECT_THAT(sheet.Err, ::testing::HasSubstr("--td-format"));
    EXPECT_FALSE(fs::exists(m_dir.File("sheet.shp")));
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
