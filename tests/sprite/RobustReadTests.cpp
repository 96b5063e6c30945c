// SPDX-License-Identifier: MIT
// Files that are not sprites are refused before anything is allocated, damage
// is reported as load warnings, an embedded palette survives a save, and an
// interrupted or limited save leaves nothing behind.
#include "CraftedFiles.h"
#include "Errors.h"
#include "FileWrite.h"
#include "Halve.h"
#include "HalveFiles.h"
#include "Load.h"
#include "SHP.h"
#include "Save.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// --- refusals ---------------------------------------------------------------

TEST(Refusal, CraftedFilesAreNotSprites)
{
    // The checks run for the four pairings of OneFrame and HeadersOnly, so a refusal cannot depend
    // on how much the caller asked to read. It shows as ffNone, no frames and no warnings.
    for (const TRefusal &r : CraftedRefusals()) {
        SCOPED_TRACE(r.Name);
        ASSERT_EQ(r.File.size() < 100, true);
        for (const bool oneFrame : {false, true}) {
            for (const bool headersOnly : {false, true}) {
                const TLoadResult loaded =
                    LoadBytes(r.File, TLoadOptions{.OneFrame = oneFrame, .HeadersOnly = headersOnly});
                EXPECT_EQ(loaded.Format, ffNone);
                EXPECT_EQ(loaded.Sprite.FrameCount(), 0);
                EXPECT_TRUE(loaded.Warnings.empty());
            }
        }
    }
}

#ifdef KORVANE_BIN_DIR
TEST(Refusal, EveryShippedPaletteIsNotASprite)
{
    const fs::path folder = fs::path(KORVANE_BIN_DIR) / "palette";
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    int palettes = 0;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pal")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++palettes;
        const TLoadResult loaded = LoadFromFile(entry.path().string());
        EXPECT_EQ(loaded.Format, ffNone);
        EXPECT_EQ(loaded.Sprite.FrameCount(), 0);
    }
    // Without this count the test would pass on a folder that holds no palettes, as the loop would
    // check nothing.
    EXPECT_GT(palettes, 0);
}
#endif

// --- warnings ---------------------------------------------------------------

struct TWarningCase {
    const char *Name;
    std::vector<uint8_t> File;
    int Frame;
    const char *What; // a part of the warning's text
    // Byte position the warning must point at: the header field or entry that is wrong, or the
    // start of the data or block when the damage lies there.
    uint64_t Offset;
};

std::vector<uint8_t> WithTSOffset(std::vector<uint8_t> file, size_t frame, uint32_t offset)
{
    // A TS file has an 8-byte header, then 24 bytes per frame with the 32-bit data offset at byte
    // 20 of the entry. Frame 1 gives 8 + 24 + 20 = 52. The bytes are written unchecked, so the
    // file must already hold that entry.
    const size_t at = 8 + 24 * frame + 20;
    for (int k = 0; k < 4; ++k)
        file[at + static_cast<size_t>(k)] = static_cast<uint8_t>(offset >> (8 * k));
    return file;
}

std::vector<uint8_t> Appended(std::vector<uint8_t> file, const std::vector<uint8_t> &tail)
{
    file.insert(file.end(), tail.begin(), tail.end());
    return file;
}

