// SPDX-License-Identifier: MIT
// The TS/RA2 writer: row code, compression modes, frame headers, radar
// colours, round trips, and saving to files that may fail.
#include "ByteOrder.h"
#include "Codecs.h"
#include "Detect.h"
#include "Errors.h"
#include "Load.h"
#include "Save.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

using TRow = std::vector<uint8_t>;

// A sprite of count frames on a width x height canvas, every frame's box the
// whole canvas, pixels from fill(frame, x, y).
template <class F> void BuildSprite(TSHP &sprite, int width, int height, int count, F fill)
{
    // AddFrames appends to whatever the sprite already holds, while the loop below counts from
    // frame 0. Pass an empty sprite, or the earlier frames are filled instead of the new ones.
    sprite.AddFrames(count, width, height);
    for (int i = 0; i < count; ++i) {
        TSHPFrame &frame = sprite.GetFrame(i);
        // The loop stores into frame.Pixels at y * width + x, so the pixel buffer has to cover the
        // full canvas before the first store. Expand sees to that.
        frame.Expand();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame.Pixels[static_cast<size_t>(y) * width + x] = fill(i, x, y);
    }
}

std::vector<uint8_t> Written(const TSHP &sprite, TCompression compression = cmAuto, uint16_t forceFlags = 0)
{
    // The stream starts out empty, so the sprite begins at byte 0 and the frame offsets in the
    // result can be used directly as indices into it.
    TMemoryStream stream;
    WriteTS(sprite, stream, compression, forceFlags);
    return stream.Data();
}

// The fields of frame header i of a written file.
struct THeader {
    uint16_t X, Y, Width, Height, Flags, Reserved;
    TRGB Radar;
    uint8_t Fourth;
    uint32_t Reserved2, Offset;
};

// Frame headers follow the 8-byte file header and take 24 bytes each, so header 0 starts at byte 8
// and header 1 at byte 32. Nothing is bounds-checked: i must be below the file's frame count.
THeader HeaderOf(const std::vector<uint8_t> &file, int i)
{
    const uint8_t *h = file.data() + 8 + static_cast<size_t>(i) * 24;
    return THeader{GetU16(h),
                   GetU16(h + 2),
                   GetU16(h + 4),
                   GetU16(h + 6),
                   GetU16(h + 8),
                   GetU16(h + 10),
                   TRGB{h[12], h[13], h[14]},
                   h[15],
                   GetU32(h + 16),
                   GetU32(h + 20)};
}

// Copies the bytes from..from + count - 1. The range must lie inside the vector, since the
// iterators are not checked.
std::vector<uint8_t> Slice(const std::vector<uint8_t> &bytes, size_t from, size_t count)
{
    return std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(from),
                                bytes.begin() + static_cast<ptrdiff_t>(from + count));
}

// Same canvas, frame count, boxes and pixels (a frame without pixels equals
// one with all-zero pixels).
void ExpectSameFrames(const TSHP &expected, const TSHP &actual)
{
    // A failed ASSERT leaves this function only, and the caller carries on. The frame count has to
    // match before the loop, because the loop indexes both sprites with the same i.
    ASSERT_EQ(actual.Width, expected.Width);
    ASSERT_EQ(actual.Height, expected.Height);
    ASSERT_EQ(actual.FrameCount(), expected.FrameCount());
    for (int i = 0; i < expected.FrameCount(); ++i) {
        const TSHPFrame &e = expected.GetFrame(i), &a = actual.GetFrame(i);
        EXPECT_EQ((std::vector<int>{a.X, a.Y, a.Width, a.Height}), (std::vector<int>{e.X, e.Y, e.Width, e.Height}))
            << "frame " << i;
        // CanvasPixels gives the whole canvas, with or without stored pixels, which is what makes
        // a frame without pixels equal to an all-zero one. Comparing inside EXPECT_TRUE keeps a
        // failure to the frame number instead of printing two canvases.
        EXPECT_TRUE(actual.CanvasPixels(i) == expected.CanvasPixels(i)) << "frame " << i;
    }
}

