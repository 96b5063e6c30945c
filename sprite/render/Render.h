// SPDX-License-Identifier: MIT
// The frame renderer: a sprite's frames as pictures, with the display
// settings of one view.
#pragma once

#include "SHP.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The palette index drawn as a translucent shadow in every frame when
// transparent shadows are on, per game; 0 means none (TS and RA2 keep their
// shadows in shadow frames instead).
inline constexpr uint8_t ShadowIndexByGame[GameCount] = {4, 4, 0, 0};
// Colour of translucent shadow pixels (alpha 127).
inline constexpr TRGB ShadowColour{0, 0, 0};

// Hue, saturation and lightness, each 0 to 1, in single precision.
struct THSL {
    float H = 0;
    float S = 0;
    float L = 0;
};

// The conversions behind the luminosity offset. Every conversion back to a
// byte truncates toward zero.
THSL RGBToHSL(TRGB colour);
TRGB HSLToRGB(const THSL &hsl);
float HueToRGB(float p, float q, float h);

bool IsIsoType(TSpriteType type);

// Draws the frames of one sprite it does not own, with its own display
// settings, and keeps each frame's picture until something it depends on
// changes. Pictures follow the sprite's fields (TSHPFields: the palette, the
// game, the type, the canvas, ...) and its frame count by themselves (they
// are compared at every draw); a caller that changes a frame's pixels in
// place says so with InvalidateFrame or InvalidateFrames.
// The sprite must outlive the renderer or be replaced (SetSprite) first. Two
// renderers of one sprite never disturb each other; one renderer is used by
// one thread at a time.
class TRenderer {
public:
    explicit TRenderer(const TSHP *sprite = nullptr, uint64_t pixelLimit = DefaultPixelMemoryLimit);

    const TSHP *Sprite() const { return m_sprite; }
    // Draws another sprite (or none); every picture is dropped.
    void SetSprite(const TSHP *sprite);

    // --- display settings -------------------------------------------------
    // Each setter does nothing when the value does not change; otherwise it
    // drops the pictures that depend on it.
    // The side colour (packed 0x00RRGGBB) and whether it is drawn.
    TRGB RemapColour() const { return m_remapColour; }
    bool RemapEnabled() const { return m_remapEnabled; }
    void SetRemapColour(uint32_t colour);
    void SetRemapEnabled(bool enabled);
    bool TransparentShadows() const { return m_transparentShadows; }
    void SetTransparentShadows(bool enabled);
    // The luminosity offset, -255 to 255 (the windows use -50 to 50).
    int16_t Ambient() const { return m_ambient; }
    void SetAmbient(int16_t value);
    // A palette drawn with instead of the sprite's own; none: the sprite's.
    const std::optional<TPalette> &PaletteOverride() const { return m_paletteOverride; }
    void SetPaletteOverride(const std::optional<TPalette> &palette);
    // Where the iso palettes come from: asked for the sprite's game and type
    // the first time an iso palette is needed, the answer kept until the
    // game, the type or the source changes. The renderer reads no file: the
    // caller hands it a source (IsoPalettesIn of the io level reads them from
    // a palette folder). Without one, an iso palette is an EFileError.
    using TIsoPaletteSource = std::function<TPalette(TGame game, TSpriteType type)>;
    const TIsoPaletteSource &IsoPaletteSource() const { return m_isoSource; }
    // Drops the iso palette and every picture.
    void SetIsoPaletteSource(TIsoPaletteSource source);
    // Gives the iso palette itself (a caller without a palette folder, such
    // as the fuzz checks); dropped as a source's one is, when the game, the
    // type or the source changes.
    void SetIsoPalette(const TPalette &palette);
    // The iso palette of the sprite's game and type, asked of the source on
    // first use and kept. The source's errors (EFileError when a file cannot
    // be read) pass through, and a failed answer is asked again next time.
    const TPalette &IsoPalette();

    // The most pixel memory one frame's picture (4 bytes a canvas pixel) may
    // take; a larger canvas fails to draw with EMemoryLimit.
    uint64_t PixelMemoryLimit() const { return m_pixelLimit; }
    // EMemoryLimit when a picture of the canvas would pass that limit.
    void CheckCanvasLimit() const;

