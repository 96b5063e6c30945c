// SPDX-License-Identifier: MIT
// PNG files through libpng's simplified API: the one part of the picture
// helpers that needs libpng, in a file of its own so that a build without
// libpng (the WebAssembly build) leaves it out.
#include "PNGFile.h"
#include "PNGHelpers.h"

#include "Errors.h"
#include "FileWrite.h"

#include <png.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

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
    // Compressed once, into a buffer of the largest size a PNG of the image
    // can have (left uninitialised: libpng writes what it reports). Asking
    // libpng for the size first would compress the image twice.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    const std::unique_ptr<uint8_t[]> encoded(new uint8_t[size]);
    if (!png_image_write_to_memory(&png, encoded.get(), &size, 0, image.Pixels.data(), stride, nullptr))
        throw EFileError("Cannot write file \"" + path + "\". " + png.message);
    WriteFileReplacing(path, std::span<const uint8_t>(encoded.get(), size));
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