std::set<std::string> Listing(const std::string &dir)
{
    // Directory order is unspecified, so the names go into a sorted set that can be compared with
    // ==. Hidden files are listed too, so a leftover temporary file would show up.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// ---------------------------------------------------------------------------
// Row code

struct TRLECase {
    const char *Name;
    int Width, Height;
    TRow Box;
    // Each row starts with a 16-bit length, low byte first, that counts its own two bytes. A
    // non-zero pixel stands for itself, and a run of zeros becomes a 0 followed by the run's
    // length, at most 255.
    TRow Code;
};

TEST(RLECompress, EncodesRowsAsDescribed)
{
    const TRow zeros300(300, 0), zeros255(255, 0);
    TRow zeros510then4(510, 0);
    zeros510then4.push_back(4);
    const TRLECase cases[] = {
        {"3x1 transparent", 3, 1, {0, 0, 0}, {0x04, 0x00, 0x00, 0x03}},
        {"300x1 transparent: runs of 255 and 45", 300, 1, zeros300, {0x06, 0x00, 0x00, 0xFF, 0x00, 0x2D}},
        {"row 5, 0, 7", 3, 1, {5, 0, 7}, {0x06, 0x00, 0x05, 0x00, 0x01, 0x07}},
        {"exactly 255 zeros: no empty run after", 255, 1, zeros255, {0x04, 0x00, 0x00, 0xFF}},
        {"510 zeros then a pixel", 511, 1, zeros510then4, {0x07, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x04}},
        {"trailing zeros end in a run", 3, 1, {1, 0, 0}, {0x05, 0x00, 0x01, 0x00, 0x02}},
        {"no transparency", 3, 1, {9, 8, 7}, {0x05, 0x00, 0x09, 0x08, 0x07}},
        {"rows are coded one by one", 2, 2, {1, 2, 0, 3}, {0x04, 0x00, 0x01, 0x02, 0x05, 0x00, 0x00, 0x01, 0x03}},
        {"empty box", 0, 0, {}, {}},
    };
    for (const TRLECase &c : cases) {
        SCOPED_TRACE(c.Name);
        // For the empty box, data() may be a null pointer. With width and height 0 the result has
        // to be empty, without even a row length.
        EXPECT_EQ(RLECompress(c.Box.data(), c.Width, c.Height), c.Code);
    }
}

// Alternating 0, 5, 0, ... is the densest code: 3 bytes for 2 pixels.
TRow Alternating(int width)
{
    TRow row(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        row[static_cast<size_t>(x)] = x % 2 ? 5 : 0;
    return row;
}

TEST(RLECompress, RefusesARowWhoseLineLengthDoesNotFit16Bits)
{
    // 43688 pixels are 21844 pairs of 3 bytes, 65532 in all. With the two length bytes the row
    // comes to 65534, which still fits 16 bits.
    const TRow widest = Alternating(43688);
    const TRow code = RLECompress(widest.data(), 43688, 1);
    EXPECT_EQ(GetU16(code.data()), 65534);
    // One more pixel is a lone trailing zero, which costs two bytes as a run. That makes 65536,
    // one more than the length field can hold.
    const TRow tooWide = Alternating(43689);
    EXPECT_THROW(RLECompress(tooWide.data(), 43689, 1), ESpriteError);
}

TEST(WriteTS, WritesARowTooWideToCompressRawInEveryMode)
{
    // Mode 2 otherwise compresses everything, so here the writer has to fall back to raw data
    // instead of passing on the error that RLECompress raises for this row. Modes 0 and 1 would
    // leave this single frame raw anyway: its code is larger than its pixels, and half of one
    // frame rounds down to none.
    for (uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE(int(mode));
        TSHP sprite;
        const TRow row = Alternating(43689);
        BuildSprite(sprite, 43689, 1, 1, [&](int, int x, int) { return row[static_cast<size_t>(x)]; });
        const std::vector<uint8_t> file = Written(sprite, static_cast<TCompression>(mode));
        EXPECT_EQ(HeaderOf(file, 0).Flags, 1); // transparent, not compressed
        const TSHP back = LoadBytes(file).Sprite;
        ExpectSameFrames(sprite, back);
    }
}

// ---------------------------------------------------------------------------
// Compression modes

TEST(WriteTS, TransparentThreePixelBoxInEachMode)
{
    // Two all-zero 3 x 1 frames: frame 0 is in the first half, frame 1 is not.
    struct TCase {
        uint8_t Mode;
        uint16_t Flags0, Flags1;
    };
    // In mode 0 the code would take 4 bytes against 3 raw, so both frames stay raw. Mode 1
    // compresses the first 2 / 2 = 1 frame, mode 2 both and mode 3 neither. Flag 1 is set
    // throughout because both boxes hold index 0.
    const TCase cases[] = {{0, 1, 1}, {1, 3, 1}, {2, 3, 3}, {3, 1, 1}};
    const TRow raw{0, 0, 0}, code{0x04, 0x00, 0x00, 0x03};
    for (const TCase &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.Mode));
        TSHP sprite;
        sprite.AddFrames(2, 3, 1);
        const std::vector<uint8_t> file = Written(sprite, static_cast<TCompression>(c.Mode));
        const THeader h0 = HeaderOf(file, 0), h1 = HeaderOf(file, 1);
        EXPECT_EQ(h0.Flags, c.Flags0);
        EXPECT_EQ(h1.Flags, c.Flags1);
        // Flag value 2 tells how the data is stored, so it also picks the bytes to expect at the
        // frame's offset.
        const TRow &data0 = c.Flags0 & 2 ? code : raw;
        const TRow &data1 = c.Flags1 & 2 ? code : raw;
        EXPECT_EQ(h0.Offset, 8u + 2 * 24);
        EXPECT_EQ(Slice(file, h0.Offset, data0.size()), data0);
        // Frame data is packed in frame order without padding. In mode 1, frame 0 sits at 56 with
        // 4 bytes, frame 1 at 60 with 3, and the file ends at 63.
        EXPECT_EQ(h1.Offset, h0.Offset + data0.size());
        EXPECT_EQ(Slice(file, h1.Offset, data1.size()), data1);
        EXPECT_EQ(file.size(), h1.Offset + data1.size());
    }
}

// Bit 2 of each frame's flags, frame by frame.
std::string CompressedFrames(const TSHP &sprite, TCompression compression)
{
    // The result has one digit per frame, so a failed comparison shows the whole pattern, for
    // example 1100 against 0101, and not just the first wrong frame.
    const std::vector<uint8_t> file = Written(sprite, compression);
    std::string bits;
    for (int i = 0; i < sprite.FrameCount(); ++i)
        bits += (HeaderOf(file, i).Flags & 2) ? '1' : '0';
    return bits;
}

