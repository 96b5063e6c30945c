// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <cstdint>
#include <string>

namespace korvane {
struct TBitmap24;
struct TBitmap8;
struct TPNGImage;
class TRenderer;
class TSHP;
} // namespace korvane

namespace korvane::viewer {

// The one adapter between the sprite library's images and QImage. Every
// result is a deep copy that owns its pixels.

// A true-colour image with straight alpha, as a premultiplied ARGB image
// (the format Qt draws fastest).
QImage ToQImage(const TPNGImage &image);
// A 24-bit bitmap (blue, green, red) as an opaque image.
QImage ToQImage(const TBitmap24 &bitmap);
// An 8-bit bitmap as an 8-bit (indexed) image with its 256 colours, opaque.
QImage ToQImage(const TBitmap8 &bitmap);

// The picture of frame f of the renderer's sprite as the renderer draws it
// (MakeFramePNG): colours with the frame's mask as alpha, over its shadow
// frame when shadowWanted. A null image when the canvas has no area or the
// sprite has no frames.
QImage MakeFrameImage(TRenderer &renderer, int f, bool shadowWanted);

// Why frames of sprite can't be drawn within pixelLimit bytes (the renderer
// takes 4 bytes a canvas pixel, MakeFramePNG and the screen copy as much
// again): "its W x H canvas needs N MiB of pixel memory, more than the L MiB
// <allowedTo> may use". Empty when they can. The windows test this before
// drawing, so a sprite too large to draw is reported once, in words, instead
// of failing at every redraw.
QString CanvasTooLargeText(const TSHP &sprite, uint64_t pixelLimit, const QString &allowedTo);

// The 16 x 16 grey checker tile drawn behind sprites (MakeChecker16).
const QImage &Checker16Image();

// Reads a PNG file through the library's reader. ESpriteError (EFileError,
// EMemoryLimit) naming the file when it can't be read.
QImage LoadPNGImage(const std::string &path);

} // namespace korvane::viewer