// Each case carries one defect in an otherwise sound file, because the test demands exactly one
// warning per file. A second defect would fail it even with the expected warning present.
std::vector<TWarningCase> WarningCases()
{
    const std::vector<uint8_t> full = {0xFE, 8, 0, 5, 0x80}; // LCW: 8 pixels of 5
    // The numbers of a spec are the box's x, y, width and height, then the compression value and
    // the data. Further down, {3, 0, 2, 1} ends at 3 + 2 = 5 and so leaves a canvas 4 wide.
    const std::vector<uint8_t> twoFrames =
        MakeTSFile(4, 2, {TTSFrameSpec{0, 0, 2, 1, 0, {1, 2}, false}, TTSFrameSpec{0, 0, 2, 1, 0, {3, 4}, false}});
    const std::vector<uint8_t> twoTD = MakeTDFile(4, 2, {{0x80, full}, {0x80, full}});
    std::vector<uint8_t> tdPastEnd = twoTD;
    // Sets the three-byte data offset of frame 1 to 0x7FFFFF, far beyond the file. Table entries
    // are 8 bytes each after a 14-byte header. The fourth byte of an entry is the frame format, so
    // it stays at 0x80.
    tdPastEnd[14 + 8] = 0xFF, tdPastEnd[14 + 8 + 1] = 0xFF, tdPastEnd[14 + 8 + 2] = 0x7F;
    // A TD table has two entries more than there are frames, so data starts at 14 + 24 with one
    // frame and at 14 + 32 with two. In compressed TS rows the first two bytes give the row's
    // length including themselves: {6, 0, 1, 2, 3, 4} is one full row of 4 pixels with the second
    // row missing, {1, 0, ...} is shorter than its own length field, and {5, 0, 1, 2, 3} holds 3
    // pixels for a box 2 wide.
    return {
        {"TS data offset past the end", WithTSOffset(twoFrames, 1, 100000), 1, "past the end", 8 + 24 + 20},
        {"TS data offset inside the table", WithTSOffset(twoFrames, 0, 12), 0, "inside the header table", 8 + 20},
        {"TS box outside the canvas", MakeTSFile(4, 2, {TTSFrameSpec{3, 0, 2, 1, 0, {1, 2}, false}}), 0,
         "outside the canvas", 8},
        {"TS raw rows cut short", MakeTSFile(4, 2, {TTSFrameSpec{0, 0, 4, 2, 0, {1, 2, 3, 4, 5, 6}, false}}), 0,
         "ends before its rows", 8 + 24},
        {"TS compressed rows cut short", MakeTSFile(4, 2, {TTSFrameSpec{0, 0, 4, 2, 2, {6, 0, 1, 2, 3, 4}, false}}), 0,
         "ends before its rows", 8 + 24},
        {"TS line length below 2", MakeTSFile(4, 2, {TTSFrameSpec{0, 0, 4, 2, 2, {1, 0, 6, 0}, false}}), 0,
         "line length below 2", 8 + 24},
        {"TS row wider than its box", MakeTSFile(4, 2, {TTSFrameSpec{0, 0, 2, 1, 2, {5, 0, 1, 2, 3}, false}}), 0,
         "more pixels than the box", 8 + 24},
        {"EXTRA block out of range", Appended(twoFrames, MakeExtraBlock(TPalette{}, 9, 0)), -1, "EXTRA block",
         twoFrames.size()},
        {"LCW cut short", MakeTDFile(4, 2, {{0x80, {0x83, 1, 2, 3}}}), 0, "LCW data stops after 3 of 8", 14 + 24},
        {"XOR delta stopped early", MakeTDFile(4, 2, {{0x80, full}, {0x20, {0x81, 0x80, 0, 0}}}), 1,
         "XOR delta data stops after 1 of 8", 14 + 32 + 5},
        {"delta against a missing key frame", MakeTDFile(4, 2, {{0x80, full}, {0x40, full, 9}}), 1,
         "that no earlier frame has", 14 + 8 + 4},
        {"delta against the previous frame first", MakeTDFile(4, 2, {{0x20, full}}), 0, "in the first frame", 14 + 3},
        {"unknown frame format", MakeTDFile(4, 2, {{0x80, full}, {0x10, full}}), 1, "unknown frame format 16",
         14 + 8 + 3},
        {"TD data offset past the end", tdPastEnd, 1, "past the end", 14 + 8},
    };
}

TEST(LoadWarnings, EachDecisionOnMalformedInputIsRecorded)
{
    for (const TWarningCase &c : WarningCases()) {
        SCOPED_TRACE(c.Name);
        const TLoadResult loaded = LoadBytes(c.File);
        ASSERT_NE(loaded.Format, ffNone);
        ASSERT_EQ(loaded.Warnings.size(), 1u);
        const TLoadWarning &w = loaded.Warnings[0];
        EXPECT_EQ(w.Frame, c.Frame);
        EXPECT_NE(w.What.find(c.What), std::string::npos) << w.What;
        EXPECT_EQ(w.Offset, c.Offset);
        const std::string line = FormatWarning(w);
        // rfind with position 0 can match only at the start, so this is a prefix test. Frame -1
        // expects "file, byte " and frame 1 expects "frame 1, byte ".
        EXPECT_EQ(line.rfind(c.Frame < 0 ? "file, byte " : "frame " + std::to_string(c.Frame) + ", byte ", 0), 0u)
            << line;
        // The next load starts afresh.
        EXPECT_TRUE(LoadBytes(MakeTSFile(2, 1, {TTSFrameSpec{0, 0, 2, 1, 0, {1, 2}, false}})).Warnings.empty());
    }
}

TEST(LoadWarnings, ASoundFileHasNone)
{
    // The second frame is an XOR delta: 0x88 skips 8 pixels and 0x80, 0, 0 ends it. That accounts
    // for the whole 4 x 2 canvas, unlike the 0x81 of the damaged case, which skips just one pixel.
    const TLoadResult loaded = LoadBytes(MakeTDFile(4, 2, {{0x80, {0xFE, 8, 0, 5, 0x80}}, {0x20, {0x88, 0x80, 0, 0}}}));
    ASSERT_EQ(loaded.Format, ffTD);
    EXPECT_TRUE(loaded.Warnings.empty());
}