TEST(WriteTS, ChoosesFramesToCompressByMode)
{
    // Frames of one row, with code sizes against raw sizes:
    const TRow dense(8, 9);                    // code 10 bytes, raw 8: larger
    const TRow sparse{0, 0, 0, 0, 0, 0, 0, 1}; // code 5 bytes, raw 8: smaller
    const TRow even{0, 0, 0, 0};               // code 4 bytes, raw 4: not smaller
    struct TCase {
        const char *Name;
        std::vector<TRow> Frames;
        uint8_t Mode;
        const char *Expected;
    };
    // Mode 1 goes by position and not by size: the dense frames grow from 8 to 10 bytes and are
    // still compressed, while the sparse ones in the second half stay raw. Half of 5 frames is 2,
    // and half of 1 is 0.
    const TCase cases[] = {
        {"mode 1, 4 frames: frames 0 and 1", {dense, dense, sparse, sparse}, 1, "1100"},
        {"mode 1, 5 frames: frames 0 and 1", {dense, dense, sparse, sparse, sparse}, 1, "11000"},
        {"mode 1, 1 frame: none", {sparse}, 1, "0"},
        {"mode 0 compresses only what gets smaller", {dense, sparse, dense, sparse}, 0, "0101"},
        {"mode 0 keeps an equal size raw", {even}, 0, "0"},
        {"mode 2 compresses everything", {dense, sparse, dense}, 2, "111"},
        {"mode 3 compresses nothing", {dense, sparse, dense}, 3, "000"},
        {"any other mode compresses nothing", {dense, sparse, dense}, 7, "000"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSHP sprite;
        // The canvas width comes from the case's first row, so all rows of one case need the same
        // length. The pixel function indexes them without a check.
        BuildSprite(sprite, static_cast<int>(c.Frames[0].size()), 1, static_cast<int>(c.Frames.size()),
                    [&](int i, int x, int) { return c.Frames[static_cast<size_t>(i)][static_cast<size_t>(x)]; });
        EXPECT_EQ(CompressedFrames(sprite, static_cast<TCompression>(c.Mode)), c.Expected);
        // Reading back covers the frames whose code is larger than their pixels as well: a poor
        // choice of mode costs space but must not change a pixel.
        const TSHP back = LoadBytes(Written(sprite, static_cast<TCompression>(c.Mode))).Sprite;
        ExpectSameFrames(sprite, back);
    }
}

// ---------------------------------------------------------------------------
// Frame headers

TEST(WriteTS, WritesTheFileAndFrameHeaders)
{
    TSHP sprite;
    sprite.AddFrames(2, 7, 5);
    SetFrameBox(sprite, 0, 1, 2, 3, 2, 0); // box (1, 2, 3, 2), one pixel set
    // Canvas position (1, 2) is the top left corner of frame 0's box, so the value 4 must come
    // first in that frame's data.
    SetCanvasPixel(sprite, 0, 1, 2, 4);
    SetFrameBox(sprite, 1, 0, 0, 7, 5, 9);
    const std::vector<uint8_t> file = Written(sprite, static_cast<TCompression>(3));

    // The parts are the file header, two frame headers, 3 x 2 raw pixels and 7 x 5 raw pixels: 8 +
    // 48 + 6 + 35 = 97 bytes. Mode 3 keeps the pixels raw, which makes the size predictable.
    ASSERT_EQ(file.size(), 8u + 2 * 24 + 3 * 2 + 7 * 5);
    // The file header is four 16-bit numbers: a zero, the canvas width, the canvas height and the
    // frame count.
    EXPECT_EQ(GetU16(file.data()), 0);
    EXPECT_EQ(GetU16(file.data() + 2), 7);
    EXPECT_EQ(GetU16(file.data() + 4), 5);
    EXPECT_EQ(GetU16(file.data() + 6), 2);

    const THeader h0 = HeaderOf(file, 0), h1 = HeaderOf(file, 1);
    EXPECT_EQ((std::vector<int>{h0.X, h0.Y, h0.Width, h0.Height}), (std::vector<int>{1, 2, 3, 2}));
    EXPECT_EQ((std::vector<int>{h1.X, h1.Y, h1.Width, h1.Height}), (std::vector<int>{0, 0, 7, 5}));
    EXPECT_EQ(h0.Flags, 1); // the box holds transparent pixels
    EXPECT_EQ(h1.Flags, 0);
    for (const THeader &h : {h0, h1}) {
        EXPECT_EQ(h.Reserved, 0);
        EXPECT_EQ(h.Fourth, 0);
        EXPECT_EQ(h.Reserved2, 0u);
    }
    // The default palette: index k is grey k - 1.
    EXPECT_EQ(h0.Radar, RGBTriple(3, 3, 3));
    // Frame 0 averages its single pixel of index 4 to grey 3, as the five zeros around it do not
    // count. Frame 1 is all index 9 and gives grey 8.
    EXPECT_EQ(h1.Radar, RGBTriple(8, 8, 8));
    EXPECT_EQ(h0.Offset, 56u);
    EXPECT_EQ(Slice(file, 56, 6), (TRow{4, 0, 0, 0, 0, 0}));
    // Frame 1's data starts right behind the six bytes of frame 0: 56 + 6 = 62.
    EXPECT_EQ(h1.Offset, 62u);
}

TEST(WriteTS, EmptyFrameInTheMiddleKeepsItsSlotWithOffsetZero)
{
    for (uint8_t mode : {0, 2, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        TSHP sprite;
        BuildSprite(sprite, 4, 2, 4, [](int i, int x, int) { return static_cast<uint8_t>(i == 1 ? 0 : x + 1); });
        sprite.CropFrame(1);          // all zero: box (0, 0, 0, 0)
        // The writer has to treat a box as empty when either side is 0, not only when both are.
        // The height of 2 must still reach the header unchanged.
        sprite.GetFrame(2).Width = 0; // a box of zero width but height 2
        const std::vector<uint8_t> file = Written(sprite, static_cast<TCompression>(mode), 0x100);
        const THeader h0 = HeaderOf(file, 0), h1 = HeaderOf(file, 1), h2 = HeaderOf(file, 2), h3 = HeaderOf(file, 3);
        EXPECT_EQ(h1.Offset, 0u);
        // An empty frame has neither transparent pixels nor compressed data, so only the forced
        // flag may remain, even in mode 2.
        EXPECT_EQ(h1.Flags, 0x100);
        EXPECT_EQ(h1.Radar, TRGB{});
        EXPECT_EQ(h2.Offset, 0u);
        EXPECT_EQ((std::vector<int>{h2.X, h2.Y, h2.Width, h2.Height}), (std::vector<int>{0, 0, 0, 2}));
        EXPECT_EQ(h0.Offset, 8u + 4 * 24);
        // Frame 0 has no zeros, so compressed it takes two rows of 2 + 4 bytes, 12 in all, and raw
        // it takes 8. Its data starts at 104, so frame 3 starts at 116 in mode 2 and at 112 in the
        // other two modes.
        const size_t size0 = (h0.Flags & 2) ? RLECompress(sprite.GetFrame(0).Pixels.data(), 4, 2).size() : 8;
        EXPECT_EQ(h3.Offset, h0.Offset + size0); // right after frame 0's data

        const TSHP back = LoadBytes(file).Sprite;
        ASSERT_EQ(back.FrameCount(), 4);
        EXPECT_FALSE(back.GetFrame(1).HasPixels());
        EXPECT_FALSE(back.GetFrame(2).HasPixels());
        EXPECT_EQ(back.CanvasPixels(0), sprite.CanvasPixels(0));
        EXPECT_EQ(back.CanvasPixels(3), sprite.CanvasPixels(3));
    }
}

TEST(WriteTS, ForceFlagsAreSetInEveryFrame)
{
    // Frames: transparent, opaque, transparent, opaque; mode 1 compresses 0 and 1.
    TSHP sprite;
    BuildSprite(sprite, 3, 1, 4, [](int i, int x, int) { return static_cast<uint8_t>(i % 2 == 0 && x == 0 ? 0 : 6); });
    const std::vector<uint8_t> file = Written(sprite, static_cast<TCompression>(1), 256);
    // The forced value is combined with the bits the writer sets itself: 1 for a box holding index
    // 0, and 2 for a compressed frame.
    const uint16_t expected[] = {256 | 1 | 2, 256 | 2, 256 | 1, 256};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(HeaderOf(file, i).Flags, expected[i]) << "frame " << i;
}

TEST(WriteTS, ForcedCompressionBitNeverContradictsTheData)
{
    TSHP sprite;
    BuildSprite(sprite, 3, 1, 2, [](int, int x, int) { return static_cast<uint8_t>(x == 0 ? 0 : 6); });
    // Frame 0 compressed, frame 1 raw.
    const std::vector<uint8_t> file = Written(sprite, static_cast<TCompression>(1), 0xFFFF);
    EXPECT_EQ(HeaderOf(file, 0).Flags, 0xFFFF);
    // Frame 1 is raw, so bit value 2 must be cleared from the forced flags: 0xFFFF - 2 = 0xFFFD.
    // With the bit left on, a reader would take the pixels for row code.
    EXPECT_EQ(HeaderOf(file, 1).Flags, 0xFFFD);
    const TSHP back = LoadBytes(file).Sprite;
    ExpectSameFrames(sprite, back);

    // The same through SaveToStream's options.
    EXPECT_EQ(SaveBytes(sprite, TSSaveOptions(cmHalf, 0xFFFF)), file);
}

// ---------------------------------------------------------------------------
// Radar colour

TEST(AverageFrameColour, AveragesThePaletteColoursOfNonZeroPixels)
{
    // The two colours are chosen so that every channel of their average differs: (200 + 100) / 2 =
    // 150, (10 + 250) / 2 = 130, and (100 + 3) / 2 = 51.5, which is cut to 51.
    const TRGB one = RGBTriple(200, 10, 100), two = RGBTriple(100, 250, 3);
    struct TCase {
        const char *Name;
        int Ones, Twos, Zeros;
        TRGB Expected;
    };
    const TCase cases[] = {
        {"truncates", 1, 1, 0, RGBTriple(150, 130, 51)},
        {"ignores index 0", 1, 0, 5, one},
        {"nothing but index 0 gives black", 0, 0, 4, TRGB{}},
        // After 2550 pixels the sums become their average and the count
        // starts again at 0: the last pixel then adds its full value.
        {"2551 pixels: average of 2550 plus the last, clamped", 2550, 1, 0, RGBTriple(255, 255, 103)},
        // The second fold divides (200 + 2550 x 100) by 2550: 100, not 150.
        {"5100 pixels fold twice", 2550, 2550, 0, RGBTriple(100, 250, 3)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSHP sprite;
        const int width = c.Ones + c.Twos + c.Zeros;
        // Pixels run from zeros over ones to twos along a single row. The order matters, because
        // the average is folded while scanning: in the 2551-pixel case the one pixel of the second
        // colour has to come after the fold, giving 200 + 100, clamped to 255, then 10 + 250,
        // clamped to 255, and 100 + 3 = 103.
        BuildSprite(sprite, width, 1, 1, [&](int, int x, int) {
            return static_cast<uint8_t>(x < c.Zeros ? 0 : x < c.Zeros + c.Ones ? 1 : 2);
        });
        sprite.Palette[1] = one;
        sprite.Palette[2] = two;
        EXPECT_EQ(sprite.AverageFrameColour(0), c.Expected);
        // The header must carry the same colour that AverageFrameColour returns, with its fourth
        // byte left at 0.
        const THeader h = HeaderOf(Written(sprite), 0);
        EXPECT_EQ(h.Radar, c.Expected);
        EXPECT_EQ(h.Fourth, 0);
    }
}

TEST(AverageFrameColour, LooksOnlyInsideTheBox)
{
    TSHP sprite;
    BuildSprite(sprite, 4, 4, 1, [](int, int x, int y) { return static_cast<uint8_t>(x == 1 && y == 2 ? 7 : 200); });
    // The canvas is copied while the box still covers all of it. Once the box is narrowed, the
    // frame can no longer supply the pixels that SetCanvasPixels needs below.
    const std::vector<uint8_t> canvas = sprite.CanvasPixels(0);
    TSHPFrame &frame = sprite.GetFrame(0);
    frame.X = 1;
    frame.Y = 2;
    frame.Width = 1;
    frame.Height = 1;
    sprite.SetCanvasPixels(0, canvas); // keeps the box: the 200s around it are gone
    // Only the pixel of index 7 is left, which the default palette maps to grey 6. Had any of the
    // surrounding 200s been counted, the result would be brighter.
    EXPECT_EQ(sprite.AverageFrameColour(0), RGBTriple(6, 6, 6));
}

// ---------------------------------------------------------------------------
// Streams

TEST(WriteTS, WritesFromTheStreamsCurrentPosition)
{
    TSHP sprite;
    BuildSprite(sprite, 5, 3, 3, [](int i, int x, int y) { return static_cast<uint8_t>((i + x * y) % 3); });
    const std::vector<uint8_t> alone = Written(sprite, static_cast<TCompression>(1));

    TMemoryStream stream(TRow{0xAA, 0xBB, 0xCC, 0xDD, 0xEE});
    // The position has to be behind the five foreign bytes, as the writer starts wherever the
    // stream stands and would otherwise overwrite them.
    stream.Seek(5);
    ASSERT_TRUE(SaveToStream(sprite, stream, TSSaveOptions(static_cast<TCompression>(1))));
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(Slice(stream.Data(), 0, 5), (TRow{0xAA, 0xBB, 0xCC, 0xDD, 0xEE}));
    // Being byte for byte equal to the file written alone proves that no frame offset includes the
    // five leading bytes.
    EXPECT_EQ(Slice(stream.Data(), 5, alone.size()), alone); // offsets count from the sprite's start

    // Loading works from the current position too, so the stream must go back to the sprite's
    // first byte, not to 0.
    stream.Seek(5);
    const TLoadResult back = LoadFromStream(stream);
    EXPECT_EQ(back.Format, ffTS);
    ExpectSameFrames(sprite, back.Sprite);
}

TEST(WriteTS, RefusesAFrameBoxOutsideTheCanvasWithoutWriting)
{
    TSHP sprite;
    sprite.AddFrames(2, 4, 4);
    // Only the second frame is wrong. The stream must still stay empty, so all boxes have to be
    // checked before the first byte goes out, not each one as its turn comes.
    sprite.GetFrame(1).X = 2; // 2 + 4 > 4
    TMemoryStream stream;
    EXPECT_THROW(WriteTS(sprite, stream), ESpriteError);
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_THROW(CheckWritableTS(sprite), ESpriteError);
    EXPECT_THROW(SaveToStream(sprite, stream), ESpriteError);
    EXPECT_EQ(stream.Size(), 0u);
}

TEST(WriteTS, EmptySpriteOfOneFrameReadsBack)
{
    // The input is just the 8-byte file header: a canvas of 0 x 0 and a count of 1, with no frame
    // header after it. The loader accepts this, and what the writer makes of the result must load
    // again.
    const TLoadResult loaded = LoadBytes(TBytes().U16(0).U16(0).U16(0).U16(1).Data());
    ASSERT_EQ(loaded.Format, ffTS);
    const TLoadResult back = LoadBytes(Written(loaded.Sprite));
    EXPECT_EQ(back.Format, ffTS);
    EXPECT_EQ(back.Sprite.FrameCount(), 1);
    EXPECT_EQ(back.Sprite.Width, 0);
}

// ---------------------------------------------------------------------------
// Round trips over the corpus

struct TCorpusFile {
    std::string Path, Format;
};

std::vector<TCorpusFile> CorpusFiles()
{
    std::vector<TCorpusFile> files;
    const auto dir = CorpusDir();
    // Without a corpus the list stays empty, and the tests that use it report themselves as
    // skipped.
    if (!dir)
        return files;
    std::ifstream in(*dir + "/expected.json");
    // If the folder exists but its index is missing or malformed, parse throws, and a missing key
    // makes at() throw. A damaged corpus thus fails the tests instead of skipping them.
    const nlohmann::json expected = nlohmann::json::parse(in);
    for (const auto &entry : expected.at("files"))
        files.push_back({*dir + "/" + entry.at("file").get<std::string>(), entry.at("format").get<std::string>()});
    return files;
}

// Writes sprite in the given mode, reads it back and checks frames and headers.
void CheckRoundTrip(const TSHP &sprite, uint8_t mode)
{
    TMemoryStream stream;
    ASSERT_TRUE(SaveToStream(sprite, stream, TSSaveOptions(static_cast<TCompression>(mode))));
    const std::vector<uint8_t> &file = stream.Data();
    // The file is loaded afresh from its bytes, so the checks below compare the source sprite with
    // what a reader sees, and the raw headers with values worked out from the source.
    const TLoadResult back = LoadBytes(file);
    ASSERT_EQ(back.Format, ffTS);
    ExpectSameFrames(sprite, back.Sprite);
    const int n = sprite.FrameCount();
    for (int i = 0; i < n; ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        const THeader h = HeaderOf(file, i);
        EXPECT_EQ(h.Radar, sprite.AverageFrameColour(i)) << "frame " << i;
        // A box without area has no data and therefore offset 0. Its flags are not checked, as
        // there is nothing to be transparent or compressed.
        if (f.Width == 0 || f.Height == 0) {
            EXPECT_EQ(h.Offset, 0u) << "frame " << i;
            continue;
        }
        EXPECT_EQ((h.Flags & 1) != 0, sprite.FrameUsesColour(0, i)) << "frame " << i;
        bool compressed = false;
        // Works out independently which frames the mode should compress. Mode 3 has no case, so
        // the value stays false.
        switch (mode) {
        case 0: {
            TRow box(static_cast<size_t>(f.Width) * f.Height);
            sprite.CopyFrameBox(i, box.data());
            // The comparison is strict: code as long as the raw pixels is not worth it, and the
            // frame stays raw. RLECompress throws for a row whose length exceeds 16 bits, so this
            // check assumes corpus frames without such rows.
            compressed = RLECompress(box.data(), f.Width, f.Height).size() < box.size();
            break;
        }
        case 1:
            // Integer division leaves the middle frame of an odd count uncompressed: of 5 frames,
            // 0 and 1 are compressed.
            compressed = i < n / 2;
            break;
        case 2:
            compressed = true;
            break;
        }
        EXPECT_EQ((h.Flags & 2) != 0, compressed) << "frame " << i;
    }
}

TEST(WriterRoundTrip, CorpusTSFilesInEveryMode)
{
    int checked = 0;
    for (const TCorpusFile &c : CorpusFiles()) {
        if (c.Format != "ts")
            continue;
        SCOPED_TRACE(c.Path);
        const TLoadResult loaded = LoadFromFile(c.Path);
        ASSERT_EQ(loaded.Format, ffTS);
        const TSHP &sprite = loaded.Sprite;
        for (uint8_t mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            CheckRoundTrip(sprite, mode);
        }
        ++checked;
    }
    // Without this count, a corpus lacking such files would let the test pass without having
    // checked anything.
    if (checked == 0)
        GTEST_SKIP() << "no TS/RA2 files in the corpus";
}

TEST(WriterRoundTrip, CorpusTDFilesConvertedInEveryMode)
{
    int checked = 0;
    for (const TCorpusFile &c : CorpusFiles()) {
        if (c.Format != "td")
            continue;
        SCOPED_TRACE(c.Path);
        const TLoadResult loaded = LoadFromFile(c.Path);
        // This confirms the source layout only. CheckRoundTrip asks for the TS/RA2 layout in its
        // options and expects that format back, whatever the sprite was loaded from.
        ASSERT_EQ(loaded.Format, ffTD);
        const TSHP &sprite = loaded.Sprite; // the TS/RA2 writer takes it as it is
        for (uint8_t mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE("mode " + std::to_string(mode));
            CheckRoundTrip(sprite, mode);
        }
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no TD/RA1 files in the corpus";
}

// ---------------------------------------------------------------------------
// Saving

void BuildSmall(TSHP &sprite)
{
    // The values cycle through 0 to 3 and shift by one per frame, so every frame has both
    // transparent and opaque pixels, and mixed-up frames would be noticed.
    BuildSprite(sprite, 6, 4, 3, [](int i, int x, int y) { return static_cast<uint8_t>((x + y + i) % 4); });
}

TEST(SaveToFile, WritesTheSpriteAndLeavesItAsItWas)
{
    TTempDir dir;
    TSHP sprite;
    BuildSmall(sprite);
    const TSHP before = sprite;
    const std::string target = dir.File("new.shp");
    ASSERT_TRUE(SaveToFile(sprite, target, TSSaveOptions(static_cast<TCompression>(2))));
    EXPECT_EQ(ReadBytes(target), Written(sprite, static_cast<TCompression>(2)));
    EXPECT_EQ(sprite, before);
    // The target must be the only entry: a helper file used during the save may not be left in the
    // folder.
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"new.shp"}));

    // The umask can only be read by setting it, so it is set to 0 and put back at once. A new file
    // should get 0666 without the masked bits, for example 0644 under a mask of 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, static_cast<fs::perms>(0666 & ~mask));
}

TEST(SaveToFile, ReplacesAnExistingFileKeepingItsPermissions)
{
    TTempDir dir;
    const std::string target = dir.File("old.shp");
    WriteBytes(target, TRow(1000, 0x55));
    // 0640 differs from what a new file gets under the common mask of 022, which is 0644, so the
    // check below can tell kept permissions from default ones.
    fs::permissions(target, static_cast<fs::perms>(0640));
    TSHP sprite;
    BuildSmall(sprite);
    ASSERT_TRUE(SaveToFile(sprite, target));
    EXPECT_EQ(ReadBytes(target), Written(sprite)); // shorter than before: nothing of the old file remains
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, static_cast<fs::perms>(0640));
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"old.shp"}));
}

