// SPDX-License-Identifier: MIT
#include "ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace korvane::viewer {

// Paints one image into a widget. SetImage stores it and schedules a repaint; paintEvent then gets
// the target from PictureRect, except in Tiled mode, which fills the widget with a brush. Presses
// go out as MouseDown, or on to the parent for a middle button that is passed through.
TImageView::TImageView(TMode mode, QWidget *parent) : QWidget(parent), m_mode(mode)
{
    setAutoFillBackground(false);
}

void TImageView::SetImage(const QImage &image)
{
    m_image = image;
    update();
}

QRect TImageView::PictureRect() const
{
    if (m_image.isNull())
        return {};
    const QSize natural = m_image.size();
    switch (m_mode) {
    case TMode::Stretch:
        // A 100x50 image in a 300x300 widget becomes 300x150, leaving the lower half uncovered.
        return QRect(QPoint(0, 0), natural.scaled(size(), Qt::KeepAspectRatio));
    case TMode::Unscaled:
        return QRect(QPoint(0, 0), natural);
    case TMode::Tiled:
        return rect();
    case TMode::FitCentred: {
        QSize shown = natural;
        if (shown.width() > width() || shown.height() > height())
            shown = natural.scaled(size(), Qt::KeepAspectRatio);
        // A 40x40 image in a 100x60 widget keeps its size and lands at (30, 10).
        return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    }
    case TMode::Fit: {
        const QSize shown = natural.scaled(size(), Qt::KeepAspectRatio);
        return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    }
    }
    return {};
}

void TImageView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    if (m_mode == TMode::Tiled) {
        painter.fillRect(rect(), QBrush(m_image));
        return;
    }
    const QRect target = PictureRect();
    const bool shrinking = target.width() < m_image.width() || target.height() < m_image.height();
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          (m_mode == TMode::FitCentred || m_mode == TMode::Fit) && shrinking);
    painter.drawImage(target, m_image);
}

void TImageView::mousePressEvent(QMouseEvent *event)
{
    if (m_passesMiddleButton && event->button() == Qt::MiddleButton) {
        // Qt offers an ignored mouse press to the parent widget next; accepting it would end it
        // here.
        event->ignore();
        return;
    }
    emit MouseDown(event->button(), event->position().toPoint());
    event->accept();
}

} // namespace korvane::viewer
