// SPDX-License-Identifier: MIT
#include "DrawingOverlay.h"

#include <QPainter>
#include <QPen>

namespace korvane::viewer {

// Paints the drawing marks in a widget that takes no mouse events and has no background of its
// own. The setters store what to show and ask for a repaint; paintEvent then draws the stored
// state in layers. Positions are kept in canvas pixels and go through PixelRect at paint time, so
// a resize needs no new data, but nothing appears until SetCanvas has given a canvas with an area.
TDrawingOverlay::TDrawingOverlay(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DrawingOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void TDrawingOverlay::SetCanvas(QSize canvas)
{
    m_canvas = canvas;
    update();
}

void TDrawingOverlay::SetGrid(bool on)
{
    if (m_grid == on)
        return;
    m_grid = on;
    update();
}

void TDrawingOverlay::SetPreview(std::vector<TCanvasPoint> pixels, QColor colour)
{
    m_preview = std::move(pixels);
    m_previewColour = colour;
    update();
}

void TDrawingOverlay::SetSelection(TCanvasRect selection)
{
    m_selection = selection;
    update();
}

void TDrawingOverlay::SetFloating(const QImage &picture, TCanvasPoint at)
{
    m_floating = picture;
    m_floatingAt = at;
    update();
}

QRect TDrawingOverlay::PixelRect(int x, int y) const
{
    if (m_canvas.isEmpty())
        return {};
    // The same edges as the stretched picture: pixel x spans from
    // x * width / canvas width to the next one's start.
    const auto edge = [](int i, int size, int canvas) { return int(int64_t(i) * size / canvas); };
    // With a canvas 3 wide shown 10 wide, the edges are 0, 3, 6 and 10: the pixels get widths 3, 3
    // and 4, with no gap or overlap. The product is taken in 64 bits.
    const int left = edge(x, width(), m_canvas.width()), top = edge(y, height(), m_canvas.height());
    // QRect's corner points are inclusive, so the far corner is one less than the next pixel's
    // start.
    return QRect(QPoint(left, top),
                 QPoint(edge(x + 1, width(), m_canvas.width()) - 1, edge(y + 1, height(), m_canvas.height()) - 1));
}

// Later layers cover earlier ones: floating pixels, preview, grid, then the selection frame on
// top.
void TDrawingOverlay::paintEvent(QPaintEvent *)
{
    if (m_canvas.isEmpty())
        return;
    QPainter painter(this);
    if (!m_floating.isNull()) {
        const QRect first = PixelRect(m_floatingAt.X, m_floatingAt.Y);
        const QRect last = PixelRect(m_floatingAt.X + m_floating.width() - 1, m_floatingAt.Y + m_floating.height() - 1);
        painter.drawImage(QRect(first.topLeft(), last.bottomRight()), m_floating);
    }
    if (m_previewColour.alpha() > 0)
        for (const TCanvasPoint p : m_preview)
            painter.fillRect(PixelRect(p.X, p.Y), m_previewColour);
    if (m_grid) {
        painter.setPen(QColor(128, 128, 128, 96));
        // Starts at 1 because only borders between pixels get a line: a canvas 8 wide has 7
        // vertical ones.
        for (int x = 1; x < m_canvas.width(); ++x) {
            const int at = PixelRect(x, 0).left();
            painter.drawLine(at, 0, at, height());
        }
        for (int y = 1; y < m_canvas.height(); ++y) {
            const int at = PixelRect(0, y).top();
            painter.drawLine(0, at, width(), at);
        }
    }
    if (!m_selection.Empty()) {
        const QRect first = PixelRect(m_selection.X, m_selection.Y);
        const QRect last = PixelRect(m_selection.X + m_selection.Width - 1, m_selection.Y + m_selection.Height - 1);
        const QRect frame(first.topLeft(), last.bottomRight());
        // Black dashes over a solid white line keep the frame visible on both dark and light
        // pixels.
        painter.setPen(QPen(Qt::white, 1));
        // A one-pixel pen draws the right and bottom sides just outside the given rectangle, so it
        // is shrunk by one to stay on the selected pixels.
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
    }
}

} // namespace korvane::viewer
