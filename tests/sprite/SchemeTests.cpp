// SPDX-License-Identifier: MIT
// Colour schemes: the INI reader's values and defaults, the scheme bank (also
// damaged ones), the folder walk and its order, the default scheme folder,
// visibility per category, the palette pictures and the recolouring.
#include "CScheme.h"
#include "CSchemeFiles.h"
#include "Errors.h"
#include "Load.h"
#include "PNGHelpers.h"
#include "Render.h"
#include "Save.h"
#include "Schemes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane;
using namespace korvane::datagen;
namespace fs = std::filesystem;

namespace {

// Starts from the identity, in which each index stands for itself, and changes one entry:
// Shifted(5, 9) turns 5 into 9 and leaves 9 as it is.
std::array<uint8_t, 256> Shifted(int from, int to)
{
    std::array<uint8_t, 256> data = IdentitySchemeData();
    data[static_cast<size_t>(from)] = static_cast<uint8_t>(to);
    return data;
}

TCScheme Scheme(std::string name, uint8_t gameType, std::array<uint8_t, 256> data)
{
    return TCScheme{std::move(name), data, gameType};
}

// The bytes of a bank (through the default data generator's writer).
std::vector<uint8_t> BankBytes(const std::vector<TCScheme> &schemes)
{
    std::vector<TSchemeDef> defs;
    for (const TCScheme &s : schemes)
        defs.push_back(TSchemeDef{s.Name, s.GameType, s.Data});
    return SchemeBankBytes(defs);
}

void WriteText(const std::string &path, const std::string &text)
{
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string SchemeText(const std::string &name, int from, int to)
{
    return "[Info]\nName=" + name + "\ngametype=1\n[Data]\n" + std::to_string(from) + "=" + std::to_string(to) + "\n";
}

// --- INI values ---------------------------------------------------------------

struct TValueCase {
    // Also becomes the name of the test instance, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char *Name;
    const char *Value;
    int Expected; // -1: the key's default
};

void PrintTo(const TValueCase &c, std::ostream *os)
{
    *os << c.Name;
}

class SchemeValue : public testing::TestWithParam<TValueCase> {};

// The same value as a Data entry (default: its own index 5) and as the
// category (default 0).
TEST_P(SchemeValue, IsStoredInItsLowEightBitsOrGivesTheDefault)
{
    const TValueCase &c = GetParam();
    const std::string v = c.Value;
    const TCScheme s = ParseSchemeText("[Info]\ngametype=" + v + "\n[Data]\n5=" + v + "\n");
    // -1 can mark the default because a stored value is a byte, 0 to 255. The defaults differ, 5
    // for the entry and 0 for the category, so a value that falls back is checked against both.
    EXPECT_EQ(s.Data[5], c.Expected < 0 ? 5 : c.Expected);
    EXPECT_EQ(s.GameType, c.Expected < 0 ? 0 : c.Expected);
    for (size_t i = 0; i < 256; ++i) {
        if (i != 5) {
            ASSERT_EQ(s.Data[i], i);
        }
    }
}

// An integer that fits 32 bits keeps its low eight bits: 259 is 0x103 and gives 3, -1 gives 255,
// $1FF is 511 and gives 255. Text that is not wholly an integer, such as 12abc or 1.5, gives the
// default, as does 4294967296, which needs 33 bits. Quotes, outer spaces and a comment after the
// value are removed first. A sign may stand before decimal digits but not before 0x.
INSTANTIATE_TEST_SUITE_P(
    Values, SchemeValue,
    testing::Values(TValueCase{"Decimal", "7", 7}, TValueCase{"Plus", "+7", 7}, TValueCase{"Zero", "0", 0},
                    TValueCase{"MinusOne", "-1", 255}, TValueCase{"Over255", "256", 0}, TValueCase{"Large", "259", 3},
                    TValueCase{"HexLower", "0x10", 16}, TValueCase{"HexUpperPrefix", "0X1f", 31},
                    TValueCase{"Dollar", "$10", 16}, TValueCase{"DollarOver255", "$1FF", 255},
                    TValueCase{"Letters", "abc", -1}, TValueCase{"Empty", "", -1}, TValueCase{"BarePrefix", "0x", -1},
                    TValueCase{"BareDollar", "$", -1}, TValueCase{"TrailingJunk", "12abc", -1},
                    TValueCase{"Spaces", "  12  ", 12}, TValueCase{"Quoted", "\"20\"", 20},
                    TValueCase{"InlineComment", "30 ; thirty", 30}, TValueCase{"Fraction", "1.5", -1},
                    TValueCase{"Over32Bits", "4294967296", -1}, TValueCase{"LowestInt", "-2147483648", 0},
                    TValueCase{"SignedHex", "-0x10", -1}),
    [](const auto &param) { return std::string(param.param.Name); });

TEST(SchemeFile, WithoutKeysGivesUntitledIdentity)
{
    // None of these texts has a known key in its own section, and none is an error: the result
    // equals a default TCScheme.
    for (const char *text : {"", "not an ini file\n\x01\x02", "[Other]\nName=x\n", "[Info]\n[Data]\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseSchemeText(std::string_view(text)), TCScheme{});
    }
    EXPECT_EQ(TCScheme{}.Name, "Untitled");
}

TEST(SchemeFile, NamePresentButEmptyGivesEmptyName)
{
    // A missing Name gives "Untitled", but one with nothing after the "=" counts as given. Outer
    // spaces are trimmed, inner ones kept.
    EXPECT_EQ(ParseSchemeText(std::string_view("[Info]\nName=\n")).Name, "");
    EXPECT_EQ(ParseSchemeText(std::string_view("[Info]\nName = Desert Camo \n")).Name, "Desert Camo");
}

TEST(SchemeFile, SectionsAndKeysMatchInAnyLetterCase)
{
    // [data] and [DaTa] are the same section, and a section may be opened twice: the entries of
    // both add up.
    const TCScheme s = ParseSchemeText(std::string_view("[INFO]\nNAME=Loud\nGameType=3\n[data]\n1=2\n[DaTa]\n200=0\n"));
    EXPECT_EQ(s.Name, "Loud");
    EXPECT_EQ(s.GameType, 3);
    EXPECT_EQ(s.Data[1], 2);
    EXPECT_EQ(s.Data[200], 0);
}

TEST(SchemeFile, IndentedLinesAreLinesOfTheirOwn)
{
    // inih would read an indented key as the value before's continuation.
    const TCScheme s = ParseSchemeText(
        std::string_view("[Info]\n  Name=Indented\n\tgametype=4\n  [Data]\n7=9\n    8=10\n\t \t9=11\n  \n10=12\n"));
    EXPECT_EQ(s.Name, "Indented");
    EXPECT_EQ(s.GameType, 4);
    EXPECT_EQ(s.Data[7], 9);
    EXPECT_EQ(s.Data[8], 10);
    EXPECT_EQ(s.Data[9], 11);
    EXPECT_EQ(s.Data[10], 12);
    EXPECT_EQ(s.Data[11], 11);
}

TEST(SchemeFile, ProblemsNameEveryLineTheReaderDropsOrDefaults)
{
    const std::string text = "; comment\n[Info]\n  Name=Fine\nColour=3\n[Data]\n7=9\n7=10\n300=1\nnot a key\n"
                             "8=green\n9='12' ; note\n[Other]\nx=1\n[Data\n" +
                             std::string(210, '1') + "=2\n";
    const std::vector<std::string> expected = {
        "line 4: [Info] has no key Colour, left out",
        "line 7: 7 given again, the first one counts",
        "line 8: [Data] key 300 is not a palette index 0 to 255, left out",
        "line 9: neither a section, a comment nor KEY=VALUE, left out",
        "line 10: the value of 8 is not an integer, the default is used",
        "line 13: key x outside [Info] and [Data], left out",
        "line 14: a section without \"]\", left out",
        "line 15: longer than 199 characters, read up to there",
        "line 15: neither a section, a comment nor KEY=VALUE, left out",
    };
    EXPECT_EQ(SchemeTextProblems(std::span(reinterpret_cast<const uint8_t *>(text.data()), text.size())), expected);
    const std::string sound = "[Info]\nName=A\ngametype=$10\n[Data]\n0=0x05\n\n  1 = 2\n# done\n";
    EXPECT_TRUE(SchemeTextProblems(std::span(reinterpret_cast<const uint8_t *>(sound.data()), sound.size())).empty());
}

TEST(SchemeFile, OnlyPlainDecimalKeysUpTo255AreData)
{
    // Comparing with a whole scheme shows that the other four lines left no trace. Were 05 read as
    // 5, entry 5 would hold 9.
    const TCScheme s = ParseSchemeText(std::string_view("[Data]\n05=9\n256=9\n-1=9\nx=9\n255=9\n"));
    TCScheme expected;
    expected.Data[255] = 9;
    EXPECT_EQ(s, expected);
}

TEST(SchemeFile, FirstOccurrenceOfAKeyCounts)
{
    // A key counts as seen even if its value cannot be used: 3=abc gives the default 3, and the
    // later 3=4 does not replace it. Reopening a section does not reset this.
    const TCScheme s =
        ParseSchemeText(std::string_view("[Info]\nName=One\n[Data]\n3=abc\n[Info]\nName=Two\n[Data]\n3=4\n"));
    EXPECT_EQ(s.Name, "One");
    EXPECT_EQ(s.Data[3], 3); // the first value is unparsable: the default
}

// A line longer than the reader's 199 characters is cut there; the rest of it
// is skipped, never read as lines of its own.
TEST(SchemeFile, OverlongLinesAreCut)
{
    // "Name=" takes 5 of the 199 characters, which leaves 194 of the 300. In the Data line the cut
    // falls within the 250 spaces, so 5=9 survives and 7=8 is lost; were the rest read as a new
    // line, entry 7 would be 8.
    const std::string text =
        "[Info]\nName=" + std::string(300, 'x') + "\ngametype=3\n[Data]\n5=9" + std::string(250, ' ') + "7=8\n6=7\n";
    const TCScheme s = ParseSchemeText(text);
    EXPECT_EQ(s.Name, std::string(199 - 5, 'x'));
    EXPECT_EQ(s.GameType, 3);
    EXPECT_EQ(s.Data[5], 9);
    EXPECT_EQ(s.Data[6], 7);
    EXPECT_EQ(s.Data[7], 7);
}

TEST(SchemeFile, UnreadableFileGivesDefaults)
{
    TTempDir dir;
    EXPECT_EQ(ReadSchemeFile(dir.File("missing.cscheme")), TCScheme{});
}

// --- the bank -------------------------------------------------------------------

const std::vector<TCScheme> &ThreeBankSchemes()
{
    // The names are 13, 0 and 1 characters long, so the entries differ in size and one has no name
    // bytes. Category 25 and the indices 0 and 255 are edge values that the bank must carry
    // unchanged.
    static const std::vector<TCScheme> schemes = {Scheme("Remap to Blue", 1, Shifted(16, 128)),
                                                  Scheme("", 3, Shifted(0, 7)), Scheme("X", 25, Shifted(255, 1))};
    return schemes;
}

TEST(SchemeBank, ReadsEntriesInFileOrderAndIgnoresTrailingBytes)
{
    std::vector<uint8_t> bytes = BankBytes(ThreeBankSchemes());
    bytes.insert(bytes.end(), {1, 2, 3});
    // ReadSchemeBank appends, so the entry already in the list must remain in front.
    TSchemeList list{Scheme("before", 0, IdentitySchemeData())};
    EXPECT_EQ(ReadSchemeBank(bytes, list), (TSchemeBankCount{3, 3}));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].Name, "before");
    EXPECT_EQ(std::vector<TCScheme>(list.begin() + 1, list.end()), ThreeBankSchemes());
    EXPECT_EQ(list[2].Name, ""); // L = 0
}

TEST(SchemeBank, CountZeroAndMissingFileGiveNothing)
{
    TSchemeList list;
    // The first two bytes hold the count. With a count of 0 the two bytes after it are not taken
    // for an entry.
    EXPECT_EQ(ReadSchemeBank(std::vector<uint8_t>{0, 0, 9, 9}, list), (TSchemeBankCount{0, 0}));
    TTempDir dir;
    EXPECT_EQ(LoadSchemeBank(dir.File("default.bcs"), list), (TSchemeBankCount{0, 0}));
    EXPECT_TRUE(list.empty());
}

// A bank cut at every length: each copy is a heap block of exactly that size,
// so AddressSanitizer catches any read past its end. The entries that end
// inside the cut are kept, the cut-off one is dropped.
TEST(SchemeBank, TruncatedAtEveryPointKeepsCompleteEntriesOnly)
{
    const std::vector<uint8_t> whole = BankBytes(ThreeBankSchemes());
    std::vector<size_t> ends; // where each entry ends
    size_t at = 2;
    // After the two count bytes an entry takes 259 bytes plus its name, so the ends are at 274,
    // 533 and 793. The assertion against whole.size() ties this arithmetic to what the writer
    // produces.
    for (const TCScheme &s : ThreeBankSchemes())
        ends.push_back(at += 259 + s.Name.size());
    ASSERT_EQ(ends.back(), whole.size());
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const auto bytes = std::make_unique<uint8_t[]>(cut);
        std::copy_n(whole.begin(), cut, bytes.get());
        TSchemeList list;
        const TSchemeBankCount count = ReadSchemeBank(std::span<const uint8_t>(bytes.get(), cut), list);
        // An entry is complete if it ends at or before the cut: with 533 bytes two are read, with
        // 532 only one.
        const int complete =
            static_cast<int>(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= cut; }));
        // The first number is the count the bank declares, the second how many were read. Below 2
        // bytes the count itself is missing and taken as 0, so such a file is not reported as
        // damaged. From 2 bytes on it stays 3 however much is cut.
        EXPECT_EQ(count, (TSchemeBankCount{cut < 2 ? 0 : 3, complete}));
        EXPECT_EQ(count.Damaged(), cut >= 2 && cut < whole.size());
        ASSERT_EQ(list.size(), static_cast<size_t>(complete));
        for (size_t i = 0; i < list.size(); ++i)
            EXPECT_EQ(list[i], ThreeBankSchemes()[i]);
    }
}