TEST(SaveToFile, WritesThroughASymbolicLink)
{
    TTempDir dir;
    const std::string real = dir.File("real.shp"), link = dir.File("link.shp");
    WriteBytes(real, TRow{1, 2, 3});
    // A relative link target is resolved from the link's own folder, so this points to the file
    // written above whatever the working directory is.
    fs::create_symlink("real.shp", link);
    TSHP sprite;
    BuildSmall(sprite);
    ASSERT_TRUE(SaveToFile(sprite, link));
    // The save has to reach the file behind the link. Renaming a finished file onto the link's
    // name would replace the link itself and leave the real file with its old bytes.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), Written(sprite));
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"link.shp", "real.shp"}));
}

// A sprite whose save fails must leave the folder exactly as it was.
void ExpectFailedSaveLeavesFolder(const TSHP &sprite, const std::string &target, const std::string &folder,
                                  const std::string &reason, const TSaveOptions &options = {})
{
    const std::set<std::string> before = Listing(folder);
    const TSHP oldSprite = sprite;
    try {
        // An exception of a type other than EFileError is not caught here and fails the calling
        // test, so the type of the error is checked as well as its text.
        SaveToFile(sprite, target, options);
        ADD_FAILURE() << "the save succeeded";
    } catch (const EFileError &e) {
        EXPECT_THAT(e.what(), HasSubstr("\"" + target + "\""));
        EXPECT_THAT(e.what(), HasSubstr(reason));
    }
    // This compares names only. A caller that cares about the contents of existing files has to
    // compare those itself.
    EXPECT_EQ(Listing(folder), before);
    EXPECT_EQ(sprite, oldSprite);
}

