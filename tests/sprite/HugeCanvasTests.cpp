// SPDX-License-Identifier: MIT
// Small files of a 65535 x 65535 canvas: a load keeps the pixels the data
// makes, not the canvas; queries, drawing and saving work or refuse up front.
#include "Codecs.h"
#include "CraftedFiles.h"
#include "Errors.h"
#include "Load.h"
#include "Render.h"
#include "Save.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane;
namespace fs = std::filesystem;

namespace {

// A limit far below what a whole 65535 x 65535 canvas needs.
constexpr uint64_t SmallLimit = uint64_t(64) << 20;

int Marked(const std::array<uint8_t, 256> &used, bool withZero)
{
    int n = 0;
    for (size_t i = withZero ? 0 : 1; i < used.size(); ++i)
        n += used[i];
    return n;
}

// Saving the sprite in the TD/RA1 layout under SmallLimit is refused before
// anything is written, to a stream or a file.
void ExpectTDSaveRefusedUpFront(const TSHP &sprite)
{
    const TSaveOptions options = TDSaveOptions(tdsDeltas, SmallLimit);
    TMemoryStream stream;
    try {
        SaveToStream(sprite, stream, options);
        ADD_FAILURE() << "the TD/RA1 save succeeded";
    } catch (const EMemoryLimit &e) {
        SUCCEED() << e.what();
    } catch (const EFileError &e) {
        ADD_FAILURE() << "refused as a file error: " << e.what();
    } catch (const ESpriteError &e) {
        SUCCEED() << e.what();
    }
    EXPECT_EQ(stream.Size(), 0u);

    TTempDir dir;
    const std::string path = dir.File("huge.shp");
    EXPECT_THROW(SaveToFile(sprite, path, options), ESpriteError);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "no temporary file left";
}

TEST(HugeCanvas, ATSFileOfOnePixelBoxesKeepsAByteAFrame)
{
    const std::vector<uint8_t> file = HugeCanvasTSFile({7, 9, 200});
    ASSERT_LT(file.size(), 100u);
    const TLoadResult r = LoadFromBytes(file);
    ASSERT_EQ(r.Format, ffTS);
    const TSHP &sprite = r.Sprite;
    EXPECT_EQ(sprite.Width, HugeSide);
    EXPECT_EQ(sprite.Height, HugeSide);
    ASSERT_EQ(sprite.FrameCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TSHPFrame &frame = sprite.GetFrame(i);
        EXPECT_EQ(BoxOf(frame), (std::vector<int>{i, i, 1, 1}));
        EXPECT_TRUE(frame.HasPixels());
        EXPECT_LE(frame.Pixels.size(), 1u);
    }
    EXPECT_TRUE(r.Warnings.empty());

    // Queries by canvas position.
    EXPECT_EQ(sprite.GetPixelIndex(0, 0, 0), 7);
    EXPECT_EQ(sprite.GetPixelIndex(1, 1, 1), 9);
    EXPECT_EQ(sprite.GetPixelIndex(2, 2, 2), 200);
    EXPECT_EQ(sprite.GetPixelIndex(0, 1, 1), 0);
    EXPECT_EQ(sprite.GetPixelIndex(2, HugeSide - 1, HugeSide - 1), 0);
    const auto all = sprite.UsedColours(-1);
    EXPECT_EQ(all[7], 1);
    EXPECT_EQ(all[9], 1);
    EXPECT_EQ(all[200], 1);
    EXPECT_EQ(Marked(all, false), 3);
    const auto second = sprite.UsedColours(1);
    EXPECT_EQ(second[9], 1);
    EXPECT_EQ(second[7], 0);
    EXPECT_TRUE(sprite.FrameUsesColour(200, 2));
    EXPECT_FALSE(sprite.FrameUsesColour(200, 0));
    TBitmap8 corner;
    corner.SetSize(3, 3);
    sprite.CopyFrameIndicesToBitmap(1, corner, 0, 0);
    EXPECT_EQ(corner.Data, (std::vector<uint8_t>{0, 0, 0, 0, 9, 0, 0, 0, 0}));

    // The whole canvas is refused up front under a limit, and drawn pictures
    // (4 bytes a canvas pixel) pass the default limit.
    EXPECT_THROW(sprite.CanvasPixels(0, SmallLimit), EMemoryLimit);
    TRenderer renderer(&sprite);
    EXPECT_THROW(renderer.RenderFrame(0), EMemoryLimit);

    // Saved in the TS/RA2 layout: as small as it came, and read back the same.
    TMemoryStream stream;
    ASSERT_TRUE(SaveToStream(sprite, stream));
    EXPECT_LT(stream.Size(), 200u);
    const TLoadResult back = LoadFromBytes(stream.Data());
    EXPECT_EQ(back.Format, ffTS);
    EXPECT_EQ(back.Sprite, sprite);

    ExpectTDSaveRefusedUpFront(sprite);
}

TEST(HugeCanvas, ATDFileOfAFewLCWBytesKeepsThoseBytes)
{
    const std::vector<uint8_t> file = HugeCanvasTDFile({5, 6, 7});
    ASSERT_LT(file.size(), 100u);
    const TLoadResult r = LoadFromBytes(file);
    ASSERT_EQ(r.Format, ffTD);
    const TSHP &sprite = r.Sprite;
    EXPECT_EQ(sprite.Width, HugeSide);
    EXPECT_EQ(sprite.Height, HugeSide);
    ASSERT_EQ(sprite.FrameCount(), 1);
    const TSHPFrame &frame = sprite.GetFrame(0);
    // The TD/RA1 frame's box is the whole canvas; its pixels end where the
    // data ends.
    EXPECT_EQ(BoxOf(frame), (std::vector<int>{0, 0, HugeSide, HugeSide}));
    EXPECT_TRUE(frame.HasPixels());
    EXPECT_GE(frame.Pixels.size(), 3u);
    EXPECT_LE(frame.Pixels.size(), 64u);
    EXPECT_EQ(frame.BoxPixel(0, 0), 5);
    EXPECT_EQ(frame.BoxPixel(2, 0), 7);
    EXPECT_EQ(frame.BoxPixel(3, 0), 0);
    EXPECT_EQ(frame.BoxPixel(HugeSide - 1, HugeSide - 1), 0);

    EXPECT_EQ(sprite.GetPixelIndex(0, 0, 0), 5);
    EXPECT_EQ(sprite.GetPixelIndex(0, 1, 0), 6);
    EXPECT_EQ(sprite.GetPixelIndex(0, 2, 0), 7);
    EXPECT_EQ(sprite.GetPixelIndex(0, 3, 0), 0);
    EXPECT_EQ(sprite.GetPixelIndex(0, 0, 1), 0);
    EXPECT_EQ(sprite.GetPixelIndex(0, HugeSide - 1, HugeSide - 1), 0);
    const auto used = sprite.UsedColours(0);
    EXPECT_EQ(used[0], 1); // the rest of the box
    EXPECT_EQ(used[5], 1);
    EXPECT_EQ(used[6], 1);
    EXPECT_EQ(used[7], 1);
    EXPECT_EQ(Marked(used, true), 4);
    EXPECT_EQ(sprite.UsedColours(-1), used);
    EXPECT_TRUE(sprite.FrameUsesColour(6, 0));
    EXPECT_FALSE(sprite.FrameUsesColour(8, 0));
    TBitmap8 corner;
    corner.SetSize(4, 2);
    sprite.CopyFrameIndicesToBitmap(0, corner, 0, 0);
    EXPECT_EQ(corner.Data, (std::vector<uint8_t>{5, 6, 7, 0, 0, 0, 0, 0}));
    EXPECT_THROW(sprite.CanvasPixels(0, SmallLimit), EMemoryLimit);

    // Converted to the TS/RA2 layout: one compressed box of the whole canvas,
    // row 0 holding the three pixels and every other row transparent.
    TMemoryStream stream;
    ASSERT_TRUE(SaveToStream(sprite, stream, TSSaveOptions(cmAuto)));
    const std::vector<uint8_t> &ts = stream.Data();
    std::vector<uint8_t> row(HugeSide, 0);
    row[0] = 5;
    row[1] = 6;
    row[2] = 7;
    const std::vector<uint8_t> first = RLECompress(row.data(), HugeSide, 1);
    const std::vector<uint8_t> empty = RLECompress(std::vector<uint8_t>(HugeSide, 0).data(), HugeSide, 1);
    ASSERT_EQ(ts.size(), 8 + 24 + first.size() + (HugeSide - 1) * empty.size());
    EXPECT_EQ(std::vector<uint8_t>(ts.begin(), ts.begin() + 8),
              TBytes().U16(0).U16(HugeSide).U16(HugeSide).U16(1).Data());
    EXPECT_EQ(std::vector<uint8_t>(ts.begin() + 8, ts.begin() + 16),
              TBytes().U16(0).U16(0).U16(HugeSide).U16(HugeSide).Data());
    EXPECT_EQ(ts[16], 3); // transparent and compressed
    EXPECT_TRUE(std::equal(first.begin(), first.end(), ts.begin() + 32));
    for (const size_t rowIndex : {size_t(1), size_t(2), size_t(HugeSide - 1)}) {
        const auto at = ts.begin() + static_cast<ptrdiff_t>(32 + first.size() + (rowIndex - 1) * empty.size());
        EXPECT_TRUE(std::equal(empty.begin(), empty.end(), at)) << "row " << rowIndex;
    }
    // Reading it back needs the whole box: refused up front under a limit.
    EXPECT_THROW(LoadFromBytes(ts, TLoadOptions{.PixelMemoryLimit = SmallLimit}), EMemoryLimit);

    ExpectTDSaveRefusedUpFront(sprite);
}

TEST(HugeCanvas, TheTDLayoutsWholeCanvasesAreStillRefusedForMemory)
{
    // Frames of the TD/RA1 layout are whole canvases: two of 65535 x 65535
    // pass the default limit, whatever their data holds.
    const std::vector<uint8_t> file = MakeTDFile(HugeSide, HugeSide, {{0x80, {0x80}}, {0x80, {0x80}}});
    EXPECT_THROW(LoadFromBytes(file), EMemoryLimit);
    // One passes a limit the caller gives.
    EXPECT_THROW(LoadFromBytes(HugeCanvasTDFile({1}), TLoadOptions{.PixelMemoryLimit = SmallLimit}), EMemoryLimit);
}

} // namespace
