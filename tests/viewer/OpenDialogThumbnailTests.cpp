// SPDX-License-Identifier: MIT
// The open dialog's thumbnail worker: made away from the GUI thread, painted
// from the cache, cancelled with the folder, the cache's bound, and files
// that are slow, huge or of another type than the one before.
#include "OpenDialogSupport.h"

#include "Load.h"
#include "Palette.h"
#include "ThumbnailWorker.h"

#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <set>

using namespace korvane::viewer;

class OpenDialogThumbnailTests : public QObject {
    Q_OBJECT

private slots:
    void MadeOffTheGuiThreadAndPaintedFromCache();
    void SlowFileHoldsNeitherWindowNorNextFolder();
    void HugeCanvasFileRefusedBesideOthers();
    void ThumbnailKeepsNothingOfThePreviousFile();
    void CacheStaysWithinItsBound();
    void MadeOnTheSharedPoolLeavingAThreadOfItFree();
    void RowsOnScreenWithTheTopBetweenTwoLinesOfCells();
};

namespace {

// The colour a test maker gives the thumbnail of a file: its name's first
// letter picks it.
QColor ColourOf(const std::string &path)
{
    const char letter = path[path.rfind('/') + 1];
    return QColor(QColor::fromHsv((letter * 37) % 360, 200, 200).rgb());
}

TThumbnailResult PlainThumbnail(const std::string &path)
{
    TThumbnailResult result;
    result.Image = QImage(20, 20, QImage::Format_ARGB32_Premultiplied);
    result.Image.fill(ColourOf(path));
    return result;
}

// A TS/RA2 file of count frames of 8 x 8 (MakeSpriteFile) with an EXTRA
// block: its own palette (every entry grey `grey`), game and type.
std::vector<uint8_t> SpriteFileWithExtra(TGame game, TSpriteType type, uint8_t grey)
{
    std::vector<uint8_t> bytes = MakeSpriteFile(8, 8, 2);
    std::vector<uint8_t> extra(778, 0);
    for (size_t i = 0; i < 768; ++i)
        extra[i] = grey;
    extra[768] = static_cast<uint8_t>(ToIndex(game));
    extra[769] = static_cast<uint8_t>(ToIndex(type));
    const char text[] = "EXTRA";
    std::copy(text, text + 5, extra.begin() + 773);
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    return bytes;
}

} // namespace

void OpenDialogThumbnailTests::MadeOffTheGuiThreadAndPaintedFromCache()
{
    TDataFixture data;
    for (const char *name : {"a.shp", "b.shp", "c.shp"})
        data.AddFile(QStringLiteral("SHPs/") + QString::fromLatin1(name), MakeSpriteFile(4, 4, 1));
    TTestOpenDialog dialog(data.Folders());
    std::mutex mutex;
    std::set<QThread *> makers;
    dialog.Thumbnails().SetMaker([&](const std::string &path) {
        const std::lock_guard lock(mutex);
        makers.insert(QThread::currentThread());
        return PlainThumbnail(path);
    });
    QList<QThread *> changers;
    connect(
        &dialog.Items(), &QAbstractItemModel::dataChanged, this, [&] { changers << QThread::currentThread(); },
        Qt::DirectConnection);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // The paint asks for the thumbnails and returns; the model waits for them.
    dialog.SHPList->viewport()->repaint();
    for (int slot = 0; slot < 3; ++slot)
        QVERIFY(!dialog.Items().Thumbnail(slot).Made);
    QVERIFY(dialog.WaitForThumbnails());
    QCOMPARE(dialog.Thumbnails().MadeCount(), 3);
    QVERIFY(!makers.empty());
    QVERIFY(!makers.contains(QThread::currentThread()));
    QCOMPARE(changers.size(), 3);
    for (QThread *thread : changers)
        QCOMPARE(thread, QThread::currentThread());

    // Painted from the cache: the cell shows the picture, nothing is made again.
    const int row = dialog.RowOf(QStringLiteral("b.shp"));
    const QImage shot = dialog.SHPList->viewport()->grab().toImage();
    const QRect cell = dialog.SHPList->visualRect(dialog.Items().index(row));
    const QRect picture = TThumbnailDelegate::ImageRect(cell, dialog.SHPList->fontMetrics());
    const qreal scale = shot.devicePixelRatio();
    QCOMPARE(PixelAt(shot, int(picture.center().x() * scale), int(picture.center().y() * scale)), ColourOf("/b.shp"));
    dialog.SHPList->viewport()->repaint();
    QVERIFY(dialog.Thumbnails().Idle());
    QCOMPARE(dialog.Thumbnails().MadeCount(), 3);
}