TEST(SaveToFile, FailuresRaiseEFileErrorAndLeaveNothingBehind)
{
    TTempDir dir;
    WriteBytes(dir.File("plain"), TRow{1, 2, 3});
    fs::create_directory(dir.File("folder"));
    WriteBytes(dir.File("folder/inside"), TRow{4});
    struct TCase {
        const char *Name;
        std::string Target;
        std::string Reason;
    };
    // The reasons are the system's own texts for ENOTDIR, ENOENT and EISDIR, so the cause has to
    // survive into the message.
    const TCase cases[] = {
        {"parent is a regular file", dir.File("plain/x.shp"), "Not a directory"},
        {"missing folder", dir.File("missing/x.shp"), "No such file or directory"},
        {"target is a folder", dir.File("folder"), "Is a directory"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSHP sprite;
        BuildSmall(sprite);
        ExpectFailedSaveLeavesFolder(sprite, c.Target, dir.Path(), c.Reason);
        EXPECT_EQ(ReadBytes(dir.File("plain")), (TRow{1, 2, 3}));
        EXPECT_EQ(Listing(dir.File("folder")), (std::set<std::string>{"inside"}));
    }
}

// Limits the size of files this process writes, for root too; writes past the
// limit fail with EFBIG instead of raising SIGXFSZ.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // The signal is ignored before the limit is lowered. By default SIGXFSZ ends the process,
        // so the first write past the limit would take the whole test run with it.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays, because a process without
        // privileges could not raise it again and the destructor could not restore the old state.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        // Undone in reverse order: the limit is lifted while the signal is still ignored, so no
        // write can meet the old handler under the small limit.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the limit and the handler a second time, possibly in the middle of
    // another object's lifetime.
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST(SaveToFile, AFailedWriteLeavesTheOldFileByteForByte)
{
    TTempDir dir;
    const std::string target = dir.File("sprite.shp");
    const TRow old{'o', 'l', 'd', 0, 1, 2, 3};
    WriteBytes(target, old);
    TSHP sprite;
    BuildSprite(sprite, 64, 64, 4, [](int, int x, int y) { return static_cast<uint8_t>(x ^ y); });
    {
        // The limit holds for the whole process, so the object lives in a block of its own that
        // covers just the failing save. Raw, the file needs 8 + 4 * 24 + 4 * 4096 = 16488 bytes,
        // so the write stops partway instead of failing at its start.
        TFileSizeLimit limit(4096);
        ExpectFailedSaveLeavesFolder(sprite, target, dir.Path(), "File too large",
                                     TSSaveOptions(static_cast<TCompression>(3))); // about 16 KiB
    }
    // The folder check above sees names only, so a truncated or half-written target would pass it.
    // The bytes have to be compared here.
    EXPECT_EQ(ReadBytes(target), old);
}

TEST(SaveToFile, ReadOnlyFolderLeavesTheOldFile)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    TTempDir dir;
    const std::string target = dir.File("sprite.shp");
    WriteBytes(target, TRow{7, 7, 7});
    // Mode 0555 forbids adding, renaming or removing entries, but still lets the test list the
    // folder and read the file. The file's own permission bits are not touched, so the refusal
    // comes from the folder.
    fs::permissions(dir.Path(), static_cast<fs::perms>(0555));
    TSHP sprite;
    BuildSmall(sprite);
    ExpectFailedSaveLeavesFolder(sprite, target, dir.Path(), "Permission denied");
    EXPECT_EQ(ReadBytes(target), (TRow{7, 7, 7}));
}

