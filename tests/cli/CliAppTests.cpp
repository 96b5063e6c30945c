// SPDX-License-Identifier: MIT
// korvane-cli as an application: --version, --help on every command, the
// typed options' validators, and commands that fail before writing anything.
#include "CliRun.h"
#include "Options.h"
#include "Palette.h"
#include "Save.h"
#include "TestSupport.h"
#include "Version.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

using namespace korvane;

namespace {

namespace fs = std::filesystem;
using namespace korvane::cli;
using ::testing::HasSubstr;

// Runs the application through RunCommand and checks its status and both output streams, along
// with the choice tables and validators its options are built on. Status 0 is success, 1 a command
// that failed while running and 2 a usage error. The help and validator tests take their rows from
// parameter tables, so a new case is usually just a new row. The export tests share a fixture that
// saves a five-frame sprite and then arrange a failure before the first frame or at a chosen one.
// What they check is the state of the output folder as much as the message.
TEST(CliVersion, PrintsTheOneVersionAndSucceeds)
{
    const TCliRun r = RunCommand({"--version"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, std::string("korvane-cli ") + korvane::Version + "\n");
    EXPECT_EQ(r.Err, "");
    // regex_match needs the whole string to fit, so the version must be exactly four numbers with
    // dots between them and no suffix.
    EXPECT_TRUE(std::regex_match(korvane::Version, std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << korvane::Version;
}

TEST(CliHelp, TheTopLevelHelpIsTheUsageOnOut)
{
    for (const char *flag : {"--help", "-h"}) {
        const TCliRun r = RunCommand({flag});
        EXPECT_EQ(r.Status, 0) << flag;
        EXPECT_EQ(r.Err, "");
        EXPECT_THAT(r.Out, HasSubstr("usage: korvane-cli COMMAND ..."));
        EXPECT_THAT(r.Out, HasSubstr("halve FILE... [--shadows] [--compression 0|1|2|3]"));
        EXPECT_THAT(r.Out, HasSubstr("korvane-cli --version"));
    }
}

// A command and pieces of text its help must contain, matched exactly, spacing and value forms
// included.
struct THelpCase {
    const char *Command;
    std::vector<std::string> Options; // each must be described
};

// Empty on purpose: it only gives the parameter type a suite name to hang the tests on.
class CliCommandHelp : public ::testing::TestWithParam<THelpCase> {};

// The help describes the command's own options, goes to out, and runs
// nothing, even when the command's required arguments are missing.
TEST_P(CliCommandHelp, DescribesTheCommandAndRunsNothing)
{
    const THelpCase &c = GetParam();
    TTempDir dir;
    for (const char *flag : {"--help", "-h"}) {
        // The output folder is named so that a command that ran in spite of the flag could leave a
        // trace for the check below.
        const TCliRun r = RunCommand({c.Command, flag, "--out", dir.File("out")});
        EXPECT_EQ(r.Status, 0) << flag;
        EXPECT_EQ(r.Err, "");
        EXPECT_THAT(r.Out, HasSubstr(std::string("Usage: ") + c.Command));
        for (const std::string &option : c.Options)
            EXPECT_THAT(r.Out, HasSubstr(option)) << flag;
        EXPECT_FALSE(fs::exists(dir.File("out")));
    }
}

// The command serves as the test's name. GoogleTest accepts only letters, digits and underscores
// there, so a command with a hyphen would need its name changed in the lambda.
INSTANTIATE_TEST_SUITE_P(
    Commands, CliCommandHelp,
    ::testing::Values(THelpCase{"info", {"--json", "FILE"}},
                      THelpCase{"export",
                                {"--format raw|png", "--out DIR", "--palette FILE.pal", "--game td|ra1|ts|ra2",
                                 "--type animation|building|building-isosnow|building-isotemperate|building-isourban|"
                                 "cameo|unit",
                                 "--side-colour RRGGBB", "--luminosity -50..50", "--transparent-shadows", "--shadows"}},
                      THelpCase{"convert", {"IN", "OUT", "--compression 0|1|2|3", "--layout ts|td"}},
                      THelpCase{"halve", {"FILE", "--shadows", "--compression 0|1|2|3"}}),
    [](const ::testing::TestParamInfo<THelpCase> &row) { return std::string(row.param.Command); });

// Keeps the table's order, which the comparisons below depend on.
std::vector<std::string> Names(const TChoices &choices)
{
    std::vector<std::string> names;
    for (const auto &choice : choices)
        names.push_back(choice.first);
    return names;
}

TEST(CliChoices, NamesComeFromTheLibraryTablesInValueOrder)
{
    EXPECT_EQ(Names(GameChoices()), (std::vector<std::string>{"td", "ra1", "ts", "ra2"}));
    EXPECT_EQ(Names(SpriteTypeChoices()),
              (std::vector<std::string>{"animation", "building", "building-isosnow", "building-isotemperate",
                                        "building-isourban", "cameo", "unit"}));
    // In these tables a choice's number equals its position, as with "ra1" at 1 and "ra2" at 3.
    // Inserting a name in the middle would shift the numbers of those after it.
    for (const TChoices *choices : {&GameChoices(), &SpriteTypeChoices(), &CompressionChoices()})
        for (size_t i = 0; i < choices->size(); ++i)
            EXPECT_EQ((*choices)[i].second, static_cast<int>(i)) << (*choices)[i].first;
    // The layouts stay out of the loop because their numbers are the indexes of file formats and
    // need not match their positions.
    EXPECT_EQ(LayoutChoices(), (TChoices{{"ts", ToIndex(ffTS)}, {"td", ToIndex(ffTD)}}));
}

// One value put to one validator. Output is the text the validator must leave in its place, or
// nothing when the value must be refused.
struct TValidatorCase {
    const char *Name;
    CLI::Validator Validator;
    std::string Input;
    std::optional<std::string> Output; // none: refused
};

class CliValidators : public ::testing::TestWithParam<TValidatorCase> {};

TEST_P(CliValidators, AcceptExactlyTheNamedValuesAndPassOnTheirNumber)
{
    const TValidatorCase &c = GetParam();
    // A CLI11 validator takes its string by reference and may rewrite it, so it works on a copy:
    // "Ra2" goes in and "3" comes out.
    std::string value = c.Input;
    const std::string message = c.Validator(value);
    if (c.Output) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(value, *c.Output);
    } else {
        // A refusal is a non-empty message. Its wording is left open here, and so is what the
        // string holds afterwards.
        EXPECT_NE(message, "");
    }
}

// The flag given to Choice makes it ignore case, so "Building-IsoSnow" passes for a type while
// "TD" fails for a layout. Only names are accepted, never the number a name stands for, except
// that compression levels are themselves named by digits. WholeNumber reads decimal only: "010"
// becomes "10", not the octal 8.
INSTANTIATE_TEST_SUITE_P(
    Values, CliValidators,
    ::testing::Values(TValidatorCase{"game_lower", Choice(GameChoices(), true), "ra1", "1"},
                      TValidatorCase{"game_any_case", Choice(GameChoices(), true), "Ra2", "3"},
                      TValidatorCase{"game_number_refused", Choice(GameChoices(), true), "2", std::nullopt},
                      TValidatorCase{"game_unknown", Choice(GameChoices(), true), "ra3", std::nullopt},
                      TValidatorCase{"game_empty", Choice(GameChoices(), true), "", std::nullopt},
                      TValidatorCase{"type_any_case", Choice(SpriteTypeChoices(), true), "Building-IsoSnow", "2"},
                      TValidatorCase{"type_unit", Choice(SpriteTypeChoices(), true), "unit", "6"},
                      TValidatorCase{"type_number_refused", Choice(SpriteTypeChoices(), true), "3", std::nullopt},
                      TValidatorCase{"type_display_name_refused", Choice(SpriteTypeChoices(), true),
                                     "Building (IsoSnow)", std::nullopt},
                      TValidatorCase{"compression_3", Choice(CompressionChoices(), false), "3", "3"},
                      TValidatorCase{"compression_leading_zero", Choice(CompressionChoices(), false), "01",
                                     std::nullopt},
                      TValidatorCase{"compression_4", Choice(CompressionChoices(), false), "4", std::nullopt},
                      TValidatorCase{"layout_td", Choice(LayoutChoices(), false), "td", std::to_string(ToIndex(ffTD))},
                      TValidatorCase{"layout_case_matters", Choice(LayoutChoices(), false), "TD", std::nullopt},
                      TValidatorCase{"whole_low_edge", WholeNumber(-50, 50), "-50", "-50"},
                      TValidatorCase{"whole_leading_zero_is_decimal", WholeNumber(-50, 50), "010", "10"},
                      TValidatorCase{"whole_over", WholeNumber(-50, 50), "51", std::nullopt},
                      TValidatorCase{"whole_hex_refused", WholeNumber(-50, 50), "0x10", std::nullopt},
                      TValidatorCase{"whole_plus_refused", WholeNumber(-50, 50), "+5", std::nullopt},
                      TValidatorCase{"whole_trailing", WholeNumber(-50, 50), "5x", std::nullopt},
                      TValidatorCase{"whole_empty", WholeNumber(-50, 50), "", std::nullopt}),
    [](const ::testing::TestParamInfo<TValidatorCase> &row) { return std::string(row.param.Name); });

// Values the validators refuse are usage errors, before any file is read.
TEST(CliValidators, RefusedValuesAreUsageErrors)
{
    const std::vector<std::vector<std::string>> extras = {
        {"--game", "2"}, {"--type", "3"}, {"--luminosity", "0x10"}, {"--luminosity", "+5"}, {"--format", "PNG"},
    };
    for (const auto &extra : extras) {
        // Neither path exists, so a command that got as far as reading the file would end with
        // status 1 and not with the 2 expected here.
        std::vector<std::string> args = {"export", "/no/such/file.shp", "--out", "/no/such/dir", "--format", "png"};
        args.insert(args.end(), extra.begin(), extra.end());
        const TCliRun r = RunCommand(args);
        EXPECT_EQ(r.Status, 2) << extra[0] << " " << extra[1];
        EXPECT_THAT(r.Err, HasSubstr("see korvane-cli export --help"));
    }
}

// Export commands that fail leave nothing behind when the failure could be
// seen before the first frame, and say which frames were written otherwise.
class CliExportNoPartialOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The TD folder is made but left empty, so an iso palette is missing until a test writes
        // one.
        fs::create_directories(m_dir.File("palette/TD"));
        // Five 4 x 3 frames, so that frame 3 is drawn with the iso palette
        // when the sprite is an iso building.
        TSHP sprite;
        // Each frame has 4 x 3 = 12 pixels, which is why 12 are assigned below. The frames are
        // filled with 1 to 5 to tell them apart.
        sprite.AddFrames(5, 4, 3);
        for (int i = 0; i < 5; ++i)
            sprite.GetFrame(i).Pixels.assign(12, static_cast<uint8_t>(i + 1));
        SaveToFile(sprite, Input());
    }

    std::string Input() const { return m_dir.File("sprite.shp"); }
    std::string Out() const { return m_dir.File("out"); }
    // The folder given after the arguments is where the run looks for its palettes, so these tests
    // don't depend on palettes installed on the machine.
    TCliRun ExportIsoTD(const std::string &format = "png")
    {
        return RunCommand(
            {"export", "--format", format, Input(), "--out", Out(), "--game", "td", "--type", "building-isotemperate"},
            m_dir.File("palette"));
    }

    // GoogleTest builds a new fixture object for each test, so each starts with its own folder,
    // filled by SetUp, and without an output folder.
    TTempDir m_dir;
};

TEST_F(CliExportNoPartialOutput, AMissingIsoPaletteFailsBeforeAnyFrame)
{
    const TCliRun r = ExportIsoTD();
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr("isotem.pal"));
    EXPECT_FALSE(fs::exists(Out())) << "not even the folder";

