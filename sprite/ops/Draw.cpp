// SPDX-License-Identifier: MIT
#include "Draw.h"

#include "Errors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace korvane {

// --- geometry -------------------------------------------------------------------

TCanvasRect TCanvasRect::FromCorners(TCanvasPoint a, TCanvasPoint b)
{
    // Both corners belong to the rectangle, hence the + 1, and they may come in any order: (5, 2)
    // and (3, 2) give X 3, Y 2, Width 3, Height 1.
    const int left = std::min(a.X, b.X), top = std::min(a.Y, b.Y);
    return {left, top, std::max(a.X, b.X) - left + 1, std::max(a.Y, b.Y) - top + 1};
}

// Right and bottom are exclusive, so rectangles that merely touch share nothing and give the
// default rectangle.
TCanvasRect TCanvasRect::Intersected(const TCanvasRect &other) const
{
    const int left = std::max(X, other.X), top = std::max(Y, other.Y);
    const int right = std::min(X + Width, other.X + other.Width), bottom = std::min(Y + Height, other.Y + other.Height);
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

// The smallest rectangle around both, including any gap between them. An empty side is ignored,
// since its position would otherwise stretch the result.
TCanvasRect TCanvasRect::United(const TCanvasRect &other) const
{
    if (other.Empty())
        return *this;
    if (Empty())
        return other;
    const int left = std::min(X, other.X), top = std::min(Y, other.Y);
    const int right = std::max(X + Width, other.X + other.Width), bottom = std::max(Y + Height, other.Y + other.Height);
    return {left, top, right - left, bottom - top};
}

// Bresenham's line in any direction, from a to b with both ends included. From (0, 0) to (3, 1) it
// gives (0, 0), (1, 0), (2, 1), (3, 1); equal ends give one point.
std::vector<TCanvasPoint> LinePoints(TCanvasPoint a, TCanvasPoint b)
{
    const int dx = std::abs(b.X - a.X), dy = -std::abs(b.Y - a.Y);
    // When the ends share a coordinate its step is set to -1 but never applied, as that axis never
    // moves.
    const int sx = a.X < b.X ? 1 : -1, sy = a.Y < b.Y ? 1 : -1;
    std::vector<TCanvasPoint> points;
    points.reserve(static_cast<size_t>(std::max(dx, -dy)) + 1);
    int error = dx + dy;
    for (TCanvasPoint p = a;;) {
        points.push_back(p);
        if (p == b)
            break;
        // Taken once before both tests, so that the first correction of error does not influence
        // the second. When both tests hold, the step is diagonal.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.X += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.Y += sy;
        }
    }
    return points;
}

TCanvasRect DabRect(TCanvasPoint p, int size)
{
    size = std::clamp(size, MinBrushSize, MaxBrushSize);
    // An odd size is centred on p; an even one reaches one pixel further right and down. Size 4
    // puts 1 pixel before p and 2 after it.
    const int before = (size - 1) / 2;
    return {p.X - before, p.Y - before, size, size};
}

// Visits each pixel of the rectangle once, row by row, so the corners are not repeated. A 4 x 3
// outline gives 10 points.
std::vector<TCanvasPoint> RectanglePoints(TCanvasPoint a, TCanvasPoint b, bool filled)
{
    const TCanvasRect r = TCanvasRect::FromCorners(a, b);
    std::vector<TCanvasPoint> points;
    for (int y = r.Y; y < r.Y + r.Height; ++y) {
        const bool edgeRow = filled || y == r.Y || y == r.Y + r.Height - 1;
        for (int x = r.X; x < r.X + r.Width; ++x)
            if (edgeRow || x == r.X || x == r.X + r.Width - 1)
                points.push_back({x, y});
    }
    return points;
}

// Index 0 passes unchanged so that erasing works on shadow frames too; any other index becomes
// ShadowFrameIndex there.
uint8_t PaintIndex(const TSHP &sprite, int f, uint8_t index)
{
    return index != 0 && sprite.IsShadowFrame(f) ? ShadowFrameIndex : index;
}

