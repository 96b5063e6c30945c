// SPDX-License-Identifier: MIT
// korvane-cli info and raw export, run in-process.
#include "CliRun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace korvane;

namespace {

// Runs info and raw export in-process on small sprites built in memory, then on a corpus folder if
// there is one. Lines cuts the printed text up, so that tests can count lines and look at them by
// position. The info tests parse the JSON lines from standard output and look for messages and the
// closing summary on standard error. The corpus test takes its expected values and frame hashes
// from expected.json, and is skipped without the folder.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line feed and adds no empty entry after the last one, so "a\nb\n" gives
    // two lines and an empty text gives none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(CliInfo, JsonHasExactlyTheDocumentedKeys)
{
    TTempDir dir;
    // One frame whose 2 x 1 box lies at 2, 3 on a 60 x 48 canvas. It comes back below as the box
    // [2, 3, 2, 1].
    WriteBytes(dir.File("tank.sno"), MakeTSFile(60, 48, {TTSFrameSpec{2, 3, 2, 1, 0, {12, 5}, false}}));
    const TCliRun r = RunCommand({"info", "--json", dir.File("tank.sno")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const auto lines = Lines(r.Out);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json j = nlohmann::json::parse(lines[0]);
    std::vector<std::string> keys;
    for (const auto &item : j.items())
        keys.push_back(item.key());
    // Sorted so that the comparison doesn't depend on key order. It is exact both ways: a key
    // added to the output fails the test just as a missing one does.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"boxes", "embedded_palette", "file", "format", "frames", "game", "height",
                                              "sprite_type", "theater", "width"}));
    EXPECT_EQ(j["file"], dir.File("tank.sno"));
    EXPECT_EQ(j["format"], "ts");
    EXPECT_EQ(j["width"], 60);
    EXPECT_EQ(j["height"], 48);
    EXPECT_EQ(j["frames"], 1);
    // The fixture sets no game, type or theater. The command works these out from what it is
    // given: the canvas size, the frame and the file name.
    EXPECT_EQ(j["game"], "RA2");
    EXPECT_EQ(j["sprite_type"], "Cameo");
    EXPECT_EQ(j["theater"], "Snow");
    EXPECT_EQ(j["embedded_palette"], false);
    EXPECT_EQ(j["boxes"], nlohmann::json::parse("[[2, 3, 2, 1]]"));
}

TEST(CliInfo, StatusOneForUnreadableOrUnrecognisedFilesButEveryFileIsReported)
{
    TTempDir dir;
    WriteBytes(dir.File("good.shp"), MakeTSFile(4, 4, {TTSFrameSpec{0, 0, 1, 1, 0, {1}, false}}));
    // Twenty zero bytes can be read but aren't recognised as a sprite, unlike missing.shp, which
    // can't be opened at all.
    WriteBytes(dir.File("junk.shp"), std::vector<uint8_t>(20, 0));
    const TCliRun r =
        RunCommand({"info", "--json", dir.File("junk.shp"), dir.File("missing.shp"), dir.File("good.shp")});
    EXPECT_EQ(r.Status, 1);
    const auto out = Lines(r.Out);
    // The junk file still gets its JSON line, with format "none", while the missing one gets none.
    // The good file comes last, which shows that earlier failures don't stop the run.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(out[0])["format"], "none");
    EXPECT_EQ(nlohmann::json::parse(out[1])["format"], "ts");
    const auto err = Lines(r.Err);
    // One line for each of the two failed files in argument order, then the summary. Its 3 files
    // include the failed ones, and its 1 frame is that of good.shp.
    ASSERT_EQ(err.size(), 3u);
    EXPECT_NE(err[0].find("junk.shp"), std::string::npos);
    EXPECT_NE(err[1].find("missing.shp"), std::string::npos);
    EXPECT_EQ(err[2], "korvane-cli: 3 files, 1 frame, 0 warnings, 2 failed");
}

