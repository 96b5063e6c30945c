// SPDX-License-Identifier: MIT
// The TS/RA2 reader, the EXTRA block and the file tests.
#include "Detect.h"
#include "Errors.h"
#include "Load.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

std::vector<uint8_t> Canvas(const TSHP &sprite, int frame)
{
    // One byte for each canvas pixel, row by row: the frame's box is put in its place and the rest
    // is 0. Pixel (x, y) is therefore at y * width + x.
    return sprite.CanvasPixels(frame);
}

// Putting the four numbers in one vector lets a single comparison check the box and print it whole
// when it differs.
std::vector<int> Box(const TSHPFrame &f)
{
    return {f.X, f.Y, f.Width, f.Height};
}

TEST(ReadTS, EightByteEmptySpriteLoadsOneEmptyFrame)
{
    // The header is four 16-bit words: zero, width, height, frame count. This one announces a
    // frame but has no frame header after it, which is accepted here for a canvas of 0 x 0.
    const std::vector<uint8_t> file = TBytes().U16(0).U16(0).U16(0).U16(1).Data();
    const TLoadResult r = LoadBytes(file);
    const TSHP &sprite = r.Sprite;
    EXPECT_EQ(r.Format, ffTS);
    EXPECT_EQ(sprite.Width, 0);
    EXPECT_EQ(sprite.Height, 0);
    ASSERT_EQ(sprite.FrameCount(), 1);
    EXPECT_FALSE(sprite.GetFrame(0).HasPixels());
    EXPECT_EQ(Box(sprite.GetFrame(0)), (std::vector<int>{0, 0, 0, 0}));
    // Nothing in the file names a game: the load leaves the default one.
    EXPECT_EQ(int(sprite.Game), int(TSHP{}.Game));

    // IsTSSHP is stricter than loading: it wants room for the frame header, so it says no to a
    // file that LoadBytes reads.
    TMemoryStream stream(file);
    EXPECT_FALSE(IsTSSHP(stream));
}

TEST(ReadTS, RefusesAHeaderWhoseFirstWordIsNotZero)
{
    TLoadResult result;
    // Apart from the first word the header is plausible: one 4 x 4 frame, with 40 bytes behind it
    // where a frame header needs 24. The refusal can therefore only come from the 1.
    TMemoryStream stream(TBytes().U16(1).U16(4).U16(4).U16(1).Zeros(40).Data());
    EXPECT_FALSE(ReadTS(stream, TLoadOptions{}, result));
    EXPECT_EQ(result.Sprite.FrameCount(), 0);
    EXPECT_EQ(result.Sprite.Width, 0);
    // A refusing reader must leave the result as it got it, so that another reader can be tried
    // with the same object.
    EXPECT_EQ(result.Sprite, TSHP{});
    EXPECT_EQ(result.Format, ffNone);
}

TEST(ReadTS, OffsetZeroGivesAnEmptyFrameWhateverItsBox)
{
    const TSHP sprite =
        LoadBytes(
            MakeTSFile(10, 10, {TTSFrameSpec{2, 2, 5, 5, 0, {}, true}, TTSFrameSpec{0, 0, 2, 1, 0, {4, 5}, false}}))
            .Sprite;
    ASSERT_EQ(sprite.FrameCount(), 2);
    // The box 2, 2, 5, 5 from the header is dropped too: a frame without data reports 0, 0, 0, 0.
    // The frame keeps its place, so the next one is still frame 1.
    EXPECT_FALSE(sprite.GetFrame(0).HasPixels());
    EXPECT_EQ(Box(sprite.GetFrame(0)), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Canvas(sprite, 1)[1], 5);
}

struct TRowCase {
    // Also used as the suffix of the test's name, so it has to be unique and made of letters and
    // digits only.
    const char *Name;
    // Value 2 decides: with 2 and 3 the rows are compressed, with 0 and 1 they are plain bytes.
    uint16_t Flags;
    uint16_t BoxWidth;
    // A compressed row starts with its length in two bytes, low byte first, and the length counts
    // those two bytes. After it, a nonzero byte is a pixel, and a 0 is followed by the number of
    // transparent pixels to skip.
    std::vector<uint8_t> Data;
    std::vector<uint8_t> Row; // expected first canvas row (canvas width 6)
};

class DecodeRow : public ::testing::TestWithParam<TRowCase> {};

