// SPDX-License-Identifier: MIT
// korvane-cli report: the folder header report on standard output.
#include "CliRun.h"
#include "Report.h"
#include "ReportCommand.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace korvane;
using namespace korvane::cli;
namespace fs = std::filesystem;

namespace {

// Runs the folder report over a few tiny files and compares the printed text in full.
// RunReportCommand hands the options straight to RunReport, while CommandLineOptions goes through
// the parser and expects the same text. The report goes to standard output and the count of files
// to standard error. BLine and ALine are the frame lines expected for the fixture's two sprites,
// so they must change along with TSFile.
struct TRun {
    int Status;
    std::string Out, Err;
};

TRun RunReportCommand(const TReportOptions &options)
{
    std::ostringstream out, err;
    const int status = RunReport(options, out, err);
    return {status, out.str(), err.str()};
}

// A TS/RA2 sprite of one w x 8 frame with the given flags, and its data.
std::vector<uint8_t> TSFile(uint16_t w, uint16_t flags)
{
    TBytes b;
    // The file header is 8 bytes: a zero, the width, the height of 8 and one frame.
    b.U16(0).U16(w).U16(8).U16(1);
    // The frame header is 24 bytes: the box, the flags, three unused fields here left at 0, and
    // the data offset. 8 + 24 = 32 is the offset 0x20.
    b.U16(0).U16(0).U16(w).U16(8).U16(flags).U16(0).U32(0).U32(0).U32(0x20);
    b.Zeros(size_t(w) * 8); // the frame's rows, at 0x20
    return b.Data();
}

class CliReport : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir.File("sub"));
        // The two sprites differ in width and flags. This one, with flags 0x13, is in the report
        // of interesting frames, and a.SHP with flags 3 is not.
        WriteBytes(m_dir.File("sub/b.shp"), TSFile(3, 0x13));
        WriteBytes(m_dir.File("a.SHP"), TSFile(2, 3));
        // Three bytes are too few for a sprite. The file is counted as processed and as ignored.
        WriteBytes(m_dir.File("junk.win"), {1, 2, 3});
    }
    TTempDir m_dir;
};

// The columns are the box position and size, the flags in hex, fields that are 0 in TSFile, and
// last the data offset 0x20.
const std::string BLine = "Frame 0000:    0,   0    3 x    8 0013 0000 000,000,000,000 00000000 00000020";
const std::string ALine = "Frame 0000:    0,   0    2 x    8 0003 0000 000,000,000,000 00000000 00000020";

TEST_F(CliReport, PrintsTheLinesWithLineFeedsAndTheSummaryOnStderr)
{
    const TRun r = RunReportCommand({m_dir.Path(), false, false});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // The file in the subfolder comes before the one at the top, with its path relative to the
    // folder. An empty line ends the block of each file.
    EXPECT_EQ(r.Out, "sub/b.shp 3x8 Count: 1\n" + BLine + "\n\na.SHP 2x8 Count: 1\n" + ALine + "\n\n");
    EXPECT_EQ(r.Err, "3 SHP(s) Processed. 1 SHP(s) ignored (Not TD/TS SHP)\n");
}

TEST_F(CliReport, InterestingFramesWithCRLFAreTheReportFile)
{
    const TRun r = RunReportCommand({m_dir.Path(), true, true});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // a.SHP has no interesting frame, so its heading goes too, not just its frame line.
    EXPECT_EQ(r.Out, "sub/b.shp 3x8 Count: 1\r\n" + BLine + "\r\n\r\n");
    // Byte for byte what the Debug menu saves.
    const std::string target = m_dir.File("SHPs_debug_notboring.txt");
    SaveFolderReport(m_dir.Path(), target, TReportFrames::Interesting);
    const std::vector<uint8_t> saved = ReadBytes(target);
    EXPECT_EQ(r.Out, std::string(saved.begin(), saved.end()));
}

TEST(CliReportFailures, AFolderThatCannotBeReadGivesStatusOne)
{
    TTempDir dir;
    const TRun r = RunReportCommand({dir.File("missing"), false, false});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(dir.File("missing")), std::string::npos) << r.Err;
}

// Through the command line parser, as korvane-cli runs it.
TEST_F(CliReport, CommandLineOptions)
{
    const TCliRun plain = RunCommand({"report", m_dir.Path()});
    ASSERT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(plain.Out, RunReportCommand({m_dir.Path(), false, false}).Out);
    EXPECT_EQ(plain.Err, "3 SHP(s) Processed. 1 SHP(s) ignored (Not TD/TS SHP)\n");

    // The options may stand on either side of the folder.
    const TCliRun both = RunCommand({"report", "--crlf", m_dir.Path(), "--interesting"});
    ASSERT_EQ(both.Status, 0) << both.Err;
    EXPECT_EQ(both.Out, "sub/b.shp 3x8 Count: 1\r\n" + BLine + "\r\n\r\n");

    const TCliRun missing = RunCommand({"report", m_dir.File("missing")});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Out, "");
    EXPECT_NE(missing.Err.find("korvane-cli: "), std::string::npos) << missing.Err;

    EXPECT_EQ(RunCommand({"report"}).Status, 2);
    const TCliRun help = RunCommand({"--help"});
    EXPECT_NE(help.Out.find("report [--interesting] [--crlf] FOLDER"), std::string::npos) << help.Out;
}

// An empty folder isn't a failure: the status is 0 and the summary is printed with zeros, unlike a
// missing folder.
TEST(CliReportFailures, AnEmptyFolderPrintsNothing)
{
    TTempDir dir;
    const TRun r = RunReportCommand({dir.Path(), false, false});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "0 SHP(s) Processed. 0 SHP(s) ignored (Not TD/TS SHP)\n");
}

} // namespace
