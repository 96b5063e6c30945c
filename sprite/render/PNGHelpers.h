// SPDX-License-Identifier: MIT
// Frames as true-colour images with alpha, the helpers that place such a
// picture in a thumbnail cell, the checker tiles drawn behind sprites, and
// PNG file reading and writing.
#pragma once

#include "Bitmap.h"
#include "Render.h"
#include "SHP.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// A true-colour image with 8-bit alpha: Height rows of Width pixels, each four
// bytes red, green, blue, alpha, rows top to bottom without padding (stride
// Width * 4). The byte order is QImage::Format_RGBA8888, so the windows can
// wrap Pixels without converting. Alpha is straight, not premultiplied.
struct TPNGImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;

    // Resizes to width x height, every pixel (0, 0, 0, 0).
    void SetSize(int width, int height);
    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint8_t *Row(int y) { return Pixels.data() + static_cast<size_t>(y) * Width * 4; }
    const uint8_t *Row(int y) const { return Pixels.data() + static_cast<size_t>(y) * Width * 4; }
    uint8_t *Pixel(int x, int y) { return Row(y) + static_cast<size_t>(x) * 4; }
    const uint8_t *Pixel(int x, int y) const { return Row(y) + static_cast<size_t>(x) * 4; }
};

// Fills png with frame f of the sprite at canvas size: the rendered colours
// (TRenderer::GetFrameRGB) with the frame's mask as alpha (0, 127 or 255). Leaves png as
// it was when the sprite has no frames, its canvas has no area, or f is not a
// frame number. Rendering errors (a missing iso palette) propagate; png is then
// unchanged.
void FrameToPNG(TRenderer &renderer, int f, TPNGImage &png);

// A new image of frame f, drawn over its shadow frame when shadowWanted and
// the sprite has shadow frames and f lies in the first half of the frames.
// None when the canvas has no area; an empty (0 x 0) image when the sprite has
// no frames.
std::optional<TPNGImage> MakeFramePNG(TRenderer &renderer, int f, bool shadowWanted);

// The image MakeFramePNG gives, made in one pass from the stored pixels
// (TRenderer::DrawRGBA) without drawing or keeping the renderer's pictures:
// for the exports, which make every frame's image once. EMemoryLimit before
// anything is allocated when the canvas is too large to draw.
std::optional<TPNGImage> DrawFramePNG(TRenderer &renderer, int f, bool shadowWanted);

// Copies every pixel of top whose alpha is not 0, colour and alpha, onto the
// same place of bottom. Only the area both images cover is touched.
void OverlayPNG(const TPNGImage &top, TPNGImage &bottom);

// A rectangle; Right and Bottom are exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect &, const TRect &) = default;
};

// Where a picture of width x height is drawn (stretched) inside cell: at its
// own size when smaller than the cell both ways, otherwise scaled so that its
// longer side spans the cell, sizes truncated; centred in the cell. Pictures
// are never enlarged.
TRect FitRect(const TRect &cell, int width, int height);

// A new 16 x 16 checker: 8 x 8 squares of grey 200 (top left, bottom right)
// and grey 250.
TBitmap24 MakeChecker16();
// The shared 12 x 12 checker: 6 x 6 squares of grey 25 (top left, bottom
// right) and grey 62. Made on first use, lives until the program ends.
const TBitmap24 &Checker12();

} // namespace korvane
