// SPDX-License-Identifier: MIT
#pragma once

#include "DrawingTool.h"
#include "ToolLoop.h"

namespace korvane::viewer {

// Fill (G): fills the area of one index around the pixel pressed on, at the
// press, as the undo step "Fill".
class TFillTool : public TDrawingTool {
public:
    TTool Kind() const override { return TTool::Fill; }
    bool FollowsPointer() const override { return false; }

    void Press(TToolLoop &loop, TToolStroke &stroke, Qt::KeyboardModifiers) override
    {
        const TCanvasPoint p = stroke.Start;
        const uint8_t index = stroke.Index;
        loop.Push(QStringLiteral("Fill"), stroke.Frame, [=](TFramePainter &painter) { painter.FloodFill(p, index); });
    }

    void Move(TToolLoop &, TToolStroke &, TCanvasPoint, Qt::KeyboardModifiers) override {}
    void Release(TToolLoop &, const TToolStroke &, TCanvasPoint, Qt::KeyboardModifiers) override {}
};

} // namespace korvane::viewer
