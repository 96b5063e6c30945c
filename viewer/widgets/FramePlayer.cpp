// SPDX-License-Identifier: MIT
#include "FramePlayer.h"

#include <algorithm>

namespace korvane::viewer {

// Wraps a repeating timer whose timeouts go out as the Tick signal, and adds two static functions
// for stepping through a frame cycle. The two halves share no state, so stepping works whether or
// not the timer runs.
const std::array<TFramePlayer::TSpeed, 12> TFramePlayer::Speeds = {{
    {"1 FPS (1000ms)", 1000},
    {"1.1 FPS (900ms)", 900},
    {"1.25 FPS (800ms)", 800},
    {"1.3 FPS (700ms)", 700},
    {"1.6 FPS (600ms)", 600},
    {"2 FPS (500ms)", 500},
    {"2.5 FPS (400ms)", 400},
    {"3.3 FPS (300ms)", 300},
    {"5 FPS (200ms)", 200},
    {"10 FPS (100ms)", 100},
    {"20 FPS (50ms)", 50},
    {"40 FPS (25ms)", 25},
}};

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
    return frame + 1 >= count ? 0 : frame + 1;
}

int TFramePlayer::PreviousFrame(int frame, int count)
{
    // Frame 0 of 8 steps back to 7; with a count of 0 the max turns -1 into 0.
    return frame - 1 < 0 ? std::max(count - 1, 0) : frame - 1;
}

} // namespace korvane::viewer