TEST(SchemeBank, WarningNamesTheFileAndTheCounts)
{
    EXPECT_EQ(SchemeBankWarning("cscheme/default.bcs", {5, 2}),
              "Scheme bank cscheme/default.bcs is damaged: 2 of 5 schemes read");
}

// --- the folder walk ------------------------------------------------------------

TEST(SchemeFolder, ReadsOnlyTheSchemeExtensionInAnyCaseAndAnyDepth)
{
    TTempDir dir;
    WriteText(dir.File("upper.CSCHEME"), SchemeText("Upper", 1, 2));
    WriteText(dir.File("backup.cscheme.bak"), SchemeText("Backup", 1, 2));
    WriteText(dir.File("plain"), SchemeText("Plain", 1, 2));
    // The length 2 is needed because the text holds a zero byte. This bank declares one entry and
    // has none, and the walk passes over it by its extension.
    WriteText(dir.File("default.bcs"), std::string("\x01\x00", 2));
    WriteText(dir.File("a/b/deep.cscheme"), SchemeText("Deep", 1, 2));
    TSchemeList list;
    ScanSchemeFolder(dir.Path() + "/", list);
    std::vector<std::string> names;
    for (const TCScheme &s : list)
        names.push_back(s.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Deep", "Upper"}));
}

TEST(SchemeFolder, ExtensionTest)
{
    EXPECT_TRUE(IsSchemeFileName("a.cscheme"));
    EXPECT_TRUE(IsSchemeFileName("A.CScheme"));
    // A name that is nothing but the extension counts; the extension() of std::filesystem would be
    // empty for it.
    EXPECT_TRUE(IsSchemeFileName(".cscheme"));
    EXPECT_FALSE(IsSchemeFileName("a.cscheme.bak"));
    EXPECT_FALSE(IsSchemeFileName("cscheme"));
    EXPECT_FALSE(IsSchemeFileName("a.cschemes"));
}

TEST(SchemeFolder, MissingFolderGivesNothing)
{
    TTempDir dir;
    TSchemeList list;
    ScanSchemeFolder(dir.File("nowhere/"), list);
    EXPECT_EQ(LoadSchemes(dir.File("nowhere"), list), (TSchemeBankCount{0, 0}));
    EXPECT_TRUE(list.empty());
}

// Two bank entries, then the files in natural name order (folders first).
TEST(SchemeFolder, LoadSchemesPutsTheBankFirstThenTheFilesInNaturalOrder)
{
    TTempDir dir;
    const std::vector<TCScheme> bank = {Scheme("Bank B", 2, Shifted(1, 2)), Scheme("Bank A", 1, Shifted(2, 3))};
    WriteBytes(dir.File("default.bcs"), BankBytes(bank));
    WriteText(dir.File("scheme10.cscheme"), SchemeText("Ten", 4, 5));
    WriteText(dir.File("Scheme2.cscheme"), SchemeText("Two", 4, 5));
    WriteText(dir.File("zz/inner.cscheme"), SchemeText("Inner", 4, 5));
    // LoadSchemes replaces the content of the list, unlike ReadSchemeBank, so this entry must be
    // gone afterwards.
    TSchemeList list{Scheme("stale", 0, Shifted(1, 1))};
    EXPECT_EQ(LoadSchemes(dir.Path(), list), (TSchemeBankCount{2, 2}));
    std::vector<std::string> names;
    for (const TCScheme &s : list)
        names.push_back(s.Name);
    // The bank keeps its own order, B before A. "Inner" leads the files because folders go first,
    // even one named zz. Then 2 comes before 10 by value, where comparing characters regardless of
    // case would put 10 first.
    EXPECT_EQ(names, (std::vector<std::string>{"Bank B", "Bank A", "Inner", "Two", "Ten"}));
}

#ifdef KORVANE_BIN_DIR
// The scheme folder the build writes beside the programs holds the
// generator's bank and files, in walk order.
TEST(SchemeFolder, DefaultDataFolderGivesTheGeneratedSchemes)
{
    TSchemeList list;
    EXPECT_EQ(LoadSchemes(std::string(KORVANE_BIN_DIR) + "/cscheme", list),
              (TSchemeBankCount{static_cast<int>(BankSchemes().size()), static_cast<int>(BankSchemes().size())}));
    std::vector<TCScheme> expected;
    for (const TSchemeDef &d : BankSchemes())
        expected.push_back(Scheme(d.Name, d.GameType, d.Data));
    std::vector<TSchemeFile> files = SchemeFiles();
    // Stands in for the order of the walk: files in folders first, then by name. It compares bytes
    // and not in natural order, so it matches the walk only while the generated names sort the
    // same both ways; x2 and x10 would not.
    std::sort(files.begin(), files.end(), [](const TSchemeFile &a, const TSchemeFile &b) {
        const bool aNested = a.File.find('/') != std::string::npos, bNested = b.File.find('/') != std::string::npos;
        return aNested != bNested ? aNested : a.File < b.File;
    });
    for (const TSchemeFile &f : files)
        expected.push_back(Scheme(f.Scheme.Name, f.Scheme.GameType, f.Scheme.Data));
    EXPECT_EQ(list, expected);
}
#endif

// --- visibility -------------------------------------------------------------------

std::array<uint8_t, 256> UsedIndices(std::initializer_list<int> indices)
{
    std::array<uint8_t, 256> used{};
    for (const int i : indices)
        used[static_cast<size_t>(i)] = 1;
    return used;
}

struct TVisibleCase {
    const char *Name;
    const char *GameType;        // as written in the file
    std::vector<int> Categories; // the categories listing it
};

void PrintTo(const TVisibleCase &c, std::ostream *os)
{
    *os << c.Name;
}

class SchemeVisibility : public testing::TestWithParam<TVisibleCase> {};

TEST_P(SchemeVisibility, ListedUnderAllAndItsOwnCategoryOnly)
{
    const TVisibleCase &c = GetParam();
    // The scheme changes index 5 and the sprite uses index 5, so the category alone decides here.
    const TCScheme s = ParseSchemeText("[Info]\ngametype=" + std::string(c.GameType) + "\n[Data]\n5=9\n");
    const auto used = UsedIndices({5});
    for (int category = -1; category < SchemeCategoryCount; ++category) {
        SCOPED_TRACE(category);
        const bool listed = std::find(c.Categories.begin(), c.Categories.end(), category) != c.Categories.end();
        EXPECT_EQ(SchemeVisible(s, category, used), listed);
    }
}

// Category 0 lists a scheme whatever its own category is. 259 wraps to 3 in the reader, while 25
// lies beyond the list and so appears under 0 alone.
INSTANTIATE_TEST_SUITE_P(GameTypes, SchemeVisibility,
                         testing::Values(TVisibleCase{"YurisRevenge", "3", {0, 3}},
                                         TVisibleCase{"WrapsTo3", "259", {0, 3}}, TVisibleCase{"Zero", "0", {0}},
                                         TVisibleCase{"PastTheList", "25", {0}},
                                         TVisibleCase{"RedAlert1", "19", {0, 19}}),
                         [](const auto &param) { return std::string(param.param.Name); });

TEST(SchemeVisibility, NeedsAChangedIndexThatTheSpriteUses)
{
    // One scheme changes index 200, which the sprite does not use, and the other changes nothing,
    // so neither would alter the sprite.
    const TCScheme unusedOnly = Scheme("", 0, Shifted(200, 3));
    const TCScheme identity = Scheme("", 0, IdentitySchemeData());
    const auto used = UsedIndices({0, 1, 2, 3});
    for (int category = -1; category < SchemeCategoryCount; ++category) {
        EXPECT_FALSE(SchemeVisible(unusedOnly, category, used));
        EXPECT_FALSE(SchemeVisible(identity, category, used));
    }
    EXPECT_TRUE(SchemeVisible(Scheme("", 0, Shifted(0, 3)), 0, used)); // index 0 counts
}

// Indices that only the shadow frames use count as used.
TEST(SchemeVisibility, ShadowOnlyIndicesCount)
{
    TSHP sprite;
    sprite.Game = TS;
    sprite.SpriteType = stUnit;
    // Adds 2 frames of 3 x 3 pixels. With this game and type the second half of the frames are
    // shadows, so frame 1 belongs to frame 0.
    sprite.AddFrames(2, 3, 3);
    ASSERT_TRUE(sprite.HasShadowFrames());
    SetCanvasPixel(sprite, 0, 1, 1, 10);
    SetCanvasPixel(sprite, 1, 1, 1, 77); // the shadow of frame 0
    // -1 asks for the colours of the sprite as a whole: 77 is found though only frame 1 has it,
    // while 76 occurs nowhere and keeps its scheme hidden.
    EXPECT_TRUE(SchemeVisible(Scheme("", 0, Shifted(77, 78)), 0, sprite.UsedColours(-1)));
    EXPECT_FALSE(SchemeVisible(Scheme("", 0, Shifted(76, 78)), 0, sprite.UsedColours(-1)));
}

// --- palettes and pictures ------------------------------------------------------------

TPalette RampPalette()
{
    TPalette palette;
    // Entry 5 is (5, 250, 7). The entries are distinct, so a colour tells which index it was taken
    // from.
    for (int i = 0; i < 256; ++i)
        palette[static_cast<size_t>(i)] = RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7);
    return palette;
}

