// SPDX-License-Identifier: MIT
// The open dialog's thumbnails, animated preview, game and type controls.
#include "OpenDialogSupport.h"

#include "Detect.h"
#include "LeftPanel.h"
#include "Load.h"

#include <QtTest>

using namespace korvane::viewer;

// Drives an open dialog through files written to a temporary data folder and checks its list,
// thumbnails and preview. The files go in before the dialog is constructed, because it lists its
// folder without having to be shown. Painting a row asks for its thumbnail, which arrives later,
// so the tests paint, call WaitForThumbnails and only then read the items. Selecting a row loads
// that file into Preview, whose game and type controls then change the loaded sprite. Error
// messages collect in Errors, so an empty list there means that the dialog reported nothing.
class OpenDialogPreviewTests : public QObject {
    Q_OBJECT

private slots:
    void CheckerBackground();
    void FolderPicturesWithoutChecker();
    void NonSpriteDisappearsWhenDrawn();
    void EachThumbnailMadeOncePerBuild();
    void SamplesAndCorpusAllGetThumbnails();
    // Qt Test finds this slot by its _data suffix and runs it to fill the table for PreviewLoop;
    // it is not a test of its own.
    void PreviewLoop_data();
    void PreviewLoop();
    void GameChangeReloadsPaletteAndLabel();
    void GameAndTypeReachMainWindow();
    void BrokenFileDoesNotBreakDialog();
};

namespace {

// The frame indices the preview shows over ticks timer ticks.
QList<int> PreviewFrames(TFrmOpen &dialog, int ticks)
{
    // The frame shown before the first tick counts too, so the result holds ticks + 1 entries.
    QList<int> frames{dialog.Preview->PreviewFrame()};
    for (int i = 0; i < ticks; ++i) {
        dialog.Preview->PreviewTimerTimer();
        frames << dialog.Preview->PreviewFrame();
    }
    return frames;
}

// The numbers 0 to count - 1: Range(8) is 0 to 7, and Range(0) is empty.
QList<int> Range(int count)
{
    QList<int> values;
    for (int i = 0; i < count; ++i)
        values << i;
    return values;
}

} // namespace

void OpenDialogPreviewTests::CheckerBackground()
{
    TDataFixture data;
    TTestOpenDialog dialog(data.Folders());
    const QImage &checker = dialog.CheckerBackground();
    // The squares are 8 pixels wide, so a pixel's shade follows from x / 8 + y / 8: an even sum
    // gives 200, an odd one 250. At (184, 0) the sum is 23, hence 250; at the last pixel, (191,
    // 191), it is 23 + 23 = 46, hence 200.
    QCOMPARE(checker.size(), QSize(192, 192));
    QCOMPARE(PixelAt(checker, 0, 0), QColor(200, 200, 200));
    QCOMPARE(PixelAt(checker, 8, 0), QColor(250, 250, 250));
    QCOMPARE(PixelAt(checker, 8, 8), QColor(200, 200, 200));
    QCOMPARE(PixelAt(checker, 184, 0), QColor(250, 250, 250));
    QCOMPARE(PixelAt(checker, 191, 191), QColor(200, 200, 200));
    // The panel is smaller than the checker picture, which therefore covers it with 32 pixels to
    // spare each way.
    QCOMPARE(dialog.Preview->PreviewPanel->size(), QSize(160, 160));
    QCOMPARE(dialog.Preview->CheckBGImage->Image().size(), QSize(192, 192));
}

void OpenDialogPreviewTests::FolderPicturesWithoutChecker()
{
    TDataFixture data;
    QDir(data.Path(QStringLiteral("SHPs"))).mkpath(QStringLiteral("Sub"));
    data.AddFile(QStringLiteral("SHPs/a.shp"), MakeSpriteFile(4, 4, 1));
    TTestOpenDialog dialog(data.Folders());
    // Folders come before files and take no thumbnail slot: a.shp is row 2 but has slot 0. Code
    // that reads a thumbnail has to go through ImageIndex and not use the row.
    QCOMPARE(ListedItems(dialog), QStringList({"D:..", "D:Sub", "F0:a.shp"}));
    QCOMPARE(dialog.PngImageCollection()[0].size(), QSize(64, 64));
    // The magenta fill shows which pixels the drawing leaves alone. Nothing here waits for the
    // sprite's thumbnail, so row 2 is judged by what is painted before it arrives.
    const auto draw = [&](int row) {
        QImage cell(90, 60, QImage::Format_ARGB32_Premultiplied);
        cell.fill(Qt::magenta);
        QPainter painter(&cell);
        dialog.SHPListItemImageDraw(painter, row, cell.rect());
        return cell;
    };
    const QImage up = draw(0), folder = draw(1), sprite = draw(2);
    // The corner is still magenta, so folder pictures are drawn straight onto the cell with no
    // checker under them.
    QCOMPARE(PixelAt(up, 0, 0), QColor(Qt::magenta));
    QCOMPARE(PixelAt(folder, 0, 0), QColor(Qt::magenta));
    QVERIFY(up != folder);                                  // the ".." picture has the arrow
    QCOMPARE(PixelAt(sprite, 0, 0), QColor(200, 200, 200)); // checker behind thumbnails
}