void OpenDialogThumbnailTests::SlowFileHoldsNeitherWindowNorNextFolder()
{
    TDataFixture data;
    QDir(data.Path(QStringLiteral("SHPs"))).mkpath(QStringLiteral("Next"));
    data.AddFile(QStringLiteral("SHPs/slow.shp"), MakeSpriteFile(4, 4, 1));
    data.AddFile(QStringLiteral("SHPs/Next/quick.shp"), MakeSpriteFile(4, 4, 1));
    TTestOpenDialog dialog(data.Folders());
    QSemaphore started;
    QSemaphore release;
    dialog.Thumbnails().SetMaker([&](const std::string &path) {
        if (path.ends_with("slow.shp")) {
            started.release();
            release.acquire(); // as long as the test wants
        }
        return PlainThumbnail(path);
    });
    const auto unblock = qScopeGuard([&] { release.release(10); }); // also when a check fails
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.SHPList->viewport()->repaint();
    QVERIFY(started.tryAcquire(1, 10000));

    // While the file is being made, the window goes on: timers fire, the
    // selection and the preview work.
    bool fired = false;
    QTimer::singleShot(0, this, [&] { fired = true; });
    QTRY_VERIFY(fired);
    dialog.SelectRow(dialog.RowOf(QStringLiteral("slow.shp")));
    QVERIFY(dialog.OkButton->isEnabled());
    QVERIFY(!dialog.Thumbnails().Idle());

    // Leaving the folder cancels: its slot 0 is another file's in the next
    // folder, and the late picture must not land there.
    dialog.OpenFolder(data.Path(QStringLiteral("SHPs/Next")));
    QVERIFY(!dialog.Items().Thumbnail(0).Made);
    release.release();
    dialog.SHPList->doItemsLayout();
    dialog.SHPList->viewport()->repaint();
    QVERIFY(dialog.WaitForThumbnails());
    const TThumbnail &quick = dialog.Items().Thumbnail(0);
    QVERIFY(quick.Made);
    QCOMPARE(PixelAt(quick.Image, 1, 1), ColourOf("/quick.shp"));
    QVERIFY(dialog.Errors.isEmpty());
}

void OpenDialogThumbnailTests::HugeCanvasFileRefusedBesideOthers()
{
    TDataFixture data;
    data.AddFile(QStringLiteral("SHPs/a.shp"), MakeSpriteFile(8, 8, 2));
    data.AddFile(QStringLiteral("SHPs/huge.shp"), HugeCanvasFile());
    data.AddFile(QStringLiteral("SHPs/z.shp"), MakeSpriteFile(8, 8, 2));
    TTestOpenDialog dialog(data.Folders());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.SHPList->viewport()->repaint();
    QVERIFY(dialog.WaitForThumbnails());
    const int huge = dialog.RowOf(QStringLiteral("huge.shp"));
    // A sprite, listed, whose picture is refused with the reason as tooltip.
    QVERIFY(dialog.Items().Item(huge).Visible);
    const TThumbnail &refused = dialog.Items().Thumbnail(dialog.Items().Item(huge).ImageIndex);
    QVERIFY(refused.Made);
    QVERIFY(refused.Image.isNull());
    QVERIFY(!refused.Error.isEmpty());
    QCOMPARE(dialog.Items().index(huge).data(Qt::ToolTipRole).toString(), refused.Error);
    // Each text names the limit that applies where it is shown.
    QVERIFY2(refused.Error.contains(QStringLiteral("65535 x 65535 canvas needs 16384 MiB")), qPrintable(refused.Error));
    QVERIFY2(refused.Error.contains(QStringLiteral("256 MiB a thumbnail may use")), qPrintable(refused.Error));
    for (const char *name : {"a.shp", "z.shp"}) {
        const int row = dialog.RowOf(QString::fromLatin1(name));
        const TThumbnail &made = dialog.Items().Thumbnail(dialog.Items().Item(row).ImageIndex);
        QVERIFY(made.Made);
        QCOMPARE(made.Image.size(), QSize(8, 8));
    }
    // Selected, it loads for the preview, which shows no picture but the
    // reason, runs no animation and leaves it to be opened.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("a.shp")));
    dialog.SelectRow(huge);
    QCOMPARE(dialog.SelectedPath(), data.Path(QStringLiteral("SHPs/huge.shp")));
    QVERIFY(dialog.OkButton->isEnabled());
    QVERIFY(dialog.Preview->PreviewImage->Image().isNull());
    QVERIFY(!dialog.Preview->PreviewTimer().isActive());
    QVERIFY(dialog.Preview->PreviewLabel->text().startsWith(QStringLiteral("65535x65535\n1 Frame(s)")));
    QVERIFY(dialog.Preview->PreviewLabel->text().count(QLatin1Char('\n')) >= 3);
    const QString said = dialog.Preview->PreviewLabel->text();
    QVERIFY2(said.endsWith(QStringLiteral("more than the 4096 MiB a preview may use.")), qPrintable(said));
    QVERIFY(dialog.Preview->PreviewLabel->toolTip().startsWith(QStringLiteral("Too large to preview: ")));
    QVERIFY(dialog.Errors.isEmpty());
}