// --- frame boxes and change records ------------------------------------------------

TFrameBox TFrameBox::Of(const TSHPFrame &frame)
{
    return {frame.X, frame.Y, frame.Width, frame.Height, frame.Present};
}

namespace {

// Does not look at Present; callers that care test it or HasPixels first.
TCanvasRect RectOf(const TFrameBox &box)
{
    return {box.X, box.Y, box.Width, box.Height};
}

TSHPFrame &CheckedFrame(TSHP &sprite, int f)
{
    if (f < 0 || f >= sprite.FrameCount())
        throw EAssertionFailed("Drawing - frame " + std::to_string(f) + " out of range", "Draw");
    return sprite.GetFrame(f);
}

// Gives the frame the box given, keeping the pixels the old and the new box
// share; the rest of the new box is 0.
void Rebox(TSHPFrame &frame, const TFrameBox &box)
{
    // One factor is widened before multiplying, because the product of two 16-bit sizes can exceed
    // an int.
    std::vector<uint8_t> pixels(size_t(box.Width) * box.Height, 0);
    if (frame.HasPixels()) {
        const TCanvasRect shared = RectOf(TFrameBox::Of(frame)).Intersected(RectOf(box));
        for (int y = shared.Y; y < shared.Y + shared.Height; ++y) {
            // Rows are counted from the frame's old top. A stored row can be shorter than the box
            // is wide when the pixels end early, so what is missing stays 0.
            const std::span<const uint8_t> row = frame.StoredRow(static_cast<size_t>(y - frame.Y));
            const auto from = static_cast<size_t>(shared.X - frame.X);
            if (from >= row.size())
                continue;
            std::memcpy(pixels.data() + size_t(y - box.Y) * box.Width + size_t(shared.X - box.X), row.data() + from,
                        std::min(row.size() - from, static_cast<size_t>(shared.Width)));
        }
    }
    // The box is replaced only after the copying, which still needs the old position and row
    // width.
    frame.X = box.X;
    frame.Y = box.Y;
    frame.Width = box.Width;
    frame.Height = box.Height;
    frame.Present = box.Present;
    frame.Pixels = std::move(pixels);
}

// Sets the frame to one side of a change: through a box holding both sides,
// where every changed pixel lies (a pixel that is non-zero on a side lies in
// that side's box).
void ApplyChange(TSHP &sprite, const TFrameChange &change, bool after)
{
    TSHPFrame &frame = CheckedFrame(sprite, change.Frame);
    const TFrameBox &target = after ? change.BoxAfter : change.BoxBefore;
    const TCanvasRect both = RectOf(change.BoxBefore).United(RectOf(change.BoxAfter));
    Rebox(frame, TFrameBox{static_cast<uint16_t>(both.X), static_cast<uint16_t>(both.Y),
                           static_cast<uint16_t>(both.Width), static_cast<uint16_t>(both.Height), true});
    // The pixels are indexed relative to the joined box, so a point outside it must be skipped or
    // the write would miss its row or the buffer.
    for (const TPixelChange &p : change.Pixels)
        if (both.Contains(p.X, p.Y))
            frame.Pixels[size_t(p.Y - both.Y) * both.Width + size_t(p.X - both.X)] = after ? p.After : p.Before;
    // Cuts the frame down to the wanted side's box and restores its Present flag. What is cut off
    // is 0 on that side.
    Rebox(frame, target);
}

} // namespace

// Expects the frame as the change left it: only changed pixels are recorded, the others are taken
// from the frame itself.
void UndoFrameChange(TSHP &sprite, const TFrameChange &change)
{
    ApplyChange(sprite, change, false);
}

// Expects the frame in the state before the change, as UndoFrameChange leaves it.
void RedoFrameChange(TSHP &sprite, const TFrameChange &change)
{
    ApplyChange(sprite, change, true);
}