void OpenDialogPreviewTests::NonSpriteDisappearsWhenDrawn()
{
    TDataFixture data;
    data.AddFile(QStringLiteral("SHPs/a.shp"), MakeSpriteFile(4, 4, 1));
    data.AddFile(QStringLiteral("SHPs/b.shp"), {'n', 'o', 't', ' ', 'a', ' ', 's', 'p', 'r', 'i', 't', 'e'});
    data.AddFile(QStringLiteral("SHPs/c.shp"), MakeSpriteFile(4, 4, 1));
    TTestOpenDialog dialog(data.Folders());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const int fake = dialog.RowOf(QStringLiteral("b.shp"));
    const int real = dialog.RowOf(QStringLiteral("c.shp"));
    // Copied before the repaint below, while b.shp still has a cell; once its row is hidden there
    // is no place left to ask for.
    const QRect fakeCell = dialog.SHPList->visualRect(dialog.Items().index(fake));
    QVERIFY(fakeCell.isValid());
    dialog.SHPList->viewport()->repaint();
    QVERIFY(dialog.WaitForThumbnails());
    // The model's flag is settled as soon as the wait ends, but the view may hide the row and move
    // the others in a later pass of the event loop, so those two checks poll.
    QVERIFY(!dialog.Items().Item(fake).Visible);
    QTRY_VERIFY(dialog.SHPList->isRowHidden(fake));
    // The other items close up: c.shp takes b.shp's place.
    QTRY_COMPARE(dialog.SHPList->visualRect(dialog.Items().index(real)), fakeCell);
    // A file that is no sprite never gets a finished thumbnail. This sets it apart from a sprite
    // that fails to load, which counts as made and carries an error.
    QVERIFY(!dialog.Items().Thumbnail(dialog.Items().Item(fake).ImageIndex).Made);
    QVERIFY(dialog.Items().Item(real).Visible);
    // Rebuilt, the list shows it again until it is drawn.
    dialog.FormShow();
    QVERIFY(dialog.Items().Item(fake).Visible);
    QVERIFY(!dialog.SHPList->isRowHidden(fake));
}

void OpenDialogPreviewTests::EachThumbnailMadeOncePerBuild()
{
    TDataFixture data;
    for (int i = 0; i < 6; ++i)
        data.AddFile(QStringLiteral("SHPs/s%1.shp").arg(i), MakeSpriteFile(8, 8, 2));
    TTestOpenDialog dialog(data.Folders());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.SHPList->viewport()->repaint();
    QVERIFY(dialog.WaitForThumbnails());
    QCOMPARE(dialog.Thumbnails().MadeCount(), 6);
    dialog.SHPList->viewport()->repaint();
    dialog.SHPList->viewport()->repaint();
    QVERIFY(dialog.WaitForThumbnails());
    QCOMPARE(dialog.Thumbnails().MadeCount(), 6);
    // These are slots, not rows; the six sprite files take slots 0 to 5 whatever folders are
    // listed above them.
    for (int slot = 0; slot < 6; ++slot) {
        QVERIFY(dialog.Items().Thumbnail(slot).Made);
        QCOMPARE(dialog.Items().Thumbnail(slot).Image.size(), QSize(8, 8));
    }
    dialog.FormShow(); // a new build makes them again
    // Lays out the rebuilt rows at once, ahead of the repaint that has to reach them.
    dialog.SHPList->doItemsLayout();
    dialog.SHPList->viewport()->repaint();
    QVERIFY(dialog.WaitForThumbnails());
    // MadeCount runs on across builds: 6 from the first list and 6 from the second.
    QCOMPARE(dialog.Thumbnails().MadeCount(), 12);
}

