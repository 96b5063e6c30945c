// SPDX-License-Identifier: MIT
#pragma once

#include "Draw.h"
#include "DrawingActions.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QLabel;

namespace korvane {
class TRenderer;
}

namespace korvane::viewer {

class TDocument;
class TDrawingOverlay;
class TImageView;
class TPalettePanel;
class TToolLoop;
class TViewArea;

// The drawing tools of the main window: filters the mouse events on the
// sprite image of a view area and hands them, in canvas pixels, to the tool
// loop (TToolLoop), which calls the tool chosen in the Tools menu (one class
// a tool, behind TDrawingTool); the tools make drawing steps of the library
// (TFramePainter) on the document's current frame, each pushed on the
// document's history as a TDrawCommand named after its tool ("Pencil",
// "Eraser", "Line", "Rectangle", "Fill", "Move"); the selection's commands
// push "Cut", "Paste" and "Delete". A pencil or eraser stroke from press to
// release, a fill, a paste and a move are one step each.
//
// The left button draws with the palette panel's primary index, the right
// button with its secondary one (the eraser with 0); on a shadow frame the
// library puts the shadow index. The eyedropper picks the index under the
// pointer into the palette panel; the middle button pans the view with any
// tool.
//
// It also shows what drawing needs beside the sprite: the pixel grid at 4x
// and above, the line, rectangle and selection being dragged (a
// TDrawingOverlay over the sprite image), the previous frame faintly under
// the current one while "Onion Skin" is down, and the tool's status text for
// the canvas pixel under the pointer (its x, y, index and colour) in
// StatusLabel, which the window puts in its status bar.
//
// The selection is a rectangle of the canvas: Copy puts its indices on the
// clipboard (as a picture for other programs too), Cut and Delete clear it to
// 0, Paste puts the clipboard's indices at its top-left corner (the canvas's
// without one), index 0 transparent, and selects them. A picture from another
// program is mapped to the nearest palette index (IndicesFromRGBA), its
// transparent pixels to 0.
//
// The mouse and clipboard operations are plain methods that tests call with
// canvas points; the event filter on the sprite image only converts. Errors
// of the event handlers are reported through failed.
class TDrawingTools : public QObject {
    Q_OBJECT
public:
    TDrawingTools(TDocument &document, TRenderer &renderer, TViewArea &view, TPalettePanel &palette,
                  QObject *parent = nullptr);
    ~TDrawingTools() override;

    TDrawingActions &Actions() const { return *m_actions; }
    QLabel &StatusLabel() const { return *m_status; }
    TDrawingOverlay &Overlay() const { return *m_overlay; }
    TImageView &OnionView() const { return *m_onion; }

    TTool Tool() const { return m_actions->CurrentTool(); }
    TCanvasRect Selection() const;
    // Selects rect, the part inside the canvas.
    void SetSelection(TCanvasRect rect);
    // The canvas pixel under pos of the sprite image (any side of the
    // canvas: points outside it are clipped by the tools).
    TCanvasPoint CanvasPointAt(const QPoint &pos) const;

    // --- the mouse, in canvas pixels ----------------------------------------------
    // The left or right button went down at p (others are ignored).
    void Press(Qt::MouseButton button, TCanvasPoint p, Qt::KeyboardModifiers modifiers = {});
    // The pointer moved to p with the button down.
    void Drag(TCanvasPoint p, Qt::KeyboardModifiers modifiers = {});
    // The button went up at p: a line, rectangle or move is drawn now.
    void Release(TCanvasPoint p, Qt::KeyboardModifiers modifiers = {});
    // Whether a button is down on the sprite.
    bool Dragging() const;

    // --- the selection -------------------------------------------------------------
    void CopySelection();
    void CutSelection();
    void DeleteSelection();
    void PasteClipboard();

    // The current tool's status text for canvas pixel p: "x 12, y 34:
    // Index: 32 (0x20), RGB: (12,34,56)" for the pixel of the current frame,
    // with the colours it is drawn with; empty outside the canvas or without
    // a sprite.
    QString StatusText(TCanvasPoint p) const;

signals:
    void failed(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool HasFrames() const;
    // The pointer over the sprite image as the chosen tool wants it.
    void ApplyCursor();
    bool MouseEvent(QEvent *event);
    template <class F> void Guarded(F &&f);
    // The overlay, the grid and the onion skin after any change of the
    // document or the view.
    void Refresh();
    void RefreshOnion();
    void SpriteReplaced();

    TDocument &m_document;
    TRenderer &m_renderer;
    TViewArea &m_view;
    QWidget *m_image = nullptr; // the view area's sprite image, whose events are filtered
    TPalettePanel &m_palette;
    TDrawingActions *m_actions;
    TDrawingOverlay *m_overlay;
    TImageView *m_onion;
    QLabel *m_status;
    std::unique_ptr<TToolLoop> m_loop;
    // The indices last copied and the clipboard serial they went out with:
    // pasted as they are while the clipboard still holds them.
    TBitmap8 m_clip;
    QString m_clipKey;
    int m_clipSerial = 0;
    // Middle-button panning: where it started and the scroll bars then.
    std::optional<QPoint> m_panFrom;
    std::optional<TCanvasPoint> m_pointer; // the canvas pixel under the pointer, while over the image
    QPoint m_panScroll;
};

} // namespace korvane::viewer