void OpenDialogThumbnailTests::ThumbnailKeepsNothingOfThePreviousFile()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 22);
    data.AddPalette(QStringLiteral("TS/cameo.pal"), 33);
    data.AddPalette(QStringLiteral("TS/anim.pal"), 44);
    const QString own = data.AddFile(QStringLiteral("SHPs/a-own.shp"), SpriteFileWithExtra(TS, stCameo, 0x30));
    const QString plain = data.AddFile(QStringLiteral("SHPs/b-plain.shp"), MakeSpriteFile(8, 8, 2));
    const std::string palettes = ToLibraryPath(data.Folders().PaletteDir);
    const QSize room(90, 60);

    // What the plain file is on its own.
    const TThumbnailResult alone = MakeThumbnail(ToLibraryPath(plain), palettes, DefaultPixelMemoryLimit, room);
    TSHP expected = LoadFromFile(ToLibraryPath(plain)).Sprite;
    QVERIFY(expected.SpriteType != stCameo);
    ChoosePalette(expected, palettes);

    // After the file with its own type, game and palette.
    const TThumbnailResult first = MakeThumbnail(ToLibraryPath(own), palettes, DefaultPixelMemoryLimit, room);
    QCOMPARE(first.SpriteType, stCameo);
    QCOMPARE(PixelAt(first.Image, 1, 1), QColor(0x30, 0x30, 0x30));
    const TThumbnailResult second = MakeThumbnail(ToLibraryPath(plain), palettes, DefaultPixelMemoryLimit, room);
    QCOMPARE(second.Game, expected.Game);
    QCOMPARE(second.SpriteType, expected.SpriteType);
    QCOMPARE(second.Image, alone.Image);
    // Its pixels (index 1) are red as entry 1 of the palette of its own type
    // (unittem.pal), not of the type before (cameo.pal).
    QCOMPARE(PaletteMarker(expected), 22);
    QCOMPARE(PixelAt(second.Image, 1, 1).red(), 22 * 4);

    // The same through the dialog, whichever is made first.
    TTestOpenDialog dialog(data.Folders());
    DrawAllItems(dialog);
    const int row = dialog.RowOf(QStringLiteral("b-plain.shp"));
    const TThumbnail &listed = dialog.Items().Thumbnail(dialog.Items().Item(row).ImageIndex);
    QCOMPARE(listed.Image, alone.Image);
}