TEST(SchemePalette, TakesEachColourFromTheIndexThatReplacesIt)
{
    const TPalette p = RampPalette();
    TCScheme s = Scheme("", 0, Shifted(5, 9));
    // Now 5 and 9 are swapped. A palette changed in place would read an entry already overwritten
    // and give both the same colour, so the result has to be built from the untouched source.
    s.Data[9] = 5;
    const TPalette q = SchemePalette(p, s);
    EXPECT_EQ(q[5], p[9]);
    EXPECT_EQ(q[9], p[5]);
    for (size_t i = 0; i < 256; ++i) {
        if (i != 5 && i != 9) {
            ASSERT_EQ(q[i], p[i]);
        }
    }
}

TRGB CellPixel(const TBitmap24 &bitmap, int x, int y)
{
    const uint8_t *p = bitmap.Row(y) + static_cast<size_t>(x) * 3;
    return TRGB{p[0], p[1], p[2]};
}

// Index 5 maps to 9 on a sprite using 5 (and 9, which the scheme leaves):
// only the cell of index 5 (column 0, row 5) is coloured, with colour 5
// before and colour 9 after; every other cell is the checker tile.
TEST(SchemePalette, PicturesShowTheChangedUsedEntriesBeforeAndAfter)
{
    const TPalette before = RampPalette();
    const TCScheme s = Scheme("", 0, Shifted(5, 9));
    const auto used = UsedIndices({5, 9, 40});
    const TPalette after = SchemePalette(before, s);
    // Both rounds show the palette's own entry 5: in the second palette that entry already holds
    // the colour of 9, so the drawing does not apply the scheme a second time.
    for (const auto &[palette, colour] : {std::pair{before, before[5]}, std::pair{after, before[9]}}) {
        const TBitmap24 picture = DrawSchemePalette(palette, s, used);
        ASSERT_EQ(picture.Width, 192);
        ASSERT_EQ(picture.Height, 192);
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 192; ++x) {
                // The picture is 16 x 16 cells of 12 pixels, filled column by column: pixel (13,
                // 25) is in column 1, row 2, which is index 1 * 16 + 2 = 18.
                const int index = (x / 12) * 16 + y / 12;
                const uint8_t *tile = Checker12().Row(y % 12) + static_cast<size_t>(x % 12) * 3;
                const TRGB expected = index == 5 ? colour : TRGB{tile[0], tile[1], tile[2]};
                ASSERT_EQ(CellPixel(picture, x, y), expected) << x << ", " << y;
            }
    }
}

