// SPDX-License-Identifier: MIT
// korvane-open-bench: the open dialog's figures, on the offscreen platform.
// Filling the list for folders of 1,000 and 10,000 sprite file names (the
// folder read, the items built and laid out, no thumbnails), and one
// screenful of 30 thumbnails made from real corpus files and drawn.
#include "BenchData.h"
#include "FormOpen.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace korvane::viewer;

namespace {

QTemporaryDir *Scratch()
{
    static QTemporaryDir dir;
    return &dir;
}

// A folder of count small sprite files named unit00000.shp, ... (a few
// named in other letter cases and extensions, as in real folders).
QString NameFolder(int count)
{
    const QString folder = Scratch()->path() + QStringLiteral("/names%1").arg(count);
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    const char *extensions[] = {".shp", ".SHP", ".tem", ".sno"};
    for (int i = 0; i < count; ++i) {
        QFile file(folder + QStringLiteral("/unit%1%2").arg(i, 5, 10, QLatin1Char('0')).arg(extensions[i % 4]));
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
    }
    return folder;
}

// 30 sprite files of the corpus (TD/RA1 and TS/RA2 layouts) copied into one
// folder; empty when there is no corpus.
QString ScreenfulFolder()
{
    const QString folder = Scratch()->path() + QStringLiteral("/screenful");
    if (QDir(folder).exists())
        return folder;
    QDir().mkpath(folder);
    const std::string corpus = CorpusFolder();
    if (corpus.empty())
        return {};
    int copied = 0;
    for (const char *sub : {"ts", "cnc"}) {
        const QDir from(QString::fromLocal8Bit(corpus.c_str()) + QLatin1Char('/') + QString::fromLatin1(sub));
        for (const QFileInfo &file : from.entryInfoList({QStringLiteral("*.shp")}, QDir::Files, QDir::Name)) {
            if (copied == 30 || !korvane::IsSHP(file.filePath().toLocal8Bit().toStdString()))
                continue;
            QFile::copy(file.filePath(), folder + QLatin1Char('/') + file.fileName());
            ++copied;
        }
    }
    return copied == 30 ? folder : QString();
}

TDataFolders FoldersFor(const QString &shps)
{
    TDataFolders folders = TDataFolders::OfApplication();
    folders.SHPs = shps;
    return folders;
}

void FillList(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    TFrmOpen dialog(FoldersFor(NameFolder(count)));
    // The list is laid out in a dialog of its first size; the paint that
    // would make thumbnails never runs inside the loop.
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
        QPainter painter(&cell);
        for (int row = 0; row < dialog.Items().Count(); ++row)
            dialog.SHPListItemImageDraw(painter, row, cell.rect());
    }
    int made = 0;
    for (int slot = 0; slot < dialog.Items().ThumbnailCount(); ++slot)
        if (dialog.Items().Thumbnail(slot).Made && dialog.Items().Thumbnail(slot).Error.isEmpty())
            ++made;
    if (made != 30)
        state.SkipWithError("not every file got its thumbnail");
    state.counters["thumbnails"] = made;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("OpenDialog/fill_list", FillList)
        ->Arg(1000)
        ->Arg(10000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OpenDialog/thumbnails_screenful_30", ScreenfulOfThumbnails)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
