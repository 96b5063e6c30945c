// SPDX-License-Identifier: MIT
// The replacing file writer behind every written file, and the folder order.
#include "Errors.h"
#include "FileWrite.h"
#include "NaturalOrder.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

// The mask drops the file type and keeps the permission, set-id and sticky bits, so the result
// compares directly with a chmod value. stat follows symbolic links. A failed call only records a
// test failure, and the zeroed struct then gives mode 0.
mode_t ModeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// directory_iterator gives entries in no specified order, so the names are sorted before a test
// compares them with a fixed list. Dot files and subfolders are listed too, which lets an exact
// comparison expose a leftover temporary file.
std::vector<std::string> FolderNames(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WriteFileReplacing, BytesReplaceTheFileAndLeaveNothingElse)
{
    TTempDir dir;
    const std::string path = dir.File("out.bin");
    // The old content is longer than the new, 5 bytes against 3, so overwriting without shortening
    // the file would leave a visible tail.
    WriteBytes(path, {9, 9, 9, 9, 9});
    const std::vector<uint8_t> bytes{1, 2, 3};
    WriteFileReplacing(path, bytes);
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"out.bin"});
}

TEST(WriteFileReplacing, FailureNamesTheFileAndTheReasonAndKeepsTheOldFile)
{
    TTempDir dir;
    const std::string path = dir.File("keep.bin");
    WriteBytes(path, {7, 7});
    try {
        // The callback fails after two bytes are written. Its exception has to reach the caller
        // unchanged, and the two bytes may show up neither in the old file nor in a second one
        // beside it.
        WriteFileReplacing(path, [](TStream &stream) {
            stream.Write("ab", 2);
            throw EFileError("stopped");
        });
        FAIL() << "no exception";
    } catch (const EFileError &e) {
        EXPECT_STREQ(e.what(), "stopped");
    }
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{7, 7}));
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"keep.bin"});

    const std::string blocked = dir.File("keep.bin/inner.bin"); // parent is a file
    try {
        WriteFileReplacing(blocked, std::vector<uint8_t>{1});
        FAIL() << "no exception";
    } catch (const EFileError &e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(blocked), std::string::npos) << message;
        EXPECT_NE(message.find("Not a directory"), std::string::npos) << message;
    }
}

// A PNG saved through a symbolic link replaces the file the link points to
// and keeps that file's permission bits, as every other written file does.
TEST(WriteFileReplacing, PNGThroughASymlinkKeepsTheTargetsPermissions)
{
    TTempDir dir;
    const std::string real = dir.File("real.png");
    const std::string link = dir.File("link.png");
    WriteBytes(real, {0});
    // Mode 0600 differs from the 0644 a new file commonly gets under umask 022, so a replacement
    // that ignored the old bits would be noticed.
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink(real, link);
    TPNGImage image;
    image.SetSize(2, 2);
    SavePNGFile(image, link);
    // is_symlink looks at the link itself, so this fails if the save put a regular file in the
    // link's place.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ModeOf(real), 0600u);
    EXPECT_EQ(LoadPNGFile(real).Width, 2);
}

// Inside deferred-sync scopes new and replaced files are written complete as
// ever; the outermost scope's end syncs (an inner one's does not), a folder
// gone by then is no problem, and a scope finishes once.
TEST(WriteFileReplacing, DeferredSyncScopesNestAndFinishOnce)
{
    TTempDir dir;
    fs::create_directories(dir.File("gone"));
    TDeferredSync outer;
    {
        TDeferredSync inner;
        WriteFileReplacing(dir.File("new.bin"), std::vector<uint8_t>{1, 2});
        WriteBytes(dir.File("old.bin"), {9});
        WriteFileReplacing(dir.File("old.bin"), std::vector<uint8_t>{3});
        WriteFileReplacing(dir.File("gone/lost.bin"), std::vector<uint8_t>{4});
        EXPECT_TRUE(inner.Finish().empty());
    }
    // Removed between the two scope ends, so the outer Finish meets a written file whose folder no
    // longer exists.
    fs::remove_all(dir.File("gone"));
    EXPECT_EQ(ReadBytes(dir.File("new.bin")), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(ReadBytes(dir.File("old.bin")), (std::vector<uint8_t>{3}));
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"new.bin", "old.bin"}));
    EXPECT_TRUE(outer.Finish().empty());
    EXPECT_TRUE(outer.Finish().empty());
}

TEST(NaturalOrder, NamesCompareWithoutCaseAndNumbersByValue)
{
    std::vector<std::string> names{"tank10.shp", "Tank2.shp", "tank1.shp", "b.shp", "A.shp", "tank02.shp", "_x", "a"};
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) { return NaturalLess(a, b); });
    // Plain text order would put tank10 before tank2. Tank2 and tank02 have the same number, yet
    // their order must be fixed, because std::sort does not preserve the input order of equal
    // items.
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "a", "A.shp", "b.shp", "tank1.shp", "Tank2.shp", "tank02.shp",
                                               "tank10.shp"}));
    EXPECT_FALSE(NaturalLess("x", "x"));
    EXPECT_NE(NaturalLess("X", "x"), NaturalLess("x", "X")); // a total order
}

TEST(NaturalOrder, ListFolderPutsFoldersFirstAndShowsHiddenNames)
{
    TTempDir dir;
    WriteBytes(dir.File("unit10.shp"), {});
    WriteBytes(dir.File("Unit9.SHP"), {});
    WriteBytes(dir.File(".hidden.shp"), {});
    fs::create_directory(dir.File("z folder"));
    fs::create_directory(dir.File("a.shp"));
    std::vector<std::string> names;
    std::vector<bool> folders;
    for (const TFolderEntry &entry : ListFolder(dir.Path())) {
        names.push_back(entry.Name);
        folders.push_back(entry.IsFolder);
    }
    // The folder a.shp leads because it is a folder, whatever its extension; among the files, 9
    // sorts before 10 although the names differ in case.
    EXPECT_EQ(names, (std::vector<std::string>{"a.shp", "z folder", ".hidden.shp", "Unit9.SHP", "unit10.shp"}));
    EXPECT_EQ(folders, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_THROW(ListFolder(dir.File("missing")), EFileError);
}

} // namespace
