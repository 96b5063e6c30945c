// SPDX-License-Identifier: MIT
#include "PNGHelpers.h"

#include "Errors.h"

#include <algorithm>
#include <cstring>

namespace korvane {

void TPNGImage::SetSize(int width, int height)
{
    Width = std::max(width, 0);
    Height = std::max(height, 0);
    Pixels.assign(static_cast<size_t>(Width) * Height * 4, 0);
}

// ---------------------------------------------------------------------------
// Frames as images.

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
    png.SetSize(sprite.Width, sprite.Height);
    const size_t count = static_cast<size_t>(png.Width) * png.Height;
    uint8_t *out = png.Pixels.data();
    for (size_t i = 0; i < count; ++i) {
        out[i * 4] = rgb[i * 3 + 2];
        out[i * 4 + 1] = rgb[i * 3 + 1];
        out[i * 4 + 2] = rgb[i * 3];
        out[i * 4 + 3] = alpha[i];
    }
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
        TPNGImage shadow;
        FrameToPNG(renderer, shadowFrame, shadow);
        FrameToPNG(renderer, f, frame);
        OverlayPNG(frame, shadow);
        return shadow;
    }
    FrameToPNG(renderer, f, frame);
    return frame;
}

void OverlayPNG(const TPNGImage &top, TPNGImage &bottom)
{
    const int width = std::min(top.Width, bottom.Width), height = std::min(top.Height, bottom.Height);
    for (int y = 0; y < height; ++y) {
        const uint8_t *from = top.Row(y);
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
    if (!(width < cellWidth && height < cellHeight)) {
        if (width > height) {
            w = cellWidth;
            h = static_cast<int>(static_cast<double>(height) / width * cellHeight);
        } else {
            h = cellHeight;
            w = height > 0 ? static_cast<int>(static_cast<double>(width) / height * cellWidth) : 0;
        }
    }
    TRect r;
    r.Left = cell.Left + (cellWidth - w) / 2;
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
    static const TBitmap24 checker = MakeChecker(12, 25, 62);
    return checker;
}

} // namespace korvane