TEST(CliInfo, TextOutputNamesTheFieldsInWords)
{
    TTempDir dir;
    WriteBytes(dir.File("a.shp"), MakeTDFile(2, 2, {TTDFrameSpec{0x80, {0xFE, 4, 0, 1, 0x80}, -1}}));
    const TCliRun r = RunCommand({"info", dir.File("a.shp")});
    ASSERT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("format:   td"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Tiberian Dawn"), std::string::npos);
    EXPECT_NE(r.Out.find("box 0, 0, 2 x 2"), std::string::npos);
}

TEST(CliUsage, UsageErrorsReturnTwoWithOneLineAndAHint)
{
    // In order: no command, an unknown command, no file, an unknown option, no --out, an unknown
    // format, and --out without its folder.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"info"},
        {"info", "--bogus", "x.shp"},
        {"export", "--format", "raw", "x.shp"},
        {"export", "--format", "jpeg", "x.shp", "--out", "d"},
        {"export", "--format", "raw", "--out"},
    };
    for (const auto &args : cases) {
        const TCliRun r = RunCommand(args);
        EXPECT_EQ(r.Status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(Lines(r.Err).size(), 2u) << r.Err;
        // The hint names the command once it is known, as in "see korvane-cli export --help". The
        // space belongs to the command part, so the general hint has a single space before --help.
        const std::string command = args.empty() || args[0] == "frobnicate" ? "" : args[0] + " ";
        EXPECT_EQ(Lines(r.Err).back(), "see korvane-cli " + command + "--help") << r.Err;
    }
}

TEST(CliExportRaw, WritesEveryCanvasAndZerosForFramesWithoutPixels)
{
    TTempDir dir;
    // The first frame holds 7 and 8 in a 2 x 1 box at 1, 1 of a 3 x 2 canvas. The second has an
    // empty box and no pixels.
    WriteBytes(dir.File("s.shp"),
               MakeTSFile(3, 2, {TTSFrameSpec{1, 1, 2, 1, 0, {7, 8}, false}, TTSFrameSpec{0, 0, 0, 0, 0, {}, true}}));
    const TCliRun r = RunCommand({"export", "--format", "raw", dir.File("s.shp"), "--out", dir.File("out")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The export holds the whole canvas, not the box: 7 lands at 1 * 3 + 1 = 4, with zeros before
    // it.
    EXPECT_EQ(ReadBytes(dir.File("out/frame_00000.raw")), (std::vector<uint8_t>{0, 0, 0, 0, 7, 8}));
    EXPECT_EQ(ReadBytes(dir.File("out/frame_00001.raw")), std::vector<uint8_t>(6, 0));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/frame_00002.raw")));

    const TCliRun missing = RunCommand({"export", "--format", "raw", dir.File("nope.shp"), "--out", dir.File("out2")});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_NE(missing.Err.find("nope.shp"), std::string::npos);
}

// info --json and export --format raw against the independent decoder.
TEST(CliCorpus, InfoAndRawExportAgreeWithTheExpectedResults)
{
    const auto dir = CorpusDir();
    if (!dir)
        GTEST_SKIP() << "no corpus folder";
    std::ifstream in(*dir + "/expected.json");
    const nlohmann::json expected = nlohmann::json::parse(in);
    TTempDir out;
    for (const auto &entry : expected.at("files")) {
        const std::string file = *dir + "/" + entry.at("file").get<std::string>();
        SCOPED_TRACE(file);
        const TCliRun info = RunCommand({"info", "--json", file});
        const bool recognised = entry.at("format") != "none";
        // An unrecognised file gives status 1 but still prints its JSON, so the fields below are
        // compared for it as well.
        EXPECT_EQ(info.Status, recognised ? 0 : 1);
        const nlohmann::json j = nlohmann::json::parse(info.Out);
        for (const char *key : {"format", "width", "height", "frames", "boxes"})
            EXPECT_EQ(j.at(key), entry.at(key)) << key;
        if (!recognised)
            continue;
        // A folder for each corpus file, because the frame numbers start again at 00000 with every
        // export.
        const std::string target = out.File(entry.at("file").get<std::string>());
        const TCliRun raw = RunCommand({"export", "--format", "raw", file, "--out", target});
        // ASSERT leaves the whole test, so the remaining corpus files aren't looked at after a
        // failed export. The EXPECT checks let the loop go on.
        ASSERT_EQ(raw.Status, 0) << raw.Err;
        const auto &hashes = entry.at("frame_sha256");
        for (size_t i = 0; i < hashes.size(); ++i) {
            // Large enough for any index: 7 characters before the number, up to 20 digits of a
            // 64-bit size_t, 4 for ".raw" and the closing zero make 32.
            char name[32];
            std::snprintf(name, sizeof name, "/frame_%05zu.raw", i);
            const std::vector<uint8_t> bytes = ReadBytes(target + name);
            EXPECT_EQ(Sha256Hex(bytes.data(), bytes.size()), hashes[i].get<std::string>()) << name;
        }
    }
}

} // namespace
