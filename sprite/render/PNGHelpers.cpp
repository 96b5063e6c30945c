// SPDX-License-Identifier: MIT
#include "PNGHelpers.h"

#include "Errors.h"
#include "FileWrite.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace korvane {

namespace fs = std::filesystem;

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
    const int half = sprite.FrameCount() / 2;
    TPNGImage frame;
    if (shadowWanted && sprite.HasShadowFrames() && f >= 0 && f < half) {
        TPNGImage shadow;
        FrameToPNG(renderer, f + half, shadow);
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

// ---------------------------------------------------------------------------
// PNG files.

void SavePNGFile(const TPNGImage &image, const std::string &path)
{
    if (image.Empty() || image.Pixels.size() != static_cast<size_t>(image.Width) * image.Height * 4)
        throw EFileError("Cannot write file \"" + path + "\". The image has no pixels.");
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_RGBA;
    const png_int_32 stride = image.Width * 4;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.Pixels.data(), stride, nullptr))
        throw EFileError("Cannot write file \"" + path + "\". " + png.message);
    std::vector<uint8_t> encoded(size);
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, image.Pixels.data(), stride, nullptr))
        throw EFileError("Cannot write file \"" + path + "\". " + png.message);
    WriteFileReplacing(path, std::span<const uint8_t>(encoded.data(), size));
}

TPNGImage LoadPNGFile(const std::string &path, uint64_t pixelLimit)
{
    return LoadPNGBytes(ReadFileBytes(path), path, pixelLimit);
}

TPNGImage LoadPNGBytes(std::span<const uint8_t> bytes, const std::string &path, uint64_t pixelLimit)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        throw EFileError("Cannot read PNG file \"" + path + "\". " + png.message);
    const uint64_t pixels = uint64_t(png.width) * png.height;
    if (png.width > 0x1FFFFFFF || png.height > 0x7FFFFFFF || pixels * 4 > pixelLimit) {
        png_image_free(&png);
        throw EMemoryLimit("PNG file \"" + path + "\" is too large: " + std::to_string(png.width) + " x " +
                           std::to_string(png.height) + " pixels");
    }
    png.format = PNG_FORMAT_RGBA;
    TPNGImage image;
    image.SetSize(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), static_cast<png_int_32>(png.width * 4), nullptr))
        throw EFileError("Cannot read PNG file \"" + path + "\". " + png.message);
    return image;
}

} // namespace korvane
