// SPDX-License-Identifier: MIT
// The frame renderer: drawing palette, shadows, caches and the display
// options that mark them out of date.
#include "Render.h"

#include "Errors.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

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

// Paints the box [x0, x1) x [y0, y1) of a canvas picture in one colour.
void FillBox(std::vector<uint8_t> &rgb, size_t width, size_t x0, size_t y0, size_t x1, size_t y1, TRGB colour)
{
    for (size_t y = y0; y < y1; ++y)
        for (size_t x = x0; x < x1; ++x)
            std::memcpy(rgb.data() + (y * width + x) * 3, &colour, 3);
}

} // namespace

// ---------------------------------------------------------------------------
// Colour space.

bool IsIsoType(TSpriteType type)
{
    return type == stBuildingIsoSnow || type == stBuildingIsoTemperate || type == stBuildingIsoUrban;
}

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

TRenderer::TRenderer(const TSHP *sprite, uint64_t pixelLimit) : m_sprite(sprite), m_pixelLimit(pixelLimit) {}

void TRenderer::SetSprite(const TSHP *sprite)
{
    m_sprite = sprite;
    m_isoPalette.reset();
    InvalidateFrames();
}

void TRenderer::InvalidateFrame(int f)
{
    if (f < 0 || static_cast<size_t>(f) >= m_caches.size())
        return;
    // The buffers stay: the picture is most often drawn again at once, into
    // the same memory.
    m_caches[static_cast<size_t>(f)].Valid = false;
}

void TRenderer::FreeFrameCaches(int f)
{
    if (f < 0 || static_cast<size_t>(f) >= m_caches.size())
        return;
    TCache &cache = m_caches[static_cast<size_t>(f)];
    std::vector<uint8_t>().swap(cache.RGB);
    std::vector<uint8_t>().swap(cache.Alpha);
    cache.Valid = false;
}

void TRenderer::FreeFrameAndShadow(int f)
{
    FreeFrameCaches(f);
    if (m_sprite)
        FreeFrameCaches(m_sprite->ShadowFrameOf(f));
}

void TRenderer::InvalidateFrames()
{
    m_caches.clear();
    m_caches.shrink_to_fit();
}

bool TRenderer::IsCached(int f) const
{
    return m_sprite && KeyOf(*m_sprite) == m_key && f >= 0 && static_cast<size_t>(f) < m_caches.size() &&
           m_caches[static_cast<size_t>(f)].Valid;
}

TRenderer::TKey TRenderer::KeyOf(const TSHP &sprite)
{
    return TKey{sprite.Fields(), sprite.Frames.size()};
}

void TRenderer::CheckKey()
{
    // The sprite may have changed since the pictures were drawn: its palette,
    // game, type, canvas or frame count. Any difference drops them all; the
    // iso palette depends on the game and the type alone.
    const TKey key = KeyOf(*m_sprite);
    if (key == m_key)
        return;
    if (key.Fields.Game != m_key.Fields.Game || key.Fields.SpriteType != m_key.Fields.SpriteType)
        m_isoPalette.reset();
    m_key = key;
    InvalidateFrames();
}

TRenderer::TCache &TRenderer::Cache(int f)
{
    if (m_caches.size() != m_sprite->Frames.size())
        m_caches.resize(m_sprite->Frames.size());
    return m_caches[static_cast<size_t>(f)];
}

void TRenderer::SetIsoPaletteSource(TIsoPaletteSource source)
{
    m_isoSource = std::move(source);
    m_isoPalette.reset();
    InvalidateFrames();
}

void TRenderer::SetIsoPalette(const TPalette &palette)
{
    if (m_sprite)
        CheckKey();
    m_isoPalette = std::make_unique<TPalette>(palette);
    InvalidateFrames();
}

const TPalette &TRenderer::IsoPalette()
{
    if (m_sprite)
        CheckKey();
    if (!m_isoPalette) {
        if (!m_sprite)
            throw EAssertionFailed("TRenderer.IsoPalette - no sprite", "Render");
        if (!m_isoSource)
            throw EFileError("No iso palette for " + std::string(GameShortName(m_sprite->Game)) + " " +
                             SpriteTypeName(m_sprite->SpriteType) + ": the renderer has no palette folder");
        // Kept only after a successful answer, so that a failed read is tried
        // again the next time the iso palette is asked for.
        m_isoPalette = std::make_unique<TPalette>(m_isoSource(m_sprite->Game, m_sprite->SpriteType));
    }
    return *m_isoPalette;
}