    // With the palette there, every frame is written.
    WriteBytes(m_dir.File("palette/TD/isotem.pal"), std::vector<uint8_t>(768, 7));
    // The same command runs again over the same paths, which also shows that the failed run left
    // nothing in its way.
    const TCliRun again = ExportIsoTD();
    EXPECT_EQ(again.Status, 0) << again.Err;
    // Adding the digit to "frame_0000" gives the five-digit name only up to frame 9, enough for
    // five frames.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(fs::exists(Out() + "/frame_0000" + std::to_string(i) + ".png")) << i;
}

TEST_F(CliExportNoPartialOutput, AnUnreadablePaletteFileFailsBeforeTheFolderIsMade)
{
    const TCliRun r =
        RunCommand({"export", "--format", "png", Input(), "--out", Out(), "--palette", m_dir.File("missing.pal")});
    // The missing file is found when the command runs, so this is status 1 and not the 2 of a
    // usage error.
    EXPECT_EQ(r.Status, 1);
    EXPECT_THAT(r.Err, HasSubstr("missing.pal"));
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(CliExportNoPartialOutput, AnOutputFolderThatCannotBeMadeFailsBeforeAnyFrame)
{
    WriteBytes(Out(), {1, 2, 3}); // a file where the folder should be
    for (const char *format : {"raw", "png"}) {
        const TCliRun r = RunCommand({"export", "--format", format, Input(), "--out", Out() + "/sub"});
        EXPECT_EQ(r.Status, 1) << format;
        EXPECT_THAT(r.Err, HasSubstr("Cannot create folder \"" + Out() + "/sub\"")) << format;
        // The file standing in the way must keep its bytes. It is checked after each format, as
        // both runs meet the same obstacle.
        EXPECT_EQ(ReadBytes(Out()), (std::vector<uint8_t>{1, 2, 3}));
    }
}

struct TLaterFailure {
    int FailingFrame;    // a folder stands where this frame's file goes
    const char *Message; // what is said about the frames written
};

// The fixture is already a Test, so the parameter comes in through WithParamInterface.
// TestWithParam would bring in a second Test base.
class CliExportLaterFailure : public CliExportNoPartialOutput, public ::testing::WithParamInterface<TLaterFailure> {};

TEST_P(CliExportLaterFailure, SaysWhichFramesWereWritten)
{
    const TLaterFailure &c = GetParam();
    for (const char *format : {"raw", "png"}) {
        // Both formats use the same folder, so the frames and the blocking folder of the first are
        // cleared before the second.
        fs::remove_all(Out());
        const std::string blocker = Out() + "/frame_0000" + std::to_string(c.FailingFrame) + "." + format;
        // Making the inner folder also makes the output folder and the blocker. With something
        // inside it, the blocker can't be removed as an empty folder either.
        fs::create_directories(blocker + "/inside");
        const TCliRun r = RunCommand({"export", "--format", format, Input(), "--out", Out()});
        EXPECT_EQ(r.Status, 1) << format;
        // The newline is part of the match, so the message must end with the output folder.
        EXPECT_THAT(r.Err, HasSubstr(std::string(c.Message) + Out() + "\n")) << format;
        // With frame 3 blocked, frames 0 to 2 are files, 3 is the folder and 4 doesn't exist. So
        // the export stops at the first failure and doesn't skip past it.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(fs::is_regular_file(Out() + "/frame_0000" + std::to_string(i) + "." + format), i < c.FailingFrame)
                << format << " frame " << i;
    }
}

// The two rows cover both wordings: a failure at frame 1 leaves a single frame to report, and one
// at frame 3 leaves a range.
INSTANTIATE_TEST_SUITE_P(Frames, CliExportLaterFailure,
                         ::testing::Values(TLaterFailure{1, "korvane-cli: only frame 0 of 5 was written to "},
                                           TLaterFailure{3, "korvane-cli: only frames 0 to 2 of 5 were written to "}));

} // namespace