// --- recolouring ---------------------------------------------------------------------

TEST(RecolourSprite, RemapsEveryPixelOfEveryFrameBoxAndKeepsThePalette)
{
    TSHP sprite;
    sprite.Game = TS;
    sprite.SpriteType = stUnit;
    sprite.AddFrames(4, 4, 3); // two frames and their shadows
    sprite.SetPalette(reinterpret_cast<const uint8_t *>(RampPalette().data()));
    for (int f = 0; f < 4; ++f) {
        TSHPFrame &frame = sprite.GetFrame(f);
        frame.Expand(); // the box is the canvas
        // The largest value is 11 * 7 + 3 = 80, so nothing wraps and no two pixels of a frame are
        // equal.
        for (size_t p = 0; p < frame.Pixels.size(); ++p)
            frame.Pixels[p] = static_cast<uint8_t>(p * 7 + static_cast<size_t>(f));
    }
    // Frame 2's box is the middle 2 x 1 pixels; the rest of its canvas is not
    // part of the frame (0).
    const std::vector<uint8_t> canvas2 = sprite.CanvasPixels(2);
    // The canvas is copied before the box shrinks, while box and pixels still agree.
    // SetCanvasPixels then takes the box's part of it: canvas pixels 5 and 6, with the values 37
    // and 44.
    TSHPFrame &boxed = sprite.GetFrame(2);
    boxed.X = 1, boxed.Y = 1, boxed.Width = 2, boxed.Height = 1;
    sprite.SetCanvasPixels(2, canvas2);
    sprite.GetFrame(3).Pixels.clear(); // a frame without pixels is skipped
    sprite.GetFrame(3).Present = false;
    // Taken once the frames have their final boxes, so the pixels outside frame 2's box read 0
    // here.
    std::vector<std::vector<uint8_t>> before;
    for (int f = 0; f < 4; ++f)
        before.push_back(sprite.CanvasPixels(f));
    TRenderer renderer(&sprite);
    renderer.RenderFrame(0);
    // The renderer must hold an old picture of frame 0, or the check at the end would say nothing
    // about InvalidateFrames.
    ASSERT_TRUE(renderer.IsCached(0));
    const TSHP saved = sprite;
    const TPalette palette = sprite.Palette;

    TCScheme s;
    // 255 - i maps no index to itself, so each pixel in a box has to change. Applied twice it
    // gives the old value back, so a pixel remapped twice is noticed. It turns 0 into 255, so a
    // touched pixel outside a box shows as well.
    for (size_t i = 0; i < 256; ++i)
        s.Data[i] = static_cast<uint8_t>(255 - i);
    RecolourSprite(sprite, s);

    EXPECT_NE(sprite, saved);
    EXPECT_EQ(sprite.Palette, palette);
    for (int f = 0; f < 4; ++f) {
        const TSHPFrame &frame = sprite.GetFrame(f);
        EXPECT_EQ(BoxOf(frame), BoxOf(saved.GetFrame(f))) << "frame " << f;
        EXPECT_EQ(frame.HasPixels(), f != 3) << "frame " << f;
        const std::vector<uint8_t> after = sprite.CanvasPixels(f);
        ASSERT_EQ(after.size(), before[static_cast<size_t>(f)].size());
        for (size_t p = 0; p < after.size(); ++p) {
            const int x = static_cast<int>(p % 4), y = static_cast<int>(p / 4);
            const bool inBox = frame.HasPixels() && x >= frame.X && x < frame.X + frame.Width && y >= frame.Y &&
                               y < frame.Y + frame.Height;
            const uint8_t old = before[static_cast<size_t>(f)][p];
            // In frame 2, pixel 5 goes from 37 to 218, while pixel 0 lies outside the box and
            // stays 0.
            ASSERT_EQ(after[p], inBox ? 255 - old : old) << "frame " << f << " pixel " << p;
        }
    }
    EXPECT_TRUE(sprite.GetFrame(3).Pixels.empty());
    // The pixels changed in place: a renderer draws them once told.
    renderer.InvalidateFrames();
    const uint8_t *rgb = renderer.GetFrameRGB(0);
    // Bytes 3 to 5 are the second pixel of the top row. It was 7, is now 248, and must have entry
    // 248 of the unchanged palette, which is (248, 7, 7).
    EXPECT_EQ((TRGB{rgb[3], rgb[4], rgb[5]}), palette[255 - before[0][1]]);
}

