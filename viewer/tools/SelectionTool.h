// SPDX-License-Identifier: MIT
#pragma once

#include "Document.h"
#include "DrawingOverlay.h"
#include "DrawingTool.h"
#include "ToolLoop.h"

#include <QImage>

namespace korvane::viewer {

// Selection (M): a drag outside the selection selects the rectangle from
// corner to corner (a click without a drag selects nothing); a drag inside it
// moves its pixels, floating on the overlay while dragged, as the undo step
// "Move" at the release.
class TSelectionTool : public TDrawingTool {
public:
    TTool Kind() const override { return TTool::Selection; }

    void Press(TToolLoop &loop, TToolStroke &stroke, Qt::KeyboardModifiers) override
    {
        m_moves = loop.Selection().Contains(stroke.Start.X, stroke.Start.Y);
        m_floating = m_moves ? loop.SelectionPicture() : QImage();
        Show(loop, stroke);
    }

    void Move(TToolLoop &loop, TToolStroke &stroke, TCanvasPoint, Qt::KeyboardModifiers) override
    {
        Show(loop, stroke);
    }

    void Release(TToolLoop &loop, const TToolStroke &stroke, TCanvasPoint p, Qt::KeyboardModifiers) override
    {
        const TCanvasPoint start = stroke.Start;
        if (m_moves) {
            const int dx = p.X - start.X, dy = p.Y - start.Y;
            const TCanvasRect from = loop.Selection();
            if (dx != 0 || dy != 0)
                loop.Push(QStringLiteral("Move"), stroke.Frame,
                          [=](TFramePainter &painter) { painter.Move(from, dx, dy); });
            loop.SetSelection({from.X + dx, from.Y + dy, from.Width, from.Height});
        } else {
            loop.SetSelection(p == start ? TCanvasRect{} : TCanvasRect::FromCorners(start, p));
        }
        Cancel();
    }

    void Cancel() override
    {
        m_moves = false;
        m_floating = QImage();
    }

private:
    void Show(TToolLoop &loop, const TToolStroke &stroke) const
    {
        const TCanvasRect selection = loop.Selection();
        const TCanvasPoint p = stroke.Last;
        if (m_moves) {
            loop.Overlay().SetFloating(m_floating,
                                       {selection.X + p.X - stroke.Start.X, selection.Y + p.Y - stroke.Start.Y});
        } else {
            const TSHP &sprite = *loop.Document().Sprite();
            loop.Overlay().SetSelection(
                TCanvasRect::FromCorners(stroke.Start, p).Intersected({0, 0, sprite.Width, sprite.Height}));
        }
    }

    bool m_moves = false; // the press was inside the selection: its pixels move
    QImage m_floating;    // the selected pixels being moved
};

} // namespace korvane::viewer