TEST_P(DecodeRow, PlacesPixelsInsideTheBox)
{
    const TRowCase &c = GetParam();
    // The box starts at column 1 of a canvas 6 wide, so column 0 lies outside it, and with a box
    // width of 3 columns 4 and 5 do as well. A pixel written past either edge would show there.
    const TLoadResult r = LoadBytes(MakeTSFile(6, 1, {TTSFrameSpec{1, 0, c.BoxWidth, 1, c.Flags, c.Data, false}}));
    ASSERT_EQ(r.Format, ffTS);
    EXPECT_EQ(Canvas(r.Sprite, 0), c.Row);
}

// In "compressed", length 6 leaves four bytes: pixel 5, a run of three zeros, pixel 7, which fill
// columns 1 to 5. In "countBytePastTheLine", length 4 ends the row right after a 0, so the 5
// behind it is not taken as its count. A length of 1 is less than its own two bytes and gives an
// empty row, while 0x40 is cut to the two bytes that exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeRow,
    ::testing::Values(TRowCase{"compressed", 2, 5, {0x06, 0x00, 0x05, 0x00, 0x03, 0x07}, {0, 5, 0, 0, 0, 7}},
                      TRowCase{"flags3compressed", 3, 5, {0x06, 0x00, 0x05, 0x00, 0x03, 0x07}, {0, 5, 0, 0, 0, 7}},
                      TRowCase{"flags1raw", 1, 5, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
                      TRowCase{"shortRowStaysTransparent", 2, 5, {0x04, 0x00, 0x09, 0x08}, {0, 9, 8, 0, 0, 0}},
                      // Malformed rows: nothing is written outside the box.
                      TRowCase{"codesPastTheRowEnd", 2, 3, {0x08, 0x00, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 0, 0}},
                      TRowCase{"zeroRunPastTheRowEnd", 2, 3, {0x07, 0x00, 0x00, 0xFF, 9, 9, 9}, {0, 0, 0, 0, 0, 0}},
                      TRowCase{"countBytePastTheLine", 2, 5, {0x04, 0x00, 0x07, 0x00, 0x05}, {0, 7, 0, 0, 0, 0}},
                      TRowCase{"lineLengthBelowTwo", 2, 5, {0x01, 0x00, 0x07, 0x07}, {0, 0, 0, 0, 0, 0}},
                      TRowCase{"lineLengthPastTheData", 2, 5, {0x40, 0x00, 0x07, 0x08}, {0, 7, 8, 0, 0, 0}},
                      TRowCase{"truncatedRawRow", 0, 5, {1, 2}, {0, 1, 2, 0, 0, 0}}),
    [](const auto &c) { return std::string(c.param.Name); });

TEST(ReadTS, ABoxReachingOutsideTheCanvasIsClipped)
{
    // A 4 x 2 box at (4, 1) on a 6 x 2 canvas: two columns and one row fit.
    const TSHP sprite = LoadBytes(MakeTSFile(6, 2,
                                             {TTSFrameSpec{4, 1, 4, 2, 0, {1, 2, 3, 4, 5, 6, 7, 8}, false},
                                              TTSFrameSpec{9, 9, 3, 3, 0, {1, 2, 3}, false}}))
                            .Sprite;
    ASSERT_EQ(sprite.FrameCount(), 2);
    // The stored box is the clipped one, 2 x 1, not the 4 x 2 of the header. Code that walks a
    // frame's pixels can rely on the box lying within the canvas.
    EXPECT_EQ(Box(sprite.GetFrame(0)), (std::vector<int>{4, 1, 2, 1}));
    // The source rows are still four bytes apart. Only 1 and 2 of the first row land on the
    // canvas, at 1 * 6 + 4 = 10 and 11.
    EXPECT_EQ(Canvas(sprite, 0), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}));
    // A box wholly outside has its corner moved to the canvas edge, (6, 2), and no size left.
    EXPECT_EQ(Box(sprite.GetFrame(1)), (std::vector<int>{6, 2, 0, 0}));
    EXPECT_EQ(Canvas(sprite, 1), std::vector<uint8_t>(12, 0));
}

