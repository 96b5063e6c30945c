// SPDX-License-Identifier: MIT
#pragma once

#include "DrawingOverlay.h"
#include "DrawingTool.h"
#include "ToolLoop.h"

#include <vector>

namespace korvane::viewer {

// Line (L): drag from one end to the other; the line of dabs of the brush
// size shows on the overlay while dragged and is drawn at the release as the
// undo step "Line".
class TLineTool : public TDrawingTool {
public:
    TTool Kind() const override { return TTool::Line; }

    void Press(TToolLoop &loop, TToolStroke &stroke, Qt::KeyboardModifiers) override { Show(loop, stroke); }

    void Move(TToolLoop &loop, TToolStroke &stroke, TCanvasPoint, Qt::KeyboardModifiers) override
    {
        Show(loop, stroke);
    }

    void Release(TToolLoop &loop, const TToolStroke &stroke, TCanvasPoint p, Qt::KeyboardModifiers) override
    {
        const TCanvasPoint start = stroke.Start;
        const int size = loop.BrushSize();
        const uint8_t index = stroke.Index;
        loop.Push(QStringLiteral("Line"), stroke.Frame,
                  [=](TFramePainter &painter) { painter.Line(start, p, size, index); });
    }

    // The pixels of the dabs of size along the line from a to b.
    static std::vector<TCanvasPoint> DabbedLine(TCanvasPoint a, TCanvasPoint b, int size)
    {
        std::vector<TCanvasPoint> pixels;
        for (const TCanvasPoint p : LinePoints(a, b)) {
            const TCanvasRect dab = DabRect(p, size);
            for (int y = dab.Y; y < dab.Y + dab.Height; ++y)
                for (int x = dab.X; x < dab.X + dab.Width; ++x)
                    pixels.push_back({x, y});
        }
        return pixels;
    }

private:
    static void Show(TToolLoop &loop, const TToolStroke &stroke)
    {
        loop.Overlay().SetPreview(DabbedLine(stroke.Start, stroke.Last, loop.BrushSize()),
                                  loop.PreviewColour(stroke.Index));
    }
};

} // namespace korvane::viewer
