// SPDX-License-Identifier: MIT
#include "RenderImport.h"

#include "DataFolder.h"
#include "Errors.h"
#include "GamePalettes.h"
#include "Palette.h"

namespace korvane {

namespace {

// The TD/RA1 index of translucent shadow.
constexpr uint8_t TDShadowIndex = 4;

// Refuses a value outside 0 to 255 instead of clamping it; name goes into the message so the
// caller learns which option was wrong.
void CheckLimit(int value, const char *name)
{
    if (value < 0 || value > 255)
        throw ESpriteError(std::string("The ") + name + " is " + std::to_string(value) + ", not 0 to 255.");
}

} // namespace

// The order of the tests decides: body first, then transparent, and only the alphas left between
// go on to the darkness test. With the defaults, 128 and up is body, 16 and below transparent, 17
// to 127 undecided. A floor at or above the threshold leaves no alpha for shadow.
TRenderPixel ClassifyRenderPixel(const uint8_t *rgba, const TShadowSplitOptions &options)
{
    const int alpha = rgba[3];
    if (alpha >= options.AlphaThreshold)
        return TRenderPixel::Body;
    if (alpha <= options.ShadowFloor)
        return TRenderPixel::Transparent;
    // Rec. 709 luma in whole numbers: 2126, 7152 and 722 ten-thousandths.
    const int luma10000 = 2126 * rgba[0] + 7152 * rgba[1] + 722 * rgba[2];
    // Both sides are scaled by 10000, so no rounding occurs. With the limit 96, grey 90 gives
    // 900000 < 960000 and is shadow; grey 100 gives 1000000 and is transparent. A limit of 0
    // yields no shadow at all.
    return luma10000 < options.DarknessLimit * 10000 ? TRenderPixel::Shadow : TRenderPixel::Transparent;
}

TRenderImport SpriteFromRenders(const std::vector<TPNGImage> &pictures, const TRenderImportOptions &options)
{
    CheckLimit(options.Split.AlphaThreshold, "alpha threshold");
    CheckLimit(options.Split.ShadowFloor, "shadow floor");
    CheckLimit(options.Split.DarknessLimit, "darkness limit");
    if (pictures.empty())
        throw ESpriteError("There are no pictures to import.");
    const int width = pictures.front().Width, height = pictures.front().Height;
    for (const TPNGImage &picture : pictures)
        if (picture.Width != width || picture.Height != height)
            throw ESpriteError("The pictures differ in size: " + std::to_string(width) + " x " +
                               std::to_string(height) + " and " + std::to_string(picture.Width) + " x " +
                               std::to_string(picture.Height) + ".");
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF)
        throw ESpriteError("A sprite's canvas is 1 to 65535 pixels a side, not " + std::to_string(width) + " x " +
                           std::to_string(height) + ".");
    TRenderImport result;
    TSHP &sprite = result.Sprite;
    sprite.Game = options.Game;
    sprite.SpriteType = options.SpriteType;
    const bool tdShadows = options.Game == TD || options.Game == RA1;
    if (!tdShadows && !sprite.HasShadowFrames())
        throw ESpriteError(std::string(GameShortName(options.Game)) + " " + SpriteTypeName(options.SpriteType) +
                           " sprites have no shadow frames: shadows from alpha need a building or unit type.");
    const size_t count = pictures.size();
    // Three pictures make 3 frames for TD/RA1 and 6 otherwise, so the frame limit allows at most
    // 32767 pictures when shadows have frames of their own.
    const size_t frames = tdShadows ? count : count * 2;
    if (frames > 0xFFFF)
        throw ESpriteError("The pictures make " + std::to_string(frames) + " frames, more than a sprite holds.");
    // Two canvases are the whole-size work buffers below, checked before they are allocated; the
    // stored frames are counted separately in put.
    CheckPixelMemory(2, width, height, options.PixelMemoryLimit, "Render import");
    sprite.Width = width;
    sprite.Height = height;
    sprite.Frames.resize(frames);
    if (options.Palette)
        sprite.Palette = *options.Palette;
    else
        ChooseGamePalette(sprite, options.PaletteFolder.empty() ? DefaultPaletteFolder() : options.PaletteFolder);
    // Built from the sprite's palette, so the palette must be settled before this point.
    TTrueColourMapper mapper(sprite.Palette, sprite.Game);
    const size_t area = size_t(width) * size_t(height);
    std::vector<uint8_t> body(area), shadow(area);
    uint64_t stored = 0;
    // Stores one canvas as frame f and adds the frame's stored area to the running total. The
    // limit is tested after each frame, so an oversized import stops at the frame that passes it.
    const auto put = [&](size_t f, const std::vector<uint8_t> &canvas) {
        sprite.SetCanvasPixels(static_cast<int>(f), canvas, false);
        stored += sprite.GetFrame(static_cast<int>(f)).Area();
        if (stored > options.PixelMemoryLimit)
            throw EMemoryLimit("Render import: the frames need more than the limit of " +
                               std::to_string(options.PixelMemoryLimit >> 20) + " MiB of pixel memory");
    };
    // The two buffers are reused for every picture and must be cleared, or pixels of the previous
    // picture would show through.
    for (size_t i = 0; i < count; ++i) {
        const TPNGImage &picture = pictures[i];
        TShadowSplitCounts counts;
        std::fill(body.begin(), body.end(), uint8_t(0));
        std::fill(shadow.begin(), shadow.end(), uint8_t(0));
        for (size_t at = 0; at < area; ++at) {
            const uint8_t *p = picture.Pixels.data() + at * 4;
            switch (ClassifyRenderPixel(p, options.Split)) {
            case TRenderPixel::Body:
                // The same report is passed for every picture, so it covers the whole import.
                body[at] = mapper.Map(RGBTriple(p[0], p[1], p[2]), result.Mapping);
                ++counts.Body;
                break;
            // Each pixel has exactly one class, so writing TD/RA1 shadow into the body buffer
            // can't overwrite a body pixel.
            case TRenderPixel::Shadow:
                (tdShadows ? body : shadow)[at] = tdShadows ? TDShadowIndex : ShadowFrameIndex;
                ++counts.Shadow;
                break;
            case TRenderPixel::Transparent:
                ++counts.Transparent;
                break;
            }
        }
        // With 3 pictures, picture 1 fills frame 1 and, with shadow frames, frame 4.
        put(i, body);
        if (!tdShadows)
            put(count + i, shadow);
        result.Frames.push_back(counts);
    }
    return result;
}

} // namespace korvane