// Saved and read back, the recoloured sprite has the remapped pixels.
TEST(RecolourSprite, SurvivesSaveAndReload)
{
    TSHP sprite = LoadFromBytes(MakeTSFile(3, 2, {{0, 0, 3, 2, 0, {0, 1, 2, 3, 4, 5}}})).Sprite;
    ASSERT_EQ(sprite.FrameCount(), 1);
    RecolourSprite(sprite, Scheme("", 0, Shifted(2, 200)));
    TMemoryStream stream;
    ASSERT_TRUE(SaveToStream(sprite, stream));
    const TSHP back = LoadFromBytes(stream.Data()).Sprite;
    EXPECT_EQ(back.CanvasPixels(0), (std::vector<uint8_t>{0, 1, 200, 3, 4, 5}));
}

// The batch job gives the same pixels as recolouring in memory, in both layouts.
TEST(RecolourFile, WritesTheRecolouredSpriteInEitherLayout)
{
    TTempDir dir;
    // The second frame's box is smaller than the canvas and starts at x = 1, so the job must also
    // get pixels right that are stored with an offset.
    WriteBytes(dir.File("in.shp"), MakeTSFile(3, 2, {{0, 0, 3, 2, 0, {0, 1, 2, 3, 4, 5}}, {1, 0, 2, 1, 0, {2, 2}}}));
    const TCScheme s = Scheme("", 0, Shifted(2, 200));
    TSHP expected = LoadFromFile(dir.File("in.shp")).Sprite;
    RecolourSprite(expected, s);
    for (const bool td : {false, true}) {
        SCOPED_TRACE(td ? "td" : "ts");
        const std::string out = dir.File(td ? "out-td.shp" : "out-ts.shp");
        ASSERT_TRUE(RecolourFile(dir.File("in.shp"), out, s, td, cmAll));
        const TLoadResult loaded = LoadFromFile(out);
        const TSHP &back = loaded.Sprite;
        EXPECT_EQ(loaded.Format, td ? ffTD : ffTS);
        ASSERT_EQ(back.FrameCount(), 2);
        // Canvases are compared and not boxes, so the test does not depend on how each layout
        // stores a frame's box.
        for (int f = 0; f < 2; ++f)
            EXPECT_EQ(back.CanvasPixels(f), expected.CanvasPixels(f)) << "frame " << f;
    }
    // Checks the reference itself: if RecolourSprite did nothing, the comparisons above could
    // still agree.
    EXPECT_EQ(expected.CanvasPixels(0), (std::vector<uint8_t>{0, 1, 200, 3, 4, 5}));

    WriteBytes(dir.File("junk.shp"), {1, 2, 3});
    EXPECT_FALSE(RecolourFile(dir.File("junk.shp"), dir.File("junk-out.shp"), s, false, cmAuto));
    EXPECT_FALSE(fs::exists(dir.File("junk-out.shp")));
}

