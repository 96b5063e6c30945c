// SPDX-License-Identifier: MIT
#pragma once

#include "Draw.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <vector>

namespace korvane::viewer {

// What the drawing tools show over the zoomed sprite, none of it part of the
// sprite: the pixel grid, the pixels a line or rectangle would draw while it
// is dragged, the selection's frame and the selected pixels while they are
// dragged to a new place. A transparent widget over the sprite image that
// lets every mouse event through; it covers its parent and is scaled as the
// picture is (the parent's size over the canvas size).
class TDrawingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit TDrawingOverlay(QWidget *parent);

    // The canvas size in sprite pixels; the grid and the marks are placed by
    // it. An empty canvas shows nothing.
    void SetCanvas(QSize canvas);
    // Grid lines between the pixels while on (the controller switches it on
    // only at 4x and above).
    void SetGrid(bool on);
    // The pixels a tool would draw, in one colour (transparent: none).
    void SetPreview(std::vector<TCanvasPoint> pixels, QColor colour);
    // The selection's frame (empty: none).
    void SetSelection(TCanvasRect selection);
    // Selected pixels floating at a new place (a null picture: none), drawn
    // at the zoom with the top-left corner at canvas pixel at.
    void SetFloating(const QImage &picture, TCanvasPoint at);

    bool GridShown() const { return m_grid; }
    const std::vector<TCanvasPoint> &Preview() const { return m_preview; }
    TCanvasRect Selection() const { return m_selection; }
    // The widget rectangle of canvas pixel (x, y).
    QRect PixelRect(int x, int y) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize m_canvas;
    bool m_grid = false;
    std::vector<TCanvasPoint> m_preview;
    QColor m_previewColour;
    TCanvasRect m_selection;
    QImage m_floating;
    TCanvasPoint m_floatingAt;
};

} // namespace korvane::viewer