// Makes two successive changes of one frame into a single one, kept in first. The box before stays
// first's, the box after is next's.
void MergeFrameChanges(TFrameChange &first, const TFrameChange &next)
{
    first.BoxAfter = next.BoxAfter;
    std::vector<TPixelChange> merged;
    merged.reserve(first.Pixels.size() + next.Pixels.size());
    // Both lists run row by row; a pixel in both keeps first's Before and
    // next's After.
    const auto key = [](const TPixelChange &p) { return (uint32_t(p.Y) << 16) | p.X; };
    auto a = first.Pixels.cbegin();
    auto b = next.Pixels.cbegin();
    while (a != first.Pixels.cend() || b != next.Pixels.cend()) {
        TPixelChange p;
        // The end tests come before the keys are compared, so neither iterator is read past its
        // list.
        if (b == next.Pixels.cend() || (a != first.Pixels.cend() && key(*a) < key(*b))) {
            p = *a++;
        } else if (a == first.Pixels.cend() || key(*b) < key(*a)) {
            p = *b++;
        } else {
            p = *a++;
            p.After = (b++)->After;
        }
        // A pixel that went from 5 to 7 and back to 5 is no change and is dropped; the merged list
        // can therefore end up empty.
        if (p.Before != p.After)
            merged.push_back(p);
    }
    first.Pixels = std::move(merged);
}

// --- the painter -----------------------------------------------------------------------

TFramePainter::TFramePainter(TSHP &sprite, int f)
    : m_sprite(sprite), m_frame(f),
      m_pixels(CheckedFrame(sprite, f)), m_canvas{0, 0, std::max(sprite.Width, 0), std::max(sprite.Height, 0)},
      m_boxBefore(TFrameBox::Of(m_pixels)), m_storedBefore(m_pixels.Pixels.size())
{
    // Drawing indexes the pixels by row and box width, which needs the whole box stored. The
    // stored size was noted before this, so Finish can restore a shortened end.
    if (m_pixels.HasPixels())
        m_pixels.Expand();
    // Copied after the expansion, so Before can address it by the starting box.
    m_original = m_pixels.Pixels;
}

// Gives an empty rectangle for a frame without pixels, so At, Grow and FloodFill need no case of
// their own for it.
TCanvasRect TFramePainter::Box() const
{
    return m_pixels.HasPixels() ? RectOf(TFrameBox::Of(m_pixels)) : TCanvasRect{};
}

// Reads the frame as drawn so far. Anything outside the canvas counts as 0, even where the box
// holds a pixel.
uint8_t TFramePainter::At(int x, int y) const
{
    if (!m_canvas.Contains(x, y) || !Box().Contains(x, y))
        return 0;
    return m_pixels.Pixels[size_t(y - m_pixels.Y) * m_pixels.Width + size_t(x - m_pixels.X)];
}

// Uses the starting box and the saved copy, so growing the frame's box does not shift what it
// reads.
uint8_t TFramePainter::Before(int x, int y) const
{
    if (!m_boxBefore.Present || !RectOf(m_boxBefore).Contains(x, y))
        return 0;
    return m_original[size_t(y - m_boxBefore.Y) * m_boxBefore.Width + size_t(x - m_boxBefore.X)];
}

// Must run before a non-zero index is set outside the box. It enlarges the box to take in the part
// of area on the canvas, and does nothing when the box already covers it.
void TFramePainter::Grow(const TCanvasRect &area)
{
    const TCanvasRect wanted = area.Intersected(m_canvas);
    if (wanted.Empty() || Box().Intersected(wanted) == wanted)
        return;
    TCanvasRect grown = Box().United(wanted);
    // A box reaching past the canvas (a damaged file) loses what lies
    // outside, which is never shown or saved, rather than pass 65535.
    if (grown.Width > 0xFFFF || grown.Height > 0xFFFF)
        grown = Box().Intersected(m_canvas).United(wanted);
    // Checked before Rebox allocates the new pixels.
    CheckPixelMemory(1, grown.Width, grown.Height, DefaultPixelMemoryLimit, "The drawing");
    Rebox(m_pixels, TFrameBox{static_cast<uint16_t>(grown.X), static_cast<uint16_t>(grown.Y),
                              static_cast<uint16_t>(grown.Width), static_cast<uint16_t>(grown.Height), true});
}