void TRenderer::SetRemapColour(uint32_t colour)
{
    const TRGB rgb = ColourToRGB(colour);
    if (rgb == m_remapColour)
        return;
    m_remapColour = rgb;
    if (m_remapEnabled)
        InvalidateFrames();
}

void TRenderer::SetRemapEnabled(bool enabled)
{
    if (enabled == m_remapEnabled)
        return;
    m_remapEnabled = enabled;
    InvalidateFrames();
}

void TRenderer::SetTransparentShadows(bool enabled)
{
    if (enabled == m_transparentShadows)
        return;
    m_transparentShadows = enabled;
    InvalidateFrames();
}

void TRenderer::SetAmbient(int16_t value)
{
    if (value == m_ambient)
        return;
    m_ambient = value;
    InvalidateFrames();
}

void TRenderer::SetPaletteOverride(const std::optional<TPalette> &palette)
{
    if (palette == m_paletteOverride)
        return;
    m_paletteOverride = palette;
    InvalidateFrames();
}

void TRenderer::BuildRenderPalette(int f, TPalette &destination)
{
    if (!m_sprite)
        throw EAssertionFailed("TRenderer.BuildRenderPalette - no sprite", "Render");
    if (IsIsoType(m_sprite->SpriteType) && f == 3) {
        destination = IsoPalette();
        return;
    }
    const TPalette &source = m_paletteOverride ? *m_paletteOverride : m_sprite->Palette;
    TRenderPalette &made = m_renderPalette;
    const TRGB remapColour = m_remapEnabled ? m_remapColour : TRGB{};
    if (made.Valid && made.Game == m_sprite->Game && made.RemapEnabled == m_remapEnabled &&
        made.RemapColour == remapColour && made.Ambient == m_ambient && made.Source == source) {
        destination = made.Palette;
        return;
    }
    destination = source;
    destination[0] = TransparentColour;
    if (m_remapEnabled)
        WriteRemapRamp(destination, m_sprite->Game, m_remapColour);
    if (m_ambient != 0) {
        // Entry 0 and the fixed entries 240 to 254 keep their colours.
        const float offset = static_cast<float>(m_ambient) / 255.0f;
        for (size_t n = 1; n <= 239; ++n)
            destination[n] = ShiftLightness(destination[n], offset);
        destination[255] = ShiftLightness(destination[255], offset);
    }
    made.Source = source;
    made.Game = m_sprite->Game;
    made.RemapEnabled = m_remapEnabled;
    made.RemapColour = remapColour;
    made.Ambient = m_ambient;
    made.Palette = destination;
    made.Valid = true;
}

void TRenderer::FrameTables(int f, TPalette &palette, uint32_t *colours, uint8_t *alphas)
{
    const TSHP &sprite = *m_sprite;
    const bool shadowFrame = sprite.IsShadowFrame(f);
    uint8_t shadowIndex = 0;
    if (m_transparentShadows && ToIndex(sprite.Game) < GameCount &&
        (sprite.Game == TD || sprite.Game == RA1 || shadowFrame))
        shadowIndex = ShadowIndexByGame[ToIndex(sprite.Game)];

    BuildRenderPalette(f, palette);

    // Colour and alpha of every index, so that the pixel loop only looks up.
    for (size_t i = 0; i < 256; ++i) {
        colours[i] = PackRGB(palette[i]);
        alphas[i] = 255;
    }
    if (shadowFrame && m_transparentShadows) {
        std::fill(colours + 1, colours + 256, PackRGB(ShadowColour));
        std::fill(alphas + 1, alphas + 256, uint8_t(127));
    } else if (!shadowFrame && shadowIndex != 0) {
        colours[shadowIndex] = PackRGB(ShadowColour);
        alphas[shadowIndex] = 127;
    }
    alphas[0] = 0; // index 0 is always transparent
}

