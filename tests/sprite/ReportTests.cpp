// SPDX-License-Identifier: MIT
// Header reports of the sprite files of a folder.
#include "Errors.h"
#include "FileWrite.h"
#include "Report.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// The fields of one TS/RA2 frame header, in file order.
struct TFrameHeader {
    // Six 16-bit words, four bytes and two 32-bit words make 24 bytes a frame. Every field
    // defaults to zero, so a case names just the fields it is about.
    uint16_t X = 0, Y = 0, W = 0, H = 0, F = 0, Q = 0;
    uint8_t Blue = 0, Green = 0, Red = 0, E = 0;
    uint32_t D = 0, O = 0;
};

// The struct is written field by field, not copied as memory, so the order of these calls is the
// layout the tests rely on. Blue goes in first and Red third, the reverse of the order in which
// the report prints them.
std::vector<uint8_t> HeaderBytes(const TFrameHeader &h)
{
    TBytes b;
    b.U16(h.X).U16(h.Y).U16(h.W).U16(h.H).U16(h.F).U16(h.Q);
    b.U8(h.Blue).U8(h.Green).U8(h.Red).U8(h.E).U32(h.D).U32(h.O);
    return b.Data();
}

// A TS/RA2 file of headers only: the report never reads frame data.
std::vector<uint8_t> TSHeadersFile(uint16_t width, uint16_t height, const std::vector<TFrameHeader> &frames)
{
    TBytes b;
    // Four words make an 8-byte file header, so with n frames the frame headers end at 8 + 24 * n.
    // The count is narrowed to 16 bits, so a list of more than 65535 frames would wrap.
    b.U16(0).U16(width).U16(height).U16(static_cast<uint16_t>(frames.size()));
    uint32_t end = 0;
    for (const TFrameHeader &f : frames) {
        b.Raw(HeaderBytes(f));
        // Offset 0 stands for a frame without data and does not lengthen the file. For any other
        // offset the byte at that offset must exist, hence the + 1: offset 0x320 gives a file of
        // 0x321 bytes.
        if (f.O != 0)
            end = std::max(end, f.O + 1);
    }
    // Zeros up to the largest data offset named: every frame's data lies
    // inside the file, as in a real one.
    if (end > b.Size())
        b.Zeros(end - b.Size());
    return b.Data();
}

// A plain TS/RA2 frame: box 0,0,w,h, flags 3 (compressed), data at offset.
TFrameHeader Plain(uint16_t w, uint16_t h, uint32_t offset)
{
    // Fields left out stay zero, including the radar colour and the reserved words, which makes
    // this a boring frame whatever its size and offset.
    return TFrameHeader{.W = w, .H = h, .F = 3, .O = offset};
}

// Two frames of 4x2 in the TD format. The tests use it for a sprite that loads and counts as
// processed but adds no line to a report.
std::vector<uint8_t> SmallTDFile()
{
    return MakeTDFile(4, 2, {{0x80, {0x81, 9, 0x80}}, {0x80, {0x81, 8, 0x80}}});
}

// KeepHeaders matters here: without it WriteSpriteReport finds no stored headers and writes its
// error lines instead of the frame lines.
TLoadResult LoadForReport(const std::vector<uint8_t> &bytes)
{
    return LoadBytes(bytes, TLoadOptions{.HeadersOnly = true, .KeepHeaders = true});
}

// Runs one file through load and report under the fixed name sub/unit.shp, which the expected
// title lines therefore start with. The result must be true even when no line is added, as for a
// TD sprite or one with boring frames alone.
std::vector<std::string> Report(const std::vector<uint8_t> &bytes, TReportFrames frames)
{
    const TLoadResult loaded = LoadForReport(bytes);
    std::vector<std::string> lines;
    EXPECT_TRUE(WriteSpriteReport(loaded, "sub/unit.shp", frames, lines));
    return lines;
}

// Test names from the Name field of the rows.
struct {
    // GoogleTest passes a TestParamInfo whose param is the case row, so one template serves the
    // three case structs. The Name must be unique within its table and made of letters, digits or
    // underscores, or GoogleTest refuses the suite.
    template <class TInfo> std::string operator()(const TInfo &row) const { return row.param.Name; }
} const CaseName;

// --- frame lines -----------------------------------------------------------------

struct TLineCase {
    const char *Name;
    int Index;
    TFrameHeader Header;
    const char *Line;
};

class FrameLine : public testing::TestWithParam<TLineCase> {};

