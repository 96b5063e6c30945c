// SPDX-License-Identifier: MIT
#include "TrackBar.h"

namespace korvane::viewer {

// Refuses focus by policy, and drops any focus that still arrives after QSlider has handled the
// event.
TSTrackBar::TSTrackBar(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::NoFocus);
    setTickPosition(QSlider::NoTicks);
}

void TSTrackBar::focusInEvent(QFocusEvent *event)
{
    QSlider::focusInEvent(event);
    clearFocus();
}

} // namespace korvane::viewer
