// SPDX-License-Identifier: MIT
// The 8-bit BMP reader and writer and the palette PNG sheets: header and
// row-order variants, short colour tables, RLE8, malformed files.
#include "BMPFixtures.h"
#include "TestSupport.h"

#include "BMP.h"
#include "IndexedPNG.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>

using namespace korvane;

namespace {

// 5 x 3 pixels: every index differs, and 0 and 255 both occur.
const std::vector<uint8_t> Pixels5x3 = {0, 1, 2, 3, 4, 10, 11, 12, 13, 14, 255, 254, 253, 252, 0};

// Common starting point for the reader variants, the refused depths and the malformed files; each
// test changes only the field it is about. A width of 5 is deliberate: BMP rows are padded to a
// multiple of 4, so each row takes 8 bytes, and a reader that ignored the padding would shift the
// second and third rows.
TBMPFixture Fixture5x3()
{
    TBMPFixture f;
    f.Width = 5;
    f.Height = 3;
    f.Table = PatternTable(256);
    f.Pixels = Pixels5x3;
    return f;
}

// --- variants that read -----------------------------------------------------------

struct TVariant {
    const char *Name;
    TBMPFixture Fixture;
    std::vector<uint8_t> Pixels; // expected, top row first
    // Lets a short table be checked to its end: with 16 here, entries 0 to 15 must match the
    // fixture and 16 to 255 must be 0.
    size_t DefinedColours = 256; // entries that come from the table; the rest are black
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TVariant. Without it a failing case would be printed as raw bytes.
void PrintTo(const TVariant &v, std::ostream *os)
{
    *os << v.Name;
}

// Builds a case from the 5 x 3 fixture. The expected pixels are fixed, so a change may alter how
// the file is stored but not which picture it shows. The parameter is a plain function pointer,
// which means the lambdas passed in cannot capture anything.
TVariant With(const char *name, void (*change)(TBMPFixture &))
{
    TBMPFixture f = Fixture5x3();
    change(f);
    // The table size is taken after the change, so a case that shrinks the table to 16 entries
    // expects 16 colours without saying so itself.
    return TVariant{name, f, Pixels5x3, f.Table.size() < 256 ? f.Table.size() : 256};
}

// RLE8 codes for a 6 x 4 picture, bottom row first: a run, an odd literal
// (padded), end of row, a move of (2, 1), a run cut at the row's end, end of
// bitmap. Rows not reached stay 0.
const std::vector<uint8_t> Rle8Codes = {3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 9, 9, 0, 1};
const std::vector<uint8_t> Rle8Pixels = {
    0, 0, 0, 0, 0, 0, // top row: not reached
    0, 0, 9, 9, 9, 9, // the run of 9 cut at the end of the row
    0, 0, 0, 0, 0, 0, // skipped by the move
    7, 7, 7, 1, 2, 3, // bottom row
};

// The codes decode as follows: {3, 7} writes three 7s, {0, 3, 1, 2, 3, 0} copies 1, 2, 3 and skips
// the pad byte, {0, 0} goes to the next row up, {0, 2, 2, 1} moves 2 right and 1 up, and {9, 9}
// asks for nine 9s where only four columns are left.
TVariant Rle8(const char *name, bool endCode)
{
    TBMPFixture f;
    f.Width = 6;
    f.Height = 4;
    f.Compression = 1;
    f.Table = PatternTable(256);
    f.Data = Rle8Codes;
    // Drops the final pair {0, 1}, leaving 16 of the 18 bytes. Data that simply runs out between
    // two codes must give the same picture as data with an end-of-bitmap code.
    if (!endCode)
        f.Data.resize(f.Data.size() - 2);
    return TVariant{name, f, Rle8Pixels, 256};
}

class BMPReadVariant : public testing::TestWithParam<TVariant> {};

TEST_P(BMPReadVariant, GivesIndicesAndColours)
{
    const TVariant &v = GetParam();
    TBitmap8 bitmap;
    // Fatal on failure, because the comparisons below mean nothing for a bitmap that was not
    // filled.
    ASSERT_TRUE(ReadBMP(MakeBMP(v.Fixture), bitmap));
    EXPECT_EQ(bitmap.Width, v.Fixture.Width);
    // A negative height in the file only says that the top row is stored first; the bitmap keeps
    // the positive number of rows.
    EXPECT_EQ(bitmap.Height, std::abs(v.Fixture.Height));
    EXPECT_EQ(bitmap.Data, v.Pixels);
    // The bound is tested before the fixture's table is indexed, so a table of two or three
    // entries is not read past its end.
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ(bitmap.Colours[i], i < v.DefinedColours ? v.Fixture.Table[i] : 0u) << "entry " << i;
}

// Every row goes through the same test and must give the same 5 x 3 picture, apart from the two
// RLE8 rows, which carry their own. The last argument turns the row's name into the test name, so
// names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Variants, BMPReadVariant,
                         testing::Values(With("InfoBottomUp", [](TBMPFixture &) {}),
                                         With("InfoTopDown", [](TBMPFixture &f) { f.Height = -f.Height; }),
                                         With("CoreHeader", [](TBMPFixture &f) { f.HeaderSize = 12; }),
                                         With("ShortOS2Header", [](TBMPFixture &f) { f.HeaderSize = 16; }),
                                         With("OS2Header64", [](TBMPFixture &f) { f.HeaderSize = 64; }),
                                         With("V3Header", [](TBMPFixture &f) { f.HeaderSize = 56; }),
                                         With("V4Header", [](TBMPFixture &f) { f.HeaderSize = 108; }),
                                         With("V5HeaderTopDown",
                                              [](TBMPFixture &f) {
                                                  f.HeaderSize = 124;
                                                  f.Height = -f.Height;
                                              }),
                                         With("CountedShortTable",
                                              [](TBMPFixture &f) {
                                                  // The table and the count change together: the
                                                  // header then announces exactly the 16 entries that
                                                  // the file holds.
                                                  f.Table.resize(16);
                                                  f.ColoursUsed = 16;
                                              }),
                                         // No count, but the pixels follow two entries: the table is cut there.
                                         With("TableCutByDataOffset", [](TBMPFixture &f) { f.Table.resize(2); }),
                                         With("CoreHeaderShortTable",
                                              [](TBMPFixture &f) {
                                                  // The 12-byte header has no field for the number of
                                                  // colours, so the length of a three-entry table can
                                                  // only follow from where the pixels begin.
                                                  f.HeaderSize = 12;
                                                  f.Table.resize(3);
                                              }),
                                         With("DataOffsetZero", [](TBMPFixture &f) { f.DataOffset = 0; }),
                                         Rle8("RLE8", true), Rle8("RLE8WithoutEndCode", false)),
                         [](const auto &row) { return std::string(row.param.Name); });

// --- depths other than 8 -------------------------------------------------------------

class BMPOtherDepth : public testing::TestWithParam<uint16_t> {};

// Another depth is not an error in the file: ReadBMP returns false instead of throwing, which lets
// a caller tell a valid picture of the wrong kind from a broken one.
TEST_P(BMPOtherDepth, IsRefusedWithoutChangingTheBitmap)
{
    TBMPFixture f = Fixture5x3();
    f.BitCount = GetParam();
    TBitmap8 bitmap;
    // The bitmap starts with known contents, since an empty one could not show whether the reader
    // had cleared or resized it before refusing.
    bitmap.SetSize(2, 2);
    bitmap.Data = {1, 2, 3, 4};
    EXPECT_FALSE(ReadBMP(MakeBMP(f), bitmap));
    EXPECT_EQ(bitmap.Width, 2);
    EXPECT_EQ(bitmap.Data, (std::vector<uint8_t>{1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Depths, BMPOtherDepth, testing::Values(1, 4, 16, 24, 32));

// --- malformed files ----------------------------------------------------------------

struct TMalformed {
    const char *Name;
    std::vector<uint8_t> Bytes;
    const char *Reason; // part of the message
};

void PrintTo(const TMalformed &m, std::ostream *os)
{
    *os << m.Name;
}

// Counterpart of With for files that must fail: it returns the finished bytes, as no expected
// picture is needed.
std::vector<uint8_t> Changed(void (*change)(TBMPFixture &))
{
    TBMPFixture f = Fixture5x3();
    change(f);
    return MakeBMP(f);
}

// Takes the bytes by value, so cutting a stream's data leaves the stream as it was. The size must
// not exceed the present one, or resize would append zeros instead of cutting.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// The 5 x 3 file with its pixel data offset field overwritten.
std::vector<uint8_t> WithDataOffset(uint32_t offset)
{
    // The field is patched in the finished file, so the rest stays as it was. It occupies bytes 10
    // to 13, lowest byte first: 100000 is 0x186A0 and is stored as A0 86 01 00.
    std::vector<uint8_t> bytes = MakeBMP(Fixture5x3());
    for (int i = 0; i < 4; ++i)
        bytes[size_t(10 + i)] = uint8_t(offset >> (8 * i));
    return bytes;
}

// Puts the given codes behind a 5 x 3 header. {0, 5, 1, 2} promises five literal pixels and brings
// two; {0, 2, 1} starts a move but has only one of its two distances.
std::vector<uint8_t> Rle8Data(std::vector<uint8_t> codes)
{
    TBMPFixture f = Fixture5x3();
    f.Compression = 1;
    f.Data = std::move(codes);
    return MakeBMP(f);
}

class BMPMalformed : public testing::TestWithParam<TMalformed> {};

TEST_P(BMPMalformed, FailsWithTheReason)
{
    TBitmap8 bitmap;
    try {
        ReadBMP(GetParam().Bytes, bitmap);
        // Reached when ReadBMP returns at all, whether true or false: a malformed file has to
        // throw, not be reported as another depth.
        FAIL() << "no error";
    } catch (const EImageError &e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().Reason), std::string::npos) << e.what();
    }
    // The bitmap must still be empty after the exception, so a caller never sees a half-read
    // picture.
    EXPECT_EQ(bitmap.Width, 0);
}

// The cuts are chosen by position: 12 lies within the 14-byte file header, and 30 leaves 16 of the
// 40 information header bytes. RowsCutShort keeps 1090 bytes: 1078 before the pixels, one full row
// of 8 and four of the next row's five pixels.
INSTANTIATE_TEST_SUITE_P(
    Files, BMPMalformed,
    testing::Values(TMalformed{"Empty", {}, "not a BMP file"},
                    TMalformed{"OtherSignature", {'B', 'A', 0, 0}, "not a BMP"},
                    TMalformed{"CutInFileHeader", Cut(MakeBMP(Fixture5x3()), 12), "inside the BMP file header"},
                    TMalformed{"CutInInfoHeader", Cut(MakeBMP(Fixture5x3()), 30), "inside the BMP information header"},
                    TMalformed{"HeaderSize8", Changed([](TBMPFixture &f) { f.HeaderSize = 8; }), "unknown size of 8"},
                    TMalformed{"WidthZero", Changed([](TBMPFixture &f) { f.Width = 0; }), "no pixels"},
                    TMalformed{"HeightZero", Changed([](TBMPFixture &f) { f.Height = 0; }), "no pixels"},
                    TMalformed{"NegativeWidth", Changed([](TBMPFixture &f) { f.Width = -5; }), "no pixels"},
                    TMalformed{"RLE4On8Bit", Changed([](TBMPFixture &f) { f.Compression = 2; }), "compression 2"},
                    TMalformed{"BitFieldsOn8Bit", Changed([](TBMPFixture &f) { f.Compression = 3; }), "compression 3"},
                    TMalformed{"TableOf300", Changed([](TBMPFixture &f) { f.ColoursUsed = 300; }), "300 entries"},
                    TMalformed{"DataInsideHeaders", Changed([](TBMPFixture &f) { f.DataOffset = 20; }),
                               "inside the headers"},
                    TMalformed{"DataPastTheEnd", WithDataOffset(100000), "past the end of the file"},
                    TMalformed{"RowsCutShort", Cut(MakeBMP(Fixture5x3()), 14 + 40 + 1024 + 8 + 5 - 1), "cut short"},
                    TMalformed{"RLE8LiteralCut", Rle8Data({0, 5, 1, 2}), "literal"},
                    TMalformed{"RLE8MoveCut", Rle8Data({0, 2, 1}), "move code"}),
    [](const auto &row) { return std::string(row.param.Name); });

TEST(BMPReader, RefusesPixelsOverTheMemoryLimitBeforeAllocating)
{
    const uint64_t limit = 1 << 20;
    TBMPFixture f;
    // 60000 x 60000 is 3,600,000,000 pixels, more than a signed 32-bit product can hold, so the
    // size has to be computed in a wider type before it is compared with the limit.
    f.Width = 60000;
    f.Height = -60000;
    f.Compression = 1;
    f.Table = PatternTable(2);
    // An end-of-bitmap code alone is complete RLE8 data. The file therefore stays tiny whatever
    // size the header claims, and its length cannot reveal the huge picture.
    f.Data = {0, 1};
    TBitmap8 bitmap;
    EXPECT_THROW(ReadBMP(MakeBMP(f), bitmap, limit), EMemoryLimit);
    EXPECT_EQ(bitmap.Width, 0);
    // 1,000,000 pixels stay below the limit of 1,048,576, which shows that the same kind of file
    // is accepted once its size is reasonable.
    f.Width = 1000;
    f.Height = 1000;
    EXPECT_TRUE(ReadBMP(MakeBMP(f), bitmap, limit));
    // The same picture under a limit of the caller's below its pixels.
    TBitmap8 small;
    // The limit is 999,999, one less than the picture's pixels, so the boundary itself is tested.
    EXPECT_THROW(ReadBMP(MakeBMP(f), small, 1000 * 1000 - 1), EMemoryLimit);
    EXPECT_EQ(small.Width, 0);
}

// --- the writer -----------------------------------------------------------------------

uint32_t U32At(const std::vector<uint8_t> &b, size_t at)
{
    // Reads four bytes, lowest first. The top byte is widened to uint32_t before the shift because
    // a value of 128 or more shifted by 24 would reach the sign bit of an int. The caller must
    // make sure that at + 3 lies inside the vector.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(BMPWriter, WritesInfoHeaderFullTableAndPaddedRowsBottomUp)
{
    TBitmap8 bitmap;
    bitmap.SetSize(5, 3);
    bitmap.Data = Pixels5x3;
    for (size_t i = 0; i < 256; ++i)
        bitmap.Colours[i] = PatternTable(256)[i];
    TMemoryStream stream;
    WriteBMP(bitmap, stream);
    const std::vector<uint8_t> &b = stream.Data();
    // Fatal, as the reads below use fixed positions. The sum is 1078 bytes of headers and table
    // plus three rows of 8, which gives 1102.
    ASSERT_EQ(b.size(), 14u + 40 + 1024 + 3 * 8);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32At(b, 2), b.size());
    EXPECT_EQ(U32At(b, 10), 1078u);
    EXPECT_EQ(U32At(b, 14), 40u);
    EXPECT_EQ(U32At(b, 18), 5u);
    EXPECT_EQ(U32At(b, 22), 3u); // positive: bottom-up
    EXPECT_EQ(b[28], 8);
    EXPECT_EQ(U32At(b, 30), 0u);  // uncompressed
    EXPECT_EQ(U32At(b, 34), 24u); // image size
    EXPECT_EQ(U32At(b, 46), 256u);
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t c = bitmap.Colours[i];
        // The table starts at 54, after the 14 and 40 bytes of headers, with four bytes an entry.
        // Colours are held as 0xRRGGBB, so the low byte goes out first: blue, green, red, then
        // 255.
        const std::vector<uint8_t> entry(b.begin() + 54 + long(i) * 4, b.begin() + 58 + long(i) * 4);
        EXPECT_EQ(entry, (std::vector<uint8_t>{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 255})) << i;
    }
    // The bottom row first, each padded with zeros to 8 bytes.
    EXPECT_EQ(
        std::vector<uint8_t>(b.begin() + 1078, b.end()),
        (std::vector<uint8_t>{255, 254, 253, 252, 0, 0, 0, 0, 10, 11, 12, 13, 14, 0, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0}));

    // The fixed positions above pin the layout; reading the bytes back shows that reader and
    // writer also agree on row order and colour order.
    TBitmap8 back;
    ASSERT_TRUE(ReadBMP(b, back));
    EXPECT_EQ(back.Data, bitmap.Data);
    EXPECT_EQ(back.Colours, bitmap.Colours);
}

TEST(BMPWriter, RefusesABitmapWithoutPixels)
{
    TMemoryStream stream;
    // The check has to come before the first byte is written, otherwise the stream would keep a
    // header without a picture.
    EXPECT_THROW(WriteBMP(TBitmap8{}, stream), ESpriteError);
    EXPECT_TRUE(stream.Data().empty());
}

// --- palette PNG sheets --------------------------------------------------------------------

TBitmap8 PatternBitmap(int width, int height)
{
    TBitmap8 bitmap;
    bitmap.SetSize(width, height);
    // The product alone would repeat after 256 pixels, since 256 * 37 is a multiple of 256. Adding
    // i / 7 breaks that: pixel 0 is 0, but pixel 256 is 36.
    for (size_t i = 0; i < bitmap.Data.size(); ++i)
        bitmap.Data[i] = uint8_t(i * 37 + i / 7);
    for (size_t i = 0; i < 256; ++i)
        bitmap.Colours[i] = PatternTable(256)[i];
    return bitmap;
}

TEST(IndexedPNG, WriteThenReadKeepsIndicesAndAll256Colours)
{
    // An odd width and unequal sides make a swap of width and height, or a wrong row length,
    // visible in the data.
    const TBitmap8 bitmap = PatternBitmap(37, 11);
    TMemoryStream stream;
    WriteIndexedPNG(bitmap, stream);
    ASSERT_TRUE(HasPNGSignature(stream.Data()));
    TBitmap8 back;
    ASSERT_TRUE(ReadIndexedPNG(stream.Data(), back));
    EXPECT_EQ(back.Width, 37);
    EXPECT_EQ(back.Height, 11);
    EXPECT_EQ(back.Data, bitmap.Data);
    EXPECT_EQ(back.Colours, bitmap.Colours);
}

// A PNG written by libpng's own simplified writer: a colour-mapped image of
// 20 colours, and the same picture in grey and in RGBA.
std::vector<uint8_t> SimplifiedPNG(uint32_t format, const std::vector<uint8_t> &pixels, int width, int height,
                                   const std::vector<uint8_t> &colourMap, int entries)
{
    png_image image;
    // libpng expects the structure to be zeroed and its version set before use; leftover stack
    // contents would be taken for its internal pointer.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.format = format;
    image.colormap_entries = uint32_t(entries);
    png_alloc_size_t size = 0;
    // Formats without a colour map get a null pointer, whatever data() returns for an empty
    // vector.
    const void *map = colourMap.empty() ? nullptr : colourMap.data();
    // With a null buffer the call only reports the size needed; the second call writes into a
    // buffer of that size. EXPECT is used because the fatal ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map));
    std::vector<uint8_t> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, map));
    // The second call sets size to the bytes really written, so the buffer is trimmed to that.
    bytes.resize(size);
    return bytes;
}

