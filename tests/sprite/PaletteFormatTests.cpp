// SPDX-License-Identifier: MIT
// The palette file formats: each read with a colour checked by hand, the
// malformed ones refused, every format written and read back, and the 6-bit
// rounding of the game's format.
#include "Errors.h"
#include "IndexedPNG.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Palette.h"
#include "PaletteFormats.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvane;

namespace {

// The read and refusal tests take their cases from tables whose rows build a file's bytes in
// memory. ReadAnyPaletteBytes gets those bytes with a file name, picks the format and fills a
// palette that the test has set beforehand, so entries left alone or wrongly touched can be seen.
// The round trip sends Ramp through PaletteFileBytes and back by the same route. The later tests
// cover the 6-bit rounding, reading from real files in a temporary folder, and the mapping of
// extensions and names to formats.
std::vector<uint8_t> Text(const std::string &text)
{
    return {text.begin(), text.end()};
}

// A palette whose entries are all different: entry i is (i, 255 - i, i * 7).
TPalette Ramp()
{
    TPalette palette;
    // Blue wraps at 256: entry 40 is (40, 215, 24), as 280 - 256 = 24. Red alone keeps the entries
    // different.
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = RGBTriple(uint8_t(i), uint8_t(255 - i), uint8_t(i * 7));
    return palette;
}

// A 16 x 16 true-colour PNG swatch of cells cell x cell whose index 17 is
// (200, 100, 50) at the cell's centre and something else at its corner.
std::vector<uint8_t> TrueColourSwatch(int cell)
{
    TPNGImage image;
    image.SetSize(16 * cell, 16 * cell);
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            uint8_t *p = image.Pixel(x, y);
            // One pixel in each cell counts as its centre: offset 2 for cells of 4, and offset 0,
            // the only pixel there is, for cells of 1.
            const bool centre = x % cell == cell / 2 && y % cell == cell / 2;
            // Cells run left to right, then down, so index 17 is the second cell of the second
            // row. With cells of 4 its centre is the pixel (6, 6).
            const int index = (y / cell) * 16 + x / cell;
            // All other pixels have their index as red, so reading cell 17 anywhere but at its
            // centre gives (17, 0, 0).
            p[0] = index == 17 && centre ? 200 : uint8_t(index);
            p[1] = index == 17 && centre ? 100 : 0;
            p[2] = index == 17 && centre ? 50 : 0;
            p[3] = 255;
        }
    TTempDir dir;
    SavePNGFile(image, dir.File("swatch.png"));
    // The bytes are read into the result before dir goes out of scope.
    return ReadBytes(dir.File("swatch.png"));
}

// One row of the table of readable files. Bytes is a function, so the data, which for a swatch
// means writing a PNG, is built only when a test calls it. Index must be below Count, or the test
// would look at an entry the file doesn't reach.
struct TReadCase {
    const char *Name;
    std::function<std::vector<uint8_t>()> Bytes;
    const char *FileName;
    TPaletteFormat Format;
    int Count;
    size_t Index; // the entry checked by hand
    TRGB Colour;
};

// googletest finds this through the type's namespace, so it has to stay beside the struct.
// Failures then show the row's name instead of its raw bytes.
void PrintTo(const TReadCase &c, std::ostream *os)
{
    *os << c.Name;
}

class PaletteFormatRead : public testing::TestWithParam<TReadCase> {};

TEST_P(PaletteFormatRead, ReadsTheColourAndKeepsWhatItDoesNotReach)
{
    const TReadCase &c = GetParam();
    TPalette palette;
    // A filler that no row has as its colour, so an entry still holding it was not written.
    palette.fill(RGBTriple(9, 9, 9));
    const TPaletteRead read = ReadAnyPaletteBytes(c.Bytes(), c.FileName, palette);
    EXPECT_EQ(read.Format, c.Format);
    EXPECT_EQ(read.Count, c.Count);
    EXPECT_EQ(palette[c.Index], c.Colour);
    // Count is also the index of the first entry not read. With 256 colours there is no such
    // entry, and looking it up would run past the palette.
    if (c.Count < 256) {
        EXPECT_EQ(palette[size_t(c.Count)], RGBTriple(9, 9, 9));
    }
}

