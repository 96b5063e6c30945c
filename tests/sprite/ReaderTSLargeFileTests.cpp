// SPDX-License-Identifier: MIT
// The TS/RA2 reader on a file larger than the stretch of frame data it holds
// in memory at once: frames out of file order, a frame whose compressed rows
// are far longer than their pixels need, and a frame cut short by the end of
// the file.
#include "Load.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace korvane;

namespace {

constexpr uint16_t Side = 2048;

std::vector<uint8_t> Canvas()
{
    return std::vector<uint8_t>(size_t(Side) * Side, 0);
}

TEST(ReaderTSLargeFile, FramesComeOutWhereverTheirDataLies)
{
    // A: uncompressed 2048 x 2047 box at (0, 1), 4 MB of data.
    TTSFrameSpec a{0, 1, Side, Side - 1, 0, {}, false};
    std::vector<uint8_t> expectedA = Canvas();
    for (size_t k = 0; k < size_t(Side) * (Side - 1); ++k) {
        a.Data.push_back(static_cast<uint8_t>(k * 7 + k / 4093));
        expectedA[size_t(Side) + k] = a.Data.back();
    }
    // B: compressed rows of a 10-wide box, each padded with 1999 empty runs
    // (0, 0) to 4004 bytes: 8 MB for 20 KB of pixels.
    TTSFrameSpec b{5, 0, 10, Side, 2, {}, false};
    std::vector<uint8_t> expectedB = Canvas();
    for (int r = 0; r < Side; ++r) {
        const uint8_t v = static_cast<uint8_t>(1 + r % 255);
        b.Data.push_back(0xA4); // line length 4004
        b.Data.push_back(0x0F);
        for (int k = 0; k < 1999; ++k)
            b.Data.insert(b.Data.end(), {0, 0});
        b.Data.insert(b.Data.end(), {v, 0, 5, 7});
        expectedB[size_t(Side) * r + 5] = v;
        expectedB[size_t(Side) * r + 11] = 7;
    }
    // C: uncompressed 16 x 16 box of which the file holds 100 bytes.
    TTSFrameSpec c{100, 100, 16, 16, 0, std::vector<uint8_t>(256, 9), false};
    std::vector<uint8_t> expectedC = Canvas();
    for (int k = 0; k < 100; ++k)
        expectedC[size_t(Side) * (100 + k / 16) + 100 + k % 16] = 9;

    std::vector<uint8_t> file = MakeTSFile(Side, Side, {a, b, c});
    file.resize(file.size() - 156);
    // Swap the headers of A and B: frame 0's data then lies after frame 1's.
    std::swap_ranges(file.begin() + 8, file.begin() + 32, file.begin() + 32);

    const TLoadResult r = LoadBytes(file);
    const TSHP &sprite = r.Sprite;
    ASSERT_EQ(r.Format, ffTS);
    ASSERT_EQ(sprite.FrameCount(), 3);
    EXPECT_TRUE(sprite.CanvasPixels(0) == expectedB) << "compressed frame";
    EXPECT_TRUE(sprite.CanvasPixels(1) == expectedA) << "uncompressed frame";
    EXPECT_TRUE(sprite.CanvasPixels(2) == expectedC) << "frame cut short";

    // The same file through a file stream.
    TTempDir dir;
    WriteBytes(dir.File("large.shp"), file);
    const TSHP fromFile = LoadFromFile(dir.File("large.shp")).Sprite;
    ASSERT_EQ(fromFile.FrameCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fromFile.CanvasPixels(i) == sprite.CanvasPixels(i)) << "frame " << i;
    EXPECT_EQ(fromFile, sprite);
}

} // namespace
