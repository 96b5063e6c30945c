// SPDX-License-Identifier: MIT
// A sprite as a value: copying one and comparing two copies, for the
// 65534-frame palette chart and the generated unit.
#include "BenchData.h"
#include "Figures.h"
#include "SHP.h"
#include "TestSprites.h"

#include <functional>
#include <memory>
#include <string>

using namespace korvane;

namespace {

// What the chart stores: 64 x 64 pixels in each chart frame (the first half),
// none in the shadow frames.
constexpr uint64_t ChartStoredBytes = uint64_t(HighFrameTestFrames / 2) * PaletteTestSpriteSize * PaletteTestSpriteSize;

std::string ChartShape()
{
    return std::to_string(HighFrameTestFrames) + "x" + std::to_string(PaletteTestSpriteSize) + "x" +
           std::to_string(PaletteTestSpriteSize);
}

// The chart, made on first use (untimed, before a figure's loop) and kept
// until the run ends.
const TSHP &Chart()
{
    static const TSHP chart = [] {
        TSHP sprite;
        MakePaletteTestSprite(sprite, HighFrameTestFrames);
        if (sprite.FrameCount() != HighFrameTestFrames || StoredBytes(sprite) != ChartStoredBytes)
            BenchFailure("the palette chart does not store " + std::to_string(ChartStoredBytes) + " bytes of pixels");
        return sprite;
    }();
    return chart;
}

using TSource = std::function<const TSHP &()>;

// name_shape: "Copy/..." makes a new sprite of the source each iteration (the
// copy is freed untimed), "Equal/..." compares two copies made beforehand.
// Each reads the stored pixels: the copy writes as many, the comparison
// reads them twice and writes nothing.
void RegisterSprite(const std::string &shape, uint64_t storedBytes, const TSource &source)
{
    RegisterFigure("Copy/" + shape, TWorkingSet{storedBytes, storedBytes}, 0, [source](benchmark::State &state) {
        const TSHP &original = source();
        for (auto _ : state) {
            {
                const TSHP copy = original;
                benchmark::DoNotOptimize(copy.Frames.data());
                state.PauseTiming(); // the copy is freed untimed
            }
            state.ResumeTiming();
        }
    })->Unit(benchmark::kMillisecond);
    RegisterFigure("Equal/" + shape, TWorkingSet{2 * storedBytes, 0, false, 2 * storedBytes}, 0,
                   [source](benchmark::State &state) {
                       const TSHP a = source(), b = source();
                       for (auto _ : state) {
                           bool same = a == b;
                           benchmark::DoNotOptimize(same);
                           if (!same)
                               BenchFailure("two copies of a sprite compare unequal");
                       }
                   })
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void RegisterCopyBenchmarks()
{
    auto unit = std::make_shared<TSHP>();
    MakeUnitSprite(*unit, UnitFrames, UnitSize, UnitSize, UnitSeed);
    RegisterSprite("unit_" + UnitShape(), StoredBytes(*unit), [unit]() -> const TSHP & { return *unit; });
    RegisterSprite("chart_" + ChartShape(), ChartStoredBytes, Chart);
}
