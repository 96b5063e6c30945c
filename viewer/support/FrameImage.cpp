// SPDX-License-Identifier: MIT
#include "FrameImage.h"

#include "Bitmap.h"
#include "PNGFile.h"
#include "PNGHelpers.h"
#include "Render.h"
#include "SHP.h"

#include <algorithm>

namespace korvane::viewer {

// Turns pixel buffers of the sprite library into QImages and words the refusal of a canvas over a
// memory limit. The two true-colour overloads lay a QImage over the library's buffer and convert
// it, which makes the copy; the indexed overload copies row by row. MakeFrameImage, Checker16Image
// and LoadPNGImage pass library pictures through these overloads.
QImage ToQImage(const TPNGImage &image)
{
    if (image.Empty())
        return {};
    const QImage view(image.Pixels.data(), image.Width, image.Height, static_cast<qsizetype>(image.Width) * 4,
                      QImage::Format_RGBA8888);
    // The target format must differ from the view's: converting to the same format would hand back
    // an image that still points into the caller's buffer.
    return view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ToQImage(const TBitmap24 &bitmap)
{
    if (bitmap.Width <= 0 || bitmap.Height <= 0)
        return {};
    // The stride is given because these rows are packed, while QImage would assume rows padded to
    // 4 bytes: 5 pixels take 15 bytes here, not 16.
    const QImage view(bitmap.Data.data(), bitmap.Width, bitmap.Height, static_cast<qsizetype>(bitmap.Width) * 3,
                      QImage::Format_BGR888);
    return view.convertToFormat(QImage::Format_RGB32);
}

QImage ToQImage(const TBitmap8 &bitmap)
{
    if (bitmap.Width <= 0 || bitmap.Height <= 0)
        return {};
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_Indexed8);
    QList<QRgb> table;
    table.reserve(static_cast<qsizetype>(bitmap.Colours.size()));
    for (const uint32_t colour : bitmap.Colours)
        table.append(OpaqueColour(colour));
    image.setColorTable(table);
    // Copied by row because QImage pads its scan lines: a row of 5 indices occupies 8 bytes there.
    for (int y = 0; y < bitmap.Height; ++y)
        std::copy_n(bitmap.Row(y), bitmap.Width, image.scanLine(y));
    return image;
}

QImage MakeFrameImage(TRenderer &renderer, int f, bool shadowWanted)
{
    const std::optional<TPNGImage> png = MakeFramePNG(renderer, f, shadowWanted);
    return png ? ToQImage(*png) : QImage();
}

QString CanvasTooLargeText(const TSHP &sprite, uint64_t pixelLimit, const QString &allowedTo)
{
    if (sprite.Width <= 0 || sprite.Height <= 0)
        return {};
    // Widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, too much for 32 bits.
    const uint64_t bytes = uint64_t(sprite.Width) * uint64_t(sprite.Height) * 4;
    if (bytes <= pixelLimit)
        return {};
    constexpr uint64_t MiB = uint64_t(1) << 20;
    // The need is rounded up and the limit down, so the first number shown is the larger one even
    // when they differ by one byte.
    return QStringLiteral("its %1 x %2 canvas needs %3 MiB of pixel memory, more than the %4 MiB %5 may use")
        .arg(sprite.Width)
        .arg(sprite.Height)
        .arg((bytes + MiB - 1) / MiB)
        .arg(pixelLimit / MiB)
        .arg(allowedTo);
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
