// SPDX-License-Identifier: MIT
// The pieces that keep output from being lost and input from running without
// end: standard output's failures, bounded reads, file identity, folders made
// and removed again, and folder walks past special files.
#include "CliRun.h"
#include "Export.h"
#include "FileWrite.h"
#include "Load.h"
#include "Report.h"
#include "StandardOutput.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Tests the helpers behind the command line's output and input by calling them directly, then runs
// whole commands for their error messages and help. Each test that needs files builds them in its
// own TTempDir, so no state passes from one test to another. Failures are checked by what the
// caller gets to see: the text Close returns, an EFileError, an entry in a folder walk, or a
// command's status and first error line. Where something must not happen, the test looks at the
// disk afterwards for folders left behind.
TEST(CliStandardOutput, AFullDeviceGivesTheSystemsReasonAtClose)
{
    // On Linux this device opens like any other and answers each write with ENOSPC, so the failure
    // can only show once data is pushed out.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        GTEST_SKIP() << "no /dev/full";
    cli::TDescriptorBuffer buffer(fd);
    std::ostream out(&buffer);
    out << "a line that does not fit\n";
    // The line may still sit in the buffer after the insertion, so Close has to flush it and hand
    // back the error. An empty string would mean success.
    EXPECT_EQ(buffer.Close(), SystemErrorText(ENOSPC));
}

TEST(CliStandardOutput, WritesEverythingInOrderAndClosesCleanly)
{
    TTempDir dir;
    const std::string path = dir.File("out");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    cli::TDescriptorBuffer buffer(fd);
    std::ostream out(&buffer);
    // Small writes through the buffer and a block larger than it.
    std::string expected;
    // These come to 18890 digits and 5000 commas, 23890 bytes in pieces of at most four
    // characters. With the block and the tail the file holds 223893 bytes.
    for (int i = 0; i < 5000; ++i) {
        out << i << ",";
        expected += std::to_string(i) + ",";
    }
    const std::string block(200000, 'x');
    out << block;
    expected += block;
    // A short tail after the block would land in the wrong place if the block overtook text still
    // waiting in the buffer, or if the buffer were left in a bad state by it.
    out << "end";
    expected += "end";
    // Close comes before the file is read back, since bytes still buffered would be missing from
    // it.
    EXPECT_EQ(buffer.Close(), "");
    const std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(BoundedRead, ReadsUpToTheLimitAndRefusesOneByteMore)
{
    std::istringstream exact(std::string(100, 'a'));
    // The limit is inclusive: 100 bytes pass with a limit of 100, and byte 101 is refused.
    EXPECT_EQ(ReadStreamBounded(exact, "standard input", 100).size(), 100u);
    std::istringstream over(std::string(101, 'a'));
    // The exception is caught by hand because its whole text is compared, including the stream's
    // name and the limit passed in.
    try {
        ReadStreamBounded(over, "standard input", 100);
        FAIL() << "no refusal";
    } catch (const EFileError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "standard input holds more than 100 bytes, more than the largest sprite file the readers accept");
    }
    std::istringstream empty;
    EXPECT_TRUE(ReadStreamBounded(empty, "standard input", 100).empty());
    // That is 4294967296 bytes. The cast comes first because shifting a 32-bit int by 32 is
    // undefined.
    EXPECT_EQ(MaxSpriteFileSize, uint64_t(1) << 32);
}

TEST(SameFile, ThroughHardAndSymbolicLinksButNotForCopiesOrMissingFiles)
{
    TTempDir dir;
    WriteBytes(dir.File("a"), {1, 2, 3});
    WriteBytes(dir.File("copy"), {1, 2, 3});
    // Both links lead to the file "a" itself, while the copy only has equal bytes, so comparing
    // contents or path text would give wrong answers below.
    fs::create_hard_link(dir.File("a"), dir.File("hard"));
    fs::create_symlink(dir.File("a"), dir.File("soft"));
    EXPECT_TRUE(IsSameFile(dir.File("a"), dir.File("a")));
    EXPECT_TRUE(IsSameFile(dir.File("a"), dir.File("hard")));
    EXPECT_TRUE(IsSameFile(dir.File("soft"), dir.File("a")));
    EXPECT_TRUE(IsSameFile(dir.File("a"), dir.Path() + "/./a"));
    EXPECT_FALSE(IsSameFile(dir.File("a"), dir.File("copy")));
    EXPECT_FALSE(IsSameFile(dir.File("a"), dir.File("missing")));
    // Equal paths are not enough: with nothing there, no file exists to be the same.
    EXPECT_FALSE(IsSameFile(dir.File("missing"), dir.File("missing")));
}

