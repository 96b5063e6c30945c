// SPDX-License-Identifier: MIT
// korvane-cli schemes and recolour, through their command functions, on a
// small scheme folder and sprite.
#include "CScheme.h"
#include "CliSchemes.h"
#include "Load.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace korvane;
using namespace korvane::cli;
namespace fs = std::filesystem;

namespace {

// Lists colour schemes and recolours a 3 x 2 sprite with them, calling RunSchemes and RunRecolour
// directly with filled-in options. The fixture holds a bank of three schemes, made with Entry, and
// one text scheme in a subfolder. Together they form a list numbered from 0, and recolour accepts
// a scheme by that number or by its name. Tests compare the listing as text and the recoloured
// sprite by its pixels after loading it back.
std::vector<uint8_t> Entry(uint8_t gameType, int from, int to, const std::string &name)
{
    TBytes b;
    b.U8(gameType);
    // Maps each colour index to itself except the one that the scheme changes.
    for (int i = 0; i < 256; ++i)
        b.U8(static_cast<uint8_t>(i == from ? to : i));
    // The name follows its 16-bit length, with no end mark. An entry thus takes 1 + 256 + 2 = 259
    // bytes plus the name, which is 269 for "One to Two".
    b.U16(static_cast<uint16_t>(name.size())).Raw(std::vector<uint8_t>(name.begin(), name.end()));
    return b.Data();
}

class CliSchemes : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir.File("cscheme/sub"));
        TBytes bank;
        // The bank starts with its number of schemes. The listing shows game type 1 as Tiberian
        // Sun, 3 as Yuri's Revenge and 25 as All.
        bank.U16(3)
            .Raw(Entry(1, 1, 2, "One to Two"))
            .Raw(Entry(3, 2, 9, "Two to Nine"))
            .Raw(Entry(25, 77, 78, "Unused"));
        WriteBytes(m_dir.File("cscheme/default.bcs"), bank.Data());
        // A text scheme gives just the indices it changes, here 0 to 5. The others keep their
        // colour.
        const std::string text = "[Info]\nName=Zero to Five\ngametype=3\n[Data]\n0=5\n";
        WriteBytes(m_dir.File("cscheme/sub/zero.cscheme"), std::vector<uint8_t>(text.begin(), text.end()));
        // Indices 0, 1 and 2.
        WriteBytes(m_dir.File("in.shp"), MakeTSFile(3, 2, {{0, 0, 3, 2, 0, {0, 1, 2, 1, 2, 1}}}));
    }
    struct TRun {
        int Status;
        std::string Out, Err;
    };
    // std::nullopt leaves a filter out. With both given, a scheme must pass both.
    TRun Schemes(std::optional<std::string> category, std::optional<std::string> file)
    {
        std::ostringstream out, err;
        const int status = RunSchemes({Folder(), std::move(category), std::move(file), true, {}}, out, err);
        return {status, out.str(), err.str()};
    }
    // Reads in.shp and writes to out, in the TD layout if td is set and in the TS layout
    // otherwise.
    TRun Recolour(const std::string &scheme, const std::string &out, bool td = false)
    {
        std::ostringstream o, e;
        const int status =
            RunRecolour({Folder(), m_dir.File("in.shp"), out, scheme, cmAll, td, tdsDeltas, true, {}}, o, e);
        return {status, o.str(), e.str()};
    }
    std::string Folder() const { return m_dir.File("cscheme"); }
    std::string File(const std::string &name) const { return m_dir.File(name); }

    TTempDir m_dir;
};

TEST_F(CliSchemes, ListsIndexCategoryAndNameInListOrder)
{
    const TRun r = Schemes(std::nullopt, std::nullopt);
    EXPECT_EQ(r.Status, 0);
    // The bank's schemes come first in their stored order, then the text scheme from the subfolder
    // as number 3.
    EXPECT_EQ(r.Out, "0\tTiberian Sun\tOne to Two\n1\tYuri's Revenge\tTwo to Nine\n2\tAll\tUnused\n"
                     "3\tYuri's Revenge\tZero to Five\n");
    EXPECT_EQ(r.Err, "");
}