TEST(SaveToFile, OneFrameLoadIsRefusedBeforeAnythingIsCreated)
{
    TTempDir dir;
    const std::string existing = dir.File("old.shp"), fresh = dir.File("new.shp");
    WriteBytes(existing, TRow{1, 2});
    TSHP sprite;
    BuildSmall(sprite);
    // All frames are present, so the flag alone must cause the refusal.
    sprite.OneFrameLoad = true;
    for (const TFileFormat layout : {ffTS, ffTD}) {
        SCOPED_TRACE(int(layout));
        for (const std::string &target : {existing, fresh}) {
            try {
                SaveToFile(sprite, target, LayoutSaveOptions(layout));
                ADD_FAILURE() << "the save succeeded";
            } catch (const EAssertionFailed &e) {
                EXPECT_STREQ(e.what(), "Can not save a SHP with OneFrameLoad enabled....");
                EXPECT_EQ(e.Unit(), "SHP");
            }
        }
        TMemoryStream stream;
        EXPECT_THROW(SaveToStream(sprite, stream, LayoutSaveOptions(layout)), EAssertionFailed);
        EXPECT_EQ(stream.Size(), 0u);
    }
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"old.shp"}));
    EXPECT_EQ(ReadBytes(existing), (TRow{1, 2}));
}

