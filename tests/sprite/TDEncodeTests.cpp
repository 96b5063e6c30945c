// SPDX-License-Identifier: MIT
// LCW and XOR-delta encoders and the TD/RA1 writer, checked by round trips
// through the readers.
#include "TDEncode.h"

#include "ByteOrder.h"
#include "Codecs.h"
#include "Detect.h"
#include "Errors.h"
#include "Load.h"
#include "Save.h"
#include "TDSave.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

using namespace korvane;

namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed, int range = 256)
{
    // The standard fixes the output of mt19937 for a given seed, so a failing input is the same on
    // each run and platform.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t &b : v)
        b = static_cast<uint8_t>(rng() % static_cast<uint32_t>(range));
    return v;
}

// A sprite-like picture: a blob of shaded indices on zeros, with a stripe
// pattern that repeats down the rows.
std::vector<uint8_t> Picture(int w, int h, int shift)
{
    std::vector<uint8_t> v(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The shift moves the centre of the blob to the right, so pictures with neighbouring
            // shifts look like frames of a moving object and suit delta coding.
            const int dx = x - w / 2 - shift, dy = y - h / 2;
            // For 64 x 48 the squared radius is 21 * 16 = 336, a disc about 18 pixels in radius.
            // Its indices run from 16 to 31, and y / 4 keeps the stripes unchanged for four rows,
            // which gives the encoder earlier rows to copy.
            if (dx * dx + dy * dy < (w / 3) * (h / 3))
                v[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(16 + ((x + y / 4) % 16));
        }
    return v;
}

struct TCase {
    const char *Name;
    // A function and not a stored vector, so the larger inputs are built when a test asks for
    // them.
    std::function<std::vector<uint8_t>()> Make;
    double MaxRatio; // encoded size / input size at most (0: not checked)
};

std::vector<TCase> Cases()
{
    // The limits leave room above what the commands need. A fill counts in 16 bits, so 200000
    // equal bytes take four fills and the end command, 17 bytes, against a limit of 100. Random
    // data falls back to literals of up to 63 bytes with one command byte each: 5000 bytes cost
    // about 80 more, within the 3 percent allowed.
    return {
        {"empty", [] { return std::vector<uint8_t>{}; }, 0},
        {"one byte", [] { return std::vector<uint8_t>{7}; }, 0},
        {"zeros", [] { return std::vector<uint8_t>(10000, 0); }, 0.001},
        {"long run", [] { return std::vector<uint8_t>(200000, 9); }, 0.0005},
        {"period 3",
         [] {
             std::vector<uint8_t> v(3000);
             for (size_t i = 0; i < v.size(); ++i)
                 v[i] = static_cast<uint8_t>(i % 3 + 1);
             return v;
         },
         0.02},
        {"random", [] { return RandomBytes(5000, 1); }, 1.03},
        {"few colours", [] { return RandomBytes(4000, 2, 3); }, 0.9},
        {"picture", [] { return Picture(64, 48, 0); }, 0.2},
        // Beyond 64 KiB only relative copies reach back.
        {"large picture", [] { return Picture(400, 300, 3); }, 0.2},
        {"repeated random block",
         [] {
             // 120 copies of 700 bytes make 84000, which runs past the reach of a 16-bit absolute
             // offset. The repeat distance of 700 still fits the 12 bits of a relative copy.
             const std::vector<uint8_t> block = RandomBytes(700, 3);
             std::vector<uint8_t> v;
             for (int k = 0; k < 120; ++k)
                 v.insert(v.end(), block.begin(), block.end());
             return v;
         },
         0.05},
    };
}

class LCWRoundTrip : public ::testing::TestWithParam<TCase> {};

TEST_P(LCWRoundTrip, DecodesToTheInputAndCompresses)
{
    const std::vector<uint8_t> input = GetParam().Make();
    const std::vector<uint8_t> encoded = LCWEncode(input);
    // An ASSERT, because reading back() of an empty vector on the next line would be undefined.
    // Even empty input has to give the end command.
    ASSERT_FALSE(encoded.empty());
    EXPECT_EQ(encoded.back(), 0x80) << "ends with the end command";
    // A roomier limit shows that the end command, not the limit, stops it.
    std::vector<uint8_t> out(input.size() + 64, 0xEE);
    const size_t written = LCWDecode(encoded, out.data(), out.size());
    // This must hold before the resize below, which would otherwise hide surplus or missing bytes
    // by cutting or padding the output.
    ASSERT_EQ(written, input.size());
    out.resize(written);
    EXPECT_EQ(out, input);
    if (GetParam().MaxRatio > 0) {
        // Written as a product, so no division by the input size is needed.
        EXPECT_LE(static_cast<double>(encoded.size()), GetParam().MaxRatio * static_cast<double>(input.size()))
            << encoded.size() << " bytes for " << input.size();
    }
}

class XORRoundTrip : public ::testing::TestWithParam<TCase> {};

TEST_P(XORRoundTrip, DecodesToTheTargetOverAReference)
{
    const std::vector<uint8_t> target = GetParam().Make();
    // References: the target itself, a shifted copy of it, and noise.
    std::vector<std::vector<uint8_t>> references = {target, RandomBytes(target.size(), 7)};
    std::vector<uint8_t> shifted(target.size(), 0);
    // The guard is needed because end() - 1 is not valid on an empty vector. The first byte of the
    // shifted copy stays 0.
    if (!target.empty())
        std::copy(target.begin(), target.end() - 1, shifted.begin() + 1);
    references.push_back(shifted);
    for (size_t r = 0; r < references.size(); ++r) {
        SCOPED_TRACE(r);
        const std::vector<uint8_t> encoded = XORDeltaEncode(references[r], target);
        // The buffer starts as 0xEE, so a stretch that the decoder counts as unchanged but does
        // not copy from the reference would show.
        std::vector<uint8_t> out(target.size(), 0xEE);
        const size_t written = XORDeltaDecode(encoded, references[r].data(), out.data(), out.size());
        EXPECT_EQ(written, target.size());
        EXPECT_EQ(out, target);
        // Protects the end() - 3 below. Command 0x80 with a zero word is the end mark, so even an
        // empty delta takes three bytes.
        ASSERT_GE(encoded.size(), 3u);
        EXPECT_EQ(std::vector<uint8_t>(encoded.end() - 3, encoded.end()), (std::vector<uint8_t>{0x80, 0, 0}));
    }
}

std::string CaseName(const ::testing::TestParamInfo<TCase> &param)
{
    std::string n = param.param.Name;
    // GoogleTest accepts only letters, digits and underscores in these names, so "one byte"
    // becomes "one_byte". The names must stay distinct after the change.
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
}

// Both codecs run over the same inputs, but the size limits apply to LCW alone; the delta test
// does not read MaxRatio.
INSTANTIATE_TEST_SUITE_P(Inputs, LCWRoundTrip, ::testing::ValuesIn(Cases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Inputs, XORRoundTrip, ::testing::ValuesIn(Cases()), CaseName);

TEST(LCWEncode, UsesFillsAndCopiesNotOnlyLiterals)
{
    // 0xFE fill for a run, a back-reference for a repeated phrase.
    const std::vector<uint8_t> run(100, 5);
    // The fill is 0xFE, the count 100 with its low byte first, then the value 5; 0x80 ends the
    // stream.
    EXPECT_EQ(LCWEncode(run), (std::vector<uint8_t>{0xFE, 100, 0, 5, 0x80}));
    std::vector<uint8_t> phrase = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> encoded = LCWEncode(phrase);
    // Six literals with their command take 7 bytes, a short relative copy of the other six takes
    // 2, and the end command 1: 10 bytes against 12.
    EXPECT_LT(encoded.size(), phrase.size());
}

TEST(XORDeltaEncode, CoversLongStretchesOfEveryKind)
{
    // Unchanged, filled and literal stretches longer than every short form.
    std::vector<uint8_t> reference(100000, 3);
    std::vector<uint8_t> target = reference;
    // Reference and target are both constant here, so their XOR is one value, 3 ^ 0x7C = 0x7F, and
    // the stretch can be coded as a fill. At 20000 bytes it exceeds the 14-bit count of 16383 and
    // has to be split.
    std::fill(target.begin() + 40000, target.begin() + 60000, 0x7C); // fill > 0x3FFF
    // Values of 0 to 254 plus 1 give XOR bytes of 1 to 255. No byte in this stretch equals its
    // reference, so no skip can break up the long literal.
    const std::vector<uint8_t> noise = RandomBytes(20000, 9, 255);
    for (size_t i = 0; i < noise.size(); ++i)
        target[70000 + i] = static_cast<uint8_t>(reference[70000 + i] ^ (noise[i] + 1)); // literal > 0x3FFF
    const std::vector<uint8_t> encoded = XORDeltaEncode(reference, target);
    std::vector<uint8_t> out(target.size(), 0);
    EXPECT_EQ(XORDeltaDecode(encoded, reference.data(), out.data(), out.size()), target.size());
    EXPECT_EQ(out, target);
    // 20000 bytes are incompressible noise, which leaves fewer than 100 for the commands that
    // cover the other 80000.
    EXPECT_LT(encoded.size(), 20100u);

    const std::vector<uint8_t> same = XORDeltaEncode(reference, reference);
    // A long skip covers at most 0x7FFF = 32767 bytes, so 100000 need four skips of 3 bytes each,
    // plus 3 for the end mark.
    EXPECT_LE(same.size(), 4 * 3 + 3u) << "an unchanged frame is a few skips";
    // A reference and a target of different sizes have no byte-by-byte difference, so the encoder
    // must refuse them.
    EXPECT_THROW(XORDeltaEncode(reference, std::vector<uint8_t>(5)), ESpriteError);
}

// ---------------------------------------------------------------------------

void MakeSprite(TSHP &sprite, int w, int h, const std::vector<std::vector<uint8_t>> &frames)
{
    sprite.AddFrames(static_cast<int>(frames.size()), w, h);
    // Each entry of frames must hold w * h bytes, as it is taken as the whole canvas; nothing here
    // checks that.
    for (size_t i = 0; i < frames.size(); ++i)
        sprite.GetFrame(static_cast<int>(i)).Pixels = frames[i];
}

std::vector<uint8_t> WriteToBytes(const TSHP &sprite, std::span<const TTDFrameFormat> formats = {})
{
    TMemoryStream stream;
    // With no formats given, the writer picks them itself; otherwise the span needs one entry for
    // each frame.
    WriteTDLayout(sprite, stream, formats);
    return stream.Data();
}

void ExpectSamePixels(const TSHP &expected, const TSHP &actual)
{
    // A failed ASSERT leaves this helper but not the test that called it. It is here to keep the
    // loop from asking for frames that do not exist.
    ASSERT_EQ(actual.FrameCount(), expected.FrameCount());
    for (int i = 0; i < expected.FrameCount(); ++i)
        EXPECT_EQ(actual.CanvasPixels(i), expected.CanvasPixels(i)) << "frame " << i;
}

TEST(WriteTDLayout, WritesEveryFrameFormatThatReadTDReadsBack)
{
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(Picture(40, 30, i));
    TSHP sprite;
    MakeSprite(sprite, 40, 30, frames);
    // The plan has two key frames, so a key delta follows each of them: frame 1 must refer to
    // frame 0 and frame 5 to frame 3. Frame 2 is a delta on top of another delta, which the reader
    // has to resolve in order.
    const std::vector<TTDFrameFormat> plan = {tdKey, tdDeltaKey, tdDeltaPrevious, tdKey, tdDeltaPrevious, tdDeltaKey};
    const std::vector<uint8_t> bytes = WriteToBytes(sprite, plan);

    TMemoryStream stream(bytes);
    EXPECT_TRUE(IsTDSHP(stream));
    // The first trailing entry holds the file size, the second is zero.
    const size_t trailing = 14 + plan.size() * 8;
    EXPECT_EQ(GetU24(bytes.data() + trailing), bytes.size());
    EXPECT_EQ(GetU32(bytes.data() + trailing + 8), 0u);

    const TLoadResult result = LoadBytes(bytes, TLoadOptions{.KeepHeaders = true});
    const TSHP &loaded = result.Sprite;
    ASSERT_EQ(result.Format, ffTD);
    EXPECT_EQ(loaded.Width, 40);
    EXPECT_EQ(loaded.Height, 30);
    ExpectSamePixels(sprite, loaded);
    ASSERT_EQ(result.RawFrameHeaders.size(), plan.size() * 8);
    for (size_t i = 0; i < plan.size(); ++i) {
        const uint8_t *entry = result.RawFrameHeaders.data() + i * 8;
        // In an entry, bytes 0 to 2 are the offset of the data, byte 3 is the format, and the
        // reference starts at byte 4.
        EXPECT_EQ(entry[3], plan[i]) << "frame " << i;
        if (plan[i] == tdDeltaKey) { // names the latest key frame's data
            // A key delta stores the file offset of its key frame's data, not a frame number, so
            // it must equal the offset in that key frame's own entry.
            EXPECT_EQ(GetU24(entry + 4), GetU24(result.RawFrameHeaders.data() + (i < 3 ? 0 : 3) * 8));
        }
    }
}

TEST(ChooseTDFrameFormats, TakesTheSmallestStorage)
{
    const std::vector<uint8_t> base = Picture(48, 48, 0);
    std::vector<uint8_t> touched = base;
    touched[100] ^= 1; // tiny change against frame 0
    std::vector<uint8_t> touchedAgain = touched;
    std::fill(touchedAgain.begin() + 500, touchedAgain.begin() + 700, 9); // small change against frame 1 only
    const std::vector<uint8_t> other = RandomBytes(48 * 48, 5, 4);        // unlike anything before
    TSHP sprite;
    MakeSprite(sprite, 48, 48, {base, touched, touchedAgain, other});
    const std::vector<TTDFrameFormat> formats = ChooseTDFrameFormats(sprite);
    // For frame 1 the previous frame is also the latest key frame, so both deltas hold the same
    // bytes, and the tie must go to the key delta. Frame 2 is cheaper against frame 1, since pixel
    // 100 need not be stored again.
    EXPECT_EQ(formats, (std::vector<TTDFrameFormat>{tdKey, tdDeltaKey, tdDeltaPrevious, tdKey}));

    const TSHP loaded = LoadBytes(WriteToBytes(sprite)).Sprite;
    ExpectSamePixels(sprite, loaded);
}

TEST(WriteTDLayout, WritesAFrameWithoutPixelsAsZeros)
{
    TSHP sprite;
    // Both frames start out with the same non-zero index. If the writer repeated frame 0 for the
    // missing one, the result would be sevens and not zeros.
    MakeSprite(sprite, 8, 4, {std::vector<uint8_t>(32, 7), std::vector<uint8_t>(32, 7)});
    sprite.GetFrame(1).Pixels.clear();
    sprite.GetFrame(1).Present = false;
    sprite.GetFrame(1).Width = sprite.GetFrame(1).Height = 0;
    const TSHP loaded = LoadBytes(WriteToBytes(sprite)).Sprite;
    ASSERT_EQ(loaded.FrameCount(), 2);
    EXPECT_EQ(loaded.CanvasPixels(1), std::vector<uint8_t>(32, 0));
}

TEST(WriteTDLayout, RefusesWhatTheLayoutCannotHold)
{
    const TSHP empty;
    EXPECT_THROW(WriteToBytes(empty), ESpriteError);
    TSHP sprite;
    MakeSprite(sprite, 4, 4, {std::vector<uint8_t>(16, 1), std::vector<uint8_t>(16, 2)});
    // The first frame has nothing before it to be a delta of, so it must be a key frame.
    const std::vector<TTDFrameFormat> deltaFirst = {tdDeltaPrevious, tdKey};
    EXPECT_THROW(WriteToBytes(sprite, deltaFirst), ESpriteError);
    // One format for two frames: the plan must match the frame count and is not filled up with
    // defaults.
    const std::vector<TTDFrameFormat> tooFew = {tdKey};
    EXPECT_THROW(WriteToBytes(sprite, tooFew), ESpriteError);
    const std::vector<TTDFrameFormat> unknown = {tdKey, static_cast<TTDFrameFormat>(0x10)};
    EXPECT_THROW(WriteToBytes(sprite, unknown), ESpriteError);
}

TEST(SaveTDLayoutFile, ReplacesTheTargetOnlyAfterAWholeWrite)
{
    TTempDir dir;
    const std::string path = dir.File("unit.shp");
    // Recognisable old contents, to prove that a failed save leaves the existing file as it was.
    WriteBytes(path, {1, 2, 3});
    const TSHP empty;
    EXPECT_THROW(SaveTDLayoutFile(empty, path), ESpriteError);
    EXPECT_EQ(ReadBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    // One directory entry means that just the target remains.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";

    TSHP sprite;
    MakeSprite(sprite, 16, 16, {Picture(16, 16, 0)});
    SaveTDLayoutFile(sprite, path);
    const TLoadResult loaded = LoadFromFile(path);
    EXPECT_EQ(loaded.Format, ffTD);
    ExpectSamePixels(sprite, loaded.Sprite);
    // The target's folder must already exist. Failing to write is a file error, distinct from the
    // sprite error for contents that the layout cannot hold.
    EXPECT_THROW(SaveTDLayoutFile(sprite, dir.File("missing/unit.shp")), EFileError);
}

// The two save modes: their formats, the file and the stream they write, and
// the sprite left as it was.
struct TSaveModeCase {
    TTDSaveMode Mode;
    std::vector<TTDFrameFormat> Formats;
};

class SaveTDModes : public testing::TestWithParam<TSaveModeCase> {};

TEST_P(SaveTDModes, WritesTheModesFormatsAndLeavesTheSpriteAsItWas)
{
    const std::vector<uint8_t> base = Picture(48, 48, 0);
    std::vector<uint8_t> touched = base;
    touched[100] ^= 1;
    TSHP sprite;
    MakeSprite(sprite, 48, 48, {base, touched, RandomBytes(48 * 48, 5, 4)});
    // A full copy taken before saving; a saver that expanded, cropped or otherwise changed frames
    // in place would break the comparison with it.
    const TSHP before = sprite;
    EXPECT_EQ(TDFrameFormatsFor(sprite, GetParam().Mode), GetParam().Formats);

    TTempDir dir;
    const std::string path = dir.File("unit.shp");
    const TSaveOptions options = TDSaveOptions(GetParam().Mode);
    ASSERT_TRUE(SaveToFile(sprite, path, options));
    EXPECT_EQ(sprite, before);
    // The raw headers are requested so that the format bytes in the file can be checked, not just
    // the pixels.
    const TLoadResult loaded = LoadFromFile(path, TLoadOptions{.KeepHeaders = true});
    ASSERT_EQ(loaded.Format, ffTD);
    ExpectSamePixels(sprite, loaded.Sprite);
    for (size_t i = 0; i < GetParam().Formats.size(); ++i)
        EXPECT_EQ(loaded.RawFrameHeaders[i * 8 + 3], GetParam().Formats[i]) << "frame " << i;

    // A stream gets the same bytes.
    EXPECT_EQ(SaveBytes(sprite, options), ReadBytes(path));
    // Ties the general save path to the layout writer: given the formats chosen for the mode, both
    // must produce identical bytes.
    EXPECT_EQ(SaveBytes(sprite, options), WriteToBytes(sprite, TDFrameFormatsFor(sprite, GetParam().Mode)));
}

// The delta mode still stores the third frame as a key frame, because it is noise and a delta
// against the picture before it would not be smaller.
INSTANTIATE_TEST_SUITE_P(Modes, SaveTDModes,
                         testing::Values(TSaveModeCase{tdsKeyFrames, {tdKey, tdKey, tdKey}},
                                         TSaveModeCase{tdsDeltas, {tdKey, tdDeltaKey, tdKey}}));

TEST(SaveTD, RefusesWhatTheLayoutCannotHoldSayingWhat)
{
    TTempDir dir;
    const std::string path = dir.File("unit.shp");
    TSHP many;
    // 65536 is one more than a 16-bit count can hold; frames of a single pixel keep the test
    // cheap.
    many.AddFrames(65536, 1, 1);
    const TSHP before = many;
    try {
        SaveToFile(many, path, TDSaveOptions(tdsKeyFrames));
        ADD_FAILURE() << "65536 frames were written";
    } catch (const ESpriteError &e) {
        // Only the telling part of the message is required, so its wording may change as long as
        // it names the number of frames.
        EXPECT_NE(std::string(e.what()).find("65536 frames"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(many, before);
}

// Every TD/RA1 file of the corpus: decode, encode again (frame formats chosen
// by the writer, and once all as key frames), decode: the same pixels.
TEST(TDEncodeCorpus, ReencodedFilesDecodeToTheSamePixels)
{
    const auto dir = CorpusDir();
    if (!dir)
        GTEST_SKIP() << "no corpus folder";
    int files = 0;
    uint64_t originalBytes = 0, ourBytes = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(*dir)) {
        if (!entry.is_regular_file() || !IsSHPExtension(entry.path().extension().string()))
            continue;
        const TLoadResult loaded = LoadFromFile(entry.path().string());
        // The folder holds other layouts too, and the format is known only after loading, not from
        // the extension.
        if (loaded.Format != ffTD)
            continue;
        const TSHP &sprite = loaded.Sprite;
        SCOPED_TRACE(entry.path().string());
        ++files;
        const std::vector<uint8_t> chosen = WriteToBytes(sprite);
        const TLoadResult again = LoadBytes(chosen);
        ASSERT_EQ(again.Format, ffTD);
        ExpectSamePixels(sprite, again.Sprite);

        // Key frames alone put the LCW encoder through each frame, including those that the writer
        // would rather store as deltas.
        const std::vector<TTDFrameFormat> keys(static_cast<size_t>(sprite.FrameCount()), tdKey);
        const TSHP keyed = LoadBytes(WriteToBytes(sprite, keys)).Sprite;
        ExpectSamePixels(sprite, keyed);

        // Sizes are summed over the corpus, so a single file may grow as long as the total
        // shrinks. The version made of key frames does not count.
        originalBytes += entry.file_size();
        ourBytes += chosen.size();
    }
    // Without this, a folder with no TD files would skip the pixel checks unnoticed.
    EXPECT_GT(files, 0);
    // Sensible compression: no larger than the files as they came.
    EXPECT_LT(ourBytes, originalBytes) << ourBytes << " bytes against " << originalBytes;
}

} // namespace
