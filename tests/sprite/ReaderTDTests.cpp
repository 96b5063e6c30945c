// SPDX-License-Identifier: MIT
// The TD/RA1 reader and its two codecs.
#include "Codecs.h"
#include "Load.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// One row of a table-driven codec test, used by both the LCW and the XOR delta suites. Name
// becomes the suffix of the test's name through the lambda given to INSTANTIATE_TEST_SUITE_P, so
// within a suite it must be unique and made of letters, digits or underscores.
struct TCodecCase {
    const char *Name;
    std::vector<uint8_t> Source;
    std::vector<uint8_t> Expected; // the bytes written
};

class LCW : public ::testing::TestWithParam<TCodecCase> {};

TEST_P(LCW, DecodesCommands)
{
    const TCodecCase &c = GetParam();
    // The 16 bytes leave room past the longest result, 11 bytes in relativeLongCount, so an
    // overrun shows as a non-zero byte in the tail. The size and the zero fill are also input to
    // absoluteOutside: its copy of 3 bytes from offset 15 finds one 0 there and then leaves the
    // buffer, giving {4, 0}. Changing either means changing that case.
    std::vector<uint8_t> out(16, 0);
    const size_t written = LCWDecode(c.Source, out.data(), out.size());
    ASSERT_EQ(written, c.Expected.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(written)), c.Expected);
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(written), out.end(), [](uint8_t v) { return v == 0; }))
        << "wrote past the count it returned";
}

// Lengths are counted by command: 0x83 is a literal of 3; 0x70 0x01 copies 7 + 3 = 10 bytes from
// distance 1, so one 5 becomes eleven; 0xC0 with offset 0 copies 0 + 3 bytes from the start; 0xFE
// and 0xFF take a 16-bit count, low byte first. Copies run byte by byte and may read what they
// have just written: absoluteShort has only 1, 2 when it starts and takes its third byte from its
// own output.
INSTANTIATE_TEST_SUITE_P(
    Cases, LCW,
    ::testing::Values(TCodecCase{"literal", {0x83, 'a', 'b', 'c', 0x80}, {'a', 'b', 'c'}},
                      TCodecCase{"relativeRepeat", {0x81, 'x', 0x00, 0x01, 0x80}, {'x', 'x', 'x', 'x'}},
                      TCodecCase{"fill", {0xFE, 0x05, 0x00, 'v', 0x80}, {'v', 'v', 'v', 'v', 'v'}},
                      TCodecCase{"absoluteShort", {0x82, 1, 2, 0xC0, 0x00, 0x00, 0x80}, {1, 2, 1, 2, 1}},
                      TCodecCase{"absoluteLong", {0x82, 7, 8, 0xFF, 0x04, 0x00, 0x00, 0x00, 0x80}, {7, 8, 7, 8, 7, 8}},
                      TCodecCase{"relativeLongCount", {0x81, 5, 0x70, 0x01}, {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}},
                      TCodecCase{"stopsWithoutAnEndCommand", {0x82, 1, 2}, {1, 2}},
                      TCodecCase{"truncatedLiteralKeepsWhatIsThere", {0x85, 1, 2}, {1, 2}},
                      TCodecCase{"truncatedFill", {0xFE, 0x05}, {}},
                      // A relative copy reaching before the start ends the frame.
                      TCodecCase{"relativeBeforeStart", {0x81, 4, 0x00, 0x05, 0x81, 9}, {4}},
                      // An absolute copy reaching past the buffer ends the frame where it leaves it.
                      TCodecCase{"absoluteOutside", {0x81, 4, 0xFF, 0x03, 0x00, 0x0F, 0x00, 0x81, 9}, {4, 0}}),
    [](const auto &c) { return std::string(c.param.Name); });

TEST(LCWLimit, StopsExactlyAtTheLimit)
{
    // The buffer is longer than the limit of 5 passed below, and 0xEE marks the bytes the decoder
    // must leave alone. The fill asks for 0x0100 = 256 bytes and is cut at 5; the literal after it
    // must not start.
    std::vector<uint8_t> out(8, 0xEE);
    const std::vector<uint8_t> source = {0xFE, 0x00, 0x01, 0x33, 0x83, 1, 2, 3};
    EXPECT_EQ(LCWDecode(source, out.data(), 5), 5u);
    EXPECT_EQ(out, (std::vector<uint8_t>{0x33, 0x33, 0x33, 0x33, 0x33, 0xEE, 0xEE, 0xEE}));
}

class XORDelta : public ::testing::TestWithParam<TCodecCase> {};

TEST_P(XORDelta, AppliesTheDeltaToTheReference)
{
    const TCodecCase &c = GetParam();
    // Skipped bytes must come from this reference, since the output starts as zeros and a decoder
    // that merely moved its write position would leave 0 there. In bytesThenSkip, 0x10 ^ 0x01 =
    // 0x11 and 0x20 ^ 0x02 = 0x22, then 0x83 carries over three bytes, so 5 are written and 0x60
    // is never reached.
    const std::vector<uint8_t> reference = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    std::vector<uint8_t> out(6, 0);
    const size_t written = XORDeltaDecode(c.Source, reference.data(), out.data(), out.size());
    ASSERT_EQ(written, c.Expected.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + static_cast<long>(written)), c.Expected);
}

