// SPDX-License-Identifier: MIT
// The frame renderer: drawing palette, shadows, caches and the display
// options that mark them out of date.
#include "Render.h"

#include "Errors.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

bool IsIsoType(TSpriteType type)
{
    return type == stBuildingIsoSnow || type == stBuildingIsoTemperate || type == stBuildingIsoUrban;
}

uint8_t TruncateToByte(float value)
{
    // Toward zero, then held inside a byte against rounding noise at the ends.
    const int v = static_cast<int>(value);
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Entry n of [first, last] gets c * (top - n) / divisor of every component c.
void WriteRamp(TPalette &palette, TRGB colour, int first, int last, int top, int divisor)
{
    for (int n = first; n <= last; ++n) {
        const int k = top - n;
        palette[static_cast<size_t>(n)] =
            TRGB{static_cast<uint8_t>(colour.B * k / divisor), static_cast<uint8_t>(colour.G * k / divisor),
                 static_cast<uint8_t>(colour.R * k / divisor)};
    }
}

void WriteRemapRamp(TPalette &palette, TGame game, TRGB colour)
{
    switch (game) {
    case TD:
        WriteRamp(palette, colour, 176, 183, 184, 9);
        WriteRamp(palette, colour, 184, 191, 196, 17);
        break;
    case RA1:
        WriteRamp(palette, colour, 80, 95, 97, 17);
        break;
    default:
        WriteRamp(palette, colour, 16, 31, 33, 17);
        break;
    }
}

TRGB ShiftLightness(TRGB colour, float offset)
{
    THSL hsl = RGBToHSL(colour);
    hsl.L = std::max(0.0f, std::min(1.0f, hsl.L + offset));
    return HSLToRGB(hsl);
}

// A TRGB in the low three bytes of a word, so that a pixel can be stored with
// one 4-byte copy whose fourth byte the next pixel overwrites.
uint32_t PackRGB(TRGB colour)
{
    uint32_t word = 0;
    std::memcpy(&word, &colour, sizeof colour);
    return word;
}

void FillRows(std::vector<uint8_t> &rgb, size_t width, size_t height, TRGB colour)
{
    uint8_t *row = rgb.data();
    for (size_t x = 0; x < width; ++x)
        std::memcpy(row + x * 3, &colour, 3);
    for (size_t y = 1; y < height; ++y)
        std::memcpy(row + y * width * 3, row, width * 3);
}

} // namespace

// ---------------------------------------------------------------------------
// Colour space.

THSL RGBToHSL(TRGB colour)
{
    const float r = static_cast<float>(colour.R) / 255.0f, g = static_cast<float>(colour.G) / 255.0f,
                b = static_cast<float>(colour.B) / 255.0f;
    const float maxC = std::max({r, g, b}), minC = std::min({r, g, b});
    THSL hsl;
    hsl.L = (maxC + minC) / 2;
    const float delta = maxC - minC;
    if (delta == 0)
        return hsl;
    hsl.S = hsl.L < 0.5f ? delta / (maxC + minC) : delta / (2 - maxC - minC);
    const float dR = ((maxC - r) / 6 + delta / 2) / delta;
    const float dG = ((maxC - g) / 6 + delta / 2) / delta;
    const float dB = ((maxC - b) / 6 + delta / 2) / delta;
    if (r == maxC)
        hsl.H = dB - dG;
    else if (g == maxC)
        hsl.H = 1.0f / 3 + dR - dB;
    else
        hsl.H = 2.0f / 3 + dG - dR;
    if (hsl.H < 0)
        hsl.H += 1;
    if (hsl.H > 1)
        hsl.H -= 1;
    return hsl;
}

float HueToRGB(float p, float q, float h)
{
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    if (6 * h < 1)
        return p + (q - p) * 6 * h;
    if (2 * h < 1)
        return q;
    if (3 * h < 2)
        return p + (q - p) * (2.0f / 3 - h) * 6;
    return p;
}

TRGB HSLToRGB(const THSL &hsl)
{
    if (hsl.S == 0) {
        const uint8_t grey = TruncateToByte(hsl.L * 255);
        return RGBTriple(grey, grey, grey);
    }
    const float q = hsl.L >= 0.5f ? (hsl.L + hsl.S) - hsl.S * hsl.L : hsl.L * (1 + hsl.S);
    const float p = 2 * hsl.L - q;
    return RGBTriple(TruncateToByte(255 * HueToRGB(p, q, hsl.H + 1.0f / 3)),
                     TruncateToByte(255 * HueToRGB(p, q, hsl.H)),
                     TruncateToByte(255 * HueToRGB(p, q, hsl.H - 1.0f / 3)));
}