// Neither grows the box nor maps the index: callers have already applied PaintIndex, and Grow for
// a non-zero index. Erasing outside the box is skipped, as At gives 0 there anyway.
void TFramePainter::Set(int x, int y, uint8_t index)
{
    // A pixel that differs is inside the box: a non-zero one was there, or
    // the box grew for the new index.
    if (At(x, y) != index)
        m_pixels.Pixels[size_t(y - m_pixels.Y) * m_pixels.Width + size_t(x - m_pixels.X)] = index;
}

void TFramePainter::FillInside(const TCanvasRect &area, uint8_t index)
{
    const TCanvasRect r = area.Intersected(m_canvas);
    for (int y = r.Y; y < r.Y + r.Height; ++y)
        for (int x = r.X; x < r.X + r.Width; ++x)
            Set(x, y, index);
}

void TFramePainter::Plot(TCanvasPoint p, uint8_t index)
{
    FillRect({p.X, p.Y, 1, 1}, index);
}

void TFramePainter::Dab(TCanvasPoint p, int size, uint8_t index)
{
    FillRect(DabRect(p, size), index);
}

void TFramePainter::FillRect(TCanvasRect rect, uint8_t index)
{
    // Mapped once here, since FillInside writes the index as given. Only a non-zero index needs
    // the box to grow; outside it there is nothing to erase.
    const uint8_t paint = PaintIndex(m_sprite, m_frame, index);
    if (paint != 0)
        Grow(rect);
    FillInside(rect, paint);
}

void TFramePainter::Line(TCanvasPoint a, TCanvasPoint b, int size, uint8_t index)
{
    // The box grows once for the whole line: all points lie between the ends, so the two end dabs
    // span every dab between them.
    const uint8_t paint = PaintIndex(m_sprite, m_frame, index);
    if (paint != 0)
        Grow(DabRect(a, size).United(DabRect(b, size)));
    for (const TCanvasPoint p : LinePoints(a, b))
        FillInside(DabRect(p, size), paint);
}

void TFramePainter::Rectangle(TCanvasPoint a, TCanvasPoint b, bool filled, uint8_t index)
{
    // FillRect maps the index and grows the box itself.
    if (filled) {
        FillRect(TCanvasRect::FromCorners(a, b), index);
        return;
    }
    const uint8_t paint = PaintIndex(m_sprite, m_frame, index);
    if (paint != 0)
        Grow(TCanvasRect::FromCorners(a, b));
    // The corners may lie off the canvas, but Grow covers only the part on it, so points beyond
    // must not reach Set.
    for (const TCanvasPoint p : RectanglePoints(a, b, false))
        if (m_canvas.Contains(p.X, p.Y))
            Set(p.X, p.Y, paint);
}