// A count below 0x80 is followed by that many XOR bytes, 0x00 by a count and one value to repeat,
// and 0x81 and up skip. 0x80 introduces a 16-bit word whose top bits choose the long form: 0x0004
// skips 4, 0x8002 takes 2 XOR bytes, 0xC003 repeats one value 3 times, and 0 ends the frame. In
// stopsAtTheLimit a skip of 16 is cut to the 6 bytes of the output and the command after it is not
// applied.
INSTANTIATE_TEST_SUITE_P(
    Cases, XORDelta,
    ::testing::Values(
        TCodecCase{"bytesThenSkip", {0x02, 0x01, 0x02, 0x83, 0x80, 0x00, 0x00}, {0x11, 0x22, 0x30, 0x40, 0x50}},
        TCodecCase{"fill", {0x00, 0x03, 0x0F}, {0x1F, 0x2F, 0x3F}},
        TCodecCase{"longSkip", {0x80, 0x04, 0x00}, {0x10, 0x20, 0x30, 0x40}},
        TCodecCase{"longBytes", {0x80, 0x02, 0x80, 0xFF, 0xFF}, {0xEF, 0xDF}},
        TCodecCase{"longFill", {0x80, 0x03, 0xC0, 0x01}, {0x11, 0x21, 0x31}},
        TCodecCase{"stopsAtTheLimit", {0x80, 0x10, 0x00, 0x01, 0xFF}, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}},
        TCodecCase{"truncatedBytes", {0x04, 0x01, 0x01}, {0x11, 0x21}}),
    [](const auto &c) { return std::string(c.param.Name); });

// LCW for a whole 2 x 2 frame of one value.
std::vector<uint8_t> Solid(uint8_t value)
{
    // 0xFE takes the count 4, low byte first, then the value, and 0x80 ends the data. On a larger
    // canvas this covers just the first four pixels.
    return {0xFE, 0x04, 0x00, value, 0x80};
}

TEST(ReadTD, KeyAndDeltaFramesResolveAgainstTheirReferences)
{
    // Frame 1: delta against frame 0; frame 2: delta against the key frame 0.
    const TLoadResult r = LoadBytes(
        MakeTDFile(2, 2,
                   {TTDFrameSpec{0x80, Solid(5), -1}, TTDFrameSpec{0x20, {0x01, 0x03, 0x83, 0x80, 0x00, 0x00}, -1},
                    TTDFrameSpec{0x40, {0x81, 0x01, 0x0F, 0x82, 0x80, 0x00, 0x00}, 0}}),
        TLoadOptions{.KeepHeaders = true});
    // Frame 1 changes its first pixel, 5 ^ 3 = 6, and skips three. Frame 2 skips one, makes 5 ^ 15
    // = 10 and skips two. Its first pixel of 5 shows that it was applied to frame 0, because frame
    // 1 would have left a 6 there.
    const TSHP &sprite = r.Sprite;
    ASSERT_EQ(r.Format, ffTD);
    EXPECT_EQ(int(sprite.Game), int(TD));
    ASSERT_EQ(sprite.FrameCount(), 3);
    EXPECT_EQ(sprite.CanvasPixels(0), (std::vector<uint8_t>{5, 5, 5, 5}));
    EXPECT_EQ(sprite.CanvasPixels(1), (std::vector<uint8_t>{6, 5, 5, 5}));
    EXPECT_EQ(sprite.CanvasPixels(2), (std::vector<uint8_t>{5, 10, 5, 5}));
    for (int i = 0; i < 3; ++i) {
        const TSHPFrame &f = sprite.GetFrame(i);
        EXPECT_EQ((std::vector<int>{f.X, f.Y, f.Width, f.Height}), (std::vector<int>{0, 0, 2, 2}));
    }
    // Seven 16-bit words of file header, then 8 bytes for each of the three frames. The table
    // entries that follow those of the frames are not part of RawFrameHeaders.
    EXPECT_EQ(r.RawHeader.size(), 14u);
    EXPECT_EQ(r.RawFrameHeaders.size(), 3u * 8);
}

