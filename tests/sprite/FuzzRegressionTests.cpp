// SPDX-License-Identifier: MIT
// The inputs the fuzzers found, replayed through the fuzz targets' checks, and
// the fixed behaviour behind each one.
#include "FuzzArtistChecks.h"
#include "FuzzChecks.h"
#include "FuzzFormatChecks.h"
#include "TestSupport.h"

#include "CSchemeFiles.h"
#include "DataFolder.h"
#include "Detect.h"
#include "Errors.h"
#include "Load.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Render.h"
#include "SpriteMapFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

using namespace korvane;

namespace fs = std::filesystem;

namespace {

using TCheck = std::function<void(std::span<const uint8_t>)>;

const std::map<std::string, TCheck> &Checks()
{
    static const std::map<std::string, TCheck> checks = {
        {"LoadFromStream", CheckLoadFromStream},
        {"LCWDecode", CheckLCWDecode},
        {"XORDeltaDecode", CheckXORDeltaDecode},
        {"ReadPaletteFile", CheckReadPaletteFile},
        {"LoadPNGFile", CheckLoadPNGFile},
        {"WriteTSRoundTrip", CheckWriteTSRoundTrip},
        {"MakeFramePNG", CheckMakeFramePNG},
        {"TDEncode", CheckTDEncode},
        {"WriteTDRoundTrip", CheckWriteTDRoundTrip},
        {"ReadSpriteMap", CheckReadSpriteMap},
        {"SpriteReport", CheckSpriteReport},
        {"ReadSchemeBank", CheckReadSchemeBank},
        {"ReadSchemeFile", CheckReadSchemeFile},
        {"DefaultsList", CheckDefaultsList},
        {"GIFWriteRoundTrip", CheckGIFWriteRoundTrip},
        {"ImportPNG", CheckImportPNG},
        {"ReadAseprite", CheckReadAseprite},
        {"ReadPaletteFormats", CheckReadPaletteFormats},
        {"ReadMix", CheckReadMix},
        {"GameFoldersSetting", CheckGameFoldersSetting},
    };
    return checks;
}

TEST(FuzzRegressions, EveryKeptInputPassesItsTargetsChecks)
{
    int replayed = 0;
    for (const auto &folder : fs::directory_iterator(KORVANE_FUZZ_REGRESSIONS_DIR)) {
        if (!folder.is_directory())
            continue;
        const std::string target = folder.path().filename().string();
        const auto check = Checks().find(target);
        ASSERT_NE(check, Checks().end()) << "no check for the folder " << target;
        for (const auto &file : fs::directory_iterator(folder.path())) {
            SCOPED_TRACE(file.path().string());
            const std::vector<uint8_t> input = ReadBytes(file.path().string());
            EXPECT_NO_THROW(check->second(input));
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

// A TS header whose frames need more pixel memory than allowed (their boxes
// are the whole canvas), or a TD one (its frames are whole canvases).
std::vector<uint8_t> HugeCanvasFile(bool ts, uint16_t width, uint16_t height, uint16_t frames)
{
    TBytes b;
    if (ts) {
        // Compressed frames sharing one run of empty rows (a line length of
        // 2 each): the file holds every row its boxes claim.
        b.U16(0).U16(width).U16(height).U16(frames);
        for (int i = 0; i < frames; ++i)
            b.U16(0).U16(0).U16(width).U16(height).U16(2).U16(0).U32(0).U32(0).U32(uint32_t(8 + 24 * frames));
        for (int r = 0; r < height; ++r)
            b.U16(2);
        return b.Data();
    } else {
        b.U16(frames).U16(0).U16(0).U16(width).U16(height).U16(0).U16(0);
        for (int i = 0; i < frames + 2; ++i)
            b.U24(uint32_t(14 + 8 * (frames + 2))).U8(0x80).U32(0);
    }
    return b.Raw({0x81, 7, 0x80}).Data();
}

struct TRefusedCase {
    const char *Name;
    bool TS;
    uint16_t Frames;
    bool OneFrameLoad;
};

void PrintTo(const TRefusedCase &c, std::ostream *os)
{
    *os << c.Name;
}

class RefusedLoad : public testing::TestWithParam<TRefusedCase> {};

// Found by the LoadFromStream fuzzer: a load refused with EMemoryLimit left
// the refused file's canvas size (and game) on the now empty sprite. A
// refused load now changes nothing of the caller's.
TEST_P(RefusedLoad, KeepsCanvasAndGameOfBefore)
{
    const TRefusedCase &c = GetParam();
    TSHP sprite;
    sprite.Width = 7;
    sprite.Height = 9;
    sprite.Game = RA1;
    const TSHP before = sprite;
    TMemoryStream stream(HugeCanvasFile(c.TS, 2000, 2000, c.Frames));
    TLoadOptions options;
    options.OneFrame = c.OneFrameLoad;
    options.PixelMemoryLimit = 1 << 20;
    EXPECT_THROW(sprite = LoadFromStream(stream, options).Sprite, EMemoryLimit);
    EXPECT_EQ(sprite.FrameCount(), 0);
    EXPECT_EQ(sprite.Width, 7);
    EXPECT_EQ(sprite.Height, 9);
    EXPECT_EQ(sprite.Game, RA1);
    EXPECT_EQ(sprite, before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RefusedLoad,
                         testing::Values(TRefusedCase{"TS", true, 1, false}, TRefusedCase{"TSOneFrame", true, 8, true},
                                         TRefusedCase{"TD", false, 3, false},
                                         TRefusedCase{"TDOneFrame", false, 3, true}),
                         [](const auto &param) { return std::string(param.param.Name); });

// Found by the MakeFramePNG fuzzer: a TS/RA2 header with a huge canvas and
// frames without data loads (they need no pixel memory), and drawing a frame
// then allocated canvas-sized caches of any size. Drawing now fails with
// EMemoryLimit before anything is allocated, and the sprite stays drawable
// once it holds a smaller canvas.
TEST(HugeCanvasWithoutPixels, LoadsButRefusesToDraw)
{
    TMemoryStream huge(TBytes().U16(0).U16(1000).U16(1000).U16(1).Zeros(24).Data());
    const TLoadResult loaded = LoadFromStream(huge, TLoadOptions{.PixelMemoryLimit = 1 << 20});
    TSHP sprite = loaded.Sprite;
    ASSERT_EQ(loaded.Format, ffTS);
    ASSERT_EQ(sprite.FrameCount(), 1);
    TRenderer renderer(&sprite, 1 << 20);
    EXPECT_EQ(renderer.PixelMemoryLimit(), uint64_t(1) << 20);
    EXPECT_THROW(MakeFramePNG(renderer, 0, true), EMemoryLimit);
    EXPECT_FALSE(renderer.IsCached(0));
    TBitmap24 bitmap;
    EXPECT_THROW(renderer.CopyFrameToBitmap(0, bitmap), EMemoryLimit);
    EXPECT_EQ(bitmap.Width, 0);
    EXPECT_TRUE(bitmap.Data.empty());

    // 500 x 500 x 4 bytes of pictures fit the limit.
    TMemoryStream smaller(TBytes().U16(0).U16(500).U16(500).U16(1).Zeros(24).Data());
    sprite = LoadFromStream(smaller, TLoadOptions{.PixelMemoryLimit = 1 << 20}).Sprite;
    const std::optional<TPNGImage> picture = MakeFramePNG(renderer, 0, true);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width, 500);
}

// Hand-made: 40 bytes claiming one 65535 x 65535 box with 8 bytes of data,
// raw and compressed. The box gets only the rows those bytes can describe
// (raw: none of 65535 bytes; compressed: four of two bytes each), with a
// warning, so that the load costs what the file holds, not 4 GiB.
TEST(HugeBoxOfFewBytes, GetsOnlyTheRowsItsBytesDescribe)
{
    for (const auto &[name, rows] : {std::pair{"raw", 1}, std::pair{"compressed", 4}}) {
        std::vector<uint8_t> bytes = ReadBytes(std::string(KORVANE_FUZZ_REGRESSIONS_DIR) +
                                               "/LoadFromStream/huge-box-of-few-bytes-" + name + "-full-load.bin");
        bytes.pop_back(); // the fuzz target's mode byte
        TMemoryStream stream(bytes);
        const TLoadResult loaded = LoadFromStream(stream);
        ASSERT_EQ(loaded.Format, ffTS) << name;
        ASSERT_EQ(loaded.Sprite.FrameCount(), 1) << name;
        const TSHPFrame &frame = loaded.Sprite.GetFrame(0);
        EXPECT_EQ(frame.Width, 0xFFFF) << name;
        EXPECT_EQ(frame.Height, rows) << name;
        EXPECT_EQ(frame.Pixels.size(), size_t(0xFFFF) * size_t(rows)) << name;
        ASSERT_EQ(loaded.Warnings.size(), 1u) << name;
        EXPECT_NE(loaded.Warnings[0].What.find("the box is cut to the " + std::to_string(rows) + " rows"),
                  std::string::npos)
            << loaded.Warnings[0].What;
    }
}

// A defaults list with blank lines, a carriage return and no final line end:
// the blank lines are no names, the carriage return belongs to its name, and
// the last line counts.
TEST(DefaultsListRaggedLines, ReadsEveryNonEmptyLine)
{
    const std::vector<uint8_t> input =
        ReadBytes(std::string(KORVANE_FUZZ_REGRESSIONS_DIR) + "/DefaultsList/ragged-lines.bin");
    EXPECT_EQ(korvane::ParseDefaultsList(input),
              (std::set<std::string>{"palette/TD/desert.pal\r", "SHPs/td-pine.win"}));
}

} // namespace

// Found by the LoadFromStream fuzzer: a TS/RA2 file whose frames all point
// outside it passed IsTSSHP while the reader refused it. The file tests now
// apply the readers' rules on data offsets, so that the open dialog lists
// only files that open.
TEST(FileTestsAgreeWithReaders, FramesPointingOutsideTheFileAreNoSprite)
{
    struct TCase {
        const char *Name;
        std::vector<uint8_t> File;
        bool Sprite;
    };
    auto ts = [](uint32_t offset) {
        return TBytes()
            .U16(0)
            .U16(2)
            .U16(1)
            .U16(1)
            .U16(0)
            .U16(0)
            .U16(2)
            .U16(1)
            .U16(0)
            .U16(0)
            .U32(0)
            .U32(0)
            .U32(offset)
            .Raw({5, 6})
            .Data();
    };
    const std::vector<uint8_t> tdKey = MakeTDFile(2, 1, {{0x80, {0x82, 5, 6, 0x80}}});
    std::vector<uint8_t> tdUnknown = tdKey;
    tdUnknown[14 + 3] = 0x10; // no known frame format
    const TCase cases[] = {
        {"TS data inside", ts(32), true},
        {"TS data past the end", ts(34), false},
        {"TS data inside the header table", ts(8), false},
        {"TS without data", ts(0), true},
        {"TD key frame", tdKey, true},
        {"TD unknown format only", tdUnknown, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream(c.File);
        EXPECT_EQ(IsTSSHP(stream) || IsTDSHP(stream), c.Sprite);
        EXPECT_EQ(LoadBytes(c.File).Format != ffNone, c.Sprite);
    }
}