TEST(SaveToFile, TheLayoutNoneIsNotWritten)
{
    TTempDir dir;
    const std::string existing = dir.File("old.shp"), fresh = dir.File("new.shp");
    WriteBytes(existing, TRow{1, 2});
    TSHP sprite;
    BuildSmall(sprite);
    const TSHP before = sprite;
    const TSaveOptions none = LayoutSaveOptions(ffNone);
    // An unwritten layout is reported by the return value, not by an exception, so a caller has to
    // look at the result to know whether a file exists.
    EXPECT_FALSE(SaveToFile(sprite, existing, none));
    EXPECT_FALSE(SaveToFile(sprite, fresh, none));
    TMemoryStream stream;
    EXPECT_FALSE(SaveToStream(sprite, stream, none));
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(sprite, before);
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"old.shp"}));
    EXPECT_EQ(ReadBytes(existing), (TRow{1, 2}));

    // The layout is the caller's choice, not the sprite's: ffTD writes the
    // TD/RA1 layout, ffTS (the default) the TS/RA2 one.
    TMemoryStream td, ts;
    EXPECT_TRUE(SaveToStream(sprite, td, LayoutSaveOptions(ffTD)));
    EXPECT_TRUE(IsTDSHP(td));
    EXPECT_TRUE(SaveToStream(sprite, ts));
    EXPECT_TRUE(IsTSSHP(ts));
    // The default options match the defaults of Written: automatic compression and no forced
    // flags.
    EXPECT_EQ(ts.Data(), Written(sprite));
}

