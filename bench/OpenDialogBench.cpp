// SPDX-License-Identifier: MIT
// korvane-open-bench: the open dialog's figures, on the offscreen platform
// (or the one QT_QPA_PLATFORM names, e.g. xcb under Xvfb).
//
// - fill_list/N: filling the list for a folder of N sprite files (the folder
//   read, the items built and laid out, no thumbnails).
// - thumbnails_screenful_30: 30 thumbnails of real corpus files asked for by
//   one paint and made by the worker, until the last one is in the cache.
// - enter_folder/N: entering a folder of N real sprite files in the shown
//   dialog: the list filled, laid out and painted (manual time).
// - first_screenful/N: after that, until every cell on screen has its
//   thumbnail and is painted with it (manual time).
// - scroll_longest_task/N: a page down at 60 Hz through the whole folder,
//   then Home, End and Home, with a file of a 65535 x 65535 canvas and large real
//   sprites among the first files: the longest task the GUI thread ran
//   (manual time), with the count of tasks over 16 ms.
// - enter_archive/N, first_screenful_archive/N, scroll_longest_task_archive/N:
//   the same with the files as the entries of one encrypted archive with a
//   checksum, entered as a folder.
#include "BenchData.h"
#include "Detect.h"
#include "FormOpen.h"
#include "MixWrite.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace korvane::viewer;

namespace {

// The application, timing every event the GUI thread dispatches from its
// event loop (the outermost notify: a task of the GUI thread) while Recording.
class TTimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool Recording = false;
    std::vector<double> TaskMs;    // wall time
    std::vector<double> TaskCpuMs; // the GUI thread's CPU time
    // The tasks over 16 ms: what they were, for the report on stderr.
    std::vector<std::string> LongTasks;
    std::string Phase; // what the scrolling was doing

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!Recording || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMs();
        const TThreadWaits waitsStart = ThreadWaits();
        const bool done = QApplication::notify(receiver, event);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double cpu = ThreadCpuMs() - cpuStart;
        TaskMs.push_back(ms);
        TaskCpuMs.push_back(cpu);
        if (ms > 16 || cpu > 16) {
            // Where the time off the CPU went: waiting for a core (run queue,
            // preempted) or blocked (a lock, a page read from disk).
            const TThreadWaits waits = ThreadWaits();
            LongTasks.push_back(std::to_string(ms) + " ms (CPU " + std::to_string(cpu) + " ms, waiting for a core " +
                                std::to_string(waits.RunQueueMs - waitsStart.RunQueueMs) + " ms, " +
                                std::to_string(waits.Blocked - waitsStart.Blocked) + " times blocked, " +
                                std::to_string(waits.Preempted - waitsStart.Preempted) + " times preempted, " +
                                std::to_string(waits.MajorFaults - waitsStart.MajorFaults) +
                                " major page faults): event " + std::to_string(int(event->type())) + " to " +
                                receiver->metaObject()->className() + " " + receiver->objectName().toStdString() +
                                " while " + Phase);
        }
        --m_depth;
        return done;
    }

private:
    struct TThreadWaits {
        double RunQueueMs = 0;
        long Blocked = 0, Preempted = 0, MajorFaults = 0;
    };

    static TThreadWaits ThreadWaits()
    {
        TThreadWaits waits;
        rusage usage{};
        if (getrusage(RUSAGE_THREAD, &usage) == 0) {
            waits.Blocked = usage.ru_nvcsw;
            waits.Preempted = usage.ru_nivcsw;
            waits.MajorFaults = usage.ru_majflt;
        }
        // The second number of schedstat: nanoseconds spent runnable but
        // waiting for a core.
        if (std::FILE *file = std::fopen("/proc/thread-self/schedstat", "r")) {
            unsigned long long run = 0, wait = 0;
            if (std::fscanf(file, "%llu %llu", &run, &wait) == 2)
                waits.RunQueueMs = static_cast<double>(wait) / 1e6;
            std::fclose(file);
        }
        return waits;
    }

    static double ThreadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    int m_depth = 0;
};

TTimedApplication *App()
{
    return static_cast<TTimedApplication *>(QCoreApplication::instance());
}

QTemporaryDir *Scratch()
{
    static QTemporaryDir dir;
    return &dir;
}