// Every sprite file of the corpus; the corpus also holds palettes and terrain
// templates, which no reader accepts.
std::vector<fs::path> CorpusSprites()
{
    std::vector<fs::path> files;
    const auto dir = CorpusDir();
    if (!dir)
        return files;
    // Only .json and .md files are dropped here, so the list can hold files that load as ffNone.
    // The truncation test passes over those itself.
    for (const auto &entry : fs::recursive_directory_iterator(*dir))
        if (entry.is_regular_file() && entry.path().extension() != ".json" && entry.path().extension() != ".md")
            files.push_back(entry.path());
    // Directory iteration has no defined order. Sorting lets the truncation test, which stops
    // after eight files, pick the same ones on each run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(LoadWarnings, EveryCorpusFileLoadsWithoutAny)
{
    const std::vector<fs::path> files = CorpusSprites();
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    for (const fs::path &file : files) {
        const TLoadResult loaded = LoadFromFile(file.string());
        for (const TLoadWarning &w : loaded.Warnings)
            ADD_FAILURE() << file << ": " << FormatWarning(w);
    }
}

TEST(LoadWarnings, ATruncatedRealFileOpensWithWarnings)
{
    int tried = 0;
    for (const fs::path &file : CorpusSprites()) {
        const TLoadResult whole = LoadFromFile(file.string());
        if (whole.Format == ffNone)
            continue;
        SCOPED_TRACE(file.string());
        std::vector<uint8_t> bytes = ReadBytes(file.string());
        // The cut must remove something: a file of exactly 4000 bytes would stay whole and give no
        // warning.
        if (bytes.size() <= 4000)
            continue;
        bytes.resize(4000);
        const TLoadResult cut = LoadBytes(bytes);
        if (cut.Format == ffNone)
            continue; // its own tables no longer fit: refused, which is as clear
        EXPECT_EQ(cut.Format, whole.Format);
        EXPECT_FALSE(cut.Warnings.empty());
        if (++tried == 8)
            break;
    }
    if (tried == 0)
        GTEST_SKIP() << "no corpus";
}

// --- the EXTRA block on save ---------------------------------------------------

TPalette TestPalette()
{
    TPalette palette{};
    // Entry 10 becomes (10, 245, 7). No two entries are equal, so a shifted or reordered palette
    // cannot pass for this one.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7);
    return palette;
}

TEST(EmbeddedPalette, SaveAppendsTheBlockAndALoadGetsItBack)
{
    TTempDir dir;
    const std::vector<uint8_t> plain =
        MakeTSFile(4, 2, {TTSFrameSpec{0, 0, 2, 1, 0, {1, 2}, false}, TTSFrameSpec{1, 1, 2, 1, 0, {3, 4}, false}});
    WriteBytes(dir.File("in.shp"), Appended(plain, MakeExtraBlock(TestPalette(), RA2, stBuilding)));
    const TSHP sprite = LoadFromFile(dir.File("in.shp")).Sprite;
    ASSERT_TRUE(sprite.EmbeddedPalette);
    ASSERT_TRUE(SaveToFile(sprite, dir.File("out.shp")));
    const std::vector<uint8_t> out = ReadBytes(dir.File("out.shp"));
    const std::vector<uint8_t> block = MakeExtraBlock(TestPalette(), RA2, stBuilding);
    // Guards the subtraction below: with a file shorter than the block, the computed iterator
    // would lie before the start of the vector.
    ASSERT_GT(out.size(), block.size());
    EXPECT_TRUE(std::equal(block.begin(), block.end(), out.end() - static_cast<ptrdiff_t>(block.size())));

    const TLoadResult loaded = LoadFromFile(dir.File("out.shp"));
    const TSHP &back = loaded.Sprite;
    EXPECT_TRUE(back.EmbeddedPalette);
    EXPECT_EQ(back.Palette, TestPalette());
    EXPECT_EQ(back.Game, RA2);
    EXPECT_EQ(back.SpriteType, stBuilding);
    EXPECT_TRUE(loaded.Warnings.empty());
    EXPECT_EQ(back, sprite);

    // The halved file keeps it as well.
    const std::string halved = HalveFile(dir.File("in.shp"), false, cmAuto);
    const TSHP half = LoadFromFile(halved).Sprite;
    EXPECT_TRUE(half.EmbeddedPalette);
    EXPECT_EQ(half.Palette, TestPalette());
    EXPECT_EQ(half.Game, RA2);
    EXPECT_EQ(half.SpriteType, stBuilding);
}

TEST(EmbeddedPalette, ASpriteWithoutOneIsWrittenAsTheLayoutAlone)
{
    const TSHP sprite = LoadBytes(MakeTSFile(4, 2, {TTSFrameSpec{0, 0, 2, 1, 0, {1, 2}, false}})).Sprite;
    ASSERT_FALSE(sprite.EmbeddedPalette);
    TMemoryStream saved, layout;
    ASSERT_TRUE(SaveToStream(sprite, saved));
    WriteTS(sprite, layout);
    EXPECT_EQ(saved.Data(), layout.Data());

    // The option overrides the sprite's flag either way.
    TSaveOptions withExtra;
    withExtra.Extra = true;
    TMemoryStream extra;
    ASSERT_TRUE(SaveToStream(sprite, extra, withExtra));
    // Appends to the stream that already holds the layout, so it now has layout and block. The
    // comparison with the plain save has to come before this.
    WriteExtra(sprite, layout);
    EXPECT_EQ(extra.Data(), layout.Data());
    TSHP embedded = sprite;
    embedded.EmbeddedPalette = true;
    TSaveOptions withoutExtra;
    withoutExtra.Extra = false;
    TMemoryStream without;
    ASSERT_TRUE(SaveToStream(embedded, without, withoutExtra));
    EXPECT_EQ(without.Data(), saved.Data());
}

// --- interrupted and limited saves ----------------------------------------------

size_t FilesIn(const std::string &folder)
{
    // Counts the folder's direct entries. The target is one of them, so a result of 1 means that
    // nothing else was left.
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}));
}