// The Game and JASC rows share the name a.pal, so the bytes must decide between them. The row
// names become parts of the test names and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, PaletteFormatRead,
    testing::Values(
        // 6-bit: 63 * 4 = 252, 17 * 4 = 68, 1 * 4 = 4.
        TReadCase{"Game", [] { return std::vector<uint8_t>{0, 0, 0, 63, 17, 1}; }, "a.pal", TPaletteFormat::Game, 2, 1,
                  RGBTriple(252, 68, 4)},
        TReadCase{"JASC", [] { return Text("JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n255 128 7\r\n1 2 3\r\n"); }, "a.pal",
                  TPaletteFormat::JASC, 3, 1, RGBTriple(255, 128, 7)},
        TReadCase{"JASCLineFeedsAndAlpha", [] { return Text("JASC-PAL\n0100\n2\n1 2 3 255\n4 5 6 255\n"); }, "a.pal",
                  TPaletteFormat::JASC, 2, 1, RGBTriple(4, 5, 6)},
        TReadCase{"GIMP",
                  [] {
                      // The header lines, the comment and the blank line are not colours, so the
                      // count is 2. Whatever follows the three numbers is the colour's name, and
                      // tabs and runs of spaces both separate.
                      return Text("GIMP Palette\nName: Test\nColumns: 16\n# a comment\n\n  0   0   0\tIndex 0\n"
                                  "250  20 30 Red-ish\n");
                  },
                  "a.gpl", TPaletteFormat::GIMP, 2, 1, RGBTriple(250, 20, 30)},
        TReadCase{"GIMPWithAlphaChannel",
                  [] { return Text("GIMP Palette\nChannels: RGBA\n1 2 3 0 first\n40 50 60 255 second\n"); }, "a.gpl",
                  TPaletteFormat::GIMP, 2, 1, RGBTriple(40, 50, 60)},
        TReadCase{"ACT",
                  [] {
                      // 256 colours of 3 bytes and nothing after them, so all 256 count.
                      std::vector<uint8_t> bytes(768, 0);
                      // The last entry, at offset 765, shows that the table is read to its end.
                      bytes[255 * 3] = 201, bytes[255 * 3 + 1] = 202, bytes[255 * 3 + 2] = 203;
                      return bytes;
                  },
                  "a.ACT", TPaletteFormat::ACT, 256, 255, RGBTriple(201, 202, 203)},
        TReadCase{"ACTWithCount",
                  [] {
                      // The 768 colour bytes and 4 more, which hold two 16-bit numbers with the
                      // high byte first.
                      std::vector<uint8_t> bytes(772, 0);
                      // Entry 1 starts at offset 3.
                      bytes[3] = 11, bytes[4] = 12, bytes[5] = 13;
                      // With 0 at offset 768 the count is 0 * 256 + 4 = 4, so entry 4 must keep
                      // the filler although the file has bytes for it.
                      bytes[769] = 4; // four colours, then the transparent index
                      bytes[770] = 0xFF, bytes[771] = 0xFF;
                      return bytes;
                  },
                  "a.act", TPaletteFormat::ACT, 4, 1, RGBTriple(11, 12, 13)},
        TReadCase{"SwatchOnePixelCells", [] { return TrueColourSwatch(1); }, "a.png", TPaletteFormat::Swatch, 256, 17,
                  RGBTriple(200, 100, 50)},
        TReadCase{"SwatchLargerCellsReadAtTheirCentre", [] { return TrueColourSwatch(4); }, "a.png",
                  TPaletteFormat::Swatch, 256, 17, RGBTriple(200, 100, 50)}),
    [](const auto &param) { return std::string(param.param.Name); });

// One row of the table of refused files. Reason is a piece of the error message that tells this
// refusal from others, not the whole text.
struct TRefusedCase {
    const char *Name;
    std::function<std::vector<uint8_t>()> Bytes;
    const char *FileName;
    const char *Reason;
};

void PrintTo(const TRefusedCase &c, std::ostream *os)
{
    *os << c.Name;
}

class PaletteFormatRefused : public testing::TestWithParam<TRefusedCase> {};