// The sprite files of the corpus (TD/RA1 and TS/RA2 layouts); empty when
// there is no corpus.
const std::vector<QString> &CorpusSprites()
{
    static const std::vector<QString> files = [] {
        std::vector<QString> found;
        const std::string corpus = CorpusFolder();
        if (corpus.empty())
            return found;
        for (const char *sub : {"ts", "cnc"}) {
            const QDir from(QString::fromLocal8Bit(corpus.c_str()) + QLatin1Char('/') + QString::fromLatin1(sub));
            for (const QFileInfo &file : from.entryInfoList({QStringLiteral("*.shp")}, QDir::Files, QDir::Name))
                if (korvane::IsSHP(file.filePath().toLocal8Bit().toStdString()))
                    found.push_back(file.filePath());
        }
        return found;
    }();
    return files;
}

// A folder of count real sprite files named unit00000.shp, ... (a few in
// other letter cases and extensions, as in real folders), copies of the
// corpus files in turn; empty when there is no corpus.
QString SpriteFolder(int count)
{
    const QString folder = Scratch()->path() + QStringLiteral("/sprites%1").arg(count);
    if (QDir(folder).exists())
        return folder;
    if (CorpusSprites().empty())
        return {};
    QDir().mkpath(folder);
    const char *extensions[] = {".shp", ".SHP", ".tem", ".sno"};
    for (int i = 0; i < count; ++i) {
        const QString &source = CorpusSprites()[static_cast<size_t>(i) % CorpusSprites().size()];
        if (!QFile::copy(source,
                         folder + QStringLiteral("/unit%1%2").arg(i, 5, 10, QLatin1Char('0')).arg(extensions[i % 4])))
            std::abort();
    }
    return folder;
}

// The files of folder as the entries of one archive beside it (made once);
// empty when folder is.
QString ArchiveOf(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const QString archive = folder + QStringLiteral(".mix");
    if (QFileInfo::exists(archive))
        return archive;
    std::vector<korvane::TMixNewEntry> entries;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        entries.push_back(korvane::MixEntryFromFile(file.filePath().toStdString()));
    korvane::TMixWriteOptions options;
    options.Encrypt = true;
    options.Checksum = true;
    korvane::WriteMix(archive.toStdString(), entries, options);
    return archive;
}

void WriteFile(const QString &path, const std::vector<uint8_t> &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        std::abort();
}

// SpriteFolder(count) and, named to come first, three hard files: a TS/RA2
// file whose one frame is a 1 x 1 box on a 65535 x 65535 canvas, a unit of
// 500 frames of 200 x 200 and a sprite of two 4000 x 3000 frames.
QString HardFolder(int count)
{
    const QString folder = Scratch()->path() + QStringLiteral("/hard%1").arg(count);
    if (QDir(folder).exists())
        return folder;
    const QString sprites = SpriteFolder(count);
    if (sprites.isEmpty())
        return {};
    QDir().mkpath(folder);
    for (const QFileInfo &file : QDir(sprites).entryInfoList(QDir::Files))
        if (!QFile::copy(file.filePath(), folder + QLatin1Char('/') + file.fileName()))
            std::abort();
    // Header (0, 65535, 65535, 1 frame); the frame's box (0, 0, 1, 1), flags
    // 0, no colour, its data (one pixel) at 32.
    std::vector<uint8_t> huge = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0,    1, 0, 1, 0, 0,
                                 0, 0, 0,    0,    0,    0,    0, 0, 0, 0, 0, 0x20, 0, 0, 0, 7};
    WriteFile(folder + QStringLiteral("/a-huge-canvas.shp"), huge);
    korvane::TSHP unit;
    MakeUnitSprite(unit, UnitFrames, UnitSize, UnitSize, UnitSeed);
    WriteFile(folder + QStringLiteral("/a-large-unit.shp"), EncodeTSFile(unit, AutoCompress));
    korvane::TSHP canvas;
    MakeUnitSprite(canvas, 2, 4000, 3000, UnitSeed);
    WriteFile(folder + QStringLiteral("/a-large-canvas.shp"), EncodeTSFile(canvas, AutoCompress));
    return folder;
}

// 30 sprite files of the corpus copied into one folder; empty when there is
// no corpus.
QString ScreenfulFolder()
{
    const QString folder = Scratch()->path() + QStringLiteral("/screenful");
    if (QDir(folder).exists())
        return folder;
    if (CorpusSprites().size() < 30)
        return {};
    QDir().mkpath(folder);
    for (size_t i = 0; i < 30; ++i)
        QFile::copy(CorpusSprites()[i], folder + QLatin1Char('/') + QFileInfo(CorpusSprites()[i]).fileName());
    return folder;
}

TDataFolders FoldersFor(const QString &shps)
{
    TDataFolders folders = TDataFolders::OfApplication();
    folders.SHPs = shps;
    return folders;
}

