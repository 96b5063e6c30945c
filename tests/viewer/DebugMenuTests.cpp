// SPDX-License-Identifier: MIT
// The Debug menu: the folder reports and the test sprites, run by the Debug
// handler on a document with fake dialogs; what only the whole window shows
// (the panel, the title, the menus enabled, the view's renderer) with it.
#include "DebugActionHandler.h"
#include "Errors.h"
#include "HandlerTestSupport.h"
#include "LeftPanel.h"
#include "Load.h"
#include "MainActions.h"
#include "TestSprites.h"
#include "ViewerTestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QtTest>

#include <algorithm>

namespace {

// Triggers the Debug menu's actions on a real window over temporary data folders, then checks what
// the user would see and what is left on disk. Report runs are judged by the recorded dialogs and
// the written file, the test sprites by the document, the left panel and the renderer's cached
// frames. FileText answers "<missing>" for a file it can't open, so that an absent report is not
// mistaken for an empty one.
QByteArray FileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Frames of the window's sprite whose pictures its renderer holds.
int RenderedFrames(const TFrmMain &window)
{
    int rendered = 0;
    for (int f = 0; f < window.Document().Sprite()->FrameCount(); ++f)
        rendered += window.FrameView().Renderer().IsCached(f) ? 1 : 0;
    return rendered;
}

// The Debug handler over File's, as the window makes it.
struct TDebugFixture : TFileHandlerFixture {
    explicit TDebugFixture(const TDataFolders &folders) : TFileHandlerFixture(folders) {}
    TDebugActionHandler Debug{Dialogs, Folders, Files, Actions};
};

} // namespace

