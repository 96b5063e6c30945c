// SPDX-License-Identifier: MIT
#pragma once

#include "Document.h"
#include "DrawingTool.h"
#include "PalettePanel.h"
#include "ToolLoop.h"

namespace korvane::viewer {

// Eyedropper (I): the left button picks the index under the pointer as the
// palette panel's primary index, the right button as its secondary one, as a
// click on a cell of the panel's grid does. No undo step.
class TEyedropperTool : public TDrawingTool {
public:
    TTool Kind() const override { return TTool::Eyedropper; }
    bool FollowsPointer() const override { return false; }

    void Press(TToolLoop &loop, TToolStroke &stroke, Qt::KeyboardModifiers) override
    {
        const TSHP &sprite = *loop.Document().Sprite();
        const TCanvasPoint p = stroke.Start;
        if (p.X < 0 || p.Y < 0 || p.X >= sprite.Width || p.Y >= sprite.Height)
            return;
        loop.Palette().Pick(stroke.Button, sprite.GetPixelIndex(stroke.Frame, p.X, p.Y));
    }

    void Move(TToolLoop &, TToolStroke &, TCanvasPoint, Qt::KeyboardModifiers) override {}
    void Release(TToolLoop &, const TToolStroke &, TCanvasPoint, Qt::KeyboardModifiers) override {}
};

} // namespace korvane::viewer