// Runs the GUI thread's events until done() holds; false after 60 s. The
// thread sleeps until an event comes (at least every 20 ms), so it takes no
// CPU from the worker.
template <class F> bool RunUntil(F &&done)
{
    QTimer heartbeat;
    heartbeat.start(20);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Every sprite-file cell on screen has its thumbnail (or is hidden).
bool ScreenfulMade(TFrmOpen &dialog)
{
    const auto [first, last] = dialog.RowsOnScreen();
    for (int row = first; row <= last; ++row) {
        const TOpenListItem &item = dialog.Items().Item(row);
        if (item.Kind == TOpenItemKind::SpriteFile && item.Visible && !dialog.Items().Thumbnail(item.ImageIndex).Made)
            return false;
    }
    return true;
}

void FillList(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const QString folder = SpriteFolder(count);
    if (folder.isEmpty()) {
        state.SkipWithError("no corpus");
        return;
    }
    TFrmOpen dialog(FoldersFor(folder));
    // The list is laid out in a dialog of its first size; no event is run
    // inside the loop, so no thumbnail is asked for.
    dialog.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        dialog.FormShow();
        dialog.SHPList->doItemsLayout();
        benchmark::DoNotOptimize(dialog.Items().Count());
    }
    if (dialog.Items().Count() != count + 1)
        state.SkipWithError("the list does not hold every file");
    state.counters["files"] = count;
}

void ScreenfulOfThumbnails(benchmark::State &state)
{
    const QString folder = ScreenfulFolder();
    if (folder.isEmpty()) {
        state.SkipWithError("no corpus");
        return;
    }
    TFrmOpen dialog(FoldersFor(folder));
    QImage cell(90, 60, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        dialog.FreeThumbnails();
        {
            QPainter painter(&cell);
            for (int row = 0; row < dialog.Items().Count(); ++row)
                dialog.SHPListItemImageDraw(painter, row, cell.rect());
        }
        dialog.WaitForThumbnails();
    }
    int made = 0;
    for (int slot = 0; slot < dialog.Items().ThumbnailCount(); ++slot)
        if (dialog.Items().Thumbnail(slot).Made && dialog.Items().Thumbnail(slot).Error.isEmpty())
            ++made;
    if (made != 30)
        state.SkipWithError("not every file got its thumbnail");
    state.counters["thumbnails"] = made;
}

// Enters the folder in the shown dialog from an empty one: the seconds until
// it is listed and painted, and until its first screenful is in.
struct TEntry {
    double ListSeconds = 0;
    double ScreenfulSeconds = 0;
    bool Complete = false;
};

TEntry EnterFolder(TFrmOpen &dialog, const QString &folder, const QString &empty)
{
    dialog.OpenFolder(empty);
    dialog.WaitForThumbnails();
    QCoreApplication::processEvents();
    TEntry entry;
    QElapsedTimer clock;
    clock.start();
    dialog.OpenFolder(folder);
    dialog.SHPList->doItemsLayout();
    dialog.SHPList->viewport()->repaint(); // the first paint asks for the thumbnails
    entry.ListSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    entry.Complete = RunUntil([&] { return ScreenfulMade(dialog); });
    QCoreApplication::processEvents(); // the paint of the last ones
    entry.ScreenfulSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9 - entry.ListSeconds;
    return entry;
}

void EnterFolderFigure(benchmark::State &state, bool screenful, bool archive = false)
{
    const int count = static_cast<int>(state.range(0));
    const QString folder = archive ? ArchiveOf(SpriteFolder(count)) : SpriteFolder(count);
    if (folder.isEmpty()) {
        state.SkipWithError("no corpus");
        return;
    }
    const QString empty = Scratch()->path() + QStringLiteral("/empty");
    QDir().mkpath(empty);
    TFrmOpen dialog(FoldersFor(empty));
    dialog.show();
    RunUntil([&] { return dialog.isVisible(); });
    for (auto _ : state) {
        const TEntry entry = EnterFolder(dialog, folder, empty);
        if (!entry.Complete) {
            state.SkipWithError("the first screenful never came");
            return;
        }
        state.SetIterationTime(screenful ? entry.ScreenfulSeconds : entry.ListSeconds);
    }
    const auto [first, last] = dialog.RowsOnScreen();
    state.counters["files"] = count;
    state.counters["cells_on_screen"] = last - first + 1;
}

void EnterFolder(benchmark::State &state)
{
    EnterFolderFigure(state, false);
}

void FirstScreenful(benchmark::State &state)
{
    EnterFolderFigure(state, true);
}

