// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QTimer>

#include <array>

namespace korvane::viewer {

// The frame stepper of every animated view (the main window, the open
// dialog's preview, the Colour Switcher's preview, the sprite map import
// preview): a timer that sends Tick every Interval milliseconds while it
// plays, and the wrap-around arithmetic of stepping through a cycle of
// frames. The player keeps no frame of its own: each view keeps the frame it
// shows (its track bar, its document, its counter) and answers Tick by
// showing the next one.
class TFramePlayer : public QObject {
    Q_OBJECT
public:
    // The speed every view starts with.
    static constexpr int DefaultInterval = 200; // ms

    // One item of the animation speed menus (the main window's and the
    // Colour Switcher's preview's).
    struct TSpeed {
        const char *Caption;
        int Interval; // timer interval in ms
    };
    // The speeds the menus offer; DefaultInterval is among them.
    static const std::array<TSpeed, 12> Speeds;

    explicit TFramePlayer(QObject *parent = nullptr, int interval = DefaultInterval);

    // Milliseconds between ticks; a change takes effect at once, also while
    // playing, and leaves the running state as it was.
    void SetInterval(int milliseconds);
    int Interval() const { return m_timer.interval(); }

    // Starts the ticks: the first comes a whole interval from now, also when
    // already playing (a view that shows something new starts its interval
    // afresh).
    void Play();
    // Stops the ticks; does nothing while stopped.
    void Stop();
    bool Playing() const { return m_timer.isActive(); }

    // The timer behind the ticks (the player's child), for tests and for
    // views that show its state.
    QTimer &Timer() { return m_timer; }
    const QTimer &Timer() const { return m_timer; }

    // The frame after frame in a cycle of count frames (0 .. count - 1): frame
    // + 1, or 0 once that reaches count (also for a frame beyond the cycle,
    // and always 0 for an empty cycle).
    static int NextFrame(int frame, int count);
    // The frame before frame: frame - 1, or the last of the cycle (count - 1)
    // below 0; 0 for an empty cycle.
    static int PreviousFrame(int frame, int count);

signals:
    // The timer ran out: the view shows its next frame.
    void Tick();

private:
    QTimer m_timer;
};

} // namespace korvane::viewer