TEST(MadeFolders, OnlyTheFoldersMadeAreRemovedAndOnlyWhileEmpty)
{
    TTempDir dir;
    // The result lists the folders deepest first: three, two, one. Removing them in that order
    // empties each parent before its own turn comes.
    const std::vector<std::string> made = MakeFolders(dir.File("one/two/three"));
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made.front(), dir.File("one/two/three"));
    EXPECT_EQ(made.back(), dir.File("one"));
    // Folders that already existed are not listed, so passing the result on for removal can't
    // touch them.
    EXPECT_TRUE(MakeFolders(dir.File("one/two")).empty());
    WriteBytes(dir.File("one/kept"), {1});
    // "three" and "two" are empty and go, while "one" stays because it now holds "kept".
    RemoveFoldersIfEmpty(made);
    EXPECT_FALSE(fs::exists(dir.File("one/two")));
    EXPECT_TRUE(fs::exists(dir.File("one/kept")));
    // A file where a folder goes: nothing is left of what was made for it.
    EXPECT_THROW(MakeFolders(dir.File("new/" + std::string(300, 'n'))), EFileError);
    // A name of 300 characters is over the 255-byte limit of common Linux file systems, so at most
    // "new" could be made, and it must be gone again after the throw.
    EXPECT_FALSE(fs::exists(dir.File("new")));
    WriteBytes(dir.File("file"), {1});
    EXPECT_THROW(MakeFolders(dir.File("file/below")), EFileError);
}

TEST(FolderWalk, SpecialFilesAreEntriesOfTheirOwnAndLeftOutOfTheSpriteFiles)
{
    TTempDir dir;
    fs::create_directories(dir.File("sub"));
    WriteBytes(dir.File("a.shp"), {1});
    WriteBytes(dir.File("sub/b.shp"), {1});
    // Opening a FIFO for reading waits for a writer, so the walk has to tell it by its kind and
    // not by its extension.
    ASSERT_EQ(::mkfifo(dir.File("c.shp").c_str(), 0644), 0);
    const std::vector<TScannedFile> found = ScanSpriteFolder(dir.Path());
    // Files in subfolders come before the folder's own files, which follow by name. The checks by
    // index below rest on that order.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].Path, dir.File("sub/b.shp"));
    EXPECT_EQ(found[0].Kind, TScannedFile::TKind::Sprite);
    EXPECT_EQ(found[1].Path, dir.File("a.shp"));
    EXPECT_EQ(found[2].Path, dir.File("c.shp"));
    EXPECT_EQ(found[2].Kind, TScannedFile::TKind::NotRegularFile);
    EXPECT_EQ(ScanSpriteFiles(dir.Path()), (std::vector<std::string>{dir.File("sub/b.shp"), dir.File("a.shp")}));
    // A folder that can't be listed is an entry; the walk throws nothing.
    const std::vector<TScannedFile> missing = ScanSpriteFolder(dir.File("missing"));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].Kind, TScannedFile::TKind::UnreadableFolder);
    EXPECT_NE(missing[0].Problem.find("Cannot read folder"), std::string::npos);
    // A plain list of paths has no place for a problem, so this form throws where the walk returns
    // an entry.
    EXPECT_THROW(ScanSpriteFiles(dir.File("missing")), EFileError);
}

