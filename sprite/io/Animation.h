// SPDX-License-Identifier: MIT
// Animated previews of a sprite: an animated GIF (giflib) and an animated PNG
// (APNG chunks written over zlib), each frame the picture the window shows
// for it (MakeFramePNG with a renderer: palette, side colour, luminosity,
// transparent shadows, each frame over its shadow frame when asked) on a
// transparent
// background, enlarged by a whole factor, looping forever. Shared by
// Korvane's window and korvane-cli.
#pragma once

#include "PNGHelpers.h"
#include "Render.h"
#include "SHP.h"
#include "Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane {

struct TGIFOutput;

// The window's animation speed: 5 frames a second (200 ms a frame).
inline constexpr double DefaultFramesPerSecond = 5;
// The speeds an animation may have: a delay fits both formats' 16-bit fields.
inline constexpr double MinFramesPerSecond = 0.1;
inline constexpr double MaxFramesPerSecond = 100;
// The largest enlargement of an animation.
inline constexpr int MaxAnimationScale = 64;

struct TAnimationOptions {
    double FramesPerSecond = DefaultFramesPerSecond; // MinFramesPerSecond to MaxFramesPerSecond
    int Scale = 1;                                   // 1 to MaxAnimationScale, nearest neighbour
    bool Shadows = false;                            // each frame over its shadow frame, as "Draw Shadows"
};

// The frames the window's animation plays, in order: with shadows drawn and a
// TS or RA2 sprite of type building (any of the four) or unit, the first half
// of the frames only (each is drawn over its shadow frame); otherwise all.
std::vector<int> AnimationFrameNumbers(const TSHP &sprite, bool shadows);

// How long each of count frames stays, in units of 1/unitsPerSecond seconds,
// at framesPerSecond: frame i ends at round(unitsPerSecond * (i + 1) / fps),
// so the delays add up to the exact running time (5 FPS: 20 hundredths of a
// second each). Every delay is at least 1.
std::vector<int> FrameDelays(int count, double framesPerSecond, int unitsPerSecond);

// image enlarged scale times in both directions, each pixel copied into a
// scale x scale square. scale 1 returns a copy.
TPNGImage ScaleNearest(const TPNGImage &image, int scale);

// The picture frame f of the animation shows: MakeFramePNG(renderer, f,
// options.Shadows) enlarged by options.Scale. ESpriteError for a canvas
// without area; the renderer's errors (a missing iso palette) pass through.
TPNGImage AnimationFrame(TRenderer &renderer, int f, const TAnimationOptions &options);

// Why options can't make an animation of sprite, or "" when they can: no
// frames, a canvas without area, a speed or scale out of range, an enlarged
// canvas the formats can't hold (GIF: 65535 pixels a side), or an enlarged
// picture (4 bytes a pixel) that passes pixelLimit.
std::string AnimationProblem(const TSHP &sprite, const TAnimationOptions &options,
                             uint64_t pixelLimit = DefaultPixelMemoryLimit);

// --- GIF -----------------------------------------------------------------------

// Writes an animated GIF89a of width x height pixels, frame by frame, looping
// forever (NETSCAPE2.0 with loop count 0). Each frame covers the whole
// picture, has its own colour table and is cleared to transparent before the
// next one (disposal "restore to background"), so frames never mix.
//
// GIF has one transparent colour and no partial transparency: a pixel of
// alpha 0 becomes transparent and every other pixel is drawn opaque in its
// own colour (a translucent shadow as solid shadow colour). A frame has 255
// colours besides transparency; a frame of more (possible only for frame 3 of
// an iso building drawn over its shadow, two palettes at once) keeps its 255
// most frequent colours and draws the others in the nearest of those.
class TGIFWriter {
public:
    // Starts the file on stream (the header, the screen and the loop count).
    // ESpriteError for a side outside 1 to 65535.
    TGIFWriter(TStream &stream, int width, int height);
    ~TGIFWriter();
    TGIFWriter(const TGIFWriter &) = delete;
    TGIFWriter &operator=(const TGIFWriter &) = delete;

    // Adds a frame of exactly the picture's size shown for delay hundredths
    // of a second (0 to 65535). ESpriteError for another size.
    void AddFrame(const TPNGImage &frame, int delay);
    // Ends the file. The stream's errors pass through; after a failure the
    // stream holds a partial file.
    void Finish();

private:
    void Check(int result);

    std::unique_ptr<TGIFOutput> m_output;
    void *m_gif = nullptr; // GifFileType
    int m_width = 0;
    int m_height = 0;
};

// The colours (0x00RRGGBB) a GIF frame's colour table gets for frame, and the
// table index of every pixel: alpha 0 is index 0 (the transparent entry),
// everything else an opaque colour from index 1 on, in the order of first
// appearance, reduced to 255 colours as TGIFWriter describes.
struct TGIFFrameColours {
    std::vector<uint32_t> Colours; // entry 0 is the transparent entry (black)
    std::vector<uint8_t> Indices;  // Width * Height
};
TGIFFrameColours GIFFrameColours(const TPNGImage &frame);

// The whole animation of the renderer's sprite as a GIF
// (AnimationFrameNumbers, FrameDelays in hundredths, AnimationFrame), drawn
// with the renderer's settings, one frame's picture at a time (each is
// dropped from the renderer once added). ESpriteError with AnimationProblem
// (the renderer's PixelMemoryLimit() as the limit) before anything is
// written, and for a renderer without a sprite; the renderer's and the
// stream's errors pass through.
void WriteAnimatedGIF(TRenderer &renderer, const TAnimationOptions &options, TStream &stream);
// The same into a file, through WriteFileReplacing.
void SaveAnimatedGIF(TRenderer &renderer, const TAnimationOptions &options, const std::string &path);

// --- APNG ----------------------------------------------------------------------

// Writes an animated PNG of width x height 8-bit RGBA pixels and frameCount
// frames, looping forever (acTL with 0 plays): frame 0 is the default image
// (IDAT), which readers without animation show; every frame covers the
// whole picture and replaces it (fcTL blend "source", dispose "none"), alpha
// kept exactly.
class TAPNGWriter {
public:
    // Writes the signature, IHDR and acTL. ESpriteError for a side outside 1
    // to 2^31 - 1 or a frame count below 1.
    TAPNGWriter(TStream &stream, int width, int height, int frameCount);
    // Adds the next frame, shown for delayNumerator / delayDenominator
    // seconds (each 0 to 65535). ESpriteError for another size or a frame more
    // than announced.
    void AddFrame(const TPNGImage &frame, int delayNumerator, int delayDenominator);
    // Writes IEND. ESpriteError when fewer frames were added than announced.
    void Finish();

private:
    void WriteChunk(const char *type, const std::vector<uint8_t> &data);

    TStream &m_stream;
    int m_width = 0;
    int m_height = 0;
    int m_frameCount = 0;
    int m_framesWritten = 0;
    uint32_t m_sequence = 0;
};

// The whole animation of sprite as an APNG, delays in milliseconds
// (FrameDelays with 1000 units). Fails like WriteAnimatedGIF.
void WriteAnimatedPNG(TRenderer &renderer, const TAnimationOptions &options, TStream &stream);
void SaveAnimatedPNG(TRenderer &renderer, const TAnimationOptions &options, const std::string &path);

} // namespace korvane