TEST_P(FrameLine, IsFormattedColumnByColumn)
{
    const TLineCase &c = GetParam();
    // The vector from HeaderBytes is a temporary that lives until the comparison is done, so the
    // pointer is valid during the call. Storing the pointer first and comparing later would leave
    // it dangling.
    EXPECT_EQ(FrameReportLine(c.Index, HeaderBytes(c.Header).data()), c.Line);
}

// Coordinates and sizes are padded with spaces to four columns, the frame number with zeros to
// four digits; longer values push the rest of the line to the right. Radar bytes are decimal with
// three digits: Blue 1, Green 22, Red 133 and E 4 print as 133,022,001,004. Flags and reserved
// fields are hexadecimal in capitals.
const TLineCase LineCases[] = {
    {"ExampleLine", 0, Plain(60, 48, 0x320),
     "Frame 0000:    0,   0   60 x   48 0003 0000 000,000,000,000 00000000 00000320"},
    {"RadarPrintsRedGreenBlueThenFourthByte", 7,
     TFrameHeader{.X = 3, .Y = 12, .W = 5, .H = 9, .F = 2, .Blue = 1, .Green = 22, .Red = 133, .E = 4, .O = 0x40},
     "Frame 0007:    3,  12    5 x    9 0002 0000 133,022,001,004 00000000 00000040"},
    {"UpperCaseHexadecimal", 9999,
     TFrameHeader{.X = 999, .W = 1, .H = 1, .F = 0xABCD, .Q = 0xbeef, .D = 0xdeadbeef, .O = 0x1234abcd},
     "Frame 9999:  999,   0    1 x    1 ABCD BEEF 000,000,000,000 DEADBEEF 1234ABCD"},
    {"FiveDigitFrameNumberAndCoordinatesPushRight", 12345,
     TFrameHeader{.X = 10000,
                  .Y = 65535,
                  .W = 10001,
                  .H = 65535,
                  .F = 0xFFFF,
                  .Q = 0xFFFF,
                  .Blue = 255,
                  .Green = 255,
                  .Red = 255,
                  .E = 255,
                  .D = 0xFFFFFFFF,
                  .O = 0xFFFFFFFF},
     "Frame 12345: 10000,65535 10001 x 65535 FFFF FFFF 255,255,255,255 FFFFFFFF FFFFFFFF"},
    {"HighestFrameNumber", 65533, Plain(64, 64, 0x18),
     "Frame 65533:    0,   0   64 x   64 0003 0000 000,000,000,000 00000000 00000018"},
};
INSTANTIATE_TEST_SUITE_P(Cases, FrameLine, testing::ValuesIn(LineCases), CaseName);

// --- the boring-frame rule ---------------------------------------------------------

struct TBoringCase {
    const char *Name;
    TFrameHeader Header;
    bool Boring;
};

class BoringFrame : public testing::TestWithParam<TBoringCase> {};

TEST_P(BoringFrame, FollowsTheRule)
{
    EXPECT_EQ(IsBoringFrame(HeaderBytes(GetParam().Header).data()), GetParam().Boring);
}