TEST(ReadTS, OffsetsOutsideTheDataGiveFramesWithoutPixelsAndAWarningEach)
{
    TBytes b;
    b.U16(0).U16(2).U16(1).U16(3);
    // Six 16-bit and three 32-bit fields make 24 bytes, so the data offset starts at byte 20 of a
    // frame header.
    auto header = [&](uint32_t offset) { b.U16(0).U16(0).U16(2).U16(1).U16(0).U16(0).U32(0).U32(0).U32(offset); };
    header(4);      // inside the header table
    header(100000); // past the end
    // 8 bytes of file header and three frame headers of 24 make 80, the first position at which
    // frame data can lie.
    header(8 + 72); // good
    b.Raw({6, 7});
    const TLoadResult r = LoadBytes(b.Data());
    const TSHP &sprite = r.Sprite;
    ASSERT_EQ(sprite.FrameCount(), 3);
    for (int i : {0, 1}) {
        EXPECT_FALSE(sprite.GetFrame(i).HasPixels()) << "frame " << i;
        EXPECT_EQ(Box(sprite.GetFrame(i)), (std::vector<int>{0, 0, 0, 0})) << "frame " << i;
    }
    EXPECT_EQ(Canvas(sprite, 2), (std::vector<uint8_t>{6, 7}));
    ASSERT_EQ(r.Warnings.size(), 2u);
    EXPECT_EQ(r.Warnings[0].Frame, 0);
    // A warning points to the offset field that holds the bad value, not to the value itself: 8 +
    // 20 = 28 for frame 0 and 52 for frame 1.
    EXPECT_EQ(r.Warnings[0].Offset, 8u + 20);
    EXPECT_EQ(r.Warnings[1].Frame, 1);
    EXPECT_EQ(r.Warnings[1].Offset, 8u + 24 + 20);
}

TEST(ReadTS, ATruncatedHeaderTableIsRefused)
{
    std::vector<uint8_t> file = MakeTSFile(2, 1, {TTSFrameSpec{0, 0, 2, 1, 0, {1, 1}, false}});
    // Byte 6 is the low byte of the frame count. Four headers would need 8 + 4 * 24 = 104 bytes.
    file[6] = 4; // claims four frames; only one header is there
    // A one-frame load is refused as well, although the header of the first frame is there: the
    // claimed table is what counts, not the part to be used.
    for (const bool oneFrame : {false, true}) {
        const TLoadResult r = LoadBytes(file, TLoadOptions{.OneFrame = oneFrame});
        EXPECT_EQ(r.Format, ffNone);
        EXPECT_EQ(r.Sprite.FrameCount(), 0);
    }
}

// Frame i is a single pixel of value 100 + i at (0, 0), so a loaded frame tells which one it was
// in the file. Width and height matter only for guessing the sprite type. Above 156 frames the
// value would wrap.
std::vector<uint8_t> NumberedFrames(uint16_t width, uint16_t height, int count)
{
    std::vector<TTSFrameSpec> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(TTSFrameSpec{0, 0, 1, 1, 0, {static_cast<uint8_t>(100 + i)}, false});
    return MakeTSFile(width, height, frames);
}

struct TOneFrameCase {
    uint16_t Width, Height;
    int Count;
    // The expected pixel values at (0, 0), in order. Their number is also the expected frame
    // count, and 105 stands for frame 5 of the file.
    std::vector<uint8_t> LoadedFrames;
};

class OneFrameLoadTS : public ::testing::TestWithParam<TOneFrameCase> {};

TEST_P(OneFrameLoadTS, LoadsTheFirstFrameAndItsShadow)
{
    const TOneFrameCase &c = GetParam();
    const TLoadResult r =
        LoadBytes(NumberedFrames(c.Width, c.Height, c.Count), TLoadOptions{.OneFrame = true, .KeepHeaders = true});
    const TSHP &sprite = r.Sprite;
    EXPECT_TRUE(sprite.OneFrameLoad);
    ASSERT_EQ(sprite.FrameCount(), static_cast<int>(c.LoadedFrames.size()));
    for (size_t i = 0; i < c.LoadedFrames.size(); ++i)
        EXPECT_EQ(sprite.GetPixelIndex(static_cast<int>(i), 0, 0), c.LoadedFrames[i]);
    // The kept header is not a plain copy of the file's: for ten frames in the file it says 2, so
    // that it fits the frames in the sprite.
    EXPECT_EQ(r.RawHeader[6], c.LoadedFrames.size()); // the count field holds the frames loaded
}