    // --- pictures ---------------------------------------------------------
    // The palette frame f is drawn with: the iso palette for frame 3 of an
    // iso building, otherwise the sprite's (or the override) with entry 0
    // the transparent colour, the side colour and the luminosity applied.
    void BuildRenderPalette(int f, TPalette &destination);
    // Draws frame f unless its picture is up to date. EMemoryLimit when the
    // canvas is too large to draw; a failed iso palette read propagates (the
    // picture then holds the background fill and counts as drawn).
    void RenderFrame(int f);
    // The picture of frame f: 3 bytes (B, G, R) a canvas pixel, and 0, 127 or
    // 255 a canvas pixel; null when the canvas has no area. Valid until the
    // next call that changes the renderer.
    const uint8_t *GetFrameRGB(int f);
    // Frame f as RGBA (R, G, B, alpha; 4 bytes a canvas pixel) into rgba,
    // drawn over frame under when under >= 0: the bytes the two pictures give
    // with OverlayPNG (the frame's pixels whose alpha is not 0 over the
    // other), made in one pass from the stored pixels without drawing or
    // keeping the pictures. Does nothing when f is not a frame or the canvas
    // has no area; fails as RenderFrame does, before rgba is touched.
    void DrawRGBA(int f, int under, uint8_t *rgba);
    const uint8_t *GetFrameAlpha(int f);
    // Fills bitmap with the picture of frame f at canvas size; EMemoryLimit
    // before the bitmap changes when the canvas is too large to draw.
    void CopyFrameToBitmap(int f, TBitmap24 &bitmap);
    // Marks the picture of frame f out of date (it is drawn again into the
    // same buffers when next asked for), or drops the pictures of every frame.
    void InvalidateFrame(int f);
    void InvalidateFrames();
    // Drops the picture of frame f and gives its memory back.
    void FreeFrameCaches(int f);
    // The same for frame f and its shadow frame (TSHP::ShadowFrameOf), the
    // two pictures a frame drawn over its shadow takes.
    void FreeFrameAndShadow(int f);
    // Whether frame f has a picture that is up to date: drawn, and drawn from
    // the sprite's present palette, game, type and canvas (for tests of the
    // caches).
    bool IsCached(int f) const;
    // How many pictures the renderer has drawn since it was made (for tests
    // that a change redraws only what it touched).
    uint64_t DrawCount() const { return m_drawCount; }

private:
    struct TCache {
        std::vector<uint8_t> RGB;   // 3 bytes a canvas pixel
        std::vector<uint8_t> Alpha; // 1 byte a canvas pixel
        bool Valid = false;
    };
    // What the pictures were drawn from: every field of the sprite but its
    // frames (a field added to the sprite counts too) and the frame count; a
    // difference drops them all.
    struct TKey {
        TSHPFields Fields;
        size_t FrameCount = 0;
        bool operator==(const TKey &) const = default;
    };

    // The drawing palette of every frame but an iso building's frame 3, and
    // what it was made from: made again only when one of those changes, not
    // for every frame drawn (the luminosity costs 240 colour conversions).
    struct TRenderPalette {
        TPalette Source{};
        TGame Game = TD;
        bool RemapEnabled = false;
        TRGB RemapColour{};
        int16_t Ambient = 0;
        bool Valid = false;
        TPalette Palette{};
    };
    static TKey KeyOf(const TSHP &sprite);
    // The drawing palette of frame f and the colour (packed as PackRGB) and
    // alpha of every index in its picture.
    void FrameTables(int f, TPalette &palette, uint32_t *colours, uint8_t *alphas);

    void CheckKey();
    TCache &Cache(int f);

    const TSHP *m_sprite = nullptr;
    uint64_t m_pixelLimit;
    TRGB m_remapColour = RGBTriple(255, 0, 0);
    bool m_remapEnabled = false;
    bool m_transparentShadows = false;
    int16_t m_ambient = 0;
    std::optional<TPalette> m_paletteOverride;
    TIsoPaletteSource m_isoSource;
    std::unique_ptr<TPalette> m_isoPalette;
    TKey m_key;
    TRenderPalette m_renderPalette;
    std::vector<TCache> m_caches;
    uint64_t m_drawCount = 0;
};

} // namespace korvane
