// SPDX-License-Identifier: MIT
#pragma once

#include "DrawingOverlay.h"
#include "DrawingTool.h"
#include "ToolLoop.h"

namespace korvane::viewer {

// Rectangle (U): drag corner to corner, the outline (with Shift held, the
// filled rectangle) showing on the overlay; drawn at the release as the undo
// step "Rectangle", filled when Shift is held then.
class TRectangleTool : public TDrawingTool {
public:
    TTool Kind() const override { return TTool::Rectangle; }

    void Press(TToolLoop &loop, TToolStroke &stroke, Qt::KeyboardModifiers modifiers) override
    {
        Show(loop, stroke, modifiers);
    }

    void Move(TToolLoop &loop, TToolStroke &stroke, TCanvasPoint, Qt::KeyboardModifiers modifiers) override
    {
        Show(loop, stroke, modifiers);
    }

    void Release(TToolLoop &loop, const TToolStroke &stroke, TCanvasPoint p, Qt::KeyboardModifiers modifiers) override
    {
        const bool filled = modifiers.testFlag(Qt::ShiftModifier);
        const TCanvasPoint start = stroke.Start;
        const uint8_t index = stroke.Index;
        loop.Push(QStringLiteral("Rectangle"), stroke.Frame,
                  [=](TFramePainter &painter) { painter.Rectangle(start, p, filled, index); });
    }

private:
    static void Show(TToolLoop &loop, const TToolStroke &stroke, Qt::KeyboardModifiers modifiers)
    {
        loop.Overlay().SetPreview(RectanglePoints(stroke.Start, stroke.Last, modifiers.testFlag(Qt::ShiftModifier)),
                                  loop.PreviewColour(stroke.Index));
    }
};

} // namespace korvane::viewer