TEST(SaveInterrupted, SIGTERMLeavesTheOldFileAndNoTemporaryFile)
{
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        TTempDir dir;
        const std::string target = dir.File("big.shp");
        WriteBytes(target, {1, 2, 3});
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child has copies of the test framework and of dir. It must leave through _exit,
        // which runs no destructors or exit handlers, and not fall through into the parent's
        // checks.
        if (child == 0) {
            const std::vector<uint8_t> chunk(size_t(1) << 20, 0xAB);
            try {
                WriteFileReplacing(
                    target,
                    [&](TStream &stream) {
                        for (int k = 0; k < 8; ++k)
                            stream.Write(chunk.data(), chunk.size());
                        // At this point 8 MiB are handed over and 8 more are due. The parent
                        // checks WIFSIGNALED, so a save that tidies up on SIGTERM must still let
                        // the signal end the process; a normal exit fails the test.
                        std::raise(SIGTERM); // as from outside, in the middle of the save
                        for (int k = 0; k < 8; ++k)
                            stream.Write(chunk.data(), chunk.size());
                    },
                    unnamed);
            } catch (...) {
            }
            ::_exit(3); // not reached: SIGTERM ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_EQ(FilesIn(dir.Path()), 1u) << "no temporary file left";
        EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{1, 2, 3}));
    }
}

TEST(SaveLimited, AFileSizeLimitFailsWithAMessage)
{
    TTempDir dir;
    const std::string target = dir.File("big.shp");
    WriteBytes(target, {1, 2, 3});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        // Sets the soft and the hard limit to 64 KiB, while the save writes 1 MiB. An unprivileged
        // process cannot raise its hard limit again, so this has to happen in a child.
        limit.rlim_cur = limit.rlim_max = 64 * 1024;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(4);
        // The exit code tells the parent what happened: 0 for the expected message, 4 if the limit
        // could not be set, 5 for another message, 6 if the save did not fail.
        try {
            WriteFileReplacing(target, std::vector<uint8_t>(size_t(1) << 20, 0xAB));
        } catch (const EFileError &e) {
            const std::string message = e.what();
            ::_exit(message.find("big.shp") != std::string::npos && message.find("too large") != std::string::npos ? 0
                                                                                                                   : 5);
        }
        ::_exit(6);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Going past the limit sends SIGXFSZ, which by default ends the process. A normal exit shows
    // that the write came back as an error that could be reported.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(FilesIn(dir.Path()), 1u) << "no temporary file left";
    EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SaveNames, ATargetNameOfTheLongestLengthCanBeSaved)
{
    for (const bool unnamed : {true, false}) {
        TTempDir dir;
        // 255 bytes is the usual limit for one name on Linux file systems, so a temporary name
        // made by adding to the target's name would be too long to create.
        const std::string target = dir.File(std::string(251, 'n') + ".shp"); // 255 characters
        WriteFileReplacing(target, std::vector<uint8_t>{1, 2}, unnamed);
        EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{1, 2}));
        EXPECT_EQ(FilesIn(dir.Path()), 1u);
    }
}

} // namespace