TEST(SaveToFile, MoreFramesThanTheCountFieldHoldsAreRefused)
{
    TTempDir dir;
    const std::string existing = dir.File("old.shp"), fresh = dir.File("new.shp");
    WriteBytes(existing, TRow{1, 2});
    TSHP sprite;
    // Canvases of one pixel keep the file small even with the largest frame count the 16-bit field
    // can hold.
    sprite.AddFrames(TSMaxFrames, 1, 1);

    // 65535 frames still fit.
    ASSERT_TRUE(SaveToFile(sprite, fresh));
    const TSHP back = LoadFromFile(fresh).Sprite;
    EXPECT_EQ(back.FrameCount(), TSMaxFrames);
    // The file has to go again, so that its absence at the end shows that the refused saves
    // created nothing.
    fs::remove(fresh);

    // This appends a single frame, taking the count from 65535 to 65536, which would wrap to 0 in
    // the 16-bit field.
    sprite.AddFrames(1, 1, 1);
    for (const std::string &target : {existing, fresh}) {
        try {
            SaveToFile(sprite, target);
            ADD_FAILURE() << "the save succeeded";
        } catch (const EFileError &) {
            // Handlers are tried in order, so the one for file errors stands first to catch them
            // before the more general one can accept them as the expected refusal.
            ADD_FAILURE() << "refused as a file error";
        } catch (const ESpriteError &e) {
            EXPECT_THAT(e.what(), HasSubstr("65536 frames"));
            EXPECT_THAT(e.what(), HasSubstr("65535"));
        }
    }
    TMemoryStream stream;
    EXPECT_THROW(SaveToStream(sprite, stream), ESpriteError);
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string>{"old.shp"}));
    EXPECT_EQ(ReadBytes(existing), (TRow{1, 2}));
}

} // namespace