TEST(SchemeInCategory, AllListsEveryScheme)
{
    const TCScheme s = Scheme("", 25, IdentitySchemeData());
    EXPECT_TRUE(SchemeInCategory(s, 0));
    EXPECT_FALSE(SchemeInCategory(s, -1));
    for (int c = 1; c < SchemeCategoryCount; ++c)
        EXPECT_FALSE(SchemeInCategory(s, c));
    EXPECT_TRUE(SchemeInCategory(Scheme("", 4, IdentitySchemeData()), 4));
}

// --- names the user types ---------------------------------------------------------------

TEST(FindScheme, ByPositionOrName)
{
    // Two names differ only in case. An exact match wins, so "red" gives the second scheme;
    // without one the first match regardless of case is taken, so "RED" gives the first. Positions
    // count from 0, which makes "3" one past the end. The result refers into the list, as the
    // compared addresses show, so the list must outlive it.
    const TSchemeList list = {Scheme("Red", 0, Shifted(1, 2)), Scheme("red", 0, Shifted(1, 3)),
                              Scheme("Blue Steel", 0, Shifted(1, 4))};
    EXPECT_EQ(&FindScheme(list, "2"), &list[2]);
    EXPECT_EQ(&FindScheme(list, "red"), &list[1]);
    EXPECT_EQ(&FindScheme(list, "RED"), &list[0]);
    EXPECT_EQ(&FindScheme(list, "blue steel"), &list[2]);
    EXPECT_THROW(FindScheme(list, "3"), ESpriteError);
    EXPECT_THROW(FindScheme(list, "Green"), ESpriteError);
    EXPECT_THROW(FindScheme(list, ""), ESpriteError);
}

TEST(FindSchemeCategory, ByNumberOrCaption)
{
    // The numbers run from 0 to 19, so 20 is refused. Captions match regardless of letter case.
    EXPECT_EQ(FindSchemeCategory("3"), 3);
    EXPECT_EQ(FindSchemeCategory("yuri's revenge"), 3);
    EXPECT_EQ(FindSchemeCategory("Red Alert 1"), 19);
    EXPECT_EQ(FindSchemeCategory("0"), 0);
    EXPECT_THROW(FindSchemeCategory("20"), ESpriteError);
    EXPECT_THROW(FindSchemeCategory("Purple"), ESpriteError);
    EXPECT_EQ(SchemeCategories[8], std::string("Grayscale"));
}

} // namespace