TEST_P(PaletteFormatRefused, NamesTheReasonAndChangesNothing)
{
    const TRefusedCase &c = GetParam();
    // Starting from distinct entries makes any change visible, whichever entry it hits.
    TPalette palette = Ramp();
    try {
        ReadAnyPaletteBytes(c.Bytes(), c.FileName, palette);
        // Reached only when the bytes were accepted. Exceptions other than EFileError are not
        // caught here and fail the test too.
        FAIL() << "read";
    } catch (const EFileError &e) {
        EXPECT_NE(std::string(e.what()).find(c.Reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(palette, Ramp());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PaletteFormatRefused,
    testing::Values(
        TRefusedCase{"JASCVersion", [] { return Text("JASC-PAL\n0200\n1\n1 2 3\n"); }, "a.pal", "version 0100"},
        TRefusedCase{"JASCCountPastLines", [] { return Text("JASC-PAL\n0100\n3\n1 2 3\n"); }, "a.pal",
                     "names 3 colours but holds 1"},
        TRefusedCase{"JASCComponentTooLarge", [] { return Text("JASC-PAL\n0100\n2\n1 2 3\n1 256 3\n"); }, "a.pal",
                     "line 5"},
        TRefusedCase{"JASCTwoComponents", [] { return Text("JASC-PAL\n0100\n1\n1 2\n"); }, "a.pal", "line 4"},
        TRefusedCase{"GIMPBadLine", [] { return Text("GIMP Palette\nName: x\n1 2 3\nred 2 3\n"); }, "a.gpl", "line 4"},
        TRefusedCase{"GIMPChannels", [] { return Text("GIMP Palette\nChannels: CMYK\n"); }, "a.gpl", "CMYK"},
        TRefusedCase{"ACTSize", [] { return std::vector<uint8_t>(700, 0); }, "a.act", "700 bytes"},
        TRefusedCase{"ACTCount",
                     [] {
                         std::vector<uint8_t> bytes(772, 0);
                         // The high byte comes first, so this is 1 * 256 + 1, one more than a
                         // palette can hold.
                         bytes[768] = 1, bytes[769] = 1; // 257
                         return bytes;
                     },
                     "a.act", "257 colours"},
        TRefusedCase{"SwatchNotCells",
                     [] {
                         TPNGImage image;
                         // 15 is not a multiple of 16, so the width can't be split into 16 equal
                         // cells.
                         image.SetSize(15, 16);
                         TTempDir dir;
                         SavePNGFile(image, dir.File("s.png"));
                         return ReadBytes(dir.File("s.png"));
                     },
                     "a.png", "15 x 16"},
        TRefusedCase{"SwatchClaimingMorePixelsThanItsBytesHold",
                     [] {
                         // A 4096 x 4096 palette PNG cut after the start of its pixels.
                         TBitmap8 bitmap;
                         // 4096 is 16 cells of 256, so the shape is fine and only the missing data
                         // can be the reason for refusal.
                         bitmap.SetSize(4096, 4096);
                         TMemoryStream stream;
                         WriteIndexedPNG(bitmap, stream);
                         std::vector<uint8_t> bytes = stream.Data();
                         // Deflate packs at most about 1032 to 1, so 840 bytes could give fewer
                         // than 900,000 of the 16,777,216 pixels claimed.
                         bytes.resize(840); // the header and colour table whole, the pixels cut
                         return bytes;
                     },
                     "a.png", "can't come from 840 bytes"},
        TRefusedCase{"SwatchCutShort",
                     [] {
                         std::vector<uint8_t> bytes = TrueColourSwatch(1);
                         // The signature and IHDR chunk end at byte 33, so the size of the image
                         // can still be read but its pixels can't.
                         bytes.resize(60);
                         return bytes;
                     },
                     "a.png", "PNG swatch palette"}),
    [](const auto &param) { return std::string(param.param.Name); });

class PaletteFormatRoundTrip : public testing::TestWithParam<TPaletteFormat> {};

// Every format written and read back gives the palette again: exactly, or,
// for the game's 6-bit format, as the game reads it (GameColour).
TEST_P(PaletteFormatRoundTrip, ReadsBackWhatWasWritten)
{
    const TPaletteFormat format = GetParam();
    const TPalette palette = Ramp();
    // Carries the file's bytes and, in Changed, the indices of the colours that the format can't
    // hold exactly.
    const TPaletteWrite written = PaletteFileBytes(palette, format);
    TPalette back{};
    // The ACT bytes are given the extension act. The name p.x says nothing, so the other four
    // formats must be recognised by their contents alone.
    const std::string name = std::string("p.") + (format == TPaletteFormat::ACT ? "act" : "x");
    const TPaletteRead read = ReadAnyPaletteBytes(written.Bytes, name, back);
    EXPECT_EQ(read.Format, format);
    EXPECT_EQ(read.Count, 256);
    for (size_t i = 0; i < 256; ++i) {
        const TRGB expected = format == TPaletteFormat::Game ? GameColour(palette[i]) : palette[i];
        EXPECT_EQ(back[i], expected) << "index " << i;
    }
    // Ramp has components that are not multiples of 4, such as entry 1 with (1, 254, 7), so the
    // game's format must report changes and the others none.
    EXPECT_EQ(written.Changed.empty(), format != TPaletteFormat::Game);
}

// The format names become parts of the test names, so they too are limited to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, PaletteFormatRoundTrip,
                         testing::Values(TPaletteFormat::Game, TPaletteFormat::JASC, TPaletteFormat::GIMP,
                                         TPaletteFormat::ACT, TPaletteFormat::Swatch),
                         [](const auto &param) { return std::string(PaletteFormatName(param.param)); });

// The 6-bit component is the nearest one the game reads back (times 4): the
// multiples of 4 stay, ties between two go up, and 253 to 255 become 63.
TEST(SixBitRounding, NearestValueTheGameReadsBack)
{
    // 2 lies midway between 0 and 4 and goes up to 1; 250 lies midway between 248 and 252 and goes
    // up to 63. 255 would be nearest to 256, but 64 doesn't fit in 6 bits.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 0},    {2, 1},    {3, 1},    {4, 1},    {5, 1},
                                         {6, 2}, {127, 32}, {128, 32}, {250, 63}, {252, 63}, {255, 63}};
    for (const auto &[eight, six] : cases)
        EXPECT_EQ(SixBitComponent(uint8_t(eight)), six) << eight;
    // Tries each 8-bit value against all 64 candidates. Either side of a tie passes here, so the
    // direction of ties is held only by the table above.
    for (int v = 0; v <= 255; ++v) {
        const int back = SixBitComponent(uint8_t(v)) * 4;
        // No 6-bit value reads back nearer.
        for (int other = 0; other < 64; ++other)
            EXPECT_LE(std::abs(back - v), std::abs(other * 4 - v)) << v;
    }
}

// Writing the game's format lists exactly the colours that change; a palette
// read from a game file is written back byte for byte.
TEST(SixBitRounding, ListsChangedColoursAndKeepsGameFiles)
{
    std::vector<uint8_t> game(768);
    // Values stay within 0 to 63, the range of 6 bits. Entry 21 is (63, 0, 1), which takes in the
    // wrap.
    for (size_t k = 0; k < game.size(); ++k)
        game[k] = uint8_t(k % 64);
    TPalette palette{};
    // Components are multiplied by 4 on reading, so the palette now holds only multiples of 4, and
    // these divide back without loss.
    ReadPaletteBytes(game, palette);
    EXPECT_EQ(PaletteFileBytes(palette, TPaletteFormat::Game).Bytes, game);
    EXPECT_TRUE(PaletteFileBytes(palette, TPaletteFormat::Game).Changed.empty());

    // Only red changes, from 253 to 252; one component is enough for the entry to be listed.
    palette[3] = RGBTriple(253, 8, 0);
    // Only blue changes: 13 is nearest to 12, which is 3 * 4.
    palette[200] = RGBTriple(4, 8, 13);
    const TPaletteWrite written = PaletteFileBytes(palette, TPaletteFormat::Game);
    // The indices are expected in rising order.
    EXPECT_EQ(written.Changed, (std::vector<uint8_t>{3, 200}));
    EXPECT_EQ(GameColour(palette[3]), RGBTriple(252, 8, 0));
    EXPECT_EQ(GameColour(palette[200]), RGBTriple(4, 8, 12));
}

// ReadPaletteFile, behind every --palette and the window's palette choice,
// takes every format from a file; the game's format keeps its rules for
// short files.
TEST(ReadPaletteFileFormats, EveryFormatFromAFile)
{
    TTempDir dir;
    const TPalette palette = Ramp();
    // The game's format is not in this list because Ramp would not come back unchanged from 6
    // bits; the short file below covers it.
    const std::pair<TPaletteFormat, const char *> files[] = {{TPaletteFormat::JASC, "j.pal"},
                                                             {TPaletteFormat::GIMP, "g.gpl"},
                                                             {TPaletteFormat::ACT, "a.act"},
                                                             {TPaletteFormat::Swatch, "s.png"}};
    for (const auto &[format, name] : files) {
        SavePaletteFile(palette, dir.File(name), format);
        TPalette back{};
        ReadPaletteFile(dir.File(name), back);
        EXPECT_EQ(back, palette) << name;
    }
    // Two bytes are less than one colour. They replace red and green of entry 0 with 10 * 4 = 40
    // and 20 * 4 = 80, while its blue and entry 1 keep what the palette held before.
    WriteBytes(dir.File("short.pal"), {10, 20});
    TPalette back = palette;
    ReadPaletteFile(dir.File("short.pal"), back);
    EXPECT_EQ(back[0], RGBTriple(40, 80, palette[0].B));
    EXPECT_EQ(back[1], palette[1]);
}

TEST(PaletteFormatNames, ExtensionsAndNames)
{
    // Upper and lower case count the same, and folders in the path don't matter.
    EXPECT_EQ(PaletteFormatFromExtension("x/y.GPL"), TPaletteFormat::GIMP);
    // JASC files use .pal as well, but the extension alone stands for the game's format.
    EXPECT_EQ(PaletteFormatFromExtension("y.pal"), TPaletteFormat::Game);
    EXPECT_EQ(PaletteFormatFromExtension("y.Act"), TPaletteFormat::ACT);
    EXPECT_EQ(PaletteFormatFromExtension("y.png"), TPaletteFormat::Swatch);
    EXPECT_EQ(PaletteFormatFromExtension("y.txt"), std::nullopt);
    // Needs the formats to be numbered from 0 without gaps up to PaletteFormatCount, and each name
    // to lead back to its own format.
    for (int k = 0; k < PaletteFormatCount; ++k)
        EXPECT_EQ(PaletteFormatFromName(PaletteFormatName(TPaletteFormat(k))), TPaletteFormat(k));
}

} // namespace
