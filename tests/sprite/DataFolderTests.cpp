// SPDX-License-Identifier: MIT
// The data folder lookup and the copy of the installed defaults into the
// user's data folder, on fake installations in temporary folders.
#include "DataFolder.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// Builds small fake installations in a temporary folder and runs FindDataFolder on them, handing
// the places in as values instead of setting environment variables. The fixture lays out the
// program, defaults and home folders before each test, and a table of cases then checks which
// place wins. Several later tests call FindDataFolder twice and change files in between, because
// the second result depends on the user folder and the list of names the first call left there.
std::vector<uint8_t> Text(const std::string &text)
{
    return {text.begin(), text.end()};
}

void WriteText(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, Text(text));
}

std::string ReadText(const std::string &path)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// A fake installation below a temporary folder:
//   prefix/bin/                    the program folder
//   prefix/share/korvane/          the installed defaults
//   home/                          HOME
class DataFolderTest : public ::testing::Test {
protected:
    // Google Test makes a new fixture object for each test, so files written by one test do not
    // reach the next through this member.
    TTempDir m_root;

    std::string Prefix() const { return m_root.File("prefix"); }
    // Bin, Defaults and User end in a slash because relative names are appended to them directly.
    // Prefix and Home do not, so their users add one.
    std::string Bin() const { return Prefix() + "/bin/"; }
    std::string Defaults() const { return Prefix() + "/share/korvane/"; }
    std::string Home() const { return m_root.File("home"); }
    std::string User() const { return Home() + "/.local/share/korvane/"; }

    void SetUp() override
    {
        fs::create_directories(Bin());
        fs::create_directories(Home());
        WriteText(Defaults() + "palette/TS/unittem.pal", "unittem");
        WriteText(Defaults() + "palette/User/mine.pal", "mine");
        WriteText(Defaults() + "cscheme/default.bcs", "schemes");
    }

    // Positional: the second value is the program folder and the last is the home folder. The
    // lookup cases then change the override, the XDG folder or the home folder by name.
    TDataFolderPlaces Places() const { return {"", Bin(), "", Home()}; }
};

struct TLookupCase {
    const char *Name;
    bool Override;      // KORVANE_DATA points to root/elsewhere
    bool PaletteBeside; // palette/ beside the executable
    bool XdgDataHome;   // XDG_DATA_HOME = root/xdg
    bool RelativeXdg;   // XDG_DATA_HOME is a relative path (ignored)
    bool HasHome;       // HOME set
    TDataFolderSource Source;
    const char *Expected; // below the root; "bin" is the program folder
};

class DataFolderLookupTest : public DataFolderTest, public ::testing::WithParamInterface<TLookupCase> {};

// The rows set several places at once to prove the order. The first has the override, palette/ and
// XDG_DATA_HOME all present and expects the override; the second drops only the override and the
// program folder wins; the third also drops palette/ and XDG_DATA_HOME wins over HOME.
const TLookupCase LookupCases[] = {
    {"OverrideWinsOverEverything", true, true, true, false, true, TDataFolderSource::Environment, "elsewhere/"},
    {"PaletteBesideTheProgram", false, true, true, false, true, TDataFolderSource::Program, "prefix/bin/"},
    {"XdgDataHome", false, false, true, false, true, TDataFolderSource::User, "xdg/korvane/"},
    {"RelativeXdgIsIgnored", false, false, false, true, true, TDataFolderSource::User, "home/.local/share/korvane/"},
    {"HomeLocalShare", false, false, false, false, true, TDataFolderSource::User, "home/.local/share/korvane/"},
    {"NoHomeFallsBackToTheProgram", false, false, false, false, false, TDataFolderSource::Program, "prefix/bin/"},
};

// The row's Name becomes part of the test name, so it must be unique and hold only letters and
// digits, as Google Test demands.
INSTANTIATE_TEST_SUITE_P(Cases, DataFolderLookupTest, ::testing::ValuesIn(LookupCases),
                         [](const auto &param) { return std::string(param.param.Name); });

TEST_P(DataFolderLookupTest, FindsTheFolderInOrder)
{
    const TLookupCase &c = GetParam();
    TDataFolderPlaces places = Places();
    if (c.Override)
        places.Override = m_root.File("elsewhere");
    // The folder is made empty, so the check for unittem.pal below still tells a filled user
    // folder from the program folder.
    if (c.PaletteBeside)
        fs::create_directories(Bin() + "palette");
    if (c.XdgDataHome)
        places.XdgDataHome = m_root.File("xdg");
    if (c.RelativeXdg)
        places.XdgDataHome = "relative/xdg";
    if (!c.HasHome)
        places.Home.clear();

    const TDataFolder found = FindDataFolder(places);
    EXPECT_EQ(found.Source, c.Source);
    EXPECT_EQ(found.Path, m_root.Path() + "/" + c.Expected);
    // Only the user folder is made and filled.
    const bool user = c.Source == TDataFolderSource::User;
    // Compared with user in both directions: the palette must be there for a user folder and must
    // be absent for the override and program folders.
    EXPECT_EQ(fs::exists(found.Path + "palette/TS/unittem.pal"), user);
    EXPECT_EQ(found.Defaults, user ? Defaults() : std::string());
}