void TFramePainter::FloodFill(TCanvasPoint seed, uint8_t index)
{
    if (!m_canvas.Contains(seed.X, seed.Y))
        return;
    const uint8_t paint = PaintIndex(m_sprite, m_frame, index);
    const uint8_t target = At(seed.X, seed.Y);
    // Besides saving work this ends the loop: if filling did not change the target pixels, the
    // runs would be pushed again without end. The test uses the mapped index, which is what gets
    // written.
    if (target == paint)
        return;
    // An area of index 0 may reach anywhere on the canvas, one of another
    // index no further than the box.
    if (target == 0)
        Grow(m_canvas);
    // Taken after the growing, so that an area of index 0 is bounded by the canvas and not by the
    // old box.
    const TCanvasRect bounds = Box().Intersected(m_canvas);
    // Scan lines: each popped point fills its run of the row, and the runs
    // of target pixels next to it above and below are pushed once each.
    std::vector<TCanvasPoint> stack{seed};
    while (!stack.empty()) {
        const TCanvasPoint p = stack.back();
        stack.pop_back();
        // A run can be pushed from the row above and the row below; by the second visit it is
        // already filled.
        if (At(p.X, p.Y) != target)
            continue;
        // The pushed point may sit anywhere in its run, so the run is widened both ways before
        // filling.
        int left = p.X, right = p.X;
        while (left > bounds.X && At(left - 1, p.Y) == target)
            --left;
        while (right + 1 < bounds.X + bounds.Width && At(right + 1, p.Y) == target)
            ++right;
        for (int x = left; x <= right; ++x)
            Set(x, p.Y, paint);
        for (const int y : {p.Y - 1, p.Y + 1}) {
            if (y < bounds.Y || y >= bounds.Y + bounds.Height)
                continue;
            // Pushes only the first pixel of each run under the span: with target pixels at x 3, 4
            // and 6 of a span from 3 to 6, it pushes 3 and 6. Only side neighbours connect, not
            // diagonal ones.
            for (int x = left; x <= right; ++x)
                if (At(x, y) == target && (x == left || At(x - 1, y) != target))
                    stack.push_back({x, y});
        }
    }
}

void TFramePainter::Paste(const TBitmap8 &clip, TCanvasPoint p)
{
    const TCanvasRect shown = TCanvasRect{p.X, p.Y, clip.Width, clip.Height}.Intersected(m_canvas);
    // Looks for a non-zero pixel first, so that an all-zero clip leaves the box alone.
    bool opaque = false;
    for (int y = shown.Y; y < shown.Y + shown.Height && !opaque; ++y) {
        // Skips the clip columns left of the canvas: with p.X at -3 the row is read from column 3.
        const uint8_t *row = clip.Row(y - p.Y) + (shown.X - p.X);
        opaque = std::any_of(row, row + shown.Width, [](uint8_t v) { return v != 0; });
    }
    if (!opaque)
        return;
    Grow(shown);
    for (int y = shown.Y; y < shown.Y + shown.Height; ++y) {
        const uint8_t *row = clip.Row(y - p.Y);
        // Index 0 in the clip is transparent and leaves the frame's pixel standing; other indices
        // are mapped for shadow frames one by one.
        for (int x = shown.X; x < shown.X + shown.Width; ++x)
            if (const uint8_t v = row[x - p.X]; v != 0)
                Set(x, y, PaintIndex(m_sprite, m_frame, v));
    }
}

void TFramePainter::Move(TCanvasRect rect, int dx, int dy)
{
    const TCanvasRect from = rect.Intersected(m_canvas);
    if (from.Empty())
        return;
    TBitmap8 clip;
    clip.SetSize(from.Width, from.Height);
    // The pixels are taken out before anything is erased, so source and destination may overlap.
    for (int y = 0; y < from.Height; ++y)
        for (int x = 0; x < from.Width; ++x)
            clip.Row(y)[x] = At(from.X + x, from.Y + y);
    // Erasing must come before pasting, or it would wipe moved pixels that land inside the source.
    // What is moved off the canvas is lost.
    FillInside(from, 0);
    Paste(clip, {from.X + dx, from.Y + dy});
}