void TRenderer::CheckCanvasLimit() const
{
    const uint64_t canvas = uint64_t(m_sprite->Width) * uint64_t(m_sprite->Height);
    // The caches take 4 bytes a canvas pixel. A file can give a huge canvas
    // with frames that hold few pixels, which loads within the limit;
    // drawing it fails here, before anything is allocated.
    if (canvas * 4 > m_pixelLimit)
        throw EMemoryLimit("Cannot draw a frame of " + std::to_string(m_sprite->Width) + " x " +
                           std::to_string(m_sprite->Height) + " pixels: it needs more than the limit of " +
                           std::to_string(m_pixelLimit >> 20) + " MiB of pixel memory");
}

namespace {

// The stored pixels of frame's box (clipped to the canvas) into an RGBA
// picture of the canvas, through table (R, G, B, alpha of every index). over:
// only the pixels whose alpha is not 0 are written, as OverlayPNG copies
// them; otherwise the box's unstored pixels get unstored (index 0).
void DrawBoxRGBA(const TSHPFrame &frame, size_t width, size_t height, const uint8_t (*table)[4],
                 const uint8_t *unstored, bool over, uint8_t *rgba)
{
    if (!frame.HasPixels())
        return;
    const size_t x0 = std::min<size_t>(frame.X, width), y0 = std::min<size_t>(frame.Y, height);
    const size_t x1 = std::min<size_t>(x0 + frame.Width, width), y1 = std::min<size_t>(y0 + frame.Height, height);
    if (x1 <= x0 || y1 <= y0)
        return;
    if (!over && frame.Pixels.size() < frame.Area())
        for (size_t y = y0; y < y1; ++y)
            for (size_t x = x0; x < x1; ++x)
                std::memcpy(rgba + (y * width + x) * 4, unstored, 4);
    for (size_t y = y0; y < y1; ++y) {
        const std::span<const uint8_t> stored = frame.StoredRow(y - y0);
        const size_t columns = std::min(x1 - x0, stored.size());
        if (columns == 0)
            break;
        const uint8_t *src = stored.data();
        uint8_t *out = rgba + (y * width + x0) * 4;
        if (over) {
            for (size_t c = 0; c < columns; ++c)
                if (table[src[c]][3] != 0)
                    std::memcpy(out + c * 4, table[src[c]], 4);
        } else {
            for (size_t c = 0; c < columns; ++c)
                std::memcpy(out + c * 4, table[src[c]], 4);
        }
    }
}

} // namespace

void TRenderer::DrawRGBA(int f, int under, uint8_t *rgba)
{
    if (!m_sprite || f < 0 || f >= m_sprite->FrameCount() || under >= m_sprite->FrameCount())
        return;
    CheckKey();
    const TSHP &sprite = *m_sprite;
    if (sprite.Width <= 0 || sprite.Height <= 0)
        return;
    CheckCanvasLimit();
    const auto width = static_cast<size_t>(sprite.Width), height = static_cast<size_t>(sprite.Height);
    // Both tables first: a failure (an iso palette) leaves rgba untouched.
    const int first = under >= 0 ? under : f;
    uint8_t tables[2][256][4];
    uint8_t unstored[4] = {};
    for (int k = 0; k < (under >= 0 ? 2 : 1); ++k) {
        TPalette palette;
        uint32_t colours[256];
        uint8_t alphas[256];
        FrameTables(k == 0 ? first : f, palette, colours, alphas);
        for (size_t i = 0; i < 256; ++i) {
            uint8_t bgr[4]; // a TRGB in memory order: B, G, R
            std::memcpy(bgr, &colours[i], 4);
            tables[k][i][0] = bgr[2];
            tables[k][i][1] = bgr[1];
            tables[k][i][2] = bgr[0];
            tables[k][i][3] = alphas[i];
        }
        if (k == 0) {
            unstored[0] = palette[0].R;
            unstored[1] = palette[0].G;
            unstored[2] = palette[0].B;
        }
    }
    // The background of the pictures: the transparent colour, alpha 0.
    const uint8_t background[4] = {TransparentColour.R, TransparentColour.G, TransparentColour.B, 0};
    for (size_t i = 0; i < width * height; ++i)
        std::memcpy(rgba + i * 4, background, 4);
    DrawBoxRGBA(sprite.GetFrame(first), width, height, tables[0], unstored, false, rgba);
    if (under >= 0)
        DrawBoxRGBA(sprite.GetFrame(f), width, height, tables[1], nullptr, true, rgba);
}

