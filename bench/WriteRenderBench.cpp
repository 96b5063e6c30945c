// SPDX-License-Identifier: MIT
// Writing TS/RA2 in each compression mode, rendering with side colour and
// luminosity, frame images with their shadow, and the used-colour table.
#include "BenchData.h"
#include "Figures.h"
#include "Load.h"
#include "PNGHelpers.h"
#include "Render.h"
#include "SHP.h"
#include "Save.h"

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
        const TCompression compression = CompressionFromInt(mode).value();
        // One write first: its size is what every iteration produces, and the
        // file must read back as the sprite.
        TMemoryStream first;
        WriteTS(*sprite, first, compression);
        first.Seek(0);
        const TSHP back = LoadFromStream(first).Sprite;
        for (int i = 0; i < sprite->FrameCount(); ++i)
            if (!(back.GetFrame(i) == sprite->GetFrame(i)))
                BenchFailure(std::string("mode ") + modeNames[mode] + ": frame " + std::to_string(i) + " differs");
        const size_t bytes = first.Data().size();
        // The writer reads the box pixels and writes the file.
        RegisterFigure(std::string("WriteTS/unit_") + UnitShape() + "_" + modeNames[mode],
                       TWorkingSet{BoxBytes(*sprite), bytes}, mode == 0 ? WriteAutoTarget : 0,
                       [sprite, bytes, compression](benchmark::State &state) {
                           TMemoryStream out;
                           out.Data().reserve(bytes);
                           for (auto _ : state) {
                               out.Data().clear();
                               out.Seek(0);
                               WriteTS(*sprite, out, compression);
                               benchmark::DoNotOptimize(out.Data().data());
                           }
                       })
            ->Unit(benchmark::kMillisecond);
    }
}

// A unit and the renderer that draws it as the main window shows it: side
// colour on, luminosity raised.
struct TDisplayedUnit {
    TSHP Sprite;
    TRenderer Renderer{&Sprite};

    TDisplayedUnit()
    {
        MakeUnitSprite(Sprite, UnitFrames, UnitSize, UnitSize, UnitSeed);
        Renderer.SetRemapEnabled(true);
        Renderer.SetRemapColour(0x3060E0);
        Renderer.SetAmbient(20);
    }
    TDisplayedUnit(const TDisplayedUnit &) = delete;
    TDisplayedUnit &operator=(const TDisplayedUnit &) = delete;
};

void RegisterRendering()
{
    auto unit = std::make_shared<TDisplayedUnit>();
    const uint64_t canvas = uint64_t(UnitSize) * UnitSize;
    // Every frame drawn once an iteration: the palette indices read, the RGB
    // cache (3 bytes a pixel) and the mask (1 byte) written. Each picture is
    // dropped first (InvalidateFrame), as a change of its pixels does.
    RegisterFigure("RenderFrame/unit_" + UnitShape() + "_side_colour_luminosity",
                   TWorkingSet{canvas * UnitFrames, 4 * canvas * UnitFrames}, RenderTarget,
                   [unit](benchmark::State &state) {
                       TRenderer &renderer = unit->Renderer;
                       for (auto _ : state)
                           for (int f = 0; f < unit->Sprite.FrameCount(); ++f) {
                               renderer.InvalidateFrame(f);
                               renderer.RenderFrame(f);
                           }
                       benchmark::DoNotOptimize(renderer.GetFrameRGB(0));
                   })
        ->Unit(benchmark::kMillisecond);

    // Each body frame as a picture over its shadow frame: both rendered anew,
    // one RGBA image (4 bytes a pixel) made from the indices of both.
    auto shown = std::make_shared<TDisplayedUnit>();
    RegisterFigure("MakeFramePNG/unit_" + UnitShape() + "_with_shadow",
                   TWorkingSet{2 * canvas * (UnitFrames / 2), 4 * canvas * (UnitFrames / 2)}, 0,
                   [shown](benchmark::State &state) {
                       TRenderer &renderer = shown->Renderer;
                       const int half = shown->Sprite.FrameCount() / 2;
                       for (auto _ : state)
                           for (int f = 0; f < half; ++f) {
                               renderer.InvalidateFrame(f);
                               renderer.InvalidateFrame(f + half);
                               std::optional<TPNGImage> png = MakeFramePNG(renderer, f, true);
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