TEST(CliUsageErrors, MessagesNameWhatWasWrong)
{
    TTempDir dir;
    // The sprite is a valid one, so each refusal below comes from the arguments and not from the
    // file.
    WriteBytes(dir.File("a.shp"), MakeTSFile(2, 2, {TTSFrameSpec{0, 0, 1, 1, 0, {1}, false}}));
    struct TCase {
        std::vector<std::string> Args;
        std::string Line;
    };
    // Messages give an option by its long name and without its value: "-j 0" is reported as
    // --jobs, and "--bogus=1" as --bogus. A "-51" after --luminosity is read as its value, not as
    // an unknown option.
    const std::vector<TCase> cases = {
        {{"info", "-x.shp"}, "korvane-cli: unknown option -x.shp"},
        {{"info", "--bogus", dir.File("a.shp")}, "korvane-cli: unknown option --bogus"},
        {{"info", "--bogus=1", dir.File("a.shp")}, "korvane-cli: unknown option --bogus"},
        {{"frobnicate"}, "korvane-cli: unknown command frobnicate"},
        {{"--bogus", "info", dir.File("a.shp")}, "korvane-cli: unknown option --bogus"},
        {{"export", "--format", "png", dir.File("a.shp"), "--out", dir.File("o"), "--luminosity", "-51"},
         "korvane-cli: --luminosity: needs a whole number from -50 to 50, not -51"},
        {{"export", "--format", "gif", dir.File("a.shp"), "--out", dir.File("o"), "--fps", "inf"},
         "korvane-cli: --fps: needs a number from 0.1 to 100, not inf"},
        {{"info", "-j", "0", dir.File("a.shp")}, "korvane-cli: --jobs: needs a whole number from 1 to 1024, not 0"},
        {{"check", "--jobs", "many", dir.File("a.shp")},
         "korvane-cli: --jobs: needs a whole number from 1 to 1024, not many"},
        {{"halve", "--jobs=-2", dir.File("a.shp")}, "korvane-cli: --jobs: needs a whole number from 1 to 1024, not -2"},
        {{"export", "--format", "raw", dir.File("a.shp"), "--out", dir.File("o"), "-j", "1025"},
         "korvane-cli: --jobs: needs a whole number from 1 to 1024, not 1025"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Args.front() + " " + c.Args.back());
        const TCliRun run = RunCommand(c.Args);
        EXPECT_EQ(run.Status, 2);
        // Only the first line is compared, as a hint may follow it. Without a newline, find gives
        // npos and substr takes the whole text.
        EXPECT_EQ(run.Err.substr(0, run.Err.find('\n')), c.Line);
        EXPECT_EQ(run.Out, "");
    }
    // Run-together short flags and negative values are not unknown options.
    EXPECT_EQ(RunCommand({"info", "-rv", dir.Path()}).Status, 0);
    EXPECT_FALSE(fs::exists(dir.File("o")));
}

TEST(CliHelp, ValueFormsArePlainWords)
{
    for (const char *command :
         {"info", "check", "export", "convert", "halve", "import", "report", "schemes", "recolour", "palettes", "edit",
          "split-shadows", "merge-shadows", "repalette", "palette-usage", "diff", "help"}) {
        const TCliRun run = RunCommand({command, "--help"});
        EXPECT_EQ(run.Status, 0);
        // TEXT, INT and FLOAT are CLI11's own labels for value types. The search covers the whole
        // help and minds case, so even a word such as PRINT in a description would fail here.
        for (const char *typeName : {"RRGGBB:RRGGBB", "WxH:WxH", ":FLOAT", "TEXT", "INT", "FLOAT"})
            EXPECT_EQ(run.Out.find(typeName), std::string::npos) << command << " " << typeName;
    }
    const TCliRun run = RunCommand({"export", "--help"});
    // Only the text ahead of the usage line is searched, so the formats must be named in the
    // description itself. The closing bracket keeps "(png8)" from passing for "(png)".
    const std::string first = run.Out.substr(0, run.Out.find("Usage:"));
    for (const char *format : {"raw", "png", "png8", "spritemap", "gif", "apng"})
        EXPECT_NE(first.find(std::string("(") + format + ")"), std::string::npos) << format;
}

} // namespace
