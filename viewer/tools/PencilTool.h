// SPDX-License-Identifier: MIT
#pragma once

#include "DrawingTool.h"
#include "ToolLoop.h"

namespace korvane::viewer {

// Pencil (B): a dab of the brush size at the press, then a line of dabs to
// each point the pointer moves to; the stroke from press to release is one
// undo step "Pencil".
class TPencilTool : public TDrawingTool {
public:
    TTool Kind() const override { return TTool::Pencil; }

    void Press(TToolLoop &loop, TToolStroke &stroke, Qt::KeyboardModifiers) override
    {
        stroke.Index = StrokeIndex(stroke.Index);
        stroke.Stroke = loop.NextStroke();
        const TCanvasPoint p = stroke.Start;
        const int size = loop.BrushSize();
        const uint8_t index = stroke.Index;
        loop.Push(
            Name(), stroke.Frame, [=](TFramePainter &painter) { painter.Dab(p, size, index); }, stroke.Stroke);
    }

    void Move(TToolLoop &loop, TToolStroke &stroke, TCanvasPoint from, Qt::KeyboardModifiers) override
    {
        const TCanvasPoint p = stroke.Last;
        const int size = loop.BrushSize();
        const uint8_t index = stroke.Index;
        loop.Push(
            Name(), stroke.Frame, [=](TFramePainter &painter) { painter.Line(from, p, size, index); }, stroke.Stroke);
    }

    void Release(TToolLoop &, const TToolStroke &, TCanvasPoint, Qt::KeyboardModifiers) override {}

protected:
    // The undo step's name.
    virtual QString Name() const { return QStringLiteral("Pencil"); }
    // The index drawn with, given the button's.
    virtual uint8_t StrokeIndex(uint8_t buttonIndex) const { return buttonIndex; }
};

} // namespace korvane::viewer