// The shadow comes from frame count / 2, rounded down: 5 for ten frames, 2 for the building with
// five. An animation with an odd count gets no second frame, and neither does the single-frame
// cameo.
INSTANTIATE_TEST_SUITE_P(Cases, OneFrameLoadTS,
                         ::testing::Values(TOneFrameCase{50, 40, 10, {100, 105}}, // animation, even
                                           TOneFrameCase{50, 40, 9, {100}},       // animation, odd
                                           TOneFrameCase{72, 48, 5, {100, 102}},  // building
                                           TOneFrameCase{60, 48, 1, {100}}));     // cameo

TEST(ReadTS, KeepHeadersAndHeadersOnly)
{
    const std::vector<uint8_t> file =
        MakeTSFile(4, 1, {TTSFrameSpec{1, 0, 2, 1, 0, {3, 4}, false}, TTSFrameSpec{0, 0, 1, 1, 0, {5}, false}});
    const TLoadResult r = LoadBytes(file, TLoadOptions{.HeadersOnly = true, .KeepHeaders = true});
    const TSHP &sprite = r.Sprite;
    ASSERT_EQ(sprite.FrameCount(), 2);
    // In a load of the whole sprite the kept bytes equal the file's: 8 for the file header, then 2
    // * 24 = 48 for the frame headers.
    EXPECT_EQ(r.RawHeader, std::vector<uint8_t>(file.begin(), file.begin() + 8));
    EXPECT_EQ(r.RawFrameHeaders, std::vector<uint8_t>(file.begin() + 8, file.begin() + 8 + 48));
    EXPECT_EQ(Box(sprite.GetFrame(0)), (std::vector<int>{1, 0, 2, 1}));
    EXPECT_EQ(Canvas(sprite, 0), std::vector<uint8_t>(4, 0)); // boxes, zeroed pixels, nothing decoded

    // Without KeepHeaders both raw buffers stay empty, and the pixels are decoded this time: 3 and
    // 4 at columns 1 and 2, where the box lies.
    const TLoadResult plain = LoadBytes(file);
    EXPECT_TRUE(plain.RawHeader.empty());
    EXPECT_TRUE(plain.RawFrameHeaders.empty());
    EXPECT_EQ(Canvas(plain.Sprite, 0), (std::vector<uint8_t>{0, 3, 4, 0}));
}

TEST(ReadExtra, TheBlockGivesPaletteGameAndTypeWithoutAGuess)
{
    TPalette palette{};
    // The red values take in the whole range from 0 to 255. Values such as 3 would be lost if the
    // block went through the 6-bit scaling of palette files.
    for (int i = 0; i < 256; ++i)
        palette[static_cast<size_t>(i)] = RGBTriple(static_cast<uint8_t>(i), 1, 2);
    std::vector<uint8_t> file = NumberedFrames(50, 40, 8); // would be guessed as an RA2 building
    const std::vector<uint8_t> extra = MakeExtraBlock(palette, TS, stCameo);
    // The block is found at the end of the file, behind the frame data, and does not disturb the
    // frames: there are still eight.
    file.insert(file.end(), extra.begin(), extra.end());
    const TSHP sprite = LoadBytes(file).Sprite;
    EXPECT_TRUE(sprite.EmbeddedPalette);
    EXPECT_EQ(int(sprite.Game), int(TS));
    EXPECT_EQ(int(sprite.SpriteType), int(stCameo));
    EXPECT_EQ(sprite.Palette, palette);
    EXPECT_EQ(sprite.FrameCount(), 8);
}

TEST(ReadExtra, BlocksThatCannotBeTrustedAreIgnored)
{
    TPalette palette{};
    struct TCase {
        const char *Name;
        std::vector<uint8_t> Tail;
    };
    // Each block breaks one rule and is otherwise valid: a game number of 4, a type number of 7,
    // or a nonzero byte in a place that has to be 0.
    std::vector<uint8_t> badGame = MakeExtraBlock(palette, 4, ToIndex(stUnit));
    std::vector<uint8_t> badType = MakeExtraBlock(palette, ToIndex(TS), 7);
    std::vector<uint8_t> badZero = MakeExtraBlock(palette, TS, stUnit);
    badZero[770 + 2] = 1;
    const TCase cases[] = {{"game", badGame}, {"type", badType}, {"zeroByte", badZero}};
    for (const TCase &c : cases) {
        std::vector<uint8_t> file = NumberedFrames(50, 40, 10);
        file.insert(file.end(), c.Tail.begin(), c.Tail.end());
        const TSHP sprite = LoadBytes(file).Sprite;
        EXPECT_FALSE(sprite.EmbeddedPalette) << c.Name;
        // The blocks for game and zero byte name stUnit, a valid type, yet the guessed type is
        // expected. One bad field discards the whole block, not just that field.
        EXPECT_EQ(int(sprite.SpriteType), int(stAnimation)) << c.Name; // guessed
    }
    // Shorter than a block but ending in its magic: no block.
    const TLoadResult shortFile =
        LoadBytes(TBytes().U16(0).U16(1).U16(1).U16(1).Zeros(24).Raw({0, 0, 0, 'E', 'X', 'T', 'R', 'A'}).Data());
    EXPECT_EQ(shortFile.Format, ffTS);
    EXPECT_FALSE(shortFile.Sprite.EmbeddedPalette);
}