void OpenDialogPreviewTests::SamplesAndCorpusAllGetThumbnails()
{
    TDataFixture data;
    // The palettes are read from the build's own folder, while the sprites are browsed in a
    // temporary copy.
    TDataFolders folders = TDataFolders::Below(BuiltDataDir());
    folders.SHPs = data.Path(QStringLiteral("SHPs"));
    CopyTree(BuiltDataDir() + QStringLiteral("/SHPs"), folders.SHPs);
    QStringList browsed = {folders.SHPs, folders.SHPs + QStringLiteral("/Not a sprite")};
    // Without a corpus only the build's samples are browsed, and the checks at the end must hold
    // for them alone.
    if (const std::optional<std::string> corpus = CorpusDir()) {
        for (const char *sub : {"cnc", "ts"}) {
            const QString copy = data.Path(QStringLiteral("corpus/") + QString::fromLatin1(sub));
            CopyTree(FromLibraryPath(*corpus) + QLatin1Char('/') + QString::fromLatin1(sub), copy);
            browsed << copy;
        }
    }
    TTestOpenDialog dialog(folders);
    int sprites = 0;
    for (const QString &folder : browsed) {
        dialog.OpenFolder(folder);
        DrawAllItems(dialog);
        for (int row = 0; row < dialog.Items().Count(); ++row) {
            const TOpenListItem &item = dialog.Items().Item(row);
            if (item.Kind != TOpenItemKind::SpriteFile)
                continue;
            const QString path = folder + QLatin1Char('/') + item.Caption;
            // IsSHP, called directly on the file, decides what the list should have kept; hidden
            // rows are checked as well before they are skipped.
            QCOMPARE(item.Visible, IsSHP(ToLibraryPath(path)));
            if (!item.Visible)
                continue;
            ++sprites;
            const TThumbnail &thumbnail = dialog.Items().Thumbnail(item.ImageIndex);
            QVERIFY2(thumbnail.Made && thumbnail.Error.isEmpty(), qPrintable(path + ": " + thumbnail.Error));
            // A missing picture without an error is accepted for empty.shp alone.
            QVERIFY2(!thumbnail.Image.isNull() || item.Caption == QStringLiteral("empty.shp"), qPrintable(path));
            dialog.SelectRow(row);
            QCOMPARE(dialog.SelectedPath(), path);
            QVERIFY(dialog.OkButton->isEnabled());
        }
    }
    // Keeps the test from passing on folders that turned out empty or were not copied.
    QVERIFY(sprites >= 11);
    // The dialog is not shown, so only DrawAllItems asks for thumbnails. Equal counts mean one for
    // each sprite over all folders, none made twice and none counted for a file that is no sprite.
    QCOMPARE(dialog.Thumbnails().MadeCount(), sprites);
    QVERIFY(dialog.Errors.isEmpty());
}

void OpenDialogPreviewTests::PreviewLoop_data()
{
    QTest::addColumn<int>("game");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QList<int>>("shown"); // PreviewFrame over the ticks
    // Of 16 frames only the first 8 are played, the rest being shadows: 0 to 7 twice and then 0
    // again makes 17 entries, or 16 ticks.
    QTest::newRow("TS unit: pictures only") << int(TS) << int(stUnit) << 16 << Range(8) + Range(8) + QList<int>{0};
    QTest::newRow("TS animation: all frames") << int(TS) << int(stAnimation) << 16 << Range(16) + QList<int>{0};
    QTest::newRow("TD unit: all frames") << int(TD) << int(stUnit) << 16 << Range(16) + QList<int>{0};
    // Three entries mean two ticks, both of which stay on frame 0.
    QTest::newRow("one frame, redrawn") << int(TD) << int(stAnimation) << 1 << QList<int>{0, 0, 0};
}

