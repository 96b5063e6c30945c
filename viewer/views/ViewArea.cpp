// SPDX-License-Identifier: MIT
#include "ViewArea.h"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace korvane::viewer {

// Builds a scroll area whose canvas holds two overlapping image views, and calls FitCanvas after
// each size change so that the scroll range covers both. The message label hides or shows on top
// and follows the viewport's geometry. Panning is a small state machine: a middle press sets
// m_panFrom and m_panScroll, moves scroll relative to them, and the release clears m_panFrom. The
// wheel scrolls as usual, or with Ctrl held is turned into zoomWheel signals.
TViewArea::TViewArea(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ScrollBox"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_canvas = new QWidget;
    m_backgroundImage = new TImageView(TImageView::TMode::Tiled, m_canvas);
    m_backgroundImage->setObjectName(QStringLiteral("BackgroundImage"));
    m_shpImage = new TImageView(TImageView::TMode::Stretch, m_canvas);
    m_shpImage->setObjectName(QStringLiteral("SHPImage"));
    m_shpImage->hide();
    // An image view that accepted the middle press would keep it from reaching mousePressEvent
    // here, so no pan could start over a picture.
    m_backgroundImage->SetPassesMiddleButton(true);
    m_shpImage->SetPassesMiddleButton(true);
    m_backgroundImage->move(0, 0);
    m_shpImage->move(0, 0);
    m_shpImage->raise();
    setWidget(m_canvas);
    FitCanvas();

    // A child of the scroll area, not of the canvas, so the message stays put while the canvas
    // scrolls.
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("ViewMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setMargin(24);
    m_message->setAutoFillBackground(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->hide();
}

void TViewArea::ShowMessage(const QString &text)
{
    if (text == m_message->text() && m_message->isHidden() == text.isEmpty())
        return;
    m_message->setText(text);
    m_message->setHidden(text.isEmpty());
    if (!text.isEmpty()) {
        PlaceMessage();
        m_message->raise();
    }
}

QString TViewArea::Message() const
{
    return m_message->isHidden() ? QString() : m_message->text();
}

bool TViewArea::MessageShown() const
{
    // isHidden() reports the explicit hide, so this is true for a set message even before the
    // window itself is shown.
    return !m_message->isHidden();
}

void TViewArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    PlaceMessage();
}

QPoint TViewArea::ScrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TViewArea::SetScrollPosition(const QPoint &position)
{
    // The scroll bars clamp to their range, so a position off the canvas ends at its edge.
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

void TViewArea::CentreCanvas()
{
    SetScrollPosition({horizontalScrollBar()->maximum() / 2, verticalScrollBar()->maximum() / 2});
}

void TViewArea::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // A notch is 120; touch pads send parts of one.
    m_wheelRest += event->angleDelta().y();
    // Division truncates towards zero, so both directions work alike: a rest of 150 gives 1 step
    // and leaves 30, -150 gives -1 and leaves -30.
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps != 0)
        emit zoomWheel(steps, event->position().toPoint());
    event->accept();
}

void TViewArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton) {
        QScrollArea::mousePressEvent(event);
        return;
    }
    m_panFrom = event->globalPosition().toPoint();
    m_panScroll = ScrollPosition();
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void TViewArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_panFrom) {
        QScrollArea::mouseMoveEvent(event);
        return;
    }
    // Measured from the press, not from the last move, so clamping at an edge adds no drift. With
    // scroll x 40 at the press, a pointer 20 pixels further left gives 60.
    SetScrollPosition(m_panScroll - (event->globalPosition().toPoint() - *m_panFrom));
    event->accept();
}

void TViewArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::MiddleButton || !m_panFrom) {
        QScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_panFrom.reset();
    viewport()->unsetCursor();
    event->accept();
}

void TViewArea::PlaceMessage()
{
    m_message->setGeometry(viewport()->geometry());
}

void TViewArea::SetBackgroundSize(const QSize &size)
{
    m_backgroundImage->resize(size);
    FitCanvas();
}

void TViewArea::SetSHPImageSize(const QSize &size)
{
    m_shpImage->resize(size);
    FitCanvas();
}

void TViewArea::FitCanvas()
{
    // Takes the larger width and the larger height separately: 300x100 and 200x150 give 300x150. A
    // hidden sprite image still counts with its size.
    m_canvas->resize(m_backgroundImage->size().expandedTo(m_shpImage->size()));
}

} // namespace korvane::viewer