TEST(FileTests, TDNeedsTheFileSizeInEntryCountOrCountPlusOne)
{
    const std::vector<uint8_t> file = MakeTDFile(2, 2, {TTDFrameSpec{0x80, {0x84, 1, 2, 3, 4, 0x80}, -1}});
    TMemoryStream good(file);
    EXPECT_TRUE(IsTDSHP(good));
    // The first word of a TD file is its frame count, here 1, while a TS file has to start with 0.
    EXPECT_FALSE(IsTSSHP(good));

    // Move the size into the entry after: still accepted.
    std::vector<uint8_t> second = file;
    // The table starts after the 14-byte header with entries of 8 bytes. With one frame, entry 1
    // at byte 22 holds the file size, and entry 2 follows at byte 30.
    const size_t entry = 14 + 8;
    std::copy(second.begin() + entry, second.begin() + entry + 3, second.begin() + entry + 8);
    // The size is three bytes long. Clearing it in its first place makes sure that the next check
    // can only succeed through the second.
    second[entry] = second[entry + 1] = second[entry + 2] = 0;
    TMemoryStream moved(second);
    EXPECT_TRUE(IsTDSHP(moved));

    std::vector<uint8_t> neither = second;
    // Flipping the lowest bit makes the stored size wrong by one. With the other entry already 0,
    // neither matches, so an almost right size is not enough.
    neither[entry + 8] ^= 1;
    TMemoryStream wrong(neither);
    EXPECT_FALSE(IsTDSHP(wrong));

    // Two bytes are shorter than either header. The answer is a plain no instead of an error.
    TMemoryStream tiny(std::vector<uint8_t>{1, 0});
    EXPECT_FALSE(IsTDSHP(tiny));
    EXPECT_FALSE(IsTSSHP(tiny));
}

TEST(FileTests, TSNeedsRoomForEveryFrameHeader)
{
    std::vector<uint8_t> file = NumberedFrames(4, 4, 2);
    TMemoryStream whole(file);
    EXPECT_TRUE(IsTSSHP(whole));
    // Two frames need 8 + 2 * 24 = 56 bytes, so 55 is one byte short.
    file.resize(8 + 47);
    TMemoryStream cut(file);
    EXPECT_FALSE(IsTSSHP(cut));
}

TEST(FileTests, IsSHPOpensTheFile)
{
    TTempDir dir;
    WriteBytes(dir.File("a.shp"), NumberedFrames(4, 4, 2));
    // Content that is no sprite gives false, while a file that can't be opened throws, so callers
    // can tell the two apart.
    WriteBytes(dir.File("b.shp"), {1, 2, 3});
    EXPECT_TRUE(IsSHP(dir.File("a.shp")));
    EXPECT_FALSE(IsSHP(dir.File("b.shp")));
    EXPECT_THROW(IsSHP(dir.File("missing.shp")), EFileError);
}