// Compares the starting frame with the drawn one and settles the frame's box. It is the last call
// on a painter, as it may give away the saved pixels.
TFrameChange TFramePainter::Finish()
{
    TFrameChange change;
    change.Frame = m_frame;
    change.BoxBefore = m_boxBefore;
    // Covers the old and the current box, so pixels erased and pixels added are both found.
    const TCanvasRect area = (m_boxBefore.Present ? RectOf(m_boxBefore) : TCanvasRect{}).United(Box());
    // Row by row, left to right: MergeFrameChanges depends on this order.
    for (int y = area.Y; y < area.Y + area.Height; ++y)
        for (int x = area.X; x < area.X + area.Width; ++x)
            if (const uint8_t before = Before(x, y), after = At(x, y); before != after)
                change.Pixels.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y), before, after});
    if (change.Pixels.empty()) {
        // Nothing drawn: the frame exactly as it was, its stored end too.
        Rebox(m_pixels, m_boxBefore);
        // Rebox brings back the box and the Present flag; the saved pixels, cut to their former
        // length, then replace its buffer.
        m_pixels.Pixels = std::move(m_original);
        m_pixels.Pixels.resize(m_storedBefore);
    } else {
        m_sprite.CropFrame(m_frame);
    }
    // Read after the crop, so that a redo ends with the same box.
    change.BoxAfter = TFrameBox::Of(m_pixels);
    return change;
}

// --- selections and single calls ------------------------------------------------------------

TBitmap8 CopyFrameRect(const TSHP &sprite, int f, TCanvasRect rect)
{
    TBitmap8 clip;
    for (size_t i = 0; i < clip.Colours.size(); ++i)
        clip.Colours[i] = RGBToColour(sprite.Palette[i]);
    // The clip holds only the part on the canvas, so its pixel (0, 0) is not rect's corner when
    // rect starts left of or above it. An empty part still returns the palette.
    const TCanvasRect r = rect.Intersected({0, 0, std::max(sprite.Width, 0), std::max(sprite.Height, 0)});
    if (r.Empty())
        return clip;
    clip.SetSize(r.Width, r.Height);
    for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x)
            clip.Row(y)[x] = sprite.GetPixelIndex(f, r.X + x, r.Y + y);
    return clip;
}

namespace {

// Runs one drawing call on a painter of its own, so that everything it does ends up in one change
// to undo.
template <class F> TFrameChange Step(TSHP &sprite, int f, F &&draw)
{
    TFramePainter painter(sprite, f);
    draw(painter);
    return painter.Finish();
}

} // namespace

TFrameChange DrawDab(TSHP &sprite, int f, TCanvasPoint p, int size, uint8_t index)
{
    return Step(sprite, f, [&](TFramePainter &painter) { painter.Dab(p, size, index); });
}

TFrameChange DrawLine(TSHP &sprite, int f, TCanvasPoint a, TCanvasPoint b, int size, uint8_t index)
{
    return Step(sprite, f, [&](TFramePainter &painter) { painter.Line(a, b, size, index); });
}

TFrameChange DrawRectangle(TSHP &sprite, int f, TCanvasPoint a, TCanvasPoint b, bool filled, uint8_t index)
{
    return Step(sprite, f, [&](TFramePainter &painter) { painter.Rectangle(a, b, filled, index); });
}

TFrameChange FloodFill(TSHP &sprite, int f, TCanvasPoint seed, uint8_t index)
{
    return Step(sprite, f, [&](TFramePainter &painter) { painter.FloodFill(seed, index); });
}

// Index 0 is not mapped on shadow frames and does not grow the box, so this only takes pixels
// away.
TFrameChange ClearRect(TSHP &sprite, int f, TCanvasRect rect)
{
    return Step(sprite, f, [&](TFramePainter &painter) { painter.FillRect(rect, 0); });
}

// Pastes indices as they are; the clip's colours are not consulted.
TFrameChange PasteIndices(TSHP &sprite, int f, const TBitmap8 &clip, TCanvasPoint p)
{
    return Step(sprite, f, [&](TFramePainter &painter) { painter.Paste(clip, p); });
}

// Erasing the source and pasting at the new place form one change, so they are undone together.
TFrameChange MoveRect(TSHP &sprite, int f, TCanvasRect rect, int dx, int dy)
{
    return Step(sprite, f, [&](TFramePainter &painter) { painter.Move(rect, dx, dy); });
}

} // namespace korvane
