// SPDX-License-Identifier: MIT
// Pixel drawing on one frame of a sprite: pencil dabs and strokes, the
// eraser, lines, rectangles, the flood fill and rectangular selections
// (copy, paste, move, delete), all by palette index. Every step records the
// pixels it changed and the frame's box before and after, so a window can
// undo and redo it keeping nothing else; the free functions are the same
// steps as one call each, for scripts and tests.
#pragma once

#include "Bitmap.h"
#include "SHP.h"

#include <cstdint>
#include <vector>

namespace korvane {

// A pixel of the canvas, counted from its top-left corner.
struct TCanvasPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TCanvasPoint &, const TCanvasPoint &) = default;
};

// A rectangle of Width x Height canvas pixels from (X, Y); empty when a side
// is 0 or less.
struct TCanvasRect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool Contains(int x, int y) const { return x >= X && y >= Y && x < X + Width && y < Y + Height; }
    // The rectangle with the corners a and b, both inside it.
    static TCanvasRect FromCorners(TCanvasPoint a, TCanvasPoint b);
    // The common part (empty when there is none).
    TCanvasRect Intersected(const TCanvasRect &other) const;
    // The smallest rectangle holding both; an empty one adds nothing.
    TCanvasRect United(const TCanvasRect &other) const;
    friend bool operator==(const TCanvasRect &, const TCanvasRect &) = default;
};

// The pencil's and the eraser's sizes: a square of 1 to 8 pixels a side.
inline constexpr int MinBrushSize = 1;
inline constexpr int MaxBrushSize = 8;

// The pixels of the line from a to b, both ends included, one a step along
// the longer axis (Bresenham), starting at a.
std::vector<TCanvasPoint> LinePoints(TCanvasPoint a, TCanvasPoint b);
// The square a dab of size pixels (clamped to 1..8) at p covers: p and
// (size - 1) / 2 pixels to its left and above it, the rest to its right and
// below.
TCanvasRect DabRect(TCanvasPoint p, int size);
// The pixels of the rectangle with the corners a and b: its outline (each
// pixel once, row by row), or every pixel when filled.
std::vector<TCanvasPoint> RectanglePoints(TCanvasPoint a, TCanvasPoint b, bool filled);

// The index a tool puts on frame f for index: on a shadow frame
// (TSHP::IsShadowFrame) every non-zero index becomes ShadowFrameIndex, so a
// shadow never gets a colour; elsewhere index itself.
uint8_t PaintIndex(const TSHP &sprite, int f, uint8_t index);

// A frame's box and whether it has pixels: what a step changes of a frame
// besides its pixels.
struct TFrameBox {
    uint16_t X = 0;
    uint16_t Y = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    bool Present = false;
    static TFrameBox Of(const TSHPFrame &frame);
    friend bool operator==(const TFrameBox &, const TFrameBox &) = default;
};

// One pixel whose index a step changed, at canvas (X, Y).
struct TPixelChange {
    uint16_t X = 0;
    uint16_t Y = 0;
    uint8_t Before = 0;
    uint8_t After = 0;
    friend bool operator==(const TPixelChange &, const TPixelChange &) = default;
};

// What a step did to one frame: its box before and after, and every pixel
// whose index differs, once each, row by row. Nothing else of the frame is
// kept: an undo record of the size of what was drawn.
struct TFrameChange {
    int Frame = 0;
    TFrameBox BoxBefore;
    TFrameBox BoxAfter;
    std::vector<TPixelChange> Pixels;
    // The step changed nothing: no pixel and not the box.
    bool Empty() const { return Pixels.empty() && BoxBefore == BoxAfter; }
    // The memory the record holds.
    size_t Bytes() const { return sizeof(*this) + Pixels.size() * sizeof(TPixelChange); }
};

// Takes the step back: the frame, as the step left it, becomes what it was
// before (box, presence and pixels).
void UndoFrameChange(TSHP &sprite, const TFrameChange &change);
// Does the step again on the frame as it was before the step.
void RedoFrameChange(TSHP &sprite, const TFrameChange &change);
// Makes first the record of first and then next, a step done on the same
// frame right after it: the box before first and after next, each pixel's
// first Before and last After; a pixel that ends as it began drops out.
void MergeFrameChanges(TFrameChange &first, const TFrameChange &next);

