// SPDX-License-Identifier: MIT
#include "STrackBar.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

namespace korvane::viewer {

TSTrackBar::TSTrackBar(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::NoFocus);
    setTickPosition(QSlider::NoTicks);
}

int TSTrackBar::ValueAt(int x) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    // The handle's centre travels from half a handle into the groove to half
    // a handle before its end.
    const int span = std::max(groove.width() - handle.width(), 1);
    const int position = std::clamp(x - groove.x() - handle.width() / 2, 0, span);
    return QStyle::sliderValueFromPosition(minimum(), maximum(), position, span, option.upsideDown);
}

void TSTrackBar::focusInEvent(QFocusEvent *event)
{
    QSlider::focusInEvent(event);
    clearFocus();
}

void TSTrackBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && isEnabled()) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const QPoint at = event->position().toPoint();
        // Under the handle now: the press below starts a drag from there.
        if (!handle.contains(at))
            setValue(ValueAt(at.x()));
    }
    QSlider::mousePressEvent(event);
}

} // namespace korvane::viewer