// A frame with zero width or height is boring whatever its other fields hold. Otherwise flags 4,
// or a value in Q, E or D, makes it interesting, while flags 0 or 3, a radar colour or a missing
// data offset do not. The non-boring rows differ from NoData in one field each, so a failure
// points at one part of the rule.
const TBoringCase BoringCases[] = {
    {"PlainFrame", Plain(60, 48, 0x320), true},
    {"FlagsThreeWithRadarColour", TFrameHeader{.W = 2, .H = 2, .F = 3, .Blue = 9, .Green = 8, .Red = 7}, true},
    {"NoData", TFrameHeader{.W = 2, .H = 2}, true},
    {"FlagsFour", TFrameHeader{.W = 2, .H = 2, .F = 4}, false},
    {"ReservedWord", TFrameHeader{.W = 2, .H = 2, .Q = 1}, false},
    {"FourthRadarByte", TFrameHeader{.W = 2, .H = 2, .E = 1}, false},
    {"ReservedDoubleWord", TFrameHeader{.W = 2, .H = 2, .D = 0x10000}, false},
    {"WidthZeroWhateverElse", TFrameHeader{.W = 0, .H = 9, .F = 0xFFFF, .Q = 1, .E = 1, .D = 1, .O = 1}, true},
    {"HeightZeroWhateverElse", TFrameHeader{.W = 9, .H = 0, .F = 0xFFFF, .Q = 1, .E = 1, .D = 1, .O = 1}, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, BoringFrame, testing::ValuesIn(BoringCases), CaseName);

// --- one sprite's lines --------------------------------------------------------------

const std::string ExampleLine = "Frame 0000:    0,   0   60 x   48 0003 0000 000,000,000,000 00000000 00000320";
// Flags 0x13 are what make this frame interesting; its reserved fields are zero.
const TFrameHeader Interesting{.X = 1, .Y = 2, .W = 3, .H = 4, .F = 0x13, .O = 0x400};
// The number is 0002 because the case that uses this line puts the frame third. These strings are
// built at start-up in order of definition, so they must stay above SpriteCases, which copies
// them.
const std::string InterestingLine = "Frame 0002:    1,   2    3 x    4 0013 0000 000,000,000,000 00000000 00000400";

// File holds the bytes of a whole sprite file, and Lines is the complete expected output,
// including the empty line that closes a sprite's block.
struct TSpriteCase {
    const char *Name;
    std::vector<uint8_t> File;
    TReportFrames Frames;
    std::vector<std::string> Lines;
};

class SpriteReport : public testing::TestWithParam<TSpriteCase> {};

TEST_P(SpriteReport, AddsTheLines)
{
    EXPECT_EQ(Report(GetParam().File, GetParam().Frames), GetParam().Lines);
}

// A block is a title, the frame lines and an empty line. For Interesting the title waits for the
// first interesting frame, so a sprite without one leaves nothing, not even the empty line. Count
// stays the number of frames in the file: 4 in the second case, though one is listed. A zero size
// replaces the frame lines with a message, and Interesting drops that too.
const TSpriteCase SpriteCases[] = {
    {"EveryFrame",
     TSHeadersFile(60, 48, {Plain(60, 48, 0x320), TFrameHeader{}}),
     TReportFrames::All,
     {"sub/unit.shp 60x48 Count: 2", ExampleLine,
      "Frame 0001:    0,   0    0 x    0 0000 0000 000,000,000,000 00000000 00000000", ""}},
    {"HeaderHeldBackUntilTheFirstInterestingFrame",
     TSHeadersFile(60, 48, {Plain(60, 48, 0x320), TFrameHeader{}, Interesting, Plain(1, 1, 0x500)}),
     TReportFrames::Interesting,
     {"sub/unit.shp 60x48 Count: 4", InterestingLine, ""}},
    {"OnlyBoringFramesLeaveNoLine",
     TSHeadersFile(60, 48, {Plain(60, 48, 0x320), TFrameHeader{.W = 0, .H = 5, .F = 9}}),
     TReportFrames::Interesting,
     {}},
    {"ZeroSize",
     TSHeadersFile(0, 0, {TFrameHeader{}}),
     TReportFrames::All,
     {"sub/unit.shp", "Width or Height is Zero!", ""}},
    {"ZeroSizeIsBoring", TSHeadersFile(0, 0, {TFrameHeader{}}), TReportFrames::Interesting, {}},
    {"TDSpriteIsSilent", SmallTDFile(), TReportFrames::All, {}},
    {"TDSpriteIsSilentWhenInteresting", SmallTDFile(), TReportFrames::Interesting, {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, SpriteReport, testing::ValuesIn(SpriteCases), CaseName);

TEST(SpriteReport, MissingStoredHeadersAreReportedInBothKinds)
{
    const TLoadResult loaded = LoadBytes(TSHeadersFile(60, 48, {Plain(60, 48, 0x320)})); // without KeepHeaders
    // Makes sure that the error lines below come from the missing headers and not from a file that
    // was not recognised.
    ASSERT_EQ(loaded.Format, ffTS);
    for (TReportFrames frames : {TReportFrames::All, TReportFrames::Interesting}) {
        // A line already in the list must survive, because WriteSpriteReport appends; a folder's
        // sprites can then share one list.
        std::vector<std::string> lines{"before"};
        EXPECT_TRUE(WriteSpriteReport(loaded, "a.shp", frames, lines));
        EXPECT_EQ(lines, (std::vector<std::string>{"before", "a.shp",
                                                   "Error: Stored Headers are Nil.... Error Loading?", ""}));
    }
}

// A TD sprite adds no lines either, so the false result is what tells a file of no known format
// from a silent sprite.
TEST(SpriteReport, AFileNoReaderAcceptsIsIgnored)
{
    const TLoadResult loaded = LoadForReport({1, 2, 3, 4, 5});
    ASSERT_EQ(loaded.Format, ffNone);
    std::vector<std::string> lines;
    EXPECT_FALSE(WriteSpriteReport(loaded, "junk.shp", TReportFrames::All, lines));
    EXPECT_TRUE(lines.empty());
}

TEST(SpriteReport, ManyFramesNumberOnPastFourDigits)
{
    // Flags 4 make every frame interesting, so none is filtered out.
    std::vector<TFrameHeader> frames(10001, TFrameHeader{.W = 1, .H = 1, .F = 4});
    const std::vector<std::string> lines = Report(TSHeadersFile(1, 1, frames), TReportFrames::Interesting);
    // One title, 10001 frame lines and the closing empty line make 10003. Frame i is at lines[i +
    // 1], so frame 9999 is at 10000. The check is an ASSERT because the indexes below would run
    // past a shorter list.
    ASSERT_EQ(lines.size(), 10003u);
    EXPECT_EQ(lines[0], "sub/unit.shp 1x1 Count: 10001");
    EXPECT_EQ(lines[10000].substr(0, 12), "Frame 9999: ");
    EXPECT_EQ(lines[10001].substr(0, 13), "Frame 10000: ");
    EXPECT_EQ(lines[10002], "");
}

// --- folders ------------------------------------------------------------------------

TEST(ReportText, LinesEndInTheGivenLineEnd)
{
    EXPECT_EQ(JoinReportLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinReportLines({"a", ""}, "\n"), "a\n\n");
    EXPECT_EQ(JoinReportLines({}), "");
}

// The first count is the files processed, the second those ignored. The saved message is the
// report's file name followed by the summary text.
TEST(ReportText, Messages)
{
    EXPECT_EQ(ReportSavedMessage({7, 2}), "SHPs_debug.txt saved. 7 SHP(s) Processed. 2 SHP(s) ignored (Not TD/TS SHP)");
    EXPECT_EQ(ReportSummary({0, 0}), "0 SHP(s) Processed. 0 SHP(s) ignored (Not TD/TS SHP)");
    EXPECT_STREQ(ReportFileName(TReportFrames::All), "SHPs_debug.txt");
    EXPECT_STREQ(ReportFileName(TReportFrames::Interesting), "SHPs_debug_notboring.txt");
}

// A folder of sprites in sub-folders, mixed letter case, a non-sprite with a
// sprite extension and a file with another extension.
class FolderReport : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir.File("sub/deeper"));
        fs::create_directories(m_dir.File("Zone"));
        // The width tells the files apart in the expected lines. Offset 0x20 is 8 + 24, the first
        // byte after the header of a single frame.
        const auto ts = [](uint16_t w) { return TSHeadersFile(w, 8, {Plain(w, 8, 0x20)}); };
        WriteBytes(m_dir.File("a10.shp"), ts(10));
        WriteBytes(m_dir.File("a2.TEM"), ts(2));
        WriteBytes(m_dir.File("b.Shp"), SmallTDFile());
        WriteBytes(m_dir.File("junk.shp"), {'n', 'o', 't', ' ', 'a', ' ', 's', 'p', 'r', 'i', 't', 'e'});
        // The content is a valid sprite, so the extension alone must keep this file out of the
        // scan.
        WriteBytes(m_dir.File("notes.txt"), ts(99));
        WriteBytes(m_dir.File("sub/x.win"), ts(3));
        WriteBytes(m_dir.File("sub/deeper/y.shp"), ts(4));
        WriteBytes(m_dir.File("Zone/z.sno"), ts(5));
    }

    TTempDir m_dir;
};