void TRenderer::RenderFrame(int f)
{
    if (!m_sprite || f < 0 || f >= m_sprite->FrameCount())
        return;
    CheckKey();
    const TSHP &sprite = *m_sprite;
    TCache &cache = Cache(f);
    if (cache.Valid)
        return;
    if (sprite.Width <= 0 || sprite.Height <= 0)
        return;
    const auto width = static_cast<size_t>(sprite.Width), height = static_cast<size_t>(sprite.Height);
    const size_t canvas = width * height;
    CheckCanvasLimit();
    cache.RGB.resize(canvas * 3);
    cache.Alpha.assign(canvas, 0);
    cache.Valid = true;
    ++m_drawCount;
    FillRows(cache.RGB, width, height, TransparentColour);

    const TSHPFrame &frame = sprite.GetFrame(f);
    // May fail for frame 3 of an iso building (its palette file); the caches
    // then keep the background fill and count as up to date.
    TPalette palette;
    uint32_t colours[256];
    uint8_t alphas[256];
    FrameTables(f, palette, colours, alphas);

    if (!frame.HasPixels())
        return;
    // The box is clipped to the canvas, whoever set it.
    const size_t x0 = std::min<size_t>(frame.X, width), y0 = std::min<size_t>(frame.Y, height);
    const size_t x1 = std::min<size_t>(x0 + frame.Width, width), y1 = std::min<size_t>(y0 + frame.Height, height);
    if (x1 <= x0 || y1 <= y0)
        return;
    // The box is drawn whole; what it does not store is index 0, whose
    // colour differs from the background only in an iso palette.
    if (!(palette[0] == TransparentColour) && frame.Pixels.size() < frame.Area())
        FillBox(cache.RGB, width, x0, y0, x1, y1, palette[0]);
    for (size_t y = y0; y < y1; ++y) {
        const std::span<const uint8_t> stored = frame.StoredRow(y - y0);
        const size_t columns = std::min(x1 - x0, stored.size());
        if (columns == 0)
            break;
        const uint8_t *src = stored.data();
        uint8_t *rgb = cache.RGB.data() + (y * width + x0) * 3;
        uint8_t *alpha = cache.Alpha.data() + y * width + x0;
        const size_t last = columns - 1;
        for (size_t c = 0; c < last; ++c) {
            std::memcpy(rgb + c * 3, &colours[src[c]], 4);
            alpha[c] = alphas[src[c]];
        }
        // The row's last pixel: three bytes, the next byte is not ours.
        std::memcpy(rgb + last * 3, &colours[src[last]], 3);
        alpha[last] = alphas[src[last]];
    }
}

const uint8_t *TRenderer::GetFrameRGB(int f)
{
    RenderFrame(f);
    if (!m_sprite || f < 0 || static_cast<size_t>(f) >= m_caches.size())
        return nullptr;
    const TCache &cache = m_caches[static_cast<size_t>(f)];
    return cache.RGB.empty() ? nullptr : cache.RGB.data();
}

const uint8_t *TRenderer::GetFrameAlpha(int f)
{
    RenderFrame(f);
    if (!m_sprite || f < 0 || static_cast<size_t>(f) >= m_caches.size())
        return nullptr;
    const TCache &cache = m_caches[static_cast<size_t>(f)];
    return cache.Alpha.empty() ? nullptr : cache.Alpha.data();
}

void TRenderer::CopyFrameToBitmap(int f, TBitmap24 &bitmap)
{
    // Render first: a canvas too large to draw fails before the bitmap grows.
    const uint8_t *rgb = GetFrameRGB(f);
    bitmap.SetSize(m_sprite ? m_sprite->Width : 0, m_sprite ? m_sprite->Height : 0);
    if (rgb && !bitmap.Data.empty())
        std::memcpy(bitmap.Data.data(), rgb, bitmap.Data.size());
}

} // namespace korvane
