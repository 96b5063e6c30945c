// SPDX-License-Identifier: MIT
// The open dialog's thumbnails, made away from the GUI thread: the making of
// one thumbnail (MakeThumbnail, a plain function any thread may call) and the
// worker that runs it on a thread pool for the files the list asks for.
#pragma once

#include "SHP.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

namespace korvane::viewer {

// What one file gives the list.
struct TThumbnailResult {
    bool IsSprite = true; // false: no reader's test accepts the file (it leaves the list)
    QImage Image;         // null: nothing to draw (no frame, no area, or Error)
    QString Error;        // why a file that passed the test could not be drawn
    TGame Game = TD;      // the game and type the picture was drawn for
    TSpriteType SpriteType = stAnimation;
};

// The thumbnail of the sprite file path: the file tested (IsSHP), loaded in
// one-frame mode (TLoadOptions::OneFrame) into a sprite of its own, drawn by
// a renderer of its own as frame 0 over its shadow, shadows transparent, with
// the automatic palette from paletteDir unless the file brought its own;
// scaled down, keeping its proportions, to fit maxSize when larger. Loads and
// pictures beyond pixelLimit are the file's error. Never throws; nothing is
// kept between calls, so one file's game, type or palette never reaches the
// next. Safe to call from any thread.
TThumbnailResult MakeThumbnail(const std::string &path, const std::string &paletteDir, uint64_t pixelLimit,
                               QSize maxSize);

// Makes the thumbnails the list asks for on threads of its own pool and hands
// each one to the GUI thread (signal Made). Lives on the GUI thread; every
// public method is called there.
//
// Requests are served newest first, so the cells on screen come before those
// scrolled past; of more than MaxQueued waiting requests the oldest are
// dropped (their cells ask again when painted). Cancel starts a new batch:
// the waiting requests are dropped, and what the running ones make is thrown
// away, so a folder left behind never reaches the list.
class TThumbnailWorker : public QObject {
    Q_OBJECT
public:
    static constexpr size_t MaxQueued = 256;
    // The most pixel memory one thumbnail's load or picture may take, whatever
    // the dialog allows: a canvas of 8192 x 8192 (4 bytes a pixel).
    static constexpr uint64_t ThumbnailPixelLimit = uint64_t(256) << 20;

    using TMaker = std::function<TThumbnailResult(const std::string &path)>;

    explicit TThumbnailWorker(QObject *parent = nullptr);
    // Drops the waiting requests and waits for the running ones.
    ~TThumbnailWorker() override;

    // Where the automatic palettes come from, the largest picture kept, and
    // the dialog's pixel memory limit (ThumbnailPixelLimit when lower); each
    // request keeps the settings it was made with.
    void SetPaletteDir(const std::string &folder);
    void SetMaxSize(QSize size);
    void SetPixelMemoryLimit(uint64_t bytes);
    // Replaces MakeThumbnail (tests: a maker that waits, or counts threads).
    void SetMaker(TMaker maker);

    // Asks for the thumbnail of slot, the file path; nothing when the slot is
    // waiting or being made already in this batch.
    void Request(int slot, const QString &path);
    bool IsRequested(int slot) const;
    // A new batch (see above).
    void Cancel();
    // Nothing waiting, running or on its way to the GUI thread.
    bool Idle() const;
    // Runs the GUI thread's events until Idle or timeoutMs passed; whether
    // it became idle. For tests and benchmarks.
    bool WaitForIdle(int timeoutMs = 30000);
    // How many files passed the test and were loaded for a thumbnail.
    int MadeCount() const;

signals:
    // A thumbnail of the present batch, on the GUI thread.
    void Made(int slot, const korvane::viewer::TThumbnailResult &result);

private:
    struct TSettings {
        std::string PaletteDir;
        QSize MaxSize{90, 60};
        uint64_t PixelLimit = ThumbnailPixelLimit;
        TMaker Maker; // none: MakeThumbnail
    };
    struct TJob {
        int Slot = -1;
        std::string Path;
        uint64_t Batch = 0;
        std::shared_ptr<const TSettings> Settings;
    };
    template <class F> void ChangeSettings(F &&change);
    void Run();
    void Deliver(uint64_t batch, int slot, const TThumbnailResult &result);

    int m_maxRunners = 1;
    mutable std::mutex m_mutex; // guards what follows up to m_made
    std::condition_variable m_runnerEnded;
    std::deque<TJob> m_queue;
    std::unordered_set<int> m_requested; // waiting, running or on the way
    uint64_t m_batch = 0;
    int m_runners = 0;
    int m_inFlight = 0; // made, not yet delivered
    int m_made = 0;
    std::shared_ptr<const TSettings> m_settings; // GUI thread only
};

} // namespace korvane::viewer