TEST(ReadTD, FirstFrameDeltaIsLCWAndUnknownFormatsAreEmpty)
{
    const TSHP sprite = LoadBytes(MakeTDFile(2, 2,
                                             {TTDFrameSpec{0x20, Solid(7), -1}, TTDFrameSpec{0x00, Solid(8), -1},
                                              TTDFrameSpec{0x40, Solid(9), 5}}))
                            .Sprite;
    // A frame of unknown format still takes its place in the list, so the frames after it keep
    // their numbers. Its box is empty, yet CanvasPixels still returns the whole 2 x 2 canvas, as
    // zeros.
    ASSERT_EQ(sprite.FrameCount(), 3);
    EXPECT_EQ(sprite.CanvasPixels(0), (std::vector<uint8_t>{7, 7, 7, 7}));
    const TSHPFrame &unknown = sprite.GetFrame(1);
    EXPECT_EQ((std::vector<int>{unknown.X, unknown.Y, unknown.Width, unknown.Height}), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(sprite.CanvasPixels(1), std::vector<uint8_t>(4, 0));
    // A 0x40 frame whose reference matches no earlier frame is LCW.
    EXPECT_EQ(sprite.CanvasPixels(2), (std::vector<uint8_t>{9, 9, 9, 9}));
}

TEST(ReadTD, KeyFrameDataLongerThanTheFrameIsReadToTheEnd)
{
    // 2 x 2 frame made of four one-byte literals: 12 bytes of data for 4 pixels.
    const std::vector<uint8_t> data = {0x81, 1, 0x81, 2, 0x81, 3, 0x81, 4, 0x80, 0x80, 0x80, 0x80};
    const TSHP sprite = LoadBytes(MakeTDFile(2, 2, {TTDFrameSpec{0x80, data, -1}})).Sprite;
    EXPECT_EQ(sprite.CanvasPixels(0), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(ReadTD, OneFrameLoadReadsFrameZeroOnly)
{
    const TLoadResult r = LoadBytes(MakeTDFile(2, 2,
                                               {TTDFrameSpec{0x80, Solid(1), -1}, TTDFrameSpec{0x80, Solid(2), -1},
                                                TTDFrameSpec{0x80, Solid(3), -1}, TTDFrameSpec{0x80, Solid(4), -1}}),
                                    TLoadOptions{.OneFrame = true, .KeepHeaders = true});
    const TSHP &sprite = r.Sprite;
    EXPECT_TRUE(sprite.OneFrameLoad);
    ASSERT_EQ(sprite.FrameCount(), 1);
    EXPECT_EQ(sprite.CanvasPixels(0), (std::vector<uint8_t>{1, 1, 1, 1}));
    // The count in the kept header is rewritten to the one frame loaded, although the file says 4.
    // The type guess below still uses the file's own count.
    EXPECT_EQ(r.RawHeader[0], 1);
    EXPECT_EQ(int(sprite.SpriteType), int(stAnimation)); // guessed from the header's count of 4
}

TEST(ReadTD, HeaderWithAZeroFieldIsRefused)
{
    // The words are count, x, y, width and height, then two more; each header has a zero in one of
    // count, width and height. ReadTD is called directly so that its return value can be checked
    // and no other reader gets a turn at the bytes.
    for (const auto &header : {TBytes().U16(0).U16(0).U16(0).U16(2).U16(2).U16(0).U16(0).Data(),
                               TBytes().U16(1).U16(0).U16(0).U16(0).U16(2).U16(0).U16(0).Data(),
                               TBytes().U16(1).U16(0).U16(0).U16(2).U16(0).U16(0).U16(0).Data()}) {
        TLoadResult result;
        TMemoryStream stream(header);
        EXPECT_FALSE(ReadTD(stream, TLoadOptions{}, result));
        EXPECT_EQ(result.Sprite.Width, 0);
        EXPECT_EQ(result.Sprite, TSHP{});
    }
}

TEST(ReadTD, BrokenOffsetsGiveEmptyFramesAndTheLoadGoesOn)
{
    std::vector<uint8_t> file = MakeTDFile(2, 2, {TTDFrameSpec{0x80, Solid(1), -1}, TTDFrameSpec{0x80, Solid(2), -1}});
    // The frame table starts right after the 14-byte header, so this is the lowest byte of frame
    // 0's offset.
    file[14] = 3; // frame 0's offset now points into the header
    const TSHP sprite = LoadBytes(file).Sprite;
    ASSERT_EQ(sprite.FrameCount(), 2);
    EXPECT_EQ(sprite.CanvasPixels(0), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(sprite.CanvasPixels(1), (std::vector<uint8_t>{2, 2, 2, 2}));
}

TEST(ReadTD, GuessesTheTypeAfterAFullLoad)
{
    // The guess is taken from the canvas and the number of frames. The pixels play no part here:
    // Solid covers four of the 2000 in a 50 x 40 frame.
    std::vector<TTDFrameSpec> frames(64, TTDFrameSpec{0x80, Solid(1), -1});
    const TSHP sprite = LoadBytes(MakeTDFile(50, 40, frames)).Sprite;
    EXPECT_EQ(int(sprite.SpriteType), int(stUnit));
    const TSHP cell = LoadBytes(MakeTDFile(48, 24, {TTDFrameSpec{0x80, Solid(1), -1}})).Sprite;
    EXPECT_EQ(int(cell.SpriteType), int(stBuilding));
}

} // namespace