void OpenDialogThumbnailTests::CacheStaysWithinItsBound()
{
    TDataFixture data;
    constexpr int Files = 40;
    for (int i = 0; i < Files; ++i)
        data.AddFile(QStringLiteral("SHPs/s%1.shp").arg(i, 2, 10, QLatin1Char('0')), MakeSpriteFile(16, 16, 1));
    TTestOpenDialog dialog(data.Folders());
    constexpr qsizetype Picture = 16 * 16 * 4;
    dialog.Items().SetThumbnailMemoryLimit(10 * Picture);

    // Without a view on screen: every file made once, at most the bound kept,
    // and a dropped picture made again when it is drawn.
    DrawItemsOnce(dialog);
    QVERIFY(dialog.WaitForThumbnails());
    QCOMPARE(dialog.Thumbnails().MadeCount(), Files);
    QVERIFY(dialog.Items().ThumbnailBytes() <= 10 * Picture);
    QVERIFY(dialog.Items().ThumbnailBytes() >= 5 * Picture);
    int kept = 0;
    for (int slot = 0; slot < Files; ++slot)
        kept += dialog.Items().Thumbnail(slot).Made;
    QCOMPARE(qsizetype(kept) * Picture, dialog.Items().ThumbnailBytes());
    DrawItemsOnce(dialog);
    QVERIFY(dialog.WaitForThumbnails());
    QCOMPARE(dialog.Thumbnails().MadeCount(), 2 * Files - kept);

    // On screen (the showing lists the folder anew), the cells shown stay
    // whatever the bound.
    dialog.Items().SetThumbnailMemoryLimit(0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.SHPList->viewport()->repaint();
    QVERIFY(dialog.WaitForThumbnails());
    const auto [first, last] = dialog.RowsOnScreen();
    QVERIFY(last > first);
    QVERIFY(last + 1 < dialog.Items().Count()); // some files are off screen
    int shown = 0;
    for (int row = first; row <= last; ++row) {
        const int slot = dialog.Items().Item(row).ImageIndex;
        if (slot < 0)
            continue; // ".."
        QVERIFY2(dialog.Items().Thumbnail(slot).Made, qPrintable(QString::number(row)));
        ++shown;
    }
    QCOMPARE(dialog.Items().ThumbnailBytes(), qsizetype(shown) * Picture);
}

// Qt splits large image work (conversions, smooth scaling, the raster
// engine's fills) over its shared thread pool unless the calling thread is one
// of that pool's. The thumbnails are made on that pool, so a large frame's
// thumbnail is worked on by its own thread alone, and they never take all of
// its threads: a paint of the window that Qt splits over the pool finds one
// free instead of waiting behind a thumbnail.
void OpenDialogThumbnailTests::MadeOnTheSharedPoolLeavingAThreadOfItFree()
{
    TDataFixture data;
    for (const char *name : {"a.shp", "b.shp", "c.shp", "d.shp", "e.shp", "f.shp"})
        data.AddFile(QStringLiteral("SHPs/") + QString::fromLatin1(name), MakeSpriteFile(4, 4, 1));
    QThreadPool *pool = QThreadPool::globalInstance();
    TTestOpenDialog dialog(data.Folders());
    QVERIFY(pool->maxThreadCount() >= 2);
    std::atomic<int> onPool{0}, made{0}, running{0}, mostRunning{0};
    QSemaphore release;
    dialog.Thumbnails().SetMaker([&](const std::string &path) {
        const int now = ++running;
        for (int most = mostRunning; now > most && !mostRunning.compare_exchange_weak(most, now);) {
        }
        if (pool->contains(QThread::currentThread()))
            ++onPool;
        // Held until the test lets it go, so that every maker that can run at
        // once is running.
        release.tryAcquire(1, 2000);
        --running;
        ++made;
        return PlainThumbnail(path);
    });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.SHPList->viewport()->repaint();
    QTRY_VERIFY(running.load() > 0);
    // A piece of work given to the pool now still runs while the makers wait.
    std::atomic<bool> pieceRan{false};
    QVERIFY(pool->tryStart([&] { pieceRan = true; }));
    QTRY_VERIFY(pieceRan.load());
    release.release(6);
    QVERIFY(dialog.WaitForThumbnails());
    QCOMPARE(made.load(), 6);
    QCOMPARE(onPool.load(), 6);
    QVERIFY(mostRunning.load() <= pool->maxThreadCount() - 1);
}

// The cache keeps the cells on screen and drops those farthest from them; the
// rows on screen must not reach back to the first row when the top of the
// list falls in the space between two lines of cells.
void OpenDialogThumbnailTests::RowsOnScreenWithTheTopBetweenTwoLinesOfCells()
{
    TDataFixture data;
    for (int i = 0; i < 60; ++i)
        data.AddFile(QStringLiteral("SHPs/s%1.shp").arg(i, 2, 10, QLatin1Char('0')), MakeSpriteFile(16, 16, 1));
    TTestOpenDialog dialog(data.Folders());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListView &list = *dialog.SHPList;
    // The first row of the third line of cells.
    const auto top = [&](int row) { return list.visualRect(dialog.Items().index(row)).top(); };
    int firstOfLine = -1;
    for (int row = 1, lines = 0; row < dialog.Items().Count() && firstOfLine < 0; ++row)
        if (top(row) != top(row - 1) && ++lines == 2)
            firstOfLine = row;
    QVERIFY(firstOfLine > 0);
    // The list scrolled so that its top lies 1 to 12 pixels above that cell.
    for (int above = 1; above <= 12; ++above) {
        list.verticalScrollBar()->setValue(0);
        list.verticalScrollBar()->setValue(top(firstOfLine) - above);
        const auto [first, last] = dialog.RowsOnScreen();
        const QString where = QStringLiteral("%1 pixels above: rows %2 to %3").arg(above).arg(first).arg(last);
        QVERIFY2(first <= firstOfLine && first <= last, qPrintable(where));
        QVERIFY2(list.visualRect(dialog.Items().index(first)).bottom() >= 0, qPrintable(where));
    }
}

QTEST_MAIN(OpenDialogThumbnailTests)
#include "OpenDialogThumbnailTests.moc"
