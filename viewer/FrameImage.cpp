// SPDX-License-Identifier: MIT
#include "FrameImage.h"

#include "Bitmap.h"
#include "PNGHelpers.h"
#include "SHP.h"

namespace korvane::viewer {

// Turns the library's pixel buffers into QImages for the viewer. Each ToQImage lays a QImage over
// the caller's pixels without copying them, then converts to another format, which makes an image
// with its own memory. The frame, checker and file helpers all pass through these overloads.
QImage ToQImage(const TPNGImage &image)
{
    if (image.Empty())
        return {};
    const QImage view(image.Pixels.data(), image.Width, image.Height, image.Width * 4, QImage::Format_RGBA8888);
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ToQImage(const TBitmap24 &bitmap)
{
    if (bitmap.Width <= 0 || bitmap.Height <= 0)
        return {};
    // The stride is given because rows are packed: 5 pixels take 15 bytes, not the 16 Qt would
    // assume.
    const QImage view(bitmap.Data.data(), bitmap.Width, bitmap.Height, bitmap.Width * 3, QImage::Format_BGR888);
    return view.convertToFormat(QImage::Format_RGB32);
}

QImage MakeFrameImage(TSHP &sprite, int f, bool shadowWanted)
{
    const std::optional<TPNGImage> png = MakeFramePNG(sprite, f, shadowWanted);
    return png ? ToQImage(*png) : QImage();
}

const QImage &Checker16Image()
{
    static const QImage tile = ToQImage(MakeChecker16());
    return tile;
}

QImage LoadPNGImage(const std::string &path)
{
    return ToQImage(LoadPNGFile(path));
}

} // namespace korvane::viewer