void ScrollLongestTaskIn(benchmark::State &state, bool archive)
{
    const int count = static_cast<int>(state.range(0));
    const QString folder = archive ? ArchiveOf(HardFolder(count)) : HardFolder(count);
    if (folder.isEmpty()) {
        state.SkipWithError("no corpus");
        return;
    }
    TFrmOpen dialog(FoldersFor(Scratch()->path()));
    dialog.show();
    RunUntil([&] { return dialog.isVisible(); });
    for (auto _ : state) {
        dialog.OpenFolder(Scratch()->path());
        dialog.WaitForThumbnails();
        QCoreApplication::processEvents();
        App()->TaskMs.clear();
        App()->TaskCpuMs.clear();
        App()->LongTasks.clear();
        App()->Phase = "entering";
        // Entering the folder is one task of its own (enter_folder); the
        // scrolling starts with its first paint.
        dialog.OpenFolder(folder);
        App()->Recording = true;
        QScrollBar *bar = dialog.SHPList->verticalScrollBar();
        int pages = 0;
        int phase = 0;
        QTimer keys;
        keys.setInterval(16);
        const auto press = [&](Qt::Key key) {
            QCoreApplication::postEvent(dialog.SHPList, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        };
        QObject::connect(&keys, &QTimer::timeout, &dialog, [&] {
            switch (phase) {
            case 0: // a page down each tick, as Page Down on the scroll bar
                if (bar->value() < bar->maximum()) {
                    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                    ++pages;
                    App()->Phase = "page " + std::to_string(pages);
                } else {
                    phase = 1;
                }
                break;
            case 1: // then the two longest jumps and back: Home, End, Home
                press(Qt::Key_Home);
                App()->Phase = "Home";
                phase = 2;
                break;
            case 2:
                press(Qt::Key_End);
                App()->Phase = "End";
                phase = 3;
                break;
            case 3:
                press(Qt::Key_Home);
                App()->Phase = "Home again";
                phase = 4;
                break;
            default:
                keys.stop();
            }
        });
        keys.start();
        const bool finished = RunUntil([&] { return !keys.isActive(); });
        RunUntil([&] { return ScreenfulMade(dialog); });
        QCoreApplication::processEvents();
        App()->Recording = false;
        if (!finished) {
            state.SkipWithError("the scrolling never ended");
            return;
        }
        for (const std::string &task : App()->LongTasks)
            std::fprintf(stderr, "long task: %s\n", task.c_str());
        const std::vector<double> &tasks = App()->TaskMs;
        const std::vector<double> &cpu = App()->TaskCpuMs;
        const auto longest = [](const std::vector<double> &ms) {
            return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
        };
        const auto over16 = [](const std::vector<double> &ms) {
            return static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double t) { return t > 16; }));
        };
        state.SetIterationTime(longest(tasks) / 1000);
        state.counters["tasks"] = static_cast<double>(tasks.size());
        state.counters["over_16ms"] = over16(tasks);
        state.counters["longest_cpu_ms"] = longest(cpu);
        state.counters["cpu_over_16ms"] = over16(cpu);
        state.counters["pages"] = pages;
    }
    const int huge = dialog.RowOf(QStringLiteral("a-huge-canvas.shp"));
    if (huge >= 0)
        state.counters["huge_refused"] =
            !dialog.Items().Thumbnail(dialog.Items().Item(huge).ImageIndex).Error.isEmpty();
    state.counters["thumbnails_made"] = dialog.Thumbnails().MadeCount();
    state.counters["cache_MiB"] = static_cast<double>(dialog.Items().ThumbnailBytes()) / (1 << 20);
}

void ScrollLongestTask(benchmark::State &state)
{
    ScrollLongestTaskIn(state, false);
}

void EnterArchive(benchmark::State &state)
{
    EnterFolderFigure(state, false, true);
}

void FirstScreenfulArchive(benchmark::State &state)
{
    EnterFolderFigure(state, true, true);
}

void ScrollLongestTaskArchive(benchmark::State &state)
{
    ScrollLongestTaskIn(state, true);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTimedApplication app(argc, argv);
    benchmark::RegisterBenchmark("OpenDialog/fill_list", FillList)
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenDialog/thumbnails_screenful_30", ScreenfulOfThumbnails)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenDialog/enter_folder", EnterFolder)
        ->Arg(2000)
        ->Arg(10000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenDialog/first_screenful", FirstScreenful)
        ->Arg(2000)
        ->Arg(10000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenDialog/scroll_longest_task", ScrollLongestTask)
        ->Arg(2000)
        ->Arg(10000)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenDialog/enter_archive", EnterArchive)
        ->Arg(10000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenDialog/first_screenful_archive", FirstScreenfulArchive)
        ->Arg(10000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenDialog/scroll_longest_task_archive", ScrollLongestTaskArchive)
        ->Arg(10000)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
