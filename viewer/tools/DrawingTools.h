// SPDX-License-Identifier: MIT
#pragma once

#include "Draw.h"
#include "DrawingActions.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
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
class TViewArea;

// The drawing tools of the main window: turns mouse events on the sprite
// image of a view area into drawing steps of the library (TFramePainter) on
// the document's current frame, each pushed on the document's history as a
// TDrawCommand named after its tool ("Pencil", "Eraser", "Line", "Rectangle",
// "Fill", "Move", "Cut", "Paste", "Delete"). A pencil or eraser stroke from
// press to release, a fill, a paste and a move are one step each.
//
// The left button draws with the palette panel's primary index, the right
// button with its secondary one (the eraser with 0); on a shadow frame the
// library puts the shadow index. The eyedropper leaves the click to the
// palette panel, which picks the index under it, as a click on the sprite
// always did; the middle button pans the view with any tool.
//
// It also shows what drawing needs beside the sprite: the pixel grid at 4x
// and above, the line, rectangle and selection being dragged (a
// TDrawingOverlay over the sprite image), the previous frame faintly under
// the current one while "Onion Skin" is down, and the canvas x, y, index and
// colour under the pointer in StatusLabel, which the window puts in its
// status bar.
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

    TDrawingActions &Actions() const { return *m_actions; }
    QLabel &StatusLabel() const { return *m_status; }
    TDrawingOverlay &Overlay() const { return *m_overlay; }
    TImageView &OnionView() const { return *m_onion; }

    TTool Tool() const { return m_actions->CurrentTool(); }
    TCanvasRect Selection() const { return m_selection; }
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
    bool Dragging() const { return m_drag.has_value(); }

    // --- the selection -------------------------------------------------------------
    void CopySelection();
    void CutSelection();
    void DeleteSelection();
    void PasteClipboard();

    // "x 12, y 34: Index: 32 (0x20), RGB: (12,34,56)" for canvas pixel p of
    // the current frame, with the colours it is drawn with; empty outside
    // the canvas or without a sprite.
    QString StatusText(TCanvasPoint p) const;

signals:
    void failed(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct TDrag {
        TTool Tool = TTool::Pencil;
        int Frame = 0;
        uint8_t Index = 0; // the palette index the button draws with
        TCanvasPoint Start;
        TCanvasPoint Last;
        int Stroke = 0; // the pencil's and eraser's pieces merge by it
        bool MovesSelection = false;
        QImage Floating; // the selected pixels being moved
    };

    bool HasFrames() const;
    void Push(const QString &name, int frame, std::function<void(TFramePainter &)> paint, int stroke = 0);
    // The colour a preview of index shows on the current frame.
    QColor PreviewColour(uint8_t index) const;
    void ShowPreview(TCanvasPoint p, Qt::KeyboardModifiers modifiers);
    bool MouseEvent(QEvent *event);
    template <class F> void Guarded(F &&f);
    // The pixels of the selection as a picture of the render colours,
    // index 0 transparent.
    QImage SelectionPicture() const;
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
    std::optional<TDrag> m_drag;
    TCanvasRect m_selection;
    int m_strokes = 0;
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
