// SPDX-License-Identifier: MIT
#include "FrameImage.h"

#include "Bitmap.h"
#include "PNGHelpers.h"
#include "SHP.h"

#include <QPainter>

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

QImage MakeCheckerBitmap(int width, int height)
{
    const QImage &tile = Checker16Image();
    QImage bitmap((width / tile.width() + 2) * tile.width(), (height / tile.height() + 2) * tile.height(),
                  QImage::Format_RGB32);
    QPainter painter(&bitmap);
    for (int y = 0; y < bitmap.height(); y += tile.height())
        for (int x = 0; x < bitmap.width(); x += tile.width())
            painter.drawImage(x, y, tile);
    return bitmap;
}

QImage LoadPNGImage(const std::string &path)
{
    return ToQImage(LoadPNGFile(path));
}