TEST(IndexedPNG, ReadsAShortPaletteFromAnotherWriterWithTheRestBlack)
{
    std::vector<uint8_t> pixels(9 * 4), map;
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i % 20);
    // Each entry is red, green, blue. Entry 5 is 50, 195, 15 and must come back as 0x32C30F.
    // Twenty entries also keep the file at 8 bits a pixel: for 16 or fewer libpng would pack the
    // pixels more tightly.
    for (int i = 0; i < 20; ++i)
        map.insert(map.end(), {uint8_t(i * 10), uint8_t(200 - i), uint8_t(i * 3)});
    TBitmap8 sheet;
    ASSERT_TRUE(ReadIndexedPNG(SimplifiedPNG(PNG_FORMAT_RGB_COLORMAP, pixels, 9, 4, map, 20), sheet));
    EXPECT_EQ(sheet.Data, pixels);
    for (size_t i = 0; i < 256; ++i) {
        const uint32_t expected = i < 20 ? uint32_t(i * 10) << 16 | uint32_t(200 - i) << 8 | uint32_t(i * 3) : 0;
        EXPECT_EQ(sheet.Colours[i], expected) << i;
    }
}

// Grey also uses one byte a pixel, yet it is turned away: what counts is the palette, not the size
// of a pixel. As with BMP depths, the answer is false and not an exception.
TEST(IndexedPNG, PicturesWithoutAPaletteAreNotEightBit)
{
    const std::vector<uint8_t> grey(12, 7), rgba(12 * 4, 9);
    TBitmap8 sheet;
    EXPECT_FALSE(ReadIndexedPNG(SimplifiedPNG(PNG_FORMAT_GRAY, grey, 4, 3, {}, 0), sheet));
    EXPECT_FALSE(ReadIndexedPNG(SimplifiedPNG(PNG_FORMAT_RGBA, rgba, 4, 3, {}, 0), sheet));
    EXPECT_EQ(sheet.Width, 0);
}