// Draws on frame f of a sprite. Every call clips to the canvas (points
// outside it draw nothing), puts PaintIndex of the index given, and grows the
// frame's box to hold each non-zero pixel it draws; index 0 outside the box
// changes nothing, the frame being 0 there already. Finish ends the step:
// when anything changed, the box shrinks to the smallest one holding every
// non-zero pixel (TSHP::CropFrame, the box the imports give), and the record
// of the step is returned. The sprite must outlive the painter and change
// only through it until Finish. EAssertionFailed for a frame out of range.
class TFramePainter {
public:
    TFramePainter(TSHP &sprite, int f);

    void Plot(TCanvasPoint p, uint8_t index);
    // A square of size pixels at p (DabRect).
    void Dab(TCanvasPoint p, int size, uint8_t index);
    // Dabs of size pixels along LinePoints(a, b).
    void Line(TCanvasPoint a, TCanvasPoint b, int size, uint8_t index);
    // One pixel wide outline, or every pixel when filled.
    void Rectangle(TCanvasPoint a, TCanvasPoint b, bool filled, uint8_t index);
    // Every pixel of rect inside the canvas (index 0: the selection's Delete).
    void FillRect(TCanvasRect rect, uint8_t index);
    // The 4-connected area of the canvas around seed whose pixels have
    // seed's index, all of it, where outside the box counts as index 0.
    void FloodFill(TCanvasPoint seed, uint8_t index);
    // Puts clip's indices with its top-left corner at p; index 0 of clip is
    // transparent and leaves the frame's pixel as it is.
    void Paste(const TBitmap8 &clip, TCanvasPoint p);
    // Moves the pixels of rect by (dx, dy): rect becomes 0, then what it held
    // is pasted at its new place (index 0 transparent).
    void Move(TCanvasRect rect, int dx, int dy);

    // The index at canvas (x, y) as drawn so far; 0 outside the canvas.
    uint8_t At(int x, int y) const;
    // Ends the step (see the class) and returns its record. The painter is
    // done: further calls draw nothing that any record holds.
    TFrameChange Finish();

private:
    TCanvasRect Box() const;
    // The index at (x, y) before the step.
    uint8_t Before(int x, int y) const;
    // Makes the box hold area (the part inside the canvas).
    void Grow(const TCanvasRect &area);
    // Sets a pixel inside the canvas; one that changes lies inside the box.
    void Set(int x, int y, uint8_t index);
    // Sets every pixel of area inside the canvas.
    void FillInside(const TCanvasRect &area, uint8_t index);

    TSHP &m_sprite;
    int m_frame;
    TSHPFrame &m_pixels;
    TCanvasRect m_canvas;
    // The frame before the step: its box and its pixels (the whole box), and
    // how many pixels it stored.
    TFrameBox m_boxBefore;
    size_t m_storedBefore;
    std::vector<uint8_t> m_original;
};

// The indices of rect of frame f, the part inside the canvas, as a picture
// with the sprite's palette as its colour table; an empty picture when rect
// lies outside the canvas.
TBitmap8 CopyFrameRect(const TSHP &sprite, int f, TCanvasRect rect);

// The steps as single calls: each draws on frame f as TFramePainter does and
// returns the record of the step.
TFrameChange DrawDab(TSHP &sprite, int f, TCanvasPoint p, int size, uint8_t index);
TFrameChange DrawLine(TSHP &sprite, int f, TCanvasPoint a, TCanvasPoint b, int size, uint8_t index);
TFrameChange DrawRectangle(TSHP &sprite, int f, TCanvasPoint a, TCanvasPoint b, bool filled, uint8_t index);
TFrameChange FloodFill(TSHP &sprite, int f, TCanvasPoint seed, uint8_t index);
TFrameChange ClearRect(TSHP &sprite, int f, TCanvasRect rect);
TFrameChange PasteIndices(TSHP &sprite, int f, const TBitmap8 &clip, TCanvasPoint p);
TFrameChange MoveRect(TSHP &sprite, int f, TCanvasRect rect, int dx, int dy);

} // namespace korvane