TEST_F(CliSchemes, FiltersByCategoryAndByTheColoursAFileUses)
{
    // The category is matched without regard to case, and schemes keep their number from the full
    // list, here 1 and 3. The one for All isn't included.
    EXPECT_EQ(Schemes("Yuri's revenge", std::nullopt).Out,
              "1\tYuri's Revenge\tTwo to Nine\n3\tYuri's Revenge\tZero to Five\n");
    // A number is read as the game type, not as a place in the list: type 1 is Tiberian Sun, which
    // stands at 0.
    EXPECT_EQ(Schemes("1", std::nullopt).Out, "0\tTiberian Sun\tOne to Two\n");
    // The sprite uses 0, 1 and 2. "Unused" changes 77 alone, so it drops out.
    EXPECT_EQ(Schemes(std::nullopt, File("in.shp")).Out,
              "0\tTiberian Sun\tOne to Two\n1\tYuri's Revenge\tTwo to Nine\n3\tYuri's Revenge\tZero to Five\n");
    EXPECT_EQ(Schemes("3", File("in.shp")).Out, "1\tYuri's Revenge\tTwo to Nine\n3\tYuri's Revenge\tZero to Five\n");
}

TEST_F(CliSchemes, UnknownCategoryOrFileIsAnError)
{
    TRun r = Schemes("Purple", std::nullopt);
    // An unknown category counts as a usage error with status 2 and a hint, while the unreadable
    // sprite below gives status 1.
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "korvane-cli: Unknown scheme category: Purple\nsee korvane-cli schemes --help\n");
    EXPECT_EQ(r.Out, "");
    WriteBytes(File("junk.shp"), {1, 2, 3});
    r = Schemes(std::nullopt, File("junk.shp"));
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("not an SHP file that Korvane can read"), std::string::npos);
}

TEST_F(CliSchemes, DamagedBankIsReportedAndItsCompleteEntriesListed)
{
    std::vector<uint8_t> bank = ReadBytes(File("cscheme/default.bcs"));
    // Keeps the count, the first entry of 259 + 10 bytes and 100 bytes of the second. The count
    // still says 3, hence "1 of 3" in the warning.
    bank.resize(2 + 259 + 10 + 100); // the second entry cut off
    WriteBytes(File("cscheme/default.bcs"), bank);
    const TRun r = Schemes(std::nullopt, std::nullopt);
    EXPECT_EQ(r.Status, 0);
    // The text scheme moves up from 3 to 1, since the numbers run over the schemes that could be
    // read.
    EXPECT_EQ(r.Out, "0\tTiberian Sun\tOne to Two\n1\tYuri's Revenge\tZero to Five\n");
    EXPECT_NE(r.Err.find("warning: Scheme bank "), std::string::npos);
    EXPECT_NE(r.Err.find("is damaged: 1 of 3 schemes read"), std::string::npos);
}

TEST_F(CliSchemes, RecoloursByIndexOrNameInEitherLayout)
{
    struct TCase {
        std::string Scheme;
        bool TD;
        std::vector<uint8_t> Pixels;
    };
    // The source pixels are 0, 1, 2, 1, 2, 1. Scheme 1 turns 2 into 9, "one to two" is found
    // despite its case and turns 1 into 2, and "Zero to Five" changes the single 0.
    const std::vector<TCase> cases = {{"1", false, {0, 1, 9, 1, 9, 1}},
                                      {"one to two", false, {0, 2, 2, 2, 2, 2}},
                                      {"Zero to Five", true, {5, 1, 2, 1, 2, 1}}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Scheme);
        const TRun r = Recolour(c.Scheme, File("out.shp"), c.TD);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        const TLoadResult loaded = LoadFromFile(File("out.shp"));
        const TSHP &back = loaded.Sprite;
        EXPECT_EQ(loaded.Format, c.TD ? ffTD : ffTS);
        ASSERT_EQ(back.FrameCount(), 1);
        EXPECT_TRUE(back.GetFrame(0).HasPixels());
        EXPECT_EQ(back.CanvasPixels(0), c.Pixels);
    }
}

TEST_F(CliSchemes, UnknownSchemeIsAnErrorAndWritesNothing)
{
    // The list has four schemes, so 4 is the first number past its end.
    for (const std::string scheme : {"4", "Green", ""}) {
        SCOPED_TRACE(scheme);
        const TRun r = Recolour(scheme, File("none.shp"));
        EXPECT_EQ(r.Status, 2);
        EXPECT_EQ(r.Err, "korvane-cli: Unknown colour scheme: " + scheme + "\nsee korvane-cli recolour --help\n");
        EXPECT_FALSE(fs::exists(File("none.shp")));
    }
}

} // namespace