void OpenDialogPreviewTests::PreviewLoop()
{
    QFETCH(int, game);
    QFETCH(int, type);
    QFETCH(int, frames);
    QFETCH(QList<int>, shown);
    TDataFixture data;
    data.AddFile(QStringLiteral("SHPs/loop.shp"), MakeSpriteFile(8, 8, frames));
    TTestOpenDialog dialog(data.Folders());
    dialog.SelectRow(dialog.RowOf(QStringLiteral("loop.shp")));
    // The timer runs from the selection on, but the test doesn't enter the event loop after this,
    // so frames advance only through its own calls to PreviewTimerTimer.
    QVERIFY(dialog.Preview->PreviewTimer().isActive());
    dialog.Preview->PreviewGameButtons()[static_cast<size_t>(game)]->click();
    dialog.Preview->PreviewTypeBox->setCurrentIndex(type);
    QCOMPARE(ToIndex(dialog.Preview->PreviewSprite()->Game), game);
    QCOMPARE(ToIndex(dialog.Preview->PreviewSprite()->SpriteType), type);
    // The first entry is read before any tick, hence one tick fewer than entries: 17 entries need
    // 16.
    QCOMPARE(PreviewFrames(dialog, static_cast<int>(shown.size()) - 1), shown);
    QCOMPARE(dialog.Preview->PreviewImage->Image().size(), QSize(8, 8));

    // However long it plays, the preview keeps the picture of the frame it
    // shows (with the shadow frame under it) and gives every other back.
    const TRenderer &renderer = dialog.Preview->PreviewRenderer();
    const bool shadowed = dialog.Preview->PreviewSprite()->HasShadowFrames();
    // Twice the frame count takes the loop past its end, so pictures left over from an earlier
    // round would be counted as well.
    for (int tick = 0; tick < 2 * frames; ++tick) {
        dialog.Preview->PreviewTimerTimer();
        int cached = 0;
        for (int f = 0; f < frames; ++f)
            cached += renderer.IsCached(f) ? 1 : 0;
        // With 16 frames, 2 are cached at a time if the sprite has shadow frames and 1 if not.
        QCOMPARE(cached, shadowed ? 2 : 1);
        QVERIFY(renderer.IsCached(dialog.Preview->PreviewFrame()));
    }
}

void OpenDialogPreviewTests::GameChangeReloadsPaletteAndLabel()
{
    TDataFixture data;
    // The two palettes carry different markers, so PaletteMarker tells which file was loaded and
    // not merely that some palette was.
    data.AddPalette(QStringLiteral("TD/temperat.pal"), 11);
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 22);
    QFile::copy(BuiltDataDir() + QStringLiteral("/SHPs/td-tank.shp"), data.Path(QStringLiteral("SHPs/td-tank.shp")));
    TTestOpenDialog dialog(data.Folders());
    dialog.SelectRow(dialog.RowOf(QStringLiteral("td-tank.shp")));
    // Held by reference, so the check after the click reads the game of the same sprite object;
    // changing the game does not load the file again.
    TSHP &sprite = *dialog.Preview->PreviewSprite();
    QCOMPARE(dialog.PressedGame(), int(TD));
    QVERIFY(dialog.Preview->PrevGameTD->isChecked());
    dialog.Preview->PreviewTypeBox->setCurrentIndex(ToIndex(stUnit));
    QCOMPARE(PaletteMarker(dialog.Preview->PreviewPalette()), 11);
    // Built once and used for both labels: a change of game may alter only the last line, which
    // names the palette.
    const QString size =
        QStringLiteral("%1x%2\n%3 Frame(s)\n").arg(sprite.Width).arg(sprite.Height).arg(sprite.FrameCount());
    QCOMPARE(dialog.Preview->PreviewLabel->text(), size + QStringLiteral("TD/temperat.pal"));

    dialog.Preview->PrevGameTS->click();
    QCOMPARE(dialog.PressedGame(), int(TS));
    QCOMPARE(sprite.Game, TS);
    QCOMPARE(PaletteMarker(dialog.Preview->PreviewPalette()), 22);
    QCOMPARE(dialog.Preview->PreviewLabel->text(), size + QStringLiteral("TS/unittem.pal"));
    dialog.Preview->PreviewTimerTimer(); // the picture follows at the next tick
    dialog.Preview->PreviewTimerTimer();
    QVERIFY(!dialog.Preview->PreviewImage->Image().isNull());
    QVERIFY(dialog.Errors.isEmpty());
}

