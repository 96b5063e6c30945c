// SPDX-License-Identifier: MIT
#include "PNGHelpers.h"

#include "Errors.h"

#include <algorithm>
#include <cstring>

namespace korvane {

// Negative sizes become 0, so Pixels holds exactly Width * Height * 4 bytes afterwards: 3 x 2
// gives 24. Old contents are cleared even when the size stays the same.
void TPNGImage::SetSize(int width, int height)
{
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    Pixels.assign(static_cast<size_t>(Width) * Height * 4, 0);
}

// ---------------------------------------------------------------------------
// Frames as images.

namespace {

// One picture pixel as RGBA: rgb points at the renderer's B, G, R; the
// fourth byte read (the next pixel's) is dropped.
inline uint32_t PackRGBA(const uint8_t *rgb, uint8_t alpha)
{
    uint32_t bgr = 0;
    std::memcpy(&bgr, rgb, 4);
    const uint32_t b = bgr & 0xFF, g = (bgr >> 8) & 0xFF, r = (bgr >> 16) & 0xFF;
    return r | (g << 8) | (b << 16) | (uint32_t(alpha) << 24);
}

inline void StoreRGBA(uint8_t *out, uint32_t rgba)
{
    // Byte by byte in memory order: R, G, B, A.
    out[0] = static_cast<uint8_t>(rgba);
    out[1] = static_cast<uint8_t>(rgba >> 8);
    out[2] = static_cast<uint8_t>(rgba >> 16);
    out[3] = static_cast<uint8_t>(rgba >> 24);
}

// count pixels of pictures (B, G, R and alpha) into RGBA, in one pass: where
// the top picture's alpha is not 0 its pixel, elsewhere the bottom's (the
// top alone when bottom is null). The last pixel reads its three bytes
// only: the byte after it is not the picture's.
void PicturesToRGBA(const uint8_t *rgb, const uint8_t *alpha, const uint8_t *bottomRGB, const uint8_t *bottomAlpha,
                    size_t count, uint8_t *out)
{
    if (count == 0)
        return;
    const size_t last = count - 1;
    for (size_t i = 0; i < last; ++i) {
        const bool top = bottomRGB == nullptr || alpha[i] != 0;
        const uint32_t rgba = top ? PackRGBA(rgb + i * 3, alpha[i]) : PackRGBA(bottomRGB + i * 3, bottomAlpha[i]);
        StoreRGBA(out + i * 4, rgba);
    }
    const bool top = bottomRGB == nullptr || alpha[last] != 0;
    const uint8_t *from = top ? rgb + last * 3 : bottomRGB + last * 3;
    uint8_t *to = out + last * 4;
    to[0] = from[2];
    to[1] = from[1];
    to[2] = from[0];
    to[3] = top ? alpha[last] : bottomAlpha[last];
}

// Sizes png to the canvas without clearing it: every byte is written next.
void SizeForCanvas(TPNGImage &png, int width, int height)
{
    png.Width = width;
    png.Height = height;
    png.Pixels.resize(static_cast<size_t>(width) * height * 4);
}

} // namespace

void FrameToPNG(TRenderer &renderer, int f, TPNGImage &png)
{
    if (!renderer.Sprite())
        return;
    const TSHP &sprite = *renderer.Sprite();
    if (sprite.FrameCount() == 0 || f < 0 || f >= sprite.FrameCount() || sprite.Width <= 0 || sprite.Height <= 0)
        return;
    // Render first: a failure leaves png as it was.
    const uint8_t *rgb = renderer.GetFrameRGB(f);
    const uint8_t *alpha = renderer.GetFrameAlpha(f);
    SizeForCanvas(png, sprite.Width, sprite.Height);
    PicturesToRGBA(rgb, alpha, nullptr, nullptr, static_cast<size_t>(png.Width) * png.Height, png.Pixels.data());
}

std::optional<TPNGImage> MakeFramePNG(TRenderer &renderer, int f, bool shadowWanted)
{
    if (!renderer.Sprite())
        return std::nullopt;
    const TSHP &sprite = *renderer.Sprite();
    if (sprite.Width <= 0 || sprite.Height <= 0)
        return std::nullopt;
    const int shadowFrame = sprite.ShadowFrameOf(f);
    TPNGImage frame;
    if (shadowWanted && shadowFrame >= 0) {
        // The frame over its shadow frame (as OverlayPNG of the two images),
        // made in one pass from both pictures. The shadow is drawn first, so
        // that a failure is the shadow's, as with the two images.
        renderer.RenderFrame(shadowFrame);
        renderer.RenderFrame(f);
        const uint8_t *shadowRGB = renderer.GetFrameRGB(shadowFrame);
        const uint8_t *shadowAlpha = renderer.GetFrameAlpha(shadowFrame);
        const uint8_t *rgb = renderer.GetFrameRGB(f);
        const uint8_t *alpha = renderer.GetFrameAlpha(f);
        SizeForCanvas(frame, sprite.Width, sprite.Height);
        PicturesToRGBA(rgb, alpha, shadowRGB, shadowAlpha, static_cast<size_t>(frame.Width) * frame.Height,
                       frame.Pixels.data());
        return frame;
    }
    FrameToPNG(renderer, f, frame);
    return frame;
}

std::optional<TPNGImage> DrawFramePNG(TRenderer &renderer, int f, bool shadowWanted)
{
    if (!renderer.Sprite())
        return std::nullopt;
    const TSHP &sprite = *renderer.Sprite();
    if (sprite.Width <= 0 || sprite.Height <= 0)
        return std::nullopt;
    TPNGImage image;
    if (sprite.FrameCount() == 0 || f < 0 || f >= sprite.FrameCount())
        return image;
    // Refused before the image is allocated, as drawing the pictures is.
    renderer.CheckCanvasLimit();
    image.Width = sprite.Width;
    image.Height = sprite.Height;
    image.Pixels.resize(static_cast<size_t>(sprite.Width) * sprite.Height * 4);
    renderer.DrawRGBA(f, shadowWanted ? sprite.ShadowFrameOf(f) : -1, image.Pixels.data());
    return image;
}

// Pixels are replaced, not blended: a top pixel of alpha 127 overwrites an opaque one below it.
void OverlayPNG(const TPNGImage &top, TPNGImage &bottom)
{
    const int width = std::min(top.Width, bottom.Width), height = std::min(top.Height, bottom.Height);
    for (int y = 0; y < height; ++y) {
        const uint8_t *from = top.Row(y);
        // Each image finds its own row, because their widths, and so their strides, may differ.
        uint8_t *to = bottom.Row(y);
        for (size_t x = 0; x < static_cast<size_t>(width); ++x)
            if (from[x * 4 + 3] != 0)
                std::memcpy(to + x * 4, from + x * 4, 4);
    }
}

TRect FitRect(const TRect &cell, int width, int height)
{
    const int cellWidth = cell.Width(), cellHeight = cell.Height();
    int w = width, h = height;
    // A picture as wide or as high as the cell already takes the scaling branch.
    if (!(width < cellWidth && height < cellHeight)) {
        if (width > height) {
            w = cellWidth;
            // Divides as double, since 100 / 200 in integers would be 0. In a 64 x 64 cell, a 200
            // x 100 picture becomes 64 x 32.
            h = static_cast<int>(static_cast<double>(height) / width * cellHeight);
        } else {
            h = cellHeight;
            // A 0 x 0 picture gets here when the cell has no area; the test avoids dividing by
            // zero.
            w = height > 0 ? static_cast<int>(static_cast<double>(width) / height * cellWidth) : 0;
        }
    }
    TRect r;
    r.Left = cell.Left + (cellWidth - w) / 2;
    // An odd remainder leaves the extra pixel below: height 21 in a cell of 64 gives 21 above and
    // 22 below.
    r.Top = cell.Top + (cellHeight - h) / 2;
    r.Right = r.Left + w;
    r.Bottom = r.Top + h;
    return r;
}

namespace {

// Rows of two runs of equal grey, the runs swapped in the lower half.
TBitmap24 MakeChecker(int size, uint8_t first, uint8_t second)
{
    TBitmap24 bitmap;
    bitmap.SetSize(size, size);
    const int half = size / 2;
    for (int y = 0; y < size; ++y) {
        const bool lower = y >= half;
        uint8_t *row = bitmap.Row(y);
        // Grey has three equal bytes, so memset can fill whole pixels.
        std::memset(row, lower ? second : first, static_cast<size_t>(half) * 3);
        std::memset(row + static_cast<size_t>(half) * 3, lower ? first : second, static_cast<size_t>(size - half) * 3);
    }
    return bitmap;
}

} // namespace

TBitmap24 MakeChecker16()
{
    return MakeChecker(16, 200, 250);
}

const TBitmap24 &Checker12()
{
    // Built once, on the first call; later calls return the same bitmap.
    static const TBitmap24 checker = MakeChecker(12, 25, 62);
    return checker;
}

} // namespace korvane