// ---------------------------------------------------------------------------
// Renderer.

void TSHP::BuildRenderPalette(int f, TPalette &destination)
{
    if (IsIsoType(SpriteType) && f == 3) {
        GetIsoPalette(destination);
        return;
    }
    destination = Palette;
    destination[0] = TransparentColour;
    if (RemapEnabled)
        WriteRemapRamp(destination, Game, RemapColour);
    if (Ambient != 0) {
        // Entry 0 and the fixed entries 240 to 254 keep their colours.
        const float offset = static_cast<float>(Ambient) / 255.0f;
        for (size_t n = 1; n <= 239; ++n)
            destination[n] = ShiftLightness(destination[n], offset);
        destination[255] = ShiftLightness(destination[255], offset);
    }
}

void TSHP::RenderFrame(int f)
{
    TSHPFrame &frame = GetFrame(f);
    if (!frame.Dirty && !frame.RGBCache.empty())
        return;
    if (Width <= 0 || Height <= 0)
        return;
    const auto width = static_cast<size_t>(Width), height = static_cast<size_t>(Height);
    const size_t canvas = width * height;
    // The caches take 4 bytes a canvas pixel. A file can give a huge canvas
    // with frames that hold no pixels at all, which loads within the limit;
    // drawing it fails here, before anything is allocated.
    if (uint64_t(canvas) * 4 > PixelMemoryLimit())
        throw EMemoryLimit("Cannot draw a frame of " + std::to_string(Width) + " x " + std::to_string(Height) +
                           " pixels: it needs more than the limit of " + std::to_string(PixelMemoryLimit() >> 20) +
                           " MiB of pixel memory");
    frame.RGBCache.resize(canvas * 3);
    frame.AlphaCache.assign(canvas, 0);
    frame.Dirty = false;
    FillRows(frame.RGBCache, width, height, TransparentColour);

    const bool shadowFrame = IsShadowFrame(f);
    uint8_t shadowIndex = 0;
    if (TransparentShadows && ToIndex(Game) < GameCount && (Game == TD || Game == RA1 || shadowFrame))
        shadowIndex = ShadowIndexByGame[ToIndex(Game)];

    // May fail for frame 3 of an iso building (its palette file); the caches
    // then keep the background fill and count as up to date.
    TPalette palette;
    BuildRenderPalette(f, palette);

    // Colour and alpha of every index, so that the pixel loop only looks up.
    uint32_t colours[256];
    uint8_t alphas[256];
    for (size_t i = 0; i < 256; ++i) {
        colours[i] = PackRGB(palette[i]);
        alphas[i] = 255;
    }
    if (shadowFrame && TransparentShadows) {
        std::fill(std::begin(colours) + 1, std::end(colours), PackRGB(ShadowColour));
        std::fill(std::begin(alphas) + 1, std::end(alphas), uint8_t(127));
    } else if (!shadowFrame && shadowIndex != 0) {
        colours[shadowIndex] = PackRGB(ShadowColour);
        alphas[shadowIndex] = 127;
    }
    alphas[0] = 0; // index 0 is always transparent

    if (frame.Pixels.size() < canvas)
        return;
    // The box is clipped to the canvas, whoever set it.
    const size_t x0 = std::min<size_t>(frame.X, width), y0 = std::min<size_t>(frame.Y, height);
    const size_t x1 = std::min<size_t>(x0 + frame.Width, width), y1 = std::min<size_t>(y0 + frame.Height, height);
    if (x1 <= x0 || y1 <= y0)
        return;
    const size_t last = x1 - x0 - 1;
    for (size_t y = y0; y < y1; ++y) {
        const uint8_t *src = frame.Pixels.data() + y * width + x0;
        uint8_t *rgb = frame.RGBCache.data() + (y * width + x0) * 3;
        uint8_t *alpha = frame.AlphaCache.data() + y * width + x0;
        for (size_t c = 0; c < last; ++c) {
            std::memcpy(rgb + c * 3, &colours[src[c]], 4);
            alpha[c] = alphas[src[c]];
        }
        // The row's last pixel: three bytes, the next byte is not ours.
        std::memcpy(rgb + last * 3, &colours[src[last]], 3);
        alpha[last] = alphas[src[last]];
    }
}

