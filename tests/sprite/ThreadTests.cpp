// SPDX-License-Identifier: MIT
// Two threads, each with its own sprite and renderer, load, draw and save at
// the same time: each gets what it gets alone. The library keeps no state of
// its own between calls that two such threads could share.
#include "Load.h"
#include "Render.h"
#include "Save.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

using namespace korvane;

namespace {

// What one round of work makes of a sprite file.
struct TWork {
    TSHP Sprite;
    std::vector<TLoadWarning> Warnings;
    std::vector<std::vector<uint8_t>> Pictures; // RGB then alpha, frame by frame
    std::vector<uint8_t> Saved;                 // the file written

    friend bool operator==(const TWork &, const TWork &) = default;
};

struct TJob {
    std::string Source;
    std::string Target;
    TSaveOptions Save;
    uint32_t SideColour = 0;
    int16_t Luminosity = 0;
    bool TransparentShadows = false;
};

// Loads the source, draws every frame with the job's settings and saves the
// sprite to the target.
TWork DoWork(const TJob &job)
{
    TWork work;
    TLoadResult loaded = LoadFromFile(job.Source);
    work.Sprite = std::move(loaded.Sprite);
    work.Warnings = std::move(loaded.Warnings);
    TRenderer renderer(&work.Sprite);
    renderer.SetRemapEnabled(true);
    renderer.SetRemapColour(job.SideColour);
    renderer.SetAmbient(job.Luminosity);
    renderer.SetTransparentShadows(job.TransparentShadows);
    const size_t area = size_t(work.Sprite.Width) * work.Sprite.Height;
    for (int f = 0; f < work.Sprite.FrameCount(); ++f) {
        const uint8_t *rgb = renderer.GetFrameRGB(f);
        work.Pictures.emplace_back(rgb, rgb + area * 3);
        const uint8_t *alpha = renderer.GetFrameAlpha(f);
        work.Pictures.emplace_back(alpha, alpha + area);
    }
    SaveToFile(work.Sprite, job.Target, job.Save);
    work.Saved = ReadBytes(job.Target);
    return work;
}

// A TS/RA2 unit: 8 frames of 48 x 40, the last four its shadows, boxes and
// pixels of their own, side colour entries among them; its EXTRA block names
// the game and type and holds the palette.
std::vector<uint8_t> UnitFile()
{
    std::vector<TTSFrameSpec> frames;
    for (int i = 0; i < 8; ++i) {
        TTSFrameSpec f{static_cast<uint16_t>(2 + i), static_cast<uint16_t>(1 + i), 30, 24, 0, {}, false};
        for (int k = 0; k < 30 * 24; ++k)
            f.Data.push_back(static_cast<uint8_t>(k % 7 == 0 ? 0 : i < 4 ? 12 + (k + i) % 40 : 1));
        frames.push_back(f);
    }
    TPalette palette;
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3));
    std::vector<uint8_t> file = MakeTSFile(48, 40, frames);
    const std::vector<uint8_t> extra = MakeExtraBlock(palette, TS, stUnit);
    file.insert(file.end(), extra.begin(), extra.end());
    return file;
}

// A TD/RA1 animation: 6 frames of 40 x 30, a key frame and deltas.
std::vector<uint8_t> AnimationFile()
{
    TSHP sprite;
    sprite.AddFrames(6, 40, 30);
    for (int i = 0; i < 6; ++i)
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                if ((x - 20 - i) * (x - 20 - i) + (y - 15) * (y - 15) < 120)
                    SetCanvasPixel(sprite, i, x, y, static_cast<uint8_t>(176 + (x + y) % 16));
    sprite.Game = TD;
    return SaveBytes(sprite, TDSaveOptions(tdsDeltas));
}

TEST(Threads, TwoThreadsLoadDrawAndSaveTheirOwnSpritesAsTheyWouldAlone)
{
    TTempDir dir;
    WriteBytes(dir.File("unit.shp"), UnitFile());
    WriteBytes(dir.File("anim.shp"), AnimationFile());
    const TJob jobs[2] = {
        {dir.File("unit.shp"), dir.File("unit-out.shp"), TSSaveOptions(cmAuto), 0x3060C0, 20, true},
        {dir.File("anim.shp"), dir.File("anim-out.shp"), TDSaveOptions(tdsDeltas), 0xFFD000, -30, false},
    };
    // Alone, one after the other.
    const TWork alone[2] = {DoWork(jobs[0]), DoWork(jobs[1])};
    ASSERT_EQ(alone[0].Sprite.FrameCount(), 8);
    ASSERT_TRUE(alone[0].Sprite.HasShadowFrames());
    ASSERT_EQ(alone[1].Sprite.FrameCount(), 6);
    ASSERT_FALSE(alone[0].Saved.empty());
    ASSERT_FALSE(alone[1].Saved.empty());

    // Together: both threads start each round at once.
    constexpr int Rounds = 12;
    std::barrier start(2);
    std::vector<std::string> failures[2];
    auto run = [&](int t) {
        TJob job = jobs[t];
        for (int round = 0; round < Rounds; ++round) {
            job.Target = dir.File("thread" + std::to_string(t) + "-" + std::to_string(round) + ".shp");
            start.arrive_and_wait();
            try {
                if (!(DoWork(job) == alone[t]))
                    failures[t].push_back("round " + std::to_string(round) + ": differs from the work alone");
            } catch (const std::exception &e) {
                failures[t].push_back("round " + std::to_string(round) + ": " + e.what());
            }
        }
    };
    std::thread first(run, 0), second(run, 1);
    first.join();
    second.join();
    for (int t = 0; t < 2; ++t)
        for (const std::string &failure : failures[t])
            ADD_FAILURE() << "thread " << t << ", " << failure;
}

} // namespace