// Sub-folders come before the files beside them. Names compare without regard to case, so sub
// precedes Zone, and digits compare as numbers, so a2 precedes a10.
TEST_F(FolderReport, ScansDepthFirstInNaturalOrder)
{
    std::vector<std::string> relative;
    for (const std::string &path : ScanSpriteFiles(m_dir.Path())) {
        // Checks that the path starts with the folder and a slash, so that the substr below cuts
        // off exactly that prefix.
        ASSERT_EQ(path.rfind(m_dir.Path() + "/", 0), 0u) << path;
        relative.push_back(path.substr(m_dir.Path().size() + 1));
    }
    EXPECT_EQ(relative, (std::vector<std::string>{"sub/deeper/y.shp", "sub/x.win", "Zone/z.sno", "a2.TEM", "a10.shp",
                                                  "b.Shp", "junk.shp"}));
}

TEST_F(FolderReport, ListsTSSpritesWithTheirPathBelowTheFolder)
{
    // The folder is given with a closing slash here and without one further down; either way it
    // must work, and the listed paths must not begin with a slash.
    const TFolderReport report = MakeFolderReport(m_dir.Path() + "/", TReportFrames::All);
    // Seven files have a sprite extension. Processed includes the ignored junk.shp, and b.Shp
    // counts although it adds no line, which leaves five sprites of three lines each.
    EXPECT_EQ(report.Counts, (TReportCounts{7, 1}));
    // Pads the width to four columns for values from 1 to 99: three spaces before 4, two before
    // 10.
    const auto frame = [](int w) {
        return "Frame 0000:    0,   0 " + std::string(w < 10 ? "   " : "  ") + std::to_string(w) +
               " x    8 0003 0000 000,000,000,000 00000000 00000020";
    };
    EXPECT_EQ(report.Lines,
              (std::vector<std::string>{"sub/deeper/y.shp 4x8 Count: 1", frame(4), "", "sub/x.win 3x8 Count: 1",
                                        frame(3), "", "Zone/z.sno 5x8 Count: 1", frame(5), "", "a2.TEM 2x8 Count: 1",
                                        frame(2), "", "a10.shp 10x8 Count: 1", frame(10), ""}));
    // The plain frames are all boring.
    const TFolderReport interesting = MakeFolderReport(m_dir.Path(), TReportFrames::Interesting);
    // The counts are the same as for All, since they count files and do not depend on which frames
    // are listed.
    EXPECT_EQ(interesting.Counts, (TReportCounts{7, 1}));
    EXPECT_TRUE(interesting.Lines.empty());
}

