// SPDX-License-Identifier: MIT
#include "FramePlayer.h"

#include <algorithm>

namespace korvane::viewer {

// Turns the timeouts of one QTimer into Tick signals; the stepping functions are static and
// independent of the timer.
TFramePlayer::TFramePlayer(QObject *parent, int interval) : QObject(parent), m_timer(this)
{
    setObjectName(QStringLiteral("FramePlayer"));
    m_timer.setObjectName(QStringLiteral("AnimateTimer"));
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &TFramePlayer::Tick);
}

void TFramePlayer::SetInterval(int milliseconds)
{
    m_timer.setInterval(milliseconds);
}

void TFramePlayer::Play()
{
    m_timer.start();
}

void TFramePlayer::Stop()
{
    m_timer.stop();
}

int TFramePlayer::NextFrame(int frame, int count)
{
    // In a cycle of 8, frame 6 gives 7 and frame 7 gives 0.
    return frame + 1 >= count ? 0 : frame + 1;
}

int TFramePlayer::PreviousFrame(int frame, int count)
{
    // Without max, an empty cycle would give -1.
    return frame - 1 < 0 ? std::max(count - 1, 0) : frame - 1;
}

} // namespace korvane::viewer