class DebugMenuTests : public QObject {
    Q_OBJECT
private slots:
    void FolderReports_data()
    {
        QTest::addColumn<bool>("interesting");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("Debug SHPs Folder") << false << QStringLiteral("SHPs_debug.txt");
        QTest::newRow("Ignore Boring Frames") << true << QStringLiteral("SHPs_debug_notboring.txt");
    }
    void FolderReports()
    {
        QFETCH(bool, interesting);
        QFETCH(QString, fileName);
        TDataFixture data;
        data.AddFile(QStringLiteral("SHPs/sub/tank.shp"), MakeSpriteFile(4, 2, 2));
        data.AddFile(QStringLiteral("SHPs/junk.shp"), {1, 2, 3});
        TDebugFixture window(data.Folders());
        (interesting ? window.Actions.DebugSHPsFolderIgnoreBoringFrames : window.Actions.DebugSHPsFolder)->trigger();
        QCOMPARE(window.Dialogs.Errors, QStringList());
        QCOMPARE(
            window.Dialogs.Messages,
            QStringList{QStringLiteral("SHPs_debug.txt saved. 2 SHP(s) Processed. 1 SHP(s) ignored (Not TD/TS SHP)")});
        const QByteArray text = FileText(data.Path(fileName));
        // Raw frames (flags 1) are boring.
        QCOMPARE(text.startsWith("sub/tank.shp 4x2 Count: 2\r\nFrame 0000:"), !interesting);
        QCOMPARE(text.isEmpty(), interesting);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void ALoadErrorIsShownAndNothingIsWritten()
    {
        TDataFixture data;
        data.AddFile(QStringLiteral("SHPs/tank.shp"), HugeSpriteFile());
        TDebugFixture window(data.Folders());
        window.Actions.DebugSHPsFolder->trigger();
        QCOMPARE(window.Dialogs.Messages, QStringList());
        QCOMPARE(window.Dialogs.Errors.size(), 1);
        QVERIFY(!QFile::exists(data.Path(QStringLiteral("SHPs_debug.txt"))));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void AnUnwritableProgramFolderIsNamed()
    {
        TDataFixture data;
        QVERIFY(QDir(data.Root()).mkpath(QStringLiteral("SHPs_debug.txt/in the way")));
        TDebugFixture window(data.Folders());
        window.Actions.DebugSHPsFolder->trigger();
        QCOMPARE(window.Dialogs.Messages, QStringList());
        QCOMPARE(window.Dialogs.Errors.size(), 1);
        QVERIFY2(window.Dialogs.Errors.front().contains(QDir::toNativeSeparators(data.Folders().ProgramDir)),
                 qPrintable(window.Dialogs.Errors.front()));
    }

    // The chart is an unsaved TS unit on screen: only Save As applies, and
    // what it writes reads back as the same frames.
    void TestSpriteIsAnUnsavedTSUnit()
    {
        TDataFixture data;
        TDebugFixture window(data.Folders());
        window.Actions.MakeTestSHP->trigger();
        QCOMPARE(window.Dialogs.Errors, QStringList());
        const TSHP *sprite = window.Document.Sprite();
        QVERIFY(sprite);
        QCOMPARE(sprite->FrameCount(), PaletteTestFrames);
        QCOMPARE(sprite->Game, TS);
        QCOMPARE(sprite->SpriteType, stUnit);
        QCOMPARE(window.Document.Frame(), 0);
        QVERIFY(window.Document.IsModified());
        QVERIFY(!window.Actions.Save->isEnabled());

        window.Dialogs.PathToSave = data.Path(QStringLiteral("chart.shp"));
        // Save As is the window's to enable: ask the handler.
        QVERIFY(window.Files.SaveSpriteAs());
        QCOMPARE(window.Dialogs.Errors, QStringList());
        const TSHP back = LoadFromFile(ToLibraryPath(window.Dialogs.PathToSave)).Sprite;
        QCOMPARE(back.FrameCount(), PaletteTestFrames);
        QCOMPARE(back.CanvasPixels(0), window.Document.Sprite()->CanvasPixels(0));
        // The shadow half stays empty.
        const std::vector<uint8_t> shadow = back.CanvasPixels(PaletteTestFrames / 2);
        QVERIFY(std::all_of(shadow.begin(), shadow.end(), [](uint8_t p) { return p == 0; }));
    }

    // The window shows the chart: the panel, the title with its mark of
    // unsaved changes, only Save As; the Debug commands need no sprite.
    void TestSpriteShowsInTheWindowAsUnsaved()
    {
        TDataFixture data;
        TTestWindow window(data.Folders());
        QVERIFY(window.Actions().DebugSHPsFolder->isEnabled());
        QVERIFY(window.Actions().DebugSHPsFolderIgnoreBoringFrames->isEnabled());
        window.Actions().MakeTestSHP->trigger();
        QCOMPARE(window.Dialogs.Errors, QStringList());
        QCOMPARE(window.LeftPanel().TypeBox->currentIndex(), int(stUnit));
        QVERIFY(window.LeftPanel().GameTSButton->isChecked());
        QVERIFY(window.windowTitle().endsWith(QStringLiteral("[unknown.shp*] 64x64")));
        QVERIFY(!window.Actions().Save->isEnabled());
        QVERIFY(window.Actions().SaveAs->isEnabled());
    }

    // The view's renderer holds the picture of the frame shown only.
    void HighFrameTestKeepsOneRenderedFrame()
    {
        TDataFixture data;
        TTestWindow window(data.Folders());
        window.Actions().MakeHighFrameTest->trigger();
        QCOMPARE(window.Dialogs.Errors, QStringList());
        const TSHP &sprite = *window.Document().Sprite();
        QCOMPARE(sprite.FrameCount(), HighFrameTestFrames);
        QCOMPARE(RenderedFrames(window), 1);
        // Steps to a neighbour, jumps far ahead and returns to the first frame; the count must be
        // 1 after each move, not just at the end.
        for (int frame : {1, 2, 32766, 32767, 65533, 0}) {
            window.FrameView().ShowFrame(frame);
            QCOMPARE(RenderedFrames(window), 1);
        }
        // The same rule through the menu action, which goes on from frame 0, the last one shown in
        // the loop.
        window.Actions().NextFrame->trigger();
        QCOMPARE(RenderedFrames(window), 1);
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(DebugMenuTests)
#include "DebugMenuTests.moc"