TEST_F(FolderReport, SavesWithCRLFAndReplacesTheOldFile)
{
    const std::string target = m_dir.File("out/SHPs_debug.txt");
    fs::create_directories(m_dir.File("out"));
    WriteBytes(target, {'o', 'l', 'd'});
    // Scanning starts at sub, so the paths in the report begin below it: deeper/y.shp, not
    // sub/deeper/y.shp.
    const TReportCounts counts = SaveFolderReport(m_dir.File("sub"), target, TReportFrames::All);
    EXPECT_EQ(counts, (TReportCounts{2, 0}));
    const std::string text = "deeper/y.shp 4x8 Count: 1\r\n"
                             "Frame 0000:    0,   0    4 x    8 0003 0000 000,000,000,000 00000000 00000020\r\n"
                             "\r\n"
                             "x.win 3x8 Count: 1\r\n"
                             "Frame 0000:    0,   0    3 x    8 0003 0000 000,000,000,000 00000000 00000020\r\n"
                             "\r\n";
    // Comparing whole files byte by byte shows both that the old text is gone and that the line
    // ends are exactly CRLF.
    EXPECT_EQ(ReadBytes(target), std::vector<uint8_t>(text.begin(), text.end()));
}

TEST_F(FolderReport, ALoadErrorStopsTheReportAndWritesNothing)
{
    const std::string target = m_dir.File("SHPs_debug.txt");
    WriteBytes(target, {'o', 'l', 'd'});
    // Two 65535 x 65535 frames with data (two bytes for each compressed row)
    // need more pixel memory than a load may take.
    std::vector<uint8_t> big =
        TSHeadersFile(0xFFFF, 0xFFFF, {Plain(0xFFFF, 0xFFFF, 0x40), Plain(0xFFFF, 0xFFFF, 0x40)});
    // The headers end at 8 + 2 * 24 = 56, below the data offset 0x40 that both frames share. From
    // there the file needs 2 * 65535 = 131070 bytes, two for each row.
    big.resize(0x40 + 2 * 0xFFFF, 0);
    WriteBytes(m_dir.File("sub/big.shp"), big);
    EXPECT_THROW(SaveFolderReport(m_dir.Path(), target, TReportFrames::All), EMemoryLimit);
    // The old content must still be there: the target may not be opened for writing until the
    // whole folder has been read without an error.
    EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
}

