// SPDX-License-Identifier: MIT
// korvane-cli halve, run in-process.
#include "CliRun.h"
#include "Halve.h"
#include "HalveFiles.h"
#include "HalvingFixtures.h"
#include "Load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

TEST(CliHalve, WritesWhatGoWouldAndPrintsThePath)
{
    TTempDir dir;
    WriteBytes(dir.File("tank.shp"), MakeHalvingSource(10));
    const TCliRun r = RunCommand({"halve", dir.File("tank.shp")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, dir.File("tank_HALFED.shp") + "\n");
    EXPECT_EQ(r.Err, "");
    // Read before HalveFile is called, because that call writes to the same name and the command's
    // own bytes would be gone.
    const std::vector<uint8_t> fromCli = ReadBytes(dir.File("tank_HALFED.shp"));

    // The same file the shared operation writes with the window's defaults.
    HalveFile(dir.File("tank.shp"), false, cmAuto);
    EXPECT_EQ(ReadBytes(dir.File("tank_HALFED.shp")), fromCli);
    const TSHP source = LoadFromFile(dir.File("tank.shp")).Sprite;
    const TSHP result = LoadFromFile(dir.File("tank_HALFED.shp")).Sprite;
    // Without the shadow option the ten frames are one run, of which each second one stays,
    // starting with frame 0.
    EXPECT_EQ(KeptFramesMismatch(result, source, {0, 2, 4, 6, 8}), "");
}

TEST(CliHalve, ShadowsAndCompressionOptions)
{
    TTempDir dir;
    WriteBytes(dir.File("TANK.SHP"), MakeHalvingSource(10));
    // The options stand on both sides of the file name, so their place doesn't matter. The output
    // keeps the stem's upper case but gets a lower-case extension.
    const TCliRun r = RunCommand({"halve", "--compression", "2", dir.File("TANK.SHP"), "--shadows"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out, dir.File("TANK_HALFED.shp") + "\n");
    // With --shadows the two halves are thinned separately: 0 to 4 leave three frames and 5 to 9
    // leave three more. Taken as one run, ten frames would leave five.
    const std::vector<uint16_t> flags = TSFrameFlags(ReadBytes(dir.File("TANK_HALFED.shp")));
    ASSERT_EQ(flags.size(), 6u); // 0, 2, 4 and 5, 7, 9
    for (uint16_t f : flags)
        EXPECT_TRUE(f & 2);
    const TSHP source = LoadFromFile(dir.File("TANK.SHP")).Sprite;
    const TSHP result = LoadFromFile(dir.File("TANK_HALFED.shp")).Sprite;
    EXPECT_EQ(KeptFramesMismatch(result, source, {0, 2, 4, 5, 7, 9}), "");

    // This run replaces the output of the first, so the flags read next are its own. Bit value 2
    // was set in each frame under compression 2 and must now be clear in each.
    ASSERT_EQ(RunCommand({"halve", dir.File("TANK.SHP"), "--compression", "3"}).Status, 0);
    for (uint16_t f : TSFrameFlags(ReadBytes(dir.File("TANK_HALFED.shp"))))
        EXPECT_FALSE(f & 2);
}

TEST(CliHalve, FailuresAreOneLineOnStderrWithStatusOne)
{
    TTempDir dir;
    // One frame is just under the least number that can be halved, so the file loads but the
    // operation refuses it.
    WriteBytes(dir.File("one.shp"), MakeHalvingSource(1));
    struct TCase {
        std::string File;
        std::string Says;
    };
    const TCase cases[] = {
        {dir.File("one.shp"), "Error: Less than 2 frames!"},
        {dir.File("missing.shp"), "missing.shp"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.File);
        const TCliRun r = RunCommand({"halve", c.File});
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Out, "");
        // The message starts with the program's name and the path exactly as it was given; the
        // count further down allows a single line break.
        EXPECT_TRUE(r.Err.starts_with("korvane-cli: " + c.File + ": ")) << r.Err;
        EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        // HalvedFileName gives the name a success would have written, so this shows that a failure
        // leaves no output behind.
        EXPECT_FALSE(fs::exists(HalvedFileName(c.File)));
    }
}

TEST(CliHalve, UsageErrorsGiveStatusTwoAndAHintToTheHelp)
{
    TTempDir dir;
    WriteBytes(dir.File("tank.shp"), MakeHalvingSource(4));
    const std::string file = dir.File("tank.shp");
    // The cases are no file, two files, compression values outside the accepted ones, a number
    // with a leading zero, an option without its value, and --shadow, which shows that a shortened
    // option name isn't taken for --shadows.
    const std::vector<std::vector<std::string>> cases = {
        {"halve"},
        {"halve", file, file},
        {"halve", file, "--compression", "4"},
        {"halve", file, "--compression", "-1"},
        {"halve", file, "--compression", "x"},
        {"halve", file, "--compression", "01"},
        {"halve", file, "--compression"},
        {"halve", file, "--shadow"},
    };
    for (const auto &args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TCliRun r = RunCommand(args);
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Out, "");
        EXPECT_NE(r.Err.find("see korvane-cli halve --help"), std::string::npos) << r.Err;
    }
    // The sprite has four frames and could be halved, so a missing output means the arguments were
    // refused before any work was done.
    EXPECT_FALSE(fs::exists(dir.File("tank_HALFED.shp")));
}

} // namespace
