// SPDX-License-Identifier: MIT
// korvane-cli edit, split-shadows, merge-shadows, repalette, palette-usage
// and diff, end to end in-process: diff against convert in every mode, the
// frames each operation changes, refusals that write nothing, and the exit
// statuses.
#include "CliRun.h"
#include "Load.h"
#include "PNGFile.h"
#include "Repalette.h"
#include "Save.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace korvane;

namespace {

namespace fs = std::filesystem;

// A TS unit of three body frames and their three shadows on an 8 x 6 canvas,
// every frame a picture of its own; the palette, game and type are in the
// file (EXTRA block), so that the reader knows it has shadow frames.
TSHP MakeUnit()
{
    TSHP sprite;
    sprite.Game = TS;
    sprite.SpriteType = stUnit;
    sprite.EmbeddedPalette = true;
    // Each channel is a multiple of 4, so WritePalette can store the colours in six bits without
    // loss. Red counts i % 64 and green i / 64, so no two entries share a colour and a mapping by
    // colour has one exact answer: 40 is (160, 0, 200), 60 is (240, 0, 200).
    for (size_t i = 0; i < sprite.Palette.size(); ++i)
        sprite.Palette[i] = RGBTriple(static_cast<uint8_t>(i % 64 * 4), static_cast<uint8_t>(i / 64 * 64), 200);
    sprite.Width = 8;
    sprite.Height = 6;
    sprite.Frames.resize(6);
    for (int f = 0; f < 6; ++f) {
        // The boxes are 3 x 2 and start at x 0 to 2 and y 0 or 1, so they stay inside the canvas
        // with empty canvas around them. The fill value 0 is overwritten at once.
        SetFrameBox(sprite, f, f % 3, f % 2, 3, 2, 0);
        // Frame f uses the five indices from 40 + f * 5, and the sixth pixel repeats the first:
        // frame 0 has 40 to 44, frame 5 has 65 to 69. No index occurs in two frames, which the
        // repalette and palette-usage tests count on.
        for (size_t k = 0; k < 6; ++k)
            sprite.GetFrame(f).Pixels[k] = static_cast<uint8_t>(40 + f * 5 + k % 5);
    }
    return sprite;
}

std::string WriteUnit(const TTempDir &dir, const std::string &name = "unit.shp")
{
    const std::string path = dir.File(name);
    SaveToFile(MakeUnit(), path);
    return path;
}

std::string ReadString(const std::string &path)
{
    // Turns the bytes into a string, the form in which RunCommandWithInput takes standard input.
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// The frame numbers of diff's "frame N: ..." lines, with " A"/" B" after a
// frame only in one sprite; the other lines as they are.
std::vector<std::string> Summary(const std::string &out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("frame ")) {
            // The number runs from after "frame " (6 characters) to the colon: in "frame 12: ..."
            // the colon is at 8, so 8 - 6 = 2 characters, "12", are kept. The rest of the line is
            // dropped, so the tables don't depend on how diff describes a change.
            const std::string number = line.substr(6, line.find(':') - 6);
            lines.push_back(line.ends_with("only in A")   ? number + " A"
                            : line.ends_with("only in B") ? number + " B"
                                                          : number);
        } else {
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> SampleSprites()
{
    std::vector<std::string> files;
    // Takes the regular files of the folder in whatever order the file system lists them, so
    // callers mustn't rely on the order.
    for (const auto &entry : fs::directory_iterator(fs::path(KORVANE_BIN_DIR) / "SHPs"))
        if (entry.is_regular_file() && entry.path().filename() != "empty.shp")
            files.push_back(entry.path().string());
    // The corpus is optional: without it, or without one of these files in it, the list is just
    // shorter.
    if (const std::optional<std::string> corpus = CorpusDir())
        for (const char *name : {"ts/gatick.shp", "ts/flameall.shp", "cnc/afld.shp"})
            if (fs::exists(fs::path(*corpus) / name))
                files.push_back((fs::path(*corpus) / name).string());
    return files;
}

TEST(CliDiff, AFileEqualsItsOwnConvertOutputInEveryMode)
{
    TTempDir dir;
    const std::vector<std::string> files = SampleSprites();
    // Guards against a loop over few or no files, which would pass without testing anything.
    ASSERT_GE(files.size(), 10u);
    for (const std::string &file : files) {
        for (const std::vector<std::string> &mode : std::vector<std::vector<std::string>>{
                 {"--compression", "0"}, {"--compression", "1"}, {"--compression", "2"}, {"--compression", "3"}}) {
            SCOPED_TRACE(file + " " + mode[1]);
            // Each mode overwrites the same output, so a diff sees the file of the convert just
            // before it.
            const std::string out = dir.File("converted.shp");
            std::vector<std::string> args{"convert", file, out};
            args.insert(args.end(), mode.begin(), mode.end());
            ASSERT_EQ(RunCommand(args).Status, 0);
            const TCliRun diff = RunCommand({"diff", file, out});
            EXPECT_EQ(diff.Status, 0) << diff.Out << diff.Err;
            EXPECT_EQ(diff.Out, "");
        }
    }
}

// One row of the edit table: the options for edit, then what diff must say about input and output.
// Name becomes part of the gtest name, so it has to be unique and made of letters and digits.
struct TOperationCase {
    const char *Name;
    std::vector<std::string> Operation;
    int Status;                    // of diff
    std::vector<std::string> Diff; // Summary of its lines
};

class CliEditDiff : public testing::TestWithParam<TOperationCase> {};

TEST_P(CliEditDiff, ListsTheFramesTheOperationChanged)
{
    const TOperationCase &c = GetParam();
    TTempDir dir;
    const std::string in = WriteUnit(dir), out = dir.File("out.shp");
    std::vector<std::string> args{"edit", in, out};
    args.insert(args.end(), c.Operation.begin(), c.Operation.end());
    const TCliRun edit = RunCommand(args);
    ASSERT_EQ(edit.Status, 0) << edit.Err;
    // A successful edit is silent on standard output, which it needs for the sprite when OUT is
    // "-".
    EXPECT_EQ(edit.Out, "");
    const TCliRun diff = RunCommand({"diff", in, out});
    EXPECT_EQ(diff.Status, c.Status) << diff.Err;
    EXPECT_EQ(Summary(diff.Out), c.Diff) << diff.Out;
}

// Diff compares by position, so frames that moved up or down count as changed. Deleting 1 leaves
// b0 b2 s0 s2: positions 1 to 3 now hold other pictures, and 4 and 5 exist only in A. Reversing
// 0-2 leaves the middle of each half in place, so 1 and 4 are missing from the list. With
// --stored-frames the six frames are reversed as one row, which exchanges bodies and shadows.
// InOrder comes out equal because the deletion removes the frame just inserted.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliEditDiff,
    testing::Values(
        // Frames b0 b1 b2 s0 s1 s2: the numbers count b0 to b2, each with its shadow.
        TOperationCase{"Delete", {"--delete", "1"}, 1, {"frames: 6 in A, 4 in B", "1", "2", "3", "4 A", "5 A"}},
        TOperationCase{"Keep", {"--keep", "1-2"}, 1, {"frames: 6 in A, 4 in B", "0", "1", "2", "3", "4 A", "5 A"}},
        TOperationCase{
            "Insert", {"--insert", "1"}, 1, {"frames: 6 in A, 8 in B", "1", "2", "3", "4", "5", "6 B", "7 B"}},
        TOperationCase{"Duplicate", {"--duplicate", "2"}, 1, {"frames: 6 in A, 8 in B", "3", "4", "5", "6 B", "7 B"}},
        TOperationCase{"Move", {"--move", "0:2"}, 1, {"0", "1", "2", "3", "4", "5"}},
        TOperationCase{"Reverse", {"--reverse", "0-2"}, 1, {"0", "2", "3", "5"}},
        TOperationCase{"ReverseStored", {"--reverse", "all", "--stored-frames"}, 1, {"0", "1", "2", "3", "4", "5"}},
        TOperationCase{"Flip", {"--flip", "h:1"}, 1, {"1", "4"}},
        TOperationCase{"Shift", {"--shift", "-1,0:2"}, 1, {"2", "5"}},
        TOperationCase{"ResizeKeepsThePictures", {"--resize", "10x8:top-left"}, 1, {"canvas: 8 x 6 in A, 10 x 8 in B"}},
        TOperationCase{"CropKeepsThePictures", {"--crop"}, 0, {}},
        TOperationCase{"InOrder", {"--insert", "0", "--delete", "0"}, 0, {}},
        TOperationCase{"ReverseTwice", {"--reverse", "all", "--reverse", "all"}, 0, {}}),
    [](const auto &row) { return std::string(row.param.Name); });

TEST(CliEdit, AppendsAFileAndReadsAndWritesStandardStreams)
{
    TTempDir dir;
    const std::string in = WriteUnit(dir);
    // The first "-" reads the sprite from standard input and the second writes the result to
    // standard output, so edit.Out holds the bytes of a sprite file.
    const TCliRun edit = RunCommandWithInput({"edit", "-", "-", "--append", in}, ReadString(in));
    ASSERT_EQ(edit.Status, 0) << edit.Err;
    const TSHP result = LoadBytes(std::vector<uint8_t>(edit.Out.begin(), edit.Out.end())).Sprite;
    const TSHP unit = MakeUnit();
    // The bodies of both files have to come before the shadows, or the second half would no longer
    // be the shadows of the first. In the loop, f = 4 gives 4 % 3 = 1, which is b1, and f = 10
    // gives 1 + 3 = 4, which is s1.
    ASSERT_EQ(result.FrameCount(), 12);
    // b0 b1 b2 b0 b1 b2, then the shadows in the same order.
    for (int f = 0; f < 12; ++f)
        EXPECT_TRUE(result.GetFrame(f) == unit.GetFrame((f % 6) % 3 + (f >= 6 ? 3 : 0))) << f;
}

// One row of the refusal table. Status 2 is for a command line that is wrong in itself, 1 for one
// that is well formed but fails on the sprite or a file.
struct TRefusalCase {
    const char *Name;
    std::vector<std::string> Args; // after "edit IN OUT"
    int Status;
    // Part of the error text, searched for anywhere in it.
    const char *Message;
};

class CliEditRefusal : public testing::TestWithParam<TRefusalCase> {};

TEST_P(CliEditRefusal, WritesNothing)
{
    const TRefusalCase &c = GetParam();
    TTempDir dir;
    const std::string in = WriteUnit(dir), out = dir.File("out.shp");
    std::vector<std::string> args{"edit", in, out};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TCliRun run = RunCommand(args);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
    // Holds for LaterOperationRefused too: its --reverse succeeds before --keep fails, so nothing
    // may be written until the last operation has worked.
    EXPECT_FALSE(fs::exists(out));
}

// The frame numbers count bodies, so --delete 3 is out of range although six frames are stored. A
// size of 0x9 can be read as a size and fails later, with 1, while an unknown anchor fails with 2.
// KORVANE_BIN_DIR has to be a string literal, since it is joined to the path after it at compile
// time.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliEditRefusal,
    testing::Values(
        TRefusalCase{"NoOperation", {}, 2, "edit needs at least one operation"},
        TRefusalCase{"PastTheBodyFrames", {"--delete", "3"}, 1, "not one of the sprite's 3 body frames (0-2)"},
        TRefusalCase{"LaterOperationRefused", {"--reverse", "all", "--keep", "2-5"}, 1, "--keep 2-5: Frames 2 to 5"},
        TRefusalCase{"BackwardsList", {"--delete", "2-1"}, 2, "runs backwards"},
        TRefusalCase{"NotANumber", {"--keep", "x"}, 2, "--keep needs a whole number, not x"},
        TRefusalCase{"MoveWithoutTarget", {"--move", "1"}, 2, "--move needs RANGE:TO"},
        TRefusalCase{"UnknownAnchor", {"--resize", "9x9:middle"}, 2, "unknown anchor middle"},
        TRefusalCase{"ResizeToNothing", {"--resize", "0x9"}, 1, "outside 1 to 65535"},
        TRefusalCase{"FlipAxis", {"--flip", "d"}, 2, "--flip needs h or v"},
        TRefusalCase{"AppendAnotherCanvas", {"--append", KORVANE_BIN_DIR "/SHPs/td-tank.shp"}, 1, "48 x 40"},
        TRefusalCase{"AppendNothing", {"--append", "no such file.shp"}, 1, "no such file.shp"},
        TRefusalCase{"CompressionWithTD",
                     {"--crop", "--layout", "td", "--compression", "1"},
                     2,
                     "--compression only goes with --layout ts"}),
    [](const auto &row) { return std::string(row.param.Name); });

TEST(CliShadows, SplitAndMergeGiveTheSpriteBack)
{
    TTempDir dir;
    const std::string in = WriteUnit(dir), body = dir.File("body.shp"), shadow = dir.File("shadow.shp"),
                      merged = dir.File("merged.shp");
    ASSERT_EQ(RunCommand({"split-shadows", in, body, shadow}).Status, 0);
    EXPECT_EQ(LoadFromFile(body).Sprite.FrameCount(), 3);
    // The first frame of the shadow file is frame 3 of the unit, the shadow of body 0.
    EXPECT_TRUE(LoadFromFile(shadow).Sprite.GetFrame(0) == MakeUnit().GetFrame(3));
    ASSERT_EQ(RunCommand({"merge-shadows", body, shadow, merged}).Status, 0);
    // An empty diff here covers the game and the palette as well as the frames, so they have to
    // survive both steps.
    const TCliRun diff = RunCommand({"diff", in, merged});
    EXPECT_EQ(diff.Status, 0) << diff.Out;

    // A sprite without shadow frames, or with --type animation, has nothing to split.
    const TCliRun refused = RunCommand({"split-shadows", in, body, shadow, "--type", "animation"});
    // --type overrides the type stored in the file, which says unit.
    EXPECT_EQ(refused.Status, 1);
    EXPECT_NE(refused.Err.find("has no shadow frames"), std::string::npos) << refused.Err;
    // merge-shadows takes each frame of its first file as a body, so the whole unit counts as 6
    // bodies against the 3 frames of body.shp.
    const TCliRun unequal = RunCommand({"merge-shadows", in, body, merged});
    EXPECT_EQ(unequal.Status, 1);
    EXPECT_NE(unequal.Err.find("6 body frames and 3 shadow frames"), std::string::npos) << unequal.Err;
}

// A palette file of the 6-bit values of palette.
void WritePalette(const std::string &path, const TPalette &palette)
{
    // Three bytes an entry, each a channel divided by 4: 200 is stored as 50 and read back as 200.
    // A value that isn't a multiple of 4 would come back rounded down.
    std::vector<uint8_t> bytes;
    for (const TRGB &c : palette)
        bytes.insert(bytes.end(),
                     {static_cast<uint8_t>(c.R / 4), static_cast<uint8_t>(c.G / 4), static_cast<uint8_t>(c.B / 4)});
    WriteBytes(path, bytes);
}

TEST(CliRepalette, MapsByColourKeepsShadowFramesAndReports)
{
    TTempDir dir;
    const TSHP unit = MakeUnit(); // a palette of 6-bit values, as palette files hold them
    const std::string in = dir.File("unit.shp"), out = dir.File("out.shp"), pal = dir.File("target.pal");
    SaveToFile(unit, in);
    TPalette target = unit.Palette;
    // The colour of 40 now sits at 60, so a body pixel of 40 has to become 60. The bodies use 40
    // to 54, so this is the one index that changes.
    std::swap(target[40], target[60]); // 40 is used by frame 0, 60 is not used by a body frame
    WritePalette(pal, target);

    // Without --from the source colours come from the palette embedded in the sprite.
    const TCliRun run = RunCommand({"repalette", in, out, "--palette", pal, "--game", "ra2", "--report"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("changed: 1 of "), std::string::npos) << run.Out;
    const TSHP result = LoadFromFile(out).Sprite;
    EXPECT_EQ(result.Game, RA2);
    EXPECT_EQ(result.Palette, target);
    EXPECT_EQ(result.GetFrame(0).Pixels[0], 60);
    EXPECT_EQ(result.GetFrame(3).Pixels[0], unit.GetFrame(3).Pixels[0]); // a shadow frame
    // The summary shows that shadow frames are kept: frame 4 is a shadow that uses index 60 (40 +
    // 4 * 5), which would turn into 40 if it were mapped, yet only frame 0 is listed.
    const TCliRun diff = RunCommand({"diff", in, out});
    EXPECT_EQ(diff.Status, 1);
    EXPECT_EQ(Summary(diff.Out),
              (std::vector<std::string>{"0", "palette: entries 40 60 differ", "game: TS in A, RA2 in B"}));

    // Kept: 40 stays, and the same palette changes nothing.
    ASSERT_EQ(RunCommand({"repalette", in, out, "--palette", pal, "--keep", "40,41"}).Status, 0);
    EXPECT_EQ(LoadFromFile(out).Sprite.GetFrame(0).Pixels[0], 40);
    const std::string same = dir.File("same.pal");
    WritePalette(same, unit.Palette);
    // No --game this time, so the game stays TS and diff finds nothing to list.
    ASSERT_EQ(RunCommand({"repalette", in, out, "--palette", same}).Status, 0);
    EXPECT_EQ(RunCommand({"diff", in, out}).Status, 0);

    // Indices end at 255. As in the edit table, a value out of range gives 1, while the two wrong
    // option sets below give 2.
    EXPECT_EQ(RunCommand({"repalette", in, out, "--palette", pal, "--keep", "256"}).Status, 1);
    // The report goes to standard output, where it would mix with the sprite that "-" sends there.
    EXPECT_EQ(RunCommand({"repalette", in, "-", "--palette", pal, "--report"}).Status, 2);
    // --palette is required.
    EXPECT_EQ(RunCommand({"repalette", in, out}).Status, 2);
    const TCliRun help = RunCommand({"repalette", "--help"});
    EXPECT_NE(help.Out.find("side colour    176-191  80-95   16-31"), std::string::npos) << help.Out;
}

// The manual page shows the library's one class table, line by line.
TEST(CliRepalette, TheManualPageShowsTheClassTable)
{
    std::string page = ReadString(KORVANE_MAN_PAGE);
    // The page's source writes a hyphen as a backslash and a hyphen. Each pass erases one
    // backslash, so the loop ends when none is left before a hyphen and ranges read as in the
    // table.
    for (size_t at; (at = page.find("\\-")) != std::string::npos;)
        page.erase(at, 1);
    std::istringstream table(IndexClassTable());
    // The newline is part of the search, so extra text at the end of a table line on the page
    // fails as well.
    for (std::string line; std::getline(table, line);)
        EXPECT_NE(page.find(line + "\n"), std::string::npos) << line;
}

TEST(CliPaletteUsage, PrintsTotalClassesAndFrames)
{
    TTempDir dir;
    const std::string in = WriteUnit(dir);
    const TCliRun run = RunCommand({"palette-usage", in});
    ASSERT_EQ(run.Status, 0) << run.Err;
    // Six frames of five indices give 30, 40 to 69, and the empty canvas around the boxes adds
    // index 0, which makes 31.
    EXPECT_NE(run.Out.find("game: TS\ntotal: 0 40-69 (31 indices)\n"), std::string::npos) << run.Out;
    // A class with no index in use keeps its line, with an empty list.
    EXPECT_NE(run.Out.find("side colour: \nunlit: \nframe 0: 0 40-44\n"), std::string::npos) << run.Out;
    // --game overrides the game in the file, so the output says TD for a TS sprite.
    const TCliRun json = RunCommand({"palette-usage", "--json", "--game", "td", in});
    ASSERT_EQ(json.Status, 0);
    const nlohmann::json value = nlohmann::json::parse(json.Out);
    EXPECT_EQ(value["game"], "TD");
    // The unused class has to be present as an empty array. value is const, and the const
    // operator[] of nlohmann::json requires the key to exist.
    EXPECT_EQ(value["classes"]["cycling water"], nlohmann::json::array());
    EXPECT_EQ(value["frames"].size(), 6u);
    EXPECT_EQ(value["frames"][5], (std::vector<int>{0, 65, 66, 67, 68, 69}));
}

TEST(CliDiff, JsonImagesAndTrouble)
{
    TTempDir dir;
    const std::string in = WriteUnit(dir), out = dir.File("out.shp"), images = dir.File("images");
    // Flipping body 2 takes its shadow, frame 5, along, so two frames differ.
    ASSERT_EQ(RunCommand({"edit", in, out, "--flip", "v:2"}).Status, 0);
    const TCliRun json = RunCommand({"diff", in, out, "--json", "--image", images});
    ASSERT_EQ(json.Status, 1) << json.Err;
    const nlohmann::json value = nlohmann::json::parse(json.Out);
    EXPECT_EQ(value["equal"], false);
    ASSERT_EQ(value["frames"].size(), 2u);
    EXPECT_EQ(value["frames"][1]["frame"], 5);
    // The game is the same in both files, which the JSON gives as null instead of leaving the key
    // out.
    EXPECT_EQ(value["game"], nullptr);
    EXPECT_TRUE(fs::exists(fs::path(images) / "frame-0002.png"));
    EXPECT_TRUE(fs::exists(fs::path(images) / "frame-0005.png"));
    // One image for each differing frame, and none for the equal ones.
    EXPECT_EQ(std::distance(fs::directory_iterator(images), fs::directory_iterator()), 2);
    const TPNGImage image = LoadPNGFile((fs::path(images) / "frame-0002.png").string());
    // The image is as wide as the canvas, not as the 3-pixel box of the frame.
    EXPECT_EQ(image.Width, 8);

    // Status 1 already means that the sprites differ, so trouble of any kind below gives 2, even a
    // missing file, for which edit --append gives 1.
    EXPECT_EQ(RunCommand({"diff", in, dir.File("missing.shp")}).Status, 2);
    WriteBytes(dir.File("text.shp"), {'n', 'o'});
    EXPECT_EQ(RunCommand({"diff", dir.File("text.shp"), in}).Status, 2);
    // Standard input can be read once, so it can't stand for both sprites.
    EXPECT_EQ(RunCommand({"diff", "-", "-"}).Status, 2);
    EXPECT_EQ(RunCommand({"diff", in}).Status, 2);
    // A plain file stands where the image folder would have to be made.
    WriteBytes(dir.File("file"), {1});
    EXPECT_EQ(RunCommand({"diff", in, out, "--image", dir.File("file")}).Status, 2);
    const TCliRun same = RunCommandWithInput({"diff", in, "-"}, ReadString(in));
    EXPECT_EQ(same.Status, 0) << same.Err;
}

} // namespace
