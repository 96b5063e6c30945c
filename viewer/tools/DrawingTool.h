// SPDX-License-Identifier: MIT
#pragma once

#include "Draw.h"
#include "DrawingActions.h"

#include <QCursor>
#include <QString>

#include <cstdint>
#include <optional>

namespace korvane::viewer {

class TToolLoop;

// One press-to-release of a button on the sprite, as the tool loop keeps it
// for the tool that took the press.
struct TToolStroke {
    int Frame = 0;      // the frame drawn on: the document's frame at the press
    uint8_t Index = 0;  // the palette index the button draws with
    int Button = 0;     // 0 left, 1 right (the palette panel's button numbers)
    TCanvasPoint Start; // where the button went down
    TCanvasPoint Last;  // where the pointer was last seen with it down
    int Stroke = 0;     // the undo steps of one stroke merge by it (0: none)
};

// A drawing tool of the window. The tool loop (TToolLoop) turns the mouse
// events on the sprite into these calls, in canvas pixels, and gives the tool
// what it draws with: the document's undo history for drawing steps of the
// library (TFramePainter), the overlay for what is only shown while dragging,
// the selection and the palette panel.
class TDrawingTool {
public:
    TDrawingTool() = default;
    TDrawingTool(const TDrawingTool &) = delete;
    TDrawingTool &operator=(const TDrawingTool &) = delete;
    virtual ~TDrawingTool() = default;

    // Which tool of the Tools menu this is.
    virtual TTool Kind() const = 0;
    // Whether the tool follows the pointer from the press to the release:
    // the loop then keeps the stroke and calls Move and Release.
    virtual bool FollowsPointer() const { return true; }
    // The left or right button went down at stroke.Start on a sprite with
    // frames; stroke is the one the loop keeps (the tool may set its index
    // and stroke number).
    virtual void Press(TToolLoop &loop, TToolStroke &stroke, Qt::KeyboardModifiers modifiers) = 0;
    // The pointer moved from `from` to stroke.Last with the button down.
    virtual void Move(TToolLoop &loop, TToolStroke &stroke, TCanvasPoint from, Qt::KeyboardModifiers modifiers) = 0;
    // The button went up at p (the loop has cleared the overlay's previews).
    virtual void Release(TToolLoop &loop, const TToolStroke &stroke, TCanvasPoint p,
                         Qt::KeyboardModifiers modifiers) = 0;
    // What the tool was dragging is dropped (another tool, another sprite).
    virtual void Cancel() {}
    // The pointer over the sprite while the tool is chosen; none keeps the
    // view's own.
    virtual std::optional<QCursor> Cursor() const { return std::nullopt; }
    // The status bar text for canvas pixel p under the pointer.
    virtual QString StatusText(const TToolLoop &loop, TCanvasPoint p) const;
};

} // namespace korvane::viewer
