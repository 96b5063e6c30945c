// SPDX-License-Identifier: MIT
// korvane-cli check, the problems info reports, convert onto a TD/RA1 file,
// and embedded palettes through convert and halve.
#include "CliRun.h"
#include "Load.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

using namespace korvane;

namespace {

// Splits at newlines. A final newline does not give an extra empty entry, so "a\nb\n" becomes two
// lines and the line counts in the tests equal the number of printed lines.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<uint8_t> SoundTS()
{
    return MakeTSFile(4, 2, {TTSFrameSpec{0, 0, 2, 1, 0, {1, 2}, false}, TTSFrameSpec{1, 1, 2, 1, 0, {3, 4}, false}});
}

// A TS file whose second frame's box reaches outside the canvas and whose
// first frame's rows are cut short: two problems.
std::vector<uint8_t> DamagedTS()
{
    // Frame 0 has a 4 x 2 box, 8 pixels, but only 3 bytes of data. Frame 1 starts at column 3 and
    // is 2 wide, so it ends at column 5 of a canvas 4 wide.
    return MakeTSFile(4, 2,
                      {TTSFrameSpec{0, 0, 4, 2, 0, {1, 2, 3}, false}, TTSFrameSpec{3, 0, 2, 1, 0, {3, 4}, false}});
}

TEST(CliCheck, OneLinePerProblemASummaryAndStatusOneWhenAnyFileHasOne)
{
    TTempDir dir;
    WriteBytes(dir.File("good.shp"), SoundTS());
    WriteBytes(dir.File("bad.shp"), DamagedTS());
    WriteBytes(dir.File("junk.shp"), {'j', 'u', 'n', 'k'});

    const TCliRun clean = RunCommand({"check", dir.File("good.shp")});
    EXPECT_EQ(clean.Status, 0) << clean.Err;
    EXPECT_EQ(clean.Out, "1 file checked, 0 have problems (0 problems)\n");
    EXPECT_EQ(clean.Err, "");

    // The sound file goes first to show that it adds no line of its own to the output, only to the
    // count in the summary.
    const TCliRun run = RunCommand({"check", dir.File("good.shp"), dir.File("bad.shp"), dir.File("junk.shp")});
    EXPECT_EQ(run.Status, 1);
    const std::vector<std::string> out = Lines(run.Out);
    ASSERT_EQ(out.size(), 3u) << run.Out;
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // wording after it free. The file header takes 8 bytes and each of the two frame headers 24,
    // so byte 56 is where the pixel data begins.
    EXPECT_EQ(out[0].rfind(dir.File("bad.shp") + ": frame 0, byte 56: ", 0), 0u) << out[0];
    // Byte 32 is the header of the second frame, 8 + 24, because here the box is wrong and not the
    // pixel data.
    EXPECT_EQ(out[1].rfind(dir.File("bad.shp") + ": frame 1, byte 32: ", 0), 0u) << out[1];
    // The unreadable file counts as one problem beside the two of bad.shp, although its message
    // goes to standard error and not into these lines.
    EXPECT_EQ(out[2], "3 files checked, 2 have problems (3 problems)");
    EXPECT_EQ(run.Err, "korvane-cli: " + dir.File("junk.shp") + ": not an SHP file that Korvane can read\n");
}

TEST(CliInfo, ProblemsAreListedAndTheJsonKeyAppearsOnlyWhenThereAreAny)
{
    TTempDir dir;
    WriteBytes(dir.File("good.shp"), SoundTS());
    WriteBytes(dir.File("bad.shp"), DamagedTS());

    const TCliRun good = RunCommand({"info", "--json", dir.File("good.shp")});
    ASSERT_EQ(good.Status, 0);
    EXPECT_FALSE(nlohmann::json::parse(good.Out).contains("warnings"));

    const TCliRun bad = RunCommand({"info", "--json", dir.File("bad.shp")});
    ASSERT_EQ(bad.Status, 0) << "a damaged file is still described";
    // Parsed as ordered_json because plain json sorts its keys, which would make the checks of the
    // first and last key below meaningless.
    const nlohmann::ordered_json j = nlohmann::ordered_json::parse(bad.Out);
    ASSERT_EQ(j["warnings"].size(), 2u);
    EXPECT_EQ(j["warnings"][1]["frame"], 1);
    EXPECT_EQ(j["warnings"][1]["offset"], 32);
    EXPECT_NE(j["warnings"][1]["what"].get<std::string>().find("outside the canvas"), std::string::npos);
    // It comes after the keys of every file.
    EXPECT_EQ(std::prev(j.end()).key(), "warnings");
    EXPECT_EQ(j.begin().key(), "file");

    const TCliRun text = RunCommand({"info", dir.File("bad.shp")});
    const std::vector<std::string> lines = Lines(text.Out);
    ASSERT_GE(lines.size(), 2u);
    // The problems close the text form in frame order, so they are looked up from the end and the
    // lines before them may change freely.
    EXPECT_EQ(lines[lines.size() - 1].rfind("  problem:  frame 1, byte 32: ", 0), 0u) << text.Out;
    EXPECT_EQ(lines[lines.size() - 2].rfind("  problem:  frame 0, byte 56: ", 0), 0u) << text.Out;
}

TEST(CliConvert, ATDFileIsReplacedByTheTSLayoutOnlyWhenAskedFor)
{
    TTempDir dir;
    const std::vector<uint8_t> td = MakeTDFile(4, 2, {{0x80, {0xFE, 8, 0, 5, 0x80}}, {0x80, {0xFE, 8, 0, 6, 0x80}}});
    struct TCase {
        const char *Name;
        std::vector<std::string> Args; // after "convert"
        int Status;
    };
    const std::string in = dir.File("in.shp"), out = dir.File("out.shp");
    // Without --layout a TD/RA1 target is refused, whether it is the input itself or another file.
    // Naming either layout is enough to have it replaced.
    const TCase cases[] = {
        {"onto itself", {in, in}, 1},
        {"onto another TD/RA1 file", {dir.File("ts.shp"), out}, 1},
        {"onto itself with --layout ts", {in, in, "--layout", "ts"}, 0},
        {"onto a TD/RA1 file with --layout ts", {dir.File("ts.shp"), out, "--layout", "ts"}, 0},
        {"onto itself with --layout td", {out, out, "--layout", "td"}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // All three files are written again for each case, since a case that succeeds leaves a
        // converted file at its target.
        WriteBytes(in, td);
        WriteBytes(out, td);
        WriteBytes(dir.File("ts.shp"), SoundTS());
        std::vector<std::string> args = c.Args;
        args.insert(args.begin(), "convert");
        const TCliRun run = RunCommand(args);
        EXPECT_EQ(run.Status, c.Status) << run.Err;
        // The second argument is the output path in every row, also where it equals the input.
        const std::string target = c.Args[1];
        if (c.Status == 1) {
            // The refusal has to name the option that lets the user go ahead.
            EXPECT_NE(run.Err.find("--layout ts"), std::string::npos) << run.Err;
            EXPECT_EQ(ReadBytes(target), td) << "the TD/RA1 file is untouched";
        }
    }
}

TEST(CliEmbeddedPalette, ConvertAndHalveKeepIt)
{
    TTempDir dir;
    TPalette palette{};
    // All 256 entries differ, so a lost or reordered entry shows. Most values are not multiples of
    // 4, so a palette cut down to 6 bits a channel would not compare equal either.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(static_cast<uint8_t>(i), 3, static_cast<uint8_t>(255 - i));
    std::vector<uint8_t> file = SoundTS();
    const std::vector<uint8_t> extra = MakeExtraBlock(palette, RA2, stCameo);
    // The block with the palette, game and type follows the last byte of the ordinary file.
    file.insert(file.end(), extra.begin(), extra.end());
    WriteBytes(dir.File("in.shp"), file);

    ASSERT_EQ(RunCommand({"convert", dir.File("in.shp"), dir.File("out.shp")}).Status, 0);
    // halve is given no output path; it writes in_HALFED.shp beside its input.
    ASSERT_EQ(RunCommand({"halve", dir.File("in.shp")}).Status, 0);
    for (const char *name : {"out.shp", "in_HALFED.shp"}) {
        SCOPED_TRACE(name);
        const TSHP sprite = LoadFromFile(dir.File(name)).Sprite;
        EXPECT_TRUE(sprite.EmbeddedPalette);
        EXPECT_EQ(sprite.Palette, palette);
        EXPECT_EQ(sprite.Game, RA2);
        EXPECT_EQ(sprite.SpriteType, stCameo);
    }
}

} // namespace