// TD sprites count as processed, not ignored. With no lines to write the file is still created,
// with a size of 0 bytes.
TEST(FolderReportEdges, OnlyTDSpritesGiveAnEmptyReport)
{
    TTempDir dir;
    for (const char *name : {"a.shp", "b.shp", "c.tem"})
        WriteBytes(dir.File(name), SmallTDFile());
    const std::string target = dir.File("SHPs_debug.txt");
    EXPECT_EQ(SaveFolderReport(dir.Path(), target, TReportFrames::All), (TReportCounts{3, 0}));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

// The two functions differ on purpose in this test: saving treats a missing folder as one without
// sprites and still writes the file, while making the report throws EFileError.
TEST(FolderReportEdges, AMissingFolderSavesAnEmptyReportButCannotBeMade)
{
    TTempDir dir;
    const std::string target = dir.File("SHPs_debug_notboring.txt");
    EXPECT_EQ(SaveFolderReport(dir.File("SHPs"), target, TReportFrames::Interesting), (TReportCounts{0, 0}));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_THROW(MakeFolderReport(dir.File("SHPs"), TReportFrames::All), EFileError);
}

TEST(FolderReportEdges, AnUnwritableTargetNamesTheFile)
{
    TTempDir dir;
    // The parent folder does not exist, and saving is expected to fail rather than create it.
    const std::string target = dir.File("no such folder/SHPs_debug.txt");
    try {
        SaveFolderReport(dir.Path(), target, TReportFrames::All);
        FAIL() << "no error";
    } catch (const EReportNotSaved &e) {
        // An exception of another type would pass this handler and fail the test, so both the type
        // and the file name in the message are checked.
        EXPECT_NE(std::string(e.what()).find("SHPs_debug.txt"), std::string::npos) << e.what();
    }
}

TEST(FolderReportEdges, AFolderLinkedBackIsWalkedOnce)
{
    TTempDir dir;
    fs::create_directories(dir.File("sub"));
    WriteBytes(dir.File("sub/a.shp"), SmallTDFile());
    // The link target is relative to the link's own folder, so sub/up leads back to the top
    // folder. Following it would find the same sprite again as sub/up/sub/a.shp, and so on without
    // end.
    fs::create_directory_symlink("..", dir.File("sub/up"));
    const std::vector<std::string> paths = ScanSpriteFiles(dir.Path());
    EXPECT_EQ(paths, (std::vector<std::string>{dir.File("sub/a.shp")}));
}

// Every TS/RA2 file of the corpus gets its header line and one line per frame.
TEST(FolderReportCorpus, EveryTSFrameIsListed)
{
    const auto corpus = CorpusDir();
    // The corpus is optional, so its absence skips the test instead of failing it.
    if (!corpus)
        GTEST_SKIP() << "no corpus";
    std::ifstream in(*corpus + "/expected.json");
    const nlohmann::json expected = nlohmann::json::parse(in);
    const TFolderReport report = MakeFolderReport(*corpus, TReportFrames::All);
    int ignored = 0, listed = 0;
    for (const auto &file : expected["files"]) {
        const std::string name = file["file"];
        const std::string format = file["format"];
        // The comparison adds 1 for a file of no known format and 0 otherwise; the sum is checked
        // against the report's own count at the end.
        ignored += format == "none";
        // TD sprites add no lines, and sprites of zero size have a title without size and count,
        // so neither has the header line searched for below.
        if (format != "ts" || file["width"] == 0 || file["height"] == 0)
            continue;
        const int frames = file["frames"];
        const std::string header = name + " " + std::to_string(int(file["width"])) + "x" +
                                   std::to_string(int(file["height"])) + " Count: " + std::to_string(frames);
        // Searching for the title keeps the test independent of the order in which the folder is
        // scanned.
        const auto at = std::find(report.Lines.begin(), report.Lines.end(), header);
        ASSERT_NE(at, report.Lines.end()) << header;
        // Title, frame lines and the closing empty line need frames + 2 entries; this keeps the
        // indexes below inside the list.
        ASSERT_GE(report.Lines.end() - at, frames + 2) << header;
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(at[1 + i].rfind("Frame " +
                                          std::string(i < 10     ? "000"
                                                      : i < 100  ? "00"
                                                      : i < 1000 ? "0"
                                                                 : "") +
                                          std::to_string(i) + ": ",
                                      0),
                      0u)
                << header << " frame " << i;
        EXPECT_EQ(at[1 + frames], "") << header;
        ++listed;
    }
    // Without this the test would pass when the loop skipped every file and compared nothing.
    EXPECT_GT(listed, 0);
    EXPECT_EQ(report.Counts.Ignored, ignored);
}

} // namespace
