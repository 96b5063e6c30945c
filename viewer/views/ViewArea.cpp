// SPDX-License-Identifier: MIT
#include "ViewArea.h"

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
