// SPDX-License-Identifier: MIT
#include "ThumbnailWorker.h"

#include "ArchivePath.h"
#include "DataFolders.h"
#include "Detect.h"
#include "DisplaySettings.h"
#include "Errors.h"
#include "FrameImage.h"
#include "GamePalettes.h"
#include "Load.h"
#include "Palette.h"
#include "Render.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace korvane::viewer {

TThumbnailResult MakeThumbnail(const std::string &path, const std::string &paletteDir, uint64_t pixelLimit,
                               QSize maxSize)
{
    TThumbnailResult result;
    try {
        // An archive's entries were typed by their bytes when it was listed.
        if (!IsArchivePath(path) && !IsSHP(path)) {
            result.IsSprite = false;
            return result;
        }
    } catch (const std::exception &) {
        // A file that can't be opened stays in the list; the load says why.
    }
    try {
        TLoadOptions options;
        options.OneFrame = true;
        options.PixelMemoryLimit = pixelLimit;
        // An entry of an archive is read from its byte range alone.
        TLoadResult loaded = LoadSpriteFromPath(path, options);
        if (loaded.Format == ffNone)
            throw ESpriteError("Not an SHP file that Korvane can read.");
        TSHP &sprite = loaded.Sprite;
        result.Game = sprite.Game;
        result.SpriteType = sprite.SpriteType;
        // Said with the limit that applies here: a thumbnail may use less
        // than the preview beside the list.
        if (const QString tooLarge = CanvasTooLargeText(sprite, pixelLimit, QStringLiteral("a thumbnail"));
            !tooLarge.isEmpty()) {
            result.Error = QStringLiteral("No thumbnail: ") + tooLarge + QLatin1Char('.');
            return result;
        }
        if (!sprite.EmbeddedPalette)
            ChooseGamePalette(sprite, paletteDir);
        TRenderer renderer(&sprite, pixelLimit);
        renderer.SetIsoPaletteSource(IsoPalettesIn(paletteDir)); // the iso palettes come from there too
        renderer.SetTransparentShadows(true);
        QImage image = MakeFrameImage(renderer, 0, true);
        // Kept at the size it is drawn at, so the cache holds small pictures
        // and a paint only copies them.
        if (!image.isNull() && (image.width() > maxSize.width() || image.height() > maxSize.height()))
            image = image.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        result.Image = std::move(image);
    } catch (const std::exception &e) {
        result.Image = QImage();
        result.Error = QString::fromLocal8Bit(e.what());
    }
    return result;
}

// --- worker ----------------------------------------------------------------------

// The jobs run on Qt's shared thread pool. Qt splits large image work (format
// conversions, smooth scaling, the raster engine's fills) over that pool, but
// only when the calling thread is not one of its own: a thumbnail of a large
// frame is then made on its one thread, and the window's paints, which Qt
// splits over the pool too, find a thread of it free instead of waiting behind
// the thumbnail's pieces (a scroll bar's paint waited 50 to 110 ms for them).
// So the jobs take at most all but one of the pool's threads, and the pool has
// at least two.
TThumbnailWorker::TThumbnailWorker(QObject *parent) : QObject(parent), m_settings(std::make_shared<TSettings>())
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() < 2)
        pool->setMaxThreadCount(2);
    // One core stays with the GUI thread.
    m_maxRunners = std::max(1, std::min(QThread::idealThreadCount(), pool->maxThreadCount()) - 1);
}

TThumbnailWorker::~TThumbnailWorker()
{
    Cancel();
    std::unique_lock lock(m_mutex);
    m_runnerEnded.wait(lock, [this] { return m_runners == 0; });
    // What the last jobs posted goes with this object.
}

template <class F> void TThumbnailWorker::ChangeSettings(F &&change)
{
    auto settings = std::make_shared<TSettings>(*m_settings);
    change(*settings);
    m_settings = std::move(settings);
}

void TThumbnailWorker::SetPaletteDir(const std::string &folder)
{
    ChangeSettings([&](TSettings &s) { s.PaletteDir = folder; });
}

void TThumbnailWorker::SetMaxSize(QSize size)
{
    ChangeSettings([&](TSettings &s) { s.MaxSize = size; });
}

void TThumbnailWorker::SetPixelMemoryLimit(uint64_t bytes)
{
    ChangeSettings([&](TSettings &s) { s.PixelLimit = std::min(bytes, ThumbnailPixelLimit); });
}

void TThumbnailWorker::SetMaker(TMaker maker)
{
    ChangeSettings([&](TSettings &s) { s.Maker = std::move(maker); });
}

void TThumbnailWorker::Request(int slot, const QString &path)
{
    bool start = false;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_requested.insert(slot).second)
            return;
        m_queue.push_back({slot, ToLibraryPath(path), m_batch, m_settings});
        while (m_queue.size() > MaxQueued) {
            m_requested.erase(m_queue.front().Slot);
            m_queue.pop_front();
        }
        if (m_runners < m_maxRunners) {
            ++m_runners;
            start = true;
        }
    }
    if (start)
        QThreadPool::globalInstance()->start([this] { Run(); });
}

bool TThumbnailWorker::IsRequested(int slot) const
{
    const std::lock_guard lock(m_mutex);
    return m_requested.contains(slot);
}

void TThumbnailWorker::Cancel()
{
    const std::lock_guard lock(m_mutex);
    ++m_batch;
    m_queue.clear();
    m_requested.clear();
}

bool TThumbnailWorker::Idle() const
{
    const std::lock_guard lock(m_mutex);
    return m_queue.empty() && m_runners == 0 && m_inFlight == 0;
}

bool TThumbnailWorker::WaitForIdle(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Every thumbnail arrives as an event; the timer wakes the loop anyway.
    QTimer heartbeat;
    heartbeat.start(10);
    while (!Idle()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    // The paints the last thumbnails asked for.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

int TThumbnailWorker::MadeCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_made;
}

void TThumbnailWorker::Run()
{
    for (;;) {
        TJob job;
        {
            const std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                --m_runners;
                m_runnerEnded.notify_all();
                return;
            }
            job = std::move(m_queue.back()); // the newest request first
            m_queue.pop_back();
            ++m_inFlight;
        }
        const TSettings &settings = *job.Settings;
        TThumbnailResult result =
            settings.Maker ? settings.Maker(job.Path)
                           : MakeThumbnail(job.Path, settings.PaletteDir, settings.PixelLimit, settings.MaxSize);
        {
            const std::lock_guard lock(m_mutex);
            if (result.IsSprite)
                ++m_made;
        }
        // The model is changed on the GUI thread only.
        QMetaObject::invokeMethod(
            this, [this, batch = job.Batch, slot = job.Slot, made = std::move(result)] { Deliver(batch, slot, made); },
            Qt::QueuedConnection);
    }
}

void TThumbnailWorker::Deliver(uint64_t batch, int slot, const TThumbnailResult &result)
{
    {
        const std::lock_guard lock(m_mutex);
        --m_inFlight;
        if (batch != m_batch)
            return; // a folder left behind
        m_requested.erase(slot);
    }
    emit Made(slot, result);
}

} // namespace korvane::viewer
