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
#include "TDEncode.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <memory>

using namespace korvane;

namespace {

constexpr double WriteAutoTarget = 0.25;
constexpr double RenderTarget = 0.25;
constexpr double MakeFramePNGTarget = 0.25;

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

// The TD/RA1 writer on the same unit (every frame a whole canvas, key frames
// LCW-coded and the others the smallest of LCW and both XOR deltas), to set
// beside WriteTS auto: the target is at most 4 times its time.
void RegisterTDWrite()
{
    auto sprite = NewUnit();
    TMemoryStream first;
    WriteTDLayout(*sprite, first);
    const size_t bytes = first.Data().size();
    RegisterFigure("WriteTD/unit_" + UnitShape() + "_smallest_form", TWorkingSet{BoxBytes(*sprite), bytes}, 0,
                   [sprite, bytes](benchmark::State &state) {
                       TMemoryStream out;
                       out.Data().reserve(bytes);
                       for (auto _ : state) {
                           out.Data().clear();
                           out.Seek(0);
                           WriteTDLayout(*sprite, out);
                           benchmark::DoNotOptimize(out.Data().data());
                       }
                   })
        ->Unit(benchmark::kMillisecond);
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
    // Every frame drawn once an iteration: the stored box pixels read (the
    // frames hold their boxes, not canvases), the RGB cache (3 bytes a canvas
    // pixel) and the mask (1 byte) written. Each picture is dropped first
    // (InvalidateFrame), as a change of its pixels does.
    RegisterFigure("RenderFrame/unit_" + UnitShape() + "_side_colour_luminosity",
                   TWorkingSet{StoredBytes(unit->Sprite), 4 * canvas * UnitFrames}, RenderTarget,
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
    // one RGBA image (4 bytes a canvas pixel) made from the stored boxes of
    // both (the floor reads those and writes the image).
    auto shown = std::make_shared<TDisplayedUnit>();
    RegisterFigure("MakeFramePNG/unit_" + UnitShape() + "_with_shadow",
                   TWorkingSet{StoredBytes(shown->Sprite), 4 * canvas * (UnitFrames / 2)}, MakeFramePNGTarget,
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

    // The same images as the exports make them (DrawFramePNG): in one pass
    // from the stored pixels, without the renderer's pictures.
    auto exported = std::make_shared<TDisplayedUnit>();
    RegisterFigure("DrawFramePNG/unit_" + UnitShape() + "_with_shadow",
                   TWorkingSet{StoredBytes(exported->Sprite), 4 * canvas * (UnitFrames / 2)}, MakeFramePNGTarget,
                   [exported](benchmark::State &state) {
                       TRenderer &renderer = exported->Renderer;
                       const int half = exported->Sprite.FrameCount() / 2;
                       for (auto _ : state)
                           for (int f = 0; f < half; ++f) {
                               std::optional<TPNGImage> png = DrawFramePNG(renderer, f, true);
                               benchmark::DoNotOptimize(png->Pixels.data());
                           }
                   })
        ->Unit(benchmark::kMillisecond);

    auto scanned = NewUnit();
    // Reads the stored boxes; the table it fills is 256 bytes.
    RegisterFigure("UsedColours/unit_" + UnitShape() + "_all_frames",
                   TWorkingSet{StoredBytes(*scanned), 256, false, StoredBytes(*scanned)}, 0,
                   [scanned](benchmark::State &state) {
                       for (auto _ : state) {
                           const auto used = scanned->UsedColours(-1);
                           benchmark::DoNotOptimize(used.data());
                       }
                   })
        ->Unit(benchmark::kMillisecond);
}

// The PNG images of the export: every body frame over its shadow, encoded as
// SavePNGFile does (once, into a buffer of the largest PNG size), beside the
// cost of zlib alone deflating the same pixels (one filter byte a row, as a
// PNG stores them, at the default level libpng uses).
void RegisterPNGEncoding()
{
    auto shown = std::make_shared<TDisplayedUnit>();
    const int half = shown->Sprite.FrameCount() / 2;
    auto images = std::make_shared<std::vector<TPNGImage>>();
    for (int f = 0; f < half; ++f)
        images->push_back(*MakeFramePNG(shown->Renderer, f, true));
    uint64_t pixelBytes = 0;
    for (const TPNGImage &image : *images)
        pixelBytes += image.Pixels.size();
    RegisterFigure("EncodePNG/unit_" + UnitShape() + "_with_shadow", TWorkingSet{pixelBytes, 0, false, pixelBytes}, 0,
                   [images](benchmark::State &state) {
                       for (auto _ : state)
                           for (const TPNGImage &image : *images) {
                               png_image png;
                               std::memset(&png, 0, sizeof png);
                               png.version = PNG_IMAGE_VERSION;
                               png.width = static_cast<png_uint_32>(image.Width);
                               png.height = static_cast<png_uint_32>(image.Height);
                               png.format = PNG_FORMAT_RGBA;
                               png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
                               const std::unique_ptr<uint8_t[]> encoded(new uint8_t[size]);
                               if (!png_image_write_to_memory(&png, encoded.get(), &size, 0, image.Pixels.data(),
                                                              image.Width * 4, nullptr))
                                   BenchFailure(std::string("PNG encoding failed: ") + png.message);
                               benchmark::DoNotOptimize(encoded.get());
                           }
                   })
        ->Unit(benchmark::kMillisecond);
    // The rows with their filter bytes, made once, untimed.
    auto rows = std::make_shared<std::vector<std::vector<uint8_t>>>();
    for (const TPNGImage &image : *images) {
        std::vector<uint8_t> filtered;
        for (int y = 0; y < image.Height; ++y) {
            filtered.push_back(0);
            filtered.insert(filtered.end(), image.Row(y), image.Row(y) + size_t(image.Width) * 4);
        }
        rows->push_back(std::move(filtered));
    }
    RegisterFigure("Zlib/unit_" + UnitShape() + "_same_pixels", TWorkingSet{pixelBytes, 0, false, pixelBytes}, 0,
                   [rows](benchmark::State &state) {
                       for (auto _ : state)
                           for (const std::vector<uint8_t> &raw : *rows) {
                               uLongf size = compressBound(static_cast<uLong>(raw.size()));
                               const std::unique_ptr<uint8_t[]> out(new uint8_t[size]);
                               if (compress2(out.get(), &size, raw.data(), static_cast<uLong>(raw.size()),
                                             Z_DEFAULT_COMPRESSION) != Z_OK)
                                   BenchFailure("zlib failed");
                               benchmark::DoNotOptimize(out.get());
                           }
                   })
        ->Unit(benchmark::kMillisecond);
}

} // namespace

void RegisterWriteRenderBenchmarks()
{
    RegisterWrites();
    RegisterTDWrite();
    RegisterRendering();
    RegisterPNGEncoding();
}