TEST(IndexedPNG, BrokenFilesFailWithTheReason)
{
    TMemoryStream stream;
    WriteIndexedPNG(PatternBitmap(8, 8), stream);
    TBitmap8 sheet;
    EXPECT_THROW(ReadIndexedPNG(Cut(stream.Data(), stream.Data().size() / 2), sheet), EImageError);
    // Seven bytes are one short of the PNG signature, so the reader must cope with data too short
    // to be compared with it.
    EXPECT_THROW(ReadIndexedPNG(Cut(stream.Data(), 7), sheet), EImageError);
    std::vector<uint8_t> badCrc = stream.Data();
    // The signature, the chunk length and the chunk type fill bytes 0 to 15 and the width 16 to
    // 19, so byte 20 belongs to the height. The stored checksum no longer matches the altered
    // chunk.
    badCrc[20] ^= 0x55; // inside IHDR
    EXPECT_THROW(ReadIndexedPNG(badCrc, sheet), EImageError);
    // The one bitmap serves all three failures, so this shows that none of them left anything
    // behind.
    EXPECT_EQ(sheet.Width, 0);
}

// --- the file level ----------------------------------------------------------------------

TEST(SpriteMapFile, TellsBMPAndPNGApartAndNamesTheFileInErrors)
{
    const TTempDir dir;
    const TBitmap8 bitmap = PatternBitmap(6, 5);
    // The content decides, not the extension.
    WriteSpriteMapFile(bitmap, dir.File("sheet.png"), TSheetFormat::BMP);
    // Names and formats are crossed on purpose: a loader that went by the extension would hand
    // each file to the wrong reader.
    WriteSpriteMapFile(bitmap, dir.File("sheet.bmp"), TSheetFormat::PNG);
    for (const char *name : {"sheet.png", "sheet.bmp"}) {
        TBitmap8 back;
        ASSERT_TRUE(LoadSpriteMapFile(dir.File(name), back)) << name;
        EXPECT_EQ(back.Data, bitmap.Data);
        EXPECT_EQ(back.Colours, bitmap.Colours);
    }
    WriteBytes(dir.File("text.bmp"), {'h', 'e', 'l', 'l', 'o'});
    TBitmap8 sheet;
    try {
        LoadSpriteMapFile(dir.File("text.bmp"), sheet);
        FAIL() << "no error";
    } catch (const EFileError &e) {
        // The readers get only bytes and cannot know the path, so the file level has to put it
        // into the message along with the reason.
        EXPECT_NE(std::string(e.what()).find(dir.File("text.bmp")), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("neither a BMP nor a PNG"), std::string::npos) << e.what();
    }
    // A file that cannot be opened raises the same type as one with unusable content, so callers
    // need a single handler.
    EXPECT_THROW(LoadSpriteMapFile(dir.File("missing.bmp"), sheet), EFileError);
}

} // namespace