TEST_F(DataFolderTest, UserFolderOfQtsAppDataLocation)
{
    EXPECT_EQ(UserDataFolder({"", "", "", "/home/ann"}), "/home/ann/.local/share/korvane/");
    // A trailing slash on the XDG folder must not be doubled when korvane/ is joined to it.
    EXPECT_EQ(UserDataFolder({"", "", "/data/ann/", "/home/ann"}), "/data/ann/korvane/");
    EXPECT_EQ(UserDataFolder({"", "", "", ""}), "");
    // The defaults lie beside the program folder: /usr/bin/ goes up to /usr and down to
    // share/korvane/. The next line shows that a program folder without the final slash gives the
    // same kind of result.
    EXPECT_EQ(InstalledDefaultsFolder("/usr/bin/"), "/usr/share/korvane/");
    EXPECT_EQ(InstalledDefaultsFolder("/opt/k/bin"), "/opt/k/share/korvane/");
}

TEST_F(DataFolderTest, FirstStartCopiesEveryDefaultAndListsIt)
{
    const TDataFolder found = FindDataFolder(Places());
    ASSERT_EQ(found.Path, User());
    EXPECT_TRUE(found.Copy.Problems.empty());
    // The names are relative to the defaults folder and come sorted by path, so the comparison
    // depends on that order.
    EXPECT_EQ(found.Copy.Copied,
              (std::vector<std::string>{"cscheme/default.bcs", "palette/TS/unittem.pal", "palette/User/mine.pal"}));
    EXPECT_EQ(ReadText(User() + "palette/TS/unittem.pal"), "unittem");
    EXPECT_EQ(ReadText(User() + DefaultsListName),
              "cscheme/default.bcs\npalette/TS/unittem.pal\npalette/User/mine.pal\n");

    // The next start has nothing to copy.
    EXPECT_TRUE(FindDataFolder(Places()).Copy.Copied.empty());
}

TEST_F(DataFolderTest, ChangedAndDeletedDefaultsStayAsTheUserLeftThem)
{
    FindDataFolder(Places());
    WriteText(User() + "palette/TS/unittem.pal", "changed by the user");
    // After this the file is missing but its name is still in the list from the first start, which
    // is how a deleted default differs from one never copied.
    fs::remove(User() + "palette/User/mine.pal");
    WriteText(Defaults() + "palette/TS/unittem.pal", "a newer default");

    const TDataFolder again = FindDataFolder(Places());
    // Neither the newer unittem.pal nor the deleted mine.pal may be copied: both names were handed
    // out on the first start.
    EXPECT_TRUE(again.Copy.Copied.empty());
    EXPECT_EQ(ReadText(User() + "palette/TS/unittem.pal"), "changed by the user");
    EXPECT_FALSE(fs::exists(User() + "palette/User/mine.pal"));
}

TEST_F(DataFolderTest, NewerDefaultIsAddedOnlyWhenItsNameIsFree)
{
    FindDataFolder(Places());
    WriteText(Defaults() + "palette/RA2/isourb.pal", "new default");
    WriteText(Defaults() + "Backgrounds/Moon Dust.png", "new background");
    // This file has the same relative name as a default that the first start did not know, so it
    // is new to the list but already taken in the user folder.
    WriteText(User() + "Backgrounds/Moon Dust.png", "the user's own");

    const TDataFolder again = FindDataFolder(Places());
    EXPECT_EQ(again.Copy.Copied, std::vector<std::string>{"palette/RA2/isourb.pal"});
    EXPECT_EQ(ReadText(User() + "palette/RA2/isourb.pal"), "new default");
    EXPECT_EQ(ReadText(User() + "Backgrounds/Moon Dust.png"), "the user's own");
    // The line break in the search text makes sure the name ends its line in the list.
    EXPECT_NE(ReadText(User() + DefaultsListName).find("palette/RA2/isourb.pal\n"), std::string::npos);
}

TEST_F(DataFolderTest, UserFolderIsMadeWithoutInstalledDefaults)
{
    fs::remove_all(Prefix() + "/share");
    const TDataFolder found = FindDataFolder(Places());
    EXPECT_EQ(found.Source, TDataFolderSource::User);
    EXPECT_TRUE(fs::is_directory(User()));
    EXPECT_TRUE(found.Defaults.empty());
    EXPECT_TRUE(found.Copy.Copied.empty());
}

TEST_F(DataFolderTest, AFileThatCannotBeWrittenIsReportedAndTheRestCopied)
{
    // A file where the user folder wants the folder palette/: both palettes fail.
    WriteText(User() + "palette", "not a folder");

    // Called directly, without the folder lookup, so the result shows the copying alone.
    const TDefaultsCopy copy = CopyMissingDefaults(Defaults(), User());
    EXPECT_EQ(copy.Copied, std::vector<std::string>{"cscheme/default.bcs"});
    // One problem for each palette, unittem.pal and mine.pal, and not one for the blocked folder.
    EXPECT_EQ(copy.Problems.size(), 2u);
    // The list names only what was really copied; a failed file entered here would look like one
    // the user had deleted.
    EXPECT_EQ(ReadText(User() + DefaultsListName), "cscheme/default.bcs\n");
}

} // namespace
