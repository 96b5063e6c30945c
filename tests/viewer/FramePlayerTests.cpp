// SPDX-License-Identifier: MIT
// The frame player: its wrap-around steps, its running state and interval,
// and the four animated views that step with it (the main window, the open
// dialog's preview, the Colour Switcher's preview, the sprite map import
// preview).
#include "FormColourSwitcher.h"
#include "FormImport_SpriteMap.h"
#include "FramePlayer.h"
#include "OpenPreviewPanel.h"
#include "STrackBar.h"
#include "ViewerTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The player that drives a view's timer.
TFramePlayer *PlayerOf(QTimer &timer)
{
    return qobject_cast<TFramePlayer *>(timer.parent());
}

} // namespace

class FramePlayerTests : public QObject {
    Q_OBJECT
private slots:
    void Steps_data()
    {
        QTest::addColumn<int>("frame");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        QTest::newRow("first of four") << 0 << 4 << 1 << 3;
        QTest::newRow("middle") << 2 << 4 << 3 << 1;
        QTest::newRow("last of four") << 3 << 4 << 0 << 2;
        QTest::newRow("one frame") << 0 << 1 << 0 << 0;
        QTest::newRow("empty cycle") << 0 << 0 << 0 << 0;
        // A frame reached by hand beyond the cycle (a shadow frame while only
        // the first half plays) goes on from 0, and back by one.
        QTest::newRow("beyond the cycle") << 6 << 4 << 0 << 5;
        // The import preview's counter: the frame before the one to show.
        QTest::newRow("before the first") << -1 << 4 << 0 << 3;
    }
    void Steps()
    {
        QFETCH(int, frame);
        QFETCH(int, count);
        QFETCH(int, next);
        QFETCH(int, previous);
        QCOMPARE(TFramePlayer::NextFrame(frame, count), next);
        QCOMPARE(TFramePlayer::PreviousFrame(frame, count), previous);
    }

    void PlayStopAndInterval()
    {
        TFramePlayer player;
        QCOMPARE(player.Interval(), TFramePlayer::DefaultInterval);
        QCOMPARE(player.Interval(), 200);
        QVERIFY(!player.Playing());
        player.SetInterval(25);
        QCOMPARE(player.Interval(), 25);
        QVERIFY(!player.Playing()); // a new speed doesn't start it
        player.Play();
        QVERIFY(player.Playing());
        QVERIFY(player.Timer().isActive());
        player.SetInterval(900);
        QVERIFY(player.Playing()); // nor stop it
        QCOMPARE(player.Timer().interval(), 900);
        player.Play();
        QVERIFY(player.Playing());
        player.Stop();
        QVERIFY(!player.Playing());
        player.Stop();
        QVERIFY(!player.Playing());
        QCOMPARE(TFramePlayer(nullptr, 50).Interval(), 50);
    }

    void TicksOnlyWhilePlaying()
    {
        TFramePlayer player(nullptr, 0);
        QSignalSpy ticks(&player, &TFramePlayer::Tick);
        QCoreApplication::processEvents();
        QCOMPARE(ticks.size(), 0);
        player.Play();
        QTRY_VERIFY(ticks.size() >= 2);
        player.Stop();
        const qsizetype stopped = ticks.size();
        QCoreApplication::processEvents();
        QCOMPARE(ticks.size(), stopped);
    }

    // Each view runs its animation through a player at 200 ms; one tick of it
    // shows the view's next frame.
    void MainWindowStepsWithThePlayer()
    {
        TDataFixture data;
        TTestWindow window(data.Folders());
        window.Files().SetCurrentSprite(MakeSprite(6, 5, 4, TS, stAnimation));
        TFramePlayer *player = PlayerOf(window.FrameView().AnimateTimer());
        QVERIFY(player);
        QCOMPARE(player->Interval(), 200);
        window.FrameView().PlayAnimation();
        QVERIFY(player->Playing());
        for (int expected : {1, 2, 3, 0}) {
            emit player->Tick();
            QCOMPARE(window.Document().Frame(), expected);
        }
        window.FrameView().StopAnimation();
        QVERIFY(!player->Playing());
    }

    void OpenPreviewStepsWithThePlayer()
    {
        const TTempDir dir;
        const std::string path = dir.File("tank.shp");
        WriteBytes(path, MakeSpriteFile(8, 6, 6));
        const TDataFixture data;
        TOpenPreviewPanel panel(MakeCheckerBackground());
        panel.SetPaletteDir(ToLibraryPath(data.Path(QStringLiteral("palette/"))));
        TFramePlayer *player = PlayerOf(panel.PreviewTimer());
        QVERIFY(player);
        QCOMPARE(player->Interval(), 200);
        QVERIFY(!player->Playing());
        QVERIFY(panel.ShowSprite(path));
        QVERIFY(player->Playing());
        // The second half of a sprite with shadow frames holds the shadows.
        const int shown = panel.PreviewSprite()->HasShadowFrames() ? 3 : 6;
        for (int tick = 1; tick <= 7; ++tick) {
            emit player->Tick();
            QCOMPARE(panel.PreviewFrame(), tick % shown);
        }
        panel.ClearPreview();
        QVERIFY(!player->Playing());
    }

    void ColourSwitcherStepsWithThePlayer()
    {
        const TTempDir dir;
        const TSHP sprite = MakeSprite(6, 5, 3, TS, stAnimation);
        TFrmColourSwitcher dialog(dir.Path());
        QVERIFY(dialog.AnimatePlayer);
        QCOMPARE(dialog.AnimatePlayer->Interval(), 200);
        dialog.SetSprite(&sprite);
        dialog.FormShow();
        for (int expected : {1, 2, 0}) {
            emit dialog.AnimatePlayer->Tick();
            QCOMPARE(dialog.TrackBar->value(), expected);
        }
        dialog.PrevFrameButtonClick();
        QCOMPARE(dialog.TrackBar->value(), 2);
    }

    void SpriteMapPreviewStepsWithThePlayer()
    {
        TBitmap8 sheet;
        sheet.SetSize(20, 10);
        TFrmImport_SpriteMap dialog;
        QVERIFY(dialog.AnimatePlayer);
        QCOMPARE(dialog.AnimatePlayer->Interval(), 200);
        dialog.LoadSpriteMap(std::move(sheet), QStringLiteral("pair0010x0010-000002.bmp"));
        QVERIFY(!dialog.AnimatePlayer->Playing());
        for (int expected : {1, 2, 1, 2}) { // the counter is the frame shown next
            emit dialog.AnimatePlayer->Tick();
            QCOMPARE(dialog.PreviewCounter(), expected);
        }
    }
};

QTEST_MAIN(FramePlayerTests)
#include "FramePlayerTests.moc"
