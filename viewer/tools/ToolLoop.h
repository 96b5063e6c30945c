// SPDX-License-Identifier: MIT
#pragma once

#include "Draw.h"
#include "DrawingTool.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace korvane::viewer {

class TDocument;
class TDrawingActions;
class TDrawingOverlay;
class TPalettePanel;

// A picture of clip in the palette's colours, index 0 transparent: what a
// copy gives other programs and what a moved selection shows while dragged.
QImage ClipImage(const TBitmap8 &clip, const TPalette &palette);

// The tool loop: holds one object of each drawing tool, turns a press, the
// moves and the release of a mouse button on the sprite (in canvas pixels)
// into calls of the tool chosen in the Tools menu, and gives the tools what
// they draw with. A drawing step is pushed on the document's history as a
// TDrawCommand (a call of the library's TFramePainter on one frame), named
// after its tool.
//
// The left button draws with the palette panel's primary index, the right
// button with its secondary one; other buttons are no tool's. One button at a
// time: a press while another is down is ignored.
class TToolLoop {
public:
    TToolLoop(TDocument &document, TPalettePanel &palette, TDrawingActions &actions, TDrawingOverlay &overlay);
    ~TToolLoop();
    TToolLoop(const TToolLoop &) = delete;
    TToolLoop &operator=(const TToolLoop &) = delete;

    // The tool chosen in the Tools menu.
    TDrawingTool &Current() const;

    // --- the mouse ------------------------------------------------------------------
    void Press(Qt::MouseButton button, TCanvasPoint p, Qt::KeyboardModifiers modifiers);
    void Move(TCanvasPoint p, Qt::KeyboardModifiers modifiers);
    void Release(TCanvasPoint p, Qt::KeyboardModifiers modifiers);
    // Drops the stroke under way and every preview.
    void Cancel();
    bool Dragging() const { return m_stroke.has_value(); }
    // The current tool's status text for canvas pixel p.
    QString StatusText(TCanvasPoint p) const { return Current().StatusText(*this, p); }

    // --- what the tools draw with ---------------------------------------------------
    const TDocument &Document() const { return m_document; }
    TPalettePanel &Palette() const { return m_palette; }
    TDrawingOverlay &Overlay() const { return m_overlay; }
    // Whether the document's current frame exists.
    bool HasFrames() const;
    // The brush size of the pencil, the eraser and the line, 1 to 8.
    int BrushSize() const;
    // A new stroke number for merging the steps of one stroke.
    int NextStroke() { return ++m_strokes; }
    // Pushes the drawing step name on frame (merging with the last step of
    // the same stroke number, when not 0).
    void Push(const QString &name, int frame, std::function<void(TFramePainter &)> paint, int stroke = 0);
    // The colour a preview of index shows on the current frame.
    QColor PreviewColour(uint8_t index) const;
    // Clears the overlay's previews (the pixels a tool would draw, the
    // floating selection).
    void ClearPreview() const;
    TCanvasRect Selection() const { return m_selection; }
    // Selects rect, the part inside the canvas.
    void SetSelection(TCanvasRect rect);
    // The pixels of the selection as a picture of the render colours.
    QImage SelectionPicture() const;
    // "x 12, y 34: Index: 32 (0x20), RGB: (12,34,56)" for canvas pixel p of
    // the current frame; empty outside the canvas or without a sprite.
    QString PixelText(TCanvasPoint p) const;

private:
    TDocument &m_document;
    TPalettePanel &m_palette;
    TDrawingActions &m_actions;
    TDrawingOverlay &m_overlay;
    std::array<std::unique_ptr<TDrawingTool>, ToolCount> m_tools;
    std::optional<TToolStroke> m_stroke;
    TCanvasRect m_selection;
    int m_strokes = 0;
};

} // namespace korvane::viewer