TEST(Load, HeadersAskingForAbsurdMemoryAreRefusedWithAClearError)
{
    // Two TS frames whose boxes fill a 65535 x 65535 canvas, with the two
    // bytes of every compressed row: 8 GiB of box pixels. (Frames of small
    // boxes on such a canvas, or boxes whose data can't describe them, load
    // cheaply.)
    std::vector<uint8_t> emptyRows;
    for (int r = 0; r < 0xFFFF; ++r)
        emptyRows.insert(emptyRows.end(), {2, 0});
    const std::vector<uint8_t> ts = MakeTSFile(0xFFFF, 0xFFFF,
                                               {TTSFrameSpec{0, 0, 0xFFFF, 0xFFFF, 2, emptyRows, false},
                                                TTSFrameSpec{0, 0, 0xFFFF, 0xFFFF, 2, emptyRows, false}});
    // Two TD frames of 65535 x 65535.
    const std::vector<uint8_t> td = MakeTDFile(0xFFFF, 0xFFFF, {{0x80, {0x80}}, {0x80, {0x80}}});
    for (const auto &file : {ts, td}) {
        // A refused load changes nothing of the caller's.
        TSHP sprite = LoadBytes(NumberedFrames(4, 4, 2)).Sprite;
        const TSHP before = sprite;
        try {
            // LoadBytes returns its result by value, so when it throws the assignment doesn't
            // happen and the sprite keeps its two frames.
            sprite = LoadBytes(file).Sprite;
            FAIL() << "no exception";
        } catch (const EMemoryLimit &e) {
            EXPECT_NE(std::string(e.what()).find("limit"), std::string::npos) << e.what();
        }
        EXPECT_EQ(sprite.FrameCount(), 2);
        EXPECT_EQ(sprite, before);
    }
}

TEST(Load, ShortHeadersClaimingEveryFrameAreRefused)
{
    // A header of a few bytes asking for 65535 frames on a 1 x 1 canvas: the
    // file cannot hold the tables it claims, so no reader accepts it, in a
    // whole load or a one-frame load.
    struct TCase {
        const char *Name;
        std::vector<uint8_t> File;
    };
    // The TS header would need 65535 * 24 bytes of frame headers, about 1.5 MB, behind its 8
    // bytes. The TD one would need more than 500 KB of table behind its 14.
    const TCase cases[] = {
        {"TS", TBytes().U16(0).U16(1).U16(1).U16(0xFFFF).Data()},
        {"TD", TBytes().U16(0xFFFF).U16(0).U16(0).U16(1).U16(1).U16(0).U16(0).Data()},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The claimed count has to be checked before it is cut down to the frames wanted.
        // Otherwise a one-frame load could accept what a whole load refuses.
        for (const bool oneFrame : {false, true}) {
            const TLoadResult r = LoadBytes(c.File, TLoadOptions{.OneFrame = oneFrame});
            EXPECT_EQ(r.Format, ffNone);
            EXPECT_EQ(r.Sprite.FrameCount(), 0);
        }
    }
}

TEST(Load, LoadFromFileTakesTheTheaterAndReportsMissingFiles)
{
    TTempDir dir;
    WriteBytes(dir.File("tank.sno"), NumberedFrames(4, 4, 2));
    // Both files have the same content, so the test also works on a file system that ignores
    // letter case and keeps only one of them. The theater is taken from the name as passed in.
    WriteBytes(dir.File("TANK.SNO"), NumberedFrames(4, 4, 2));
    const TLoadResult snow = LoadFromFile(dir.File("tank.sno"));
    EXPECT_EQ(snow.Sprite.Theater, 2);
    EXPECT_EQ(snow.Format, ffTS);
    EXPECT_EQ(snow.Sprite.FrameCount(), 2);
    const TLoadResult upper = LoadFromFile(dir.File("TANK.SNO"));
    // Extensions are matched by case, so ".SNO" gives theater 0. The format comes from the
    // content, so the file still loads.
    EXPECT_EQ(upper.Sprite.Theater, 0);
    EXPECT_EQ(upper.Format, ffTS);
    TSHP sprite = snow.Sprite;
    try {
        sprite = LoadFromFile(dir.File("gone.shp")).Sprite;
        FAIL() << "no exception";
    } catch (const EFileError &e) {
        EXPECT_NE(std::string(e.what()).find("gone.shp"), std::string::npos);
    }
    EXPECT_EQ(sprite, snow.Sprite); // a failed load changes nothing of the caller's
}

TEST(Load, AFileNoReaderAcceptsLeavesTheSpriteEmpty)
{
    // Neither a TS header (count 0) nor a TD one (frame count 0).
    const TLoadResult r = LoadBytes({0, 0, 5, 0, 5, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16});
    EXPECT_EQ(r.Format, ffNone);
    EXPECT_EQ(r.Sprite.FrameCount(), 0);
    EXPECT_EQ(r.Sprite.Width, 0);
    EXPECT_EQ(r.Sprite.Height, 0);
    // An unknown format is reported through ffNone alone, with neither an exception nor a warning,
    // so callers have to look at Format.
    EXPECT_TRUE(r.Warnings.empty());
}

} // namespace
