// SPDX-License-Identifier: MIT
#include "ViewArea.h"

#include <QLabel>
#include <QResizeEvent>

namespace korvane::viewer {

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
    m_backgroundImage->move(0, 0);
    m_shpImage->move(0, 0);
    m_shpImage->raise();
    setWidget(m_canvas);
    FitCanvas();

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
    return !m_message->isHidden();
}

void TViewArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    PlaceMessage();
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
    m_canvas->resize(m_backgroundImage->size().expandedTo(m_shpImage->size()));
}

} // namespace korvane::viewer
