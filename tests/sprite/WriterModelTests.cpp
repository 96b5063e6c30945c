// SPDX-License-Identifier: MIT
// The writer's row code and radar colour work in bulk; these tests hold them
// to the rules applied one pixel at a time, on random boxes of every kind:
// long zero stretches (runs past 255), scattered holes, rows that end in
// zeros, and boxes of many thousand pixels (several folds of the average).
#include "Codecs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace korvane;

namespace {

std::vector<uint8_t> ModelRLE(const std::vector<uint8_t> &box, int width, int height)
{
    std::vector<uint8_t> out;
    for (int r = 0; r < height; ++r) {
        std::vector<uint8_t> body;
        int run = 0;
        for (int c = 0; c < width; ++c) {
            const uint8_t v = box[size_t(r) * width + c];
            if (v != 0) {
                if (run > 0) {
                    body.push_back(0);
                    body.push_back(static_cast<uint8_t>(run));
                    run = 0;
                }
                body.push_back(v);
            } else if (++run == 255) {
                body.push_back(0);
                body.push_back(255);
                run = 0;
            }
        }
        if (run > 0) {
            body.push_back(0);
            body.push_back(static_cast<uint8_t>(run));
        }
        const size_t length = body.size() + 2;
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// canvas: the frame's whole canvas of indices.
TRGB ModelAverage(const TSHP &sprite, const std::vector<uint8_t> &canvas, int index)
{
    const TSHPFrame &f = sprite.GetFrame(index);
    uint32_t red = 0, green = 0, blue = 0, n = 0;
    for (int r = 0; r < f.Height; ++r)
        for (int c = 0; c < f.Width; ++c) {
            const uint8_t v = canvas[size_t(sprite.Width) * (r + f.Y) + f.X + c];
            if (v == 0)
                continue;
            red += sprite.Palette[v].R;
            green += sprite.Palette[v].G;
            blue += sprite.Palette[v].B;
            if (++n == 2550) {
                red /= n;
                green /= n;
                blue /= n;
                n = 0;
            }
        }
    if (n > 0) {
        red /= n;
        green /= n;
        blue /= n;
    }
    return RGBTriple(static_cast<uint8_t>(std::min(red, 255u)), static_cast<uint8_t>(std::min(green, 255u)),
                     static_cast<uint8_t>(std::min(blue, 255u)));
}

// A canvas of stretches: zeros up to 700 long, runs of one value, noise.
void FillRandom(std::mt19937 &random, std::vector<uint8_t> &pixels)
{
    size_t at = 0;
    while (at < pixels.size()) {
        const size_t n = std::min<size_t>(pixels.size() - at, 1 + random() % (random() % 4 == 0 ? 700 : 12));
        const uint32_t kind = random() % 3;
        const uint8_t value = static_cast<uint8_t>(1 + random() % 255);
        for (size_t k = 0; k < n; ++k)
            pixels[at + k] = kind == 0   ? 0
                             : kind == 1 ? value
                                         : static_cast<uint8_t>(random() % 4 ? 1 + random() % 255 : 0);
        at += n;
    }
}

TEST(WriterModel, RowCodeMatchesThePixelByPixelRule)
{
    std::mt19937 random(5);
    for (int round = 0; round < 400; ++round) {
        const int width = 1 + static_cast<int>(random() % 900), height = 1 + static_cast<int>(random() % 6);
        std::vector<uint8_t> box(size_t(width) * height);
        FillRandom(random, box);
        ASSERT_EQ(RLECompress(box.data(), width, height), ModelRLE(box, width, height)) << "round " << round;
    }
}

TEST(WriterModel, RadarColourMatchesThePixelByPixelRule)
{
    std::mt19937 random(6);
    for (int round = 0; round < 200; ++round) {
        TSHP sprite;
        const int width = 1 + static_cast<int>(random() % 160), height = 1 + static_cast<int>(random() % 120);
        sprite.AddFrames(1, width, height);
        for (TRGB &entry : sprite.Palette)
            entry = RGBTriple(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                              static_cast<uint8_t>(random()));
        TSHPFrame &f = sprite.GetFrame(0);
        std::vector<uint8_t> canvas(size_t(width) * height);
        FillRandom(random, canvas);
        f.X = static_cast<uint16_t>(random() % width);
        f.Y = static_cast<uint16_t>(random() % height);
        f.Width = static_cast<uint16_t>(random() % (width - f.X + 1));
        f.Height = static_cast<uint16_t>(random() % (height - f.Y + 1));
        sprite.SetCanvasPixels(0, canvas); // the box's part of the canvas
        ASSERT_EQ(sprite.AverageFrameColour(0), ModelAverage(sprite, canvas, 0)) << "round " << round;
    }
}

// Boxes without holes whose widths divide 2550 or nearly do: the folds then
// fall on the last pixel of a row or right after it.
TEST(WriterModel, RadarColourFoldsAtRowEnds)
{
    const std::pair<int, int> sizes[] = {{50, 60}, {51, 101}, {255, 21}, {1, 5200}, {2549, 3}, {2551, 2}, {17, 400}};
    std::mt19937 random(7);
    for (const auto &[width, height] : sizes) {
        TSHP sprite;
        sprite.AddFrames(1, width, height);
        for (TRGB &entry : sprite.Palette)
            entry = RGBTriple(static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                              static_cast<uint8_t>(random()));
        TSHPFrame &frame = sprite.GetFrame(0);
        frame.Expand(); // the box is the canvas
        for (uint8_t &v : frame.Pixels)
            v = static_cast<uint8_t>(1 + random() % 255);
        EXPECT_EQ(sprite.AverageFrameColour(0), ModelAverage(sprite, frame.Pixels, 0)) << width << " x " << height;
    }
}

} // namespace