void OpenDialogPreviewTests::GameAndTypeReachMainWindow()
{
    TDataFixture data;
    data.AddFile(QStringLiteral("SHPs/cameo.shp"), MakeSpriteFile(16, 16, 2));
    TTestOpenDialog dialog(data.Folders());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.SelectRow(dialog.RowOf(QStringLiteral("cameo.shp")));
    dialog.Preview->PrevGameRA2->click();
    dialog.Preview->PreviewTypeBox->setCurrentIndex(ToIndex(stCameo));
    QTest::mouseClick(dialog.OkButton, Qt::LeftButton);
    QVERIFY(dialog.Accepted());
    // Read after the dialog was accepted, as a caller would, so the choices must outlast the
    // closing.
    QCOMPARE(dialog.PressedGame(), int(RA2));
    QCOMPARE(dialog.SelectedType(), int(stCameo));

    // What the main window's Open does with the results.
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(
        LoadFromFile(ToLibraryPath(dialog.SelectedPath())).Sprite,
        TSpriteKind{GameFromInt(dialog.PressedGame()).value(), SpriteTypeFromInt(dialog.SelectedType()).value()});
    // The sprite was loaded afresh from the path, so the game and type chosen in the dialog reach
    // it only through the TSpriteKind passed along.
    QCOMPARE(window.Document().Sprite()->Game, RA2);
    QCOMPARE(window.Document().Sprite()->SpriteType, stCameo);
    QCOMPARE(window.Look().SelectedGame(), int(RA2));
    QCOMPARE(window.LeftPanel().TypeBox->currentIndex(), int(stCameo));
}

void OpenDialogPreviewTests::BrokenFileDoesNotBreakDialog()
{
    TDataFixture data;
    data.AddFile(QStringLiteral("SHPs/big.shp"), MakeSpriteFile(1024, 1024, 1));
    data.AddFile(QStringLiteral("SHPs/good.shp"), MakeSpriteFile(8, 8, 2));
    TTestOpenDialog dialog(data.Folders());
    // Even at one byte a pixel, 1024 x 1024 takes 1 MiB, four times this limit, while the two 8 x
    // 8 frames of good.shp fit easily. The limit is set before the window is shown and the first
    // thumbnails are asked for.
    dialog.SetPixelMemoryLimit(256 * 1024); // big.shp passes the sniffing but can't be loaded
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.SHPList->viewport()->repaint();
    QVERIFY(dialog.WaitForThumbnails());
    const int big = dialog.RowOf(QStringLiteral("big.shp"));
    const TThumbnail &thumbnail = dialog.Items().Thumbnail(dialog.Items().Item(big).ImageIndex);
    // A failed load is a finished result too: no picture, but an error that serves as the tooltip,
    // and the file stays in the list.
    QVERIFY(thumbnail.Made);
    QVERIFY(thumbnail.Image.isNull());
    QVERIFY(thumbnail.Error.contains(QStringLiteral("big.shp")));
    QCOMPARE(dialog.Items().index(big).data(Qt::ToolTipRole).toString(), thumbnail.Error);
    QVERIFY(dialog.Items().Item(big).Visible);

    // good.shp goes first so that a picture, timer or path left over from it would show up in the
    // checks on big.shp.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("good.shp")));
    dialog.SelectRow(big);
    QVERIFY(dialog.Preview->PreviewImage->Image().isNull());
    QCOMPARE(dialog.Preview->PreviewLabel->text(), thumbnail.Error);
    QVERIFY(!dialog.Preview->PreviewUpdating());
    QVERIFY(!dialog.Preview->PreviewTimer().isActive());
    QVERIFY(!dialog.OkButton->isEnabled());
    QVERIFY(dialog.SelectedPath().isEmpty());
    dialog.SHPListDblClick(); // can't be opened
    QVERIFY(dialog.isVisible());
    dialog.Preview->PrevGameTS->click(); // nothing to change
    // The failure is told in the label and the tooltip only, without an error message.
    QVERIFY(dialog.Errors.isEmpty());

    // Selecting a good file after the failure must bring back the button, the picture and the
    // label.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("good.shp")));
    QVERIFY(dialog.OkButton->isEnabled());
    QVERIFY(!dialog.Preview->PreviewImage->Image().isNull());
    QVERIFY(dialog.Preview->PreviewLabel->text().startsWith(QStringLiteral("8x8\n2 Frame(s)")));
}

// Provides main() with the application object that widgets need, and runs the slots in the order
// they are declared, PreviewLoop once for each row of its table.
QTEST_MAIN(OpenDialogPreviewTests)
#include "OpenDialogPreviewTests.moc"
