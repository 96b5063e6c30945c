// SPDX-License-Identifier: MIT
// Writing TS/RA2 in each compression mode, rendering with side colour and
// luminosity, frame images with their shadow, and the used-colour table.
#include "BenchData.h"
#include "Figures.h"
#include "PNGHelpers.h"
#include "SHP.h"

#include <memory>

using namespace korvane;

namespace {

constexpr double WriteAutoTarget = 0.10;
constexpr double RenderTarget = 0.20;

std::shared_ptr<TSHP> NewUnit()
{
    auto sprite = std::make_shared<TSHP>();
    MakeUnitSprite(*sprite, UnitFrames, UnitSize, UnitSize, UnitSeed);
    return sprite;
}

void RegisterWrites()
{
    const char *const modeNames[] = {"auto", "half", "all", "none"};
    for (uint8_t mode = 0; mode < 4; ++mode) {
        auto sprite = NewUnit();
        sprite->Compression = CompressionFromInt(mode).value();
        // One write first: its size is what every iteration produces, and the
        // file must read back as the sprite.
        TMemoryStream first;
        sprite->WriteTS(first);
        TSHP back;
        first.Seek(0);
        back.LoadFromStream(first);
        for (int i = 0; i < sprite->FrameCount(); ++i)
            if (back.GetFrame(i).Pixels != sprite->GetFrame(i).Pixels)
                BenchFailure(std::string("mode ") + modeNames[mode] + ": frame " + std::to_string(i) + " differs");
        const size_t bytes = first.Data().size();
        // The writer reads the box pixels and writes the file.
        RegisterFigure(std::string("WriteTS/unit_") + UnitShape() + "_" + modeNames[mode],
                       TWorkingSet{BoxBytes(*sprite), bytes}, mode == 0 ? WriteAutoTarget : 0,
                       [sprite, bytes](benchmark::State &state) {
                           TMemoryStream out;
                           out.Data().reserve(bytes);
                           for (auto _ : state) {
                               out.Data().clear();
                               out.Seek(0);
                               sprite->WriteTS(out);
                               benchmark::DoNotOptimize(out.Data().data());
                           }
                       })
            ->Unit(benchmark::kMillisecond);
    }
}

// A unit as the main window shows it: side colour on, luminosity raised.
std::shared_ptr<TSHP> NewDisplayedUnit()
{
    auto sprite = NewUnit();
    sprite->SetRemapEnabled(true);
    sprite->SetRemapColour(0x3060E0);
    sprite->SetAmbient(20);
    return sprite;
}

void RegisterRendering()
{
    auto sprite = NewDisplayedUnit();
    const uint64_t canvas = uint64_t(UnitSize) * UnitSize;
    // Every frame drawn once an iteration: the palette indices read, the RGB
    // cache (3 bytes a pixel) and the mask (1 byte) written.
    RegisterFigure("RenderFrame/unit_" + UnitShape() + "_side_colour_luminosity",
                   TWorkingSet{canvas * UnitFrames, 4 * canvas * UnitFrames}, RenderTarget,
                   [sprite](benchmark::State &state) {
                       for (auto _ : state)
                           for (int f = 0; f < sprite->FrameCount(); ++f) {
                               sprite->GetFrame(f).Dirty = true;
                               sprite->RenderFrame(f);
                           }
                       benchmark::DoNotOptimize(sprite->GetFrame(0).RGBCache.data());
                   })
        ->Unit(benchmark::kMillisecond);

    // Each body frame as a picture over its shadow frame: both rendered anew,
    // one RGBA image (4 bytes a pixel) made from the indices of both.
    auto shown = NewDisplayedUnit();
    RegisterFigure("MakeFramePNG/unit_" + UnitShape() + "_with_shadow",
                   TWorkingSet{2 * canvas * (UnitFrames / 2), 4 * canvas * (UnitFrames / 2)}, 0,
                   [shown](benchmark::State &state) {
                       const int half = shown->FrameCount() / 2;
                       for (auto _ : state)
                           for (int f = 0; f < half; ++f) {
                               shown->GetFrame(f).Dirty = true;
                               shown->GetFrame(f + half).Dirty = true;
                               std::optional<TPNGImage> png = MakeFramePNG(*shown, f, true);
                               benchmark::DoNotOptimize(png->Pixels.data());
                           }
                   })
        ->Unit(benchmark::kMillisecond);

    auto scanned = NewUnit();
    // Counted by the canvas bytes it scans; the table it fills is 256 bytes.
    RegisterFigure("UsedColours/unit_" + UnitShape() + "_all_frames",
                   TWorkingSet{CanvasBytes(*scanned), 256, false, CanvasBytes(*scanned)}, 0,
                   [scanned](benchmark::State &state) {
                       for (auto _ : state) {
                           const auto used = scanned->UsedColours(-1);
                           benchmark::DoNotOptimize(used.data());
                       }
                   })
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void RegisterWriteRenderBenchmarks()
{
    RegisterWrites();
    RegisterRendering();
}