const uint8_t *TSHP::GetFrameRGB(int f)
{
    RenderFrame(f);
    const TSHPFrame &frame = GetFrame(f);
    return frame.RGBCache.empty() ? nullptr : frame.RGBCache.data();
}

const uint8_t *TSHP::GetFrameAlpha(int f)
{
    RenderFrame(f);
    const TSHPFrame &frame = GetFrame(f);
    return frame.AlphaCache.empty() ? nullptr : frame.AlphaCache.data();
}

void TSHP::FreeFrameCaches(int f)
{
    if (f < 0 || f >= FrameCount())
        return;
    TSHPFrame &frame = GetFrame(f);
    std::vector<uint8_t>().swap(frame.RGBCache);
    std::vector<uint8_t>().swap(frame.AlphaCache);
}

void TSHP::CopyFrameToBitmap(int f, TBitmap24 &bitmap)
{
    // Render first: a canvas too large to draw fails before the bitmap grows.
    const uint8_t *rgb = GetFrameRGB(f);
    bitmap.SetSize(Width, Height);
    if (rgb && !bitmap.Data.empty())
        std::memcpy(bitmap.Data.data(), rgb, bitmap.Data.size());
}

void TSHP::CopyFrameIndicesToBitmap(int f, TBitmap8 &bitmap, int top, int left) const
{
    const TSHPFrame &frame = GetFrame(f);
    const size_t width = static_cast<size_t>(std::max(Width, 0));
    if (!frame.HasPixels() || frame.Pixels.size() < width * static_cast<size_t>(std::max(Height, 0)))
        return;
    // Only the part that lands inside the bitmap is copied.
    const int firstColumn = std::max(0, -left);
    const int lastColumn = std::min(Width, bitmap.Width - left);
    if (lastColumn <= firstColumn)
        return;
    for (int r = std::max(0, -top); r < Height && top + r < bitmap.Height; ++r)
        std::memcpy(bitmap.Row(top + r) + left + firstColumn,
                    frame.Pixels.data() + static_cast<size_t>(r) * width + firstColumn,
                    static_cast<size_t>(lastColumn - firstColumn));
}

uint8_t TSHP::GetPixelIndex(int f, int x, int y) const
{
    const TSHPFrame &frame = GetFrame(f);
    if (x < 0 || y < 0 || x >= Width || y >= Height)
        return 0;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x);
    return at < frame.Pixels.size() ? frame.Pixels[at] : 0;
}

// ---------------------------------------------------------------------------
// Display options.

void TSHP::SetRemapColour(uint32_t colour)
{
    const TRGB rgb = ColourToRGB(colour);
    if (rgb == RemapColour)
        return;
    RemapColour = rgb;
    if (RemapEnabled)
        InvalidateFrames();
}

void TSHP::SetRemapEnabled(bool enabled)
{
    if (enabled == RemapEnabled)
        return;
    RemapEnabled = enabled;
    InvalidateFrames();
}

void TSHP::SetTransparentShadows(bool enabled)
{
    if (enabled == TransparentShadows)
        return;
    TransparentShadows = enabled;
    InvalidateFrames();
}

void TSHP::SetAmbient(int16_t value)
{
    if (value == Ambient)
        return;
    Ambient = value;
    InvalidateFrames();
}

void TSHP::SetSpriteType(TSpriteType type)
{
    if (type == SpriteType)
        return;
    // The iso palette depends on the type alone; it is read again on demand.
    if (IsIsoType(SpriteType))
        IsoPalette.reset();
    SpriteType = type;
    InvalidateFrames();
}

void TSHP::SetGame(TGame game)
{
    if (game == Game)
        return;
    // The iso palette is read from the game's own folder; the shadow
    // decision and the remap range read the game at render time.
    IsoPalette.reset();
    Game = game;
    InvalidateFrames();
}

void TSHP::SetPaletteEntry(int index, TRGB colour)
{
    TRGB &entry = Palette[static_cast<size_t>(index)];
    if (entry == colour)
        return;
    entry = colour;
    InvalidateFrames();
}

} // namespace korvane
