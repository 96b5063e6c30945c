// SPDX-License-Identifier: MIT
// The main window's start-up, title, loading and error boundary.
#include "FormOpen.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "Load.h"
#include "MainActions.h"
#include "ViewArea.h"
#include "ViewerTestSupport.h"

#include <QFileDialog>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

// Most slots follow one pattern: a TDataFixture with the files the case needs, a TTestWindow on
// its folders, a sprite set directly or opened from a file, then checks on the document, the
// controls and the recorded dialog errors. Declaring the fixture first matters, as locals are
// destroyed in reverse order and the window must go before the data it was given.
class MainWindowTests : public QObject {
    Q_OBJECT

private slots:
    void StartsEmptyWithCommandsDisabled();
    void IconsAreCompiledIn();
    void StartsWithoutDefaultBackground();
    void LoadsDefaultBackground();
    void TitleAndSaveEnabling();
    void PrepareLoadedSpriteSetsUpWindow();
    void PrepareLoadedSpriteTakesGameAndTypeFromDialog();
    void EmbeddedPaletteShowsItsOwnGameAndType();
    void FailedOpenKeepsSprite_data();
    void FailedOpenKeepsSprite();
    void OpenAsksForFileAndLoadsIt();
    void OpenDialogStartsInSHPsFolder();
    void DroppedFileOpens();
    void SpriteFilterMatchesAnyCase();
    void SetEnabledDeepReachesNestedControls();
    void TrackBarsRefuseFocus();
    void ErrorsOfHandlersAreReported();
};

void MainWindowTests::StartsEmptyWithCommandsDisabled()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TMainActions &a = window.Actions();
    TLeftPanel &panel = window.LeftPanel();

    QCOMPARE(window.windowTitle(), QStringLiteral(" Korvane v1.0.0.0"));
    QCOMPARE(window.size(), QSize(1142, 656));
    QVERIFY(!window.Document().Sprite());
    // The type box is asked as well as the panel, because isEnabled also reports a disabled
    // ancestor: with the panel off, its controls must be off too.
    QVERIFY(!panel.isEnabled());
    QVERIFY(!panel.TypeBox->isEnabled());
    QCOMPARE(panel.FrameLabel->text(), QStringLiteral("000/000"));
    QVERIFY(window.ViewArea().SHPImage()->isHidden());
    QVERIFY(a.Open->isEnabled());
    // Commands that need a sprite. An action added to the window that must wait for a sprite
    // belongs in this list; Open, checked above, is the one that has to work from the start.
    for (QAction *action : {a.New, a.Save, a.SaveAs, a.DrawBackground, a.OriginalSize, a.ZoomOut, a.ZoomIn,
                            a.FitToWindow, a.TransparentShadows, a.DrawShadows, a.PaletteOverlay, a.ColourSwitcher,
                            a.Play, a.Stop, a.PrevFrame, a.NextFrame, a.ExportMenu->menuAction()})
        QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
    QVERIFY(a.Stop->isChecked());
    QVERIFY(!a.Play->isChecked());
    QVERIFY(panel.GameTDButton->isChecked());

    // The toolbar's hints, left to right.
    QStringList hints;
    // Separators are left out, so the comparison below covers the buttons' texts and order but not
    // their grouping. A button added, moved or renamed has to be changed there too.
    for (QAction *action : a.ToolBar->actions())
        if (!action->isSeparator())
            hints << action->toolTip();
    QCOMPARE(hints, QStringList({"New", "Open", "Save", "Save As", "Undo", "Redo",
                                 "Draw Background - Right Click for Settings", "Original Size", "Zoom Out", "Zoom In",
                                 "Fit to Window (Ctrl+9)", "Transparent Shadows", "Draw Shadows",
                                 "Palette Overlay - Right Click for Settings", "Colour Switcher"}));
    // The type box: the seven sprite types, each with its own icon.
    QCOMPARE(panel.TypeBox->count(), 7);
    QCOMPARE(panel.TypeBox->itemText(2), QStringLiteral("Building (IsoSnow)"));
    for (int i = 0; i < 7; ++i)
        QVERIFY(!panel.TypeBox->itemIcon(i).isNull());
    // The grid shows the grey ramp: index 17 at (12, 12) is grey 17.
    QCOMPARE(PixelAt(panel.PaletteImg->Image(), 12 + 5, 12 + 5), QColor(17, 17, 17));
    // The view shows the 256 x 256 checker, the preview its 96 x 96 checker.
    QCOMPARE(window.ViewArea().BackgroundImage()->size(), QSize(256, 256));
    QVERIFY(!panel.PrevBGImage->isHidden());
    QCOMPARE(panel.PrevBGImage->size(), QSize(96, 96));
    // grab paints the widget into a pixmap, so the colours checked are those really drawn. Counted
    // in steps of 8 pixels, (95, 95) lies in cell (11, 11) and (88, 80) in cell (11, 10): two
    // neighbours, which must show the two different greys.
    const QImage preview = panel.PrevBGImage->grab().toImage();
    QCOMPARE(PixelAt(preview, 95, 95), QColor(200, 200, 200));
    QCOMPARE(PixelAt(preview, 88, 80), QColor(250, 250, 250));
}

void MainWindowTests::IconsAreCompiledIn()
{
    // A non-null icon is not proof enough, since a picture that failed to render can come back
    // fully transparent. One pixel with some alpha is taken as drawn. The loops use the picture's
    // own size, as pixmap need not return exactly 16 x 16.
    const auto draws = [](const QIcon &icon) {
        const QImage picture = icon.pixmap(16, 16).toImage();
        if (picture.isNull())
            return false;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y).alpha() != 0)
                    return true;
        return false; // a blank picture: the SVG was not drawn
    };
    for (int game = 0; game < GameCount; ++game)
        QVERIFY(draws(Icons::Game(game)));
    for (int type = 0; type < SpriteTypeCount; ++type)
        QVERIFY(draws(Icons::SpriteType(type)));
    QVERIFY(draws(Icons::User()));
    QVERIFY(draws(Icons::Application()));
    // 4 is the first index after the four games. An index out of range must give an empty icon,
    // and so must the NoIcon entry.
    QVERIFY(Icons::Game(4).isNull());
    QVERIFY(Icons::ImageListEntry(Icons::NoIcon).isNull());

    TDataFixture data;
    TTestWindow window(data.Folders());
    TMainActions &a = window.Actions();
    for (QAction *action : a.ToolBar->actions())
        if (!action->isSeparator())
            QVERIFY2(draws(action->icon()), qPrintable(action->text()));
    for (QAction *action : {a.Play, a.Stop, a.PrevFrame, a.NextFrame})
        QVERIFY2(draws(action->icon()), qPrintable(action->text()));
    // Distinct pictures for the four games and the seven types.
    QSet<QByteArray> pictures;
    // The set is keyed by the raw pixels, so two types sharing one picture would collapse into a
    // single entry and leave the count below SpriteTypeCount.
    for (int type = 0; type < SpriteTypeCount; ++type) {
        const QImage image = Icons::SpriteType(type).pixmap(16, 16).toImage();
        // This QByteArray constructor copies the bytes, which is needed because the image they
        // come from ends with each pass of the loop.
        pictures.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
    }
    QCOMPARE(pictures.size(), SpriteTypeCount);
}

void MainWindowTests::StartsWithoutDefaultBackground()
{
    TDataFixture data; // Backgrounds/ is empty: no TS-Temperate.png
    TTestWindow window(data.Folders());
    QVERIFY(window.FrameView().LevelBackground().isNull());
    // A missing default background is a normal state: the level background stays null and no error
    // is reported.
    QVERIFY(window.Dialogs.Errors.isEmpty());
    // Start-up ran to its end: checker drawn, palette grid drawn.
    QCOMPARE(window.ViewArea().BackgroundImage()->size(), QSize(256, 256));
    // The widget spans 256 x 256 while the image behind it is a single 16 x 16 tile, so the two
    // sizes are checked separately.
    QCOMPARE(window.ViewArea().BackgroundImage()->Image().size(), QSize(16, 16));
    QVERIFY(!window.LeftPanel().PaletteImg->Image().isNull());

    // "Draw Background" then draws the frame over an empty bitmap.
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1));
    window.Actions().DrawBackground->setChecked(true);
    window.FrameView().ShowFrame(0);
    const QImage shown = window.ViewArea().SHPImage()->Image();
    QCOMPARE(shown.size(), QSize(4, 4));
    // Full alpha shows that drawing the background works without a picture: the corner pixel comes
    // out opaque instead of being left transparent.
    QCOMPARE(PixelAt(shown, 0, 0).alpha(), 255);
}

void MainWindowTests::LoadsDefaultBackground()
{
    TDataFixture data;
    // Unequal sides and three different channel values make a swapped width and height, or swapped
    // colour channels, show up in the checks below.
    QImage picture(5, 7, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    // The picture has to be in the folder before the window is constructed, because the background
    // is looked for during start-up.
    data.AddBackground(QStringLiteral("TS-Temperate.png"), picture);
    TTestWindow window(data.Folders());
    QCOMPARE(window.FrameView().LevelBackground().size(), QSize(5, 7));
    QCOMPARE(PixelAt(window.FrameView().LevelBackground(), 2, 3), QColor(10, 200, 30));
}

void MainWindowTests::TitleAndSaveEnabling()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    const QString file = data.AddFile(QStringLiteral("SHPs/tank.shp"), MakeSpriteFile(60, 48, 2));

    QVERIFY(window.Files().OpenFile(file));
    QCOMPARE(window.windowTitle(), QStringLiteral(" Korvane v1.0.0.0 [tank.shp] 60x48"));
    // A file just opened equals what is on disk, so there is nothing to save, while saving it
    // under another name is already possible.
    QVERIFY(!window.Actions().Save->isEnabled());
    QVERIFY(window.Actions().SaveAs->isEnabled());

    // Changed after loading (as the colour switcher does): "*" and Save.
    window.Document().MarkModified();
    // The test changes the document directly and so refreshes the title itself; the same call is
    // made again after RecordSave.
    window.UpdateTitle();
    QCOMPARE(window.windowTitle(), QStringLiteral(" Korvane v1.0.0.0 [tank.shp*] 60x48"));
    QVERIFY(window.Actions().Save->isEnabled());

    // Saved again: the mark goes, Save is disabled.
    window.Document().RecordSave(window.Document().File());
    window.UpdateTitle();
    QCOMPARE(window.windowTitle(), QStringLiteral(" Korvane v1.0.0.0 [tank.shp] 60x48"));
    QVERIFY(!window.Actions().Save->isEnabled());

    // A sprite made in memory has no file yet: "*", Save disabled, Save As on.
    window.Files().SetCurrentSprite(MakeSprite(64, 64, 1));
    QCOMPARE(window.windowTitle(), QStringLiteral(" Korvane v1.0.0.0 [unknown.shp*] 64x64"));
    QVERIFY(!window.Actions().Save->isEnabled());
    QVERIFY(window.Actions().SaveAs->isEnabled());
}

void MainWindowTests::PrepareLoadedSpriteSetsUpWindow()
{
    TDataFixture data;
    // The number given to AddPalette is the one PaletteMarker reads back from a sprite, so 22 or
    // 12 later tells which of the two files was loaded.
    data.AddPalette(QStringLiteral("RA2/unittem.pal"), 22);
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    TTestWindow window(data.Folders());
    TLeftPanel &panel = window.LeftPanel();

    // Settings the user made before the load.
    window.Files().SetCurrentSprite(MakeSprite(8, 8, 4));
    // Zoom 7 and frame 3 differ from what the next load must set, so the checks for zoom level 2
    // and frame 0 can't pass on leftovers. The ambient value and the shadow option set below are
    // the opposite case: they must survive the load.
    window.FrameView().SetZoom(7);
    window.FrameView().ShowFrame(3);
    panel.AmbientBar->setValue(-20);
    window.Actions().TransparentShadows->setChecked(true);

    window.Files().SetCurrentSprite(MakeSprite(30, 20, 6, RA2, stAnimation));
    const TSHP &sprite = *window.Document().Sprite();
    QCOMPARE(window.Document().ZoomLevel(), 2);
    // 30 x 20 becomes 120 x 80, so zoom level 2 means four times the size here.
    QCOMPARE(window.ViewArea().SHPImage()->size(), QSize(120, 80));
    QCOMPARE(window.Document().Frame(), 0);
    QCOMPARE(window.PalettePanel().PrimaryIndex(), 32);
    QCOMPARE(window.PalettePanel().SecondaryIndex(), 0);
    QCOMPARE(window.FrameView().PlayStartFrame(), 0);
    QVERIFY(!window.FrameView().Updating());
    QVERIFY(panel.isEnabled());
    QVERIFY(panel.PaletteCombo->isEnabled());
    QVERIFY(panel.FrameTrackBar->isEnabled());
    // The bar counts from 0, so six frames end at 5; the frame label reads "0/5" for the same
    // reason.
    QCOMPARE(panel.FrameTrackBar->maximum(), 5);
    QVERIFY(window.Actions().ZoomIn->isEnabled());
    QVERIFY(window.Actions().ZoomOut->isEnabled());
    QVERIFY(window.Actions().Play->isEnabled());
    QVERIFY(window.Actions().ExportMenu->menuAction()->isEnabled());
    // Game, type and palette follow the sprite.
    QVERIFY(panel.GameRA2Button->isChecked());
    QCOMPARE(window.Look().SelectedGame(), int(RA2));
    QCOMPARE(panel.TypeBox->currentIndex(), int(stAnimation));
    // No RA2/anim.pal: the "unittem.pal" fallback, which names no list item,
    // so the list keeps what it showed.
    QCOMPARE(PaletteMarker(sprite), 22);
    // The fallback is not recorded as the sprite's palette file, so the name stays empty even
    // though the marker shows that its colours are in use.
    QVERIFY(window.Document().File().PaletteName.empty());
    QCOMPARE(panel.PaletteCombo->currentText(), QStringLiteral("TS/unittem.pal")); // as before
    // Display options carried over from the controls.
    const TRenderer &renderer = window.FrameView().Renderer();
    // Compared by address: the renderer has to work on the document's own sprite and not on a copy
    // or on the sprite shown before.
    QCOMPARE(renderer.Sprite(), &sprite);
    QCOMPARE(renderer.Ambient(), int16_t(-20));
    QVERIFY(renderer.TransparentShadows());
    QVERIFY(!renderer.RemapEnabled());
    QCOMPARE(panel.FrameLabel->text(), QStringLiteral("0/5"));
}

void MainWindowTests::PrepareLoadedSpriteTakesGameAndTypeFromDialog()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("RA2/cameo.pal"), 33);
    TTestWindow window(data.Folders());
    // The sprite says TD and unit, the second argument RA2 and cameo. The argument wins, and it
    // changes the sprite itself and not just the controls, so the palette is also chosen for RA2
    // cameos.
    window.Files().SetCurrentSprite(MakeSprite(8, 8, 2, TD, stUnit), TSpriteKind{RA2, stCameo});
    QCOMPARE(window.Document().Sprite()->Game, RA2);
    QCOMPARE(window.Document().Sprite()->SpriteType, stCameo);
    QVERIFY(window.LeftPanel().GameRA2Button->isChecked());
    QCOMPARE(window.LeftPanel().TypeBox->currentIndex(), int(stCameo));
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 33);
    QCOMPARE(window.LeftPanel().PaletteCombo->currentText(), QStringLiteral("RA2/cameo.pal"));
}

void MainWindowTests::EmbeddedPaletteShowsItsOwnGameAndType()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("RA2/unittem.pal"), 22);
    TTestWindow window(data.Folders());
    TLeftPanel &panel = window.LeftPanel();
    window.Files().SetCurrentSprite(MakeSprite(8, 8, 2, TS, stUnit));
    QCOMPARE(panel.PaletteCombo->currentText(), QStringLiteral("TS/unittem.pal"));
    // Set before the file is opened so that the check for ambient 0 means something: a sprite with
    // its own palette must be drawn without the slider's -20.
    panel.AmbientBar->setValue(-20);

    TPalette embedded{};
    // One entry that is not black is enough to recognise this palette once the file is loaded.
    embedded[1] = RGBTriple(200, 0, 0);
    std::vector<uint8_t> bytes = MakeSpriteFile(10, 10, 1);
    const std::vector<uint8_t> extra = MakeExtraBlock(embedded, RA2, stCameo);
    // The block goes after the complete sprite file; its game and type, RA2 and cameo, differ from
    // the TS unit on screen, so the controls have to change to pass.
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    const QString own = data.AddFile(QStringLiteral("SHPs/own.shp"), bytes);
    QVERIFY(window.Files().OpenFile(own));

    // Fetched after OpenFile, since opening replaces the document's sprite.
    const TSHP &sprite = *window.Document().Sprite();
    QVERIFY(sprite.EmbeddedPalette);
    QCOMPARE(sprite.Palette[1], RGBTriple(200, 0, 0));
    QCOMPARE(window.FrameView().Renderer().Ambient(), int16_t(0)); // the slider is not applied
    // The controls show the file's own game and type, and no palette file.
    QVERIFY(panel.GameRA2Button->isChecked());
    QCOMPARE(panel.TypeBox->currentIndex(), int(stCameo));
    // -1 is a combo box with nothing selected: no file in the list holds these colours, so showing
    // the former name would be wrong.
    QCOMPARE(panel.PaletteCombo->currentIndex(), -1);
    QCOMPARE(window.Document().ZoomLevel(), 2);

    // The controls describe the sprite on screen, not the one before it: what
    // the open dialog's buttons showed gives way to the file's own game and
    // type too, and a plain sprite after it shows its own again.
    window.Files().SetCurrentSprite(LoadFromFile(ToLibraryPath(own)).Sprite, TSpriteKind{TD, stUnit});
    QVERIFY(panel.GameRA2Button->isChecked());
    QCOMPARE(panel.TypeBox->currentIndex(), int(stCameo));
    // The way back: the list has to recover from having no selection and name the palette file of
    // the plain sprite again.
    window.Files().SetCurrentSprite(MakeSprite(8, 8, 2, TS, stUnit));
    QVERIFY(panel.GameTSButton->isChecked());
    QCOMPARE(panel.TypeBox->currentIndex(), int(stUnit));
    QCOMPARE(panel.PaletteCombo->currentText(), QStringLiteral("TS/unittem.pal"));
}

void MainWindowTests::FailedOpenKeepsSprite_data()
{
    // "create" tells the two kinds of failure apart: a path with nothing behind it, and a file
    // that exists but holds plain text under a sprite's extension.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::newRow("missing file") << QStringLiteral("gone.shp") << false;
    QTest::newRow("no reader accepts it") << QStringLiteral("notes.shp") << true;
}

void MainWindowTests::FailedOpenKeepsSprite()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(8, 8, 3));
    window.FrameView().ShowFrame(2);
    // A copy by value, so that the comparison after the failed open would notice even a partial
    // change to the document's sprite.
    const TSHP before = *window.Document().Sprite();
    const std::string fileName = window.Document().File().FileName;
    // The spy is connected only after the first sprite is in place, so it counts nothing but
    // replacements caused by the failed open.
    QSignalSpy replaced(&window.Document(), &TDocument::spriteReplaced);
    const QString title = window.windowTitle();

    const QString path = data.Path(QStringLiteral("SHPs/") + name);
    // For the missing file the path is built but nothing is written, so OpenFile meets a name that
    // does not exist.
    if (create)
        data.AddFile(QStringLiteral("SHPs/") + name, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    QVERIFY(!window.Files().OpenFile(path));

    QCOMPARE(replaced.count(), 0);
    QVERIFY(*window.Document().Sprite() == before);
    QCOMPARE(window.Document().File().FileName, fileName);
    QCOMPARE(window.Document().Sprite()->FrameCount(), 3);
    // Frame 2 was chosen above because it is not the first: a failed open that reset the view
    // would show 0 here.
    QCOMPARE(window.Document().Frame(), 2);
    QCOMPARE(window.windowTitle(), title);
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QVERIFY2(window.Dialogs.Errors[0].contains(name), qPrintable(window.Dialogs.Errors[0]));
}

void MainWindowTests::OpenAsksForFileAndLoadsIt()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    // PathToOpen is the answer the fake dialog gives when Open asks for a file. The upper-case
    // .TEM shows that the sprite need not be called .shp.
    window.Dialogs.PathToOpen = data.AddFile(QStringLiteral("SHPs/unit.TEM"), MakeSpriteFile(12, 10, 4));
    window.Actions().Open->trigger();
    QVERIFY(window.Document().Sprite());
    QCOMPARE(window.Document().Sprite()->FrameCount(), 4);
    // endsWith also rules out a star after the name: a file just loaded counts as unmodified.
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[unit.TEM] 12x10")));

    // Cancelling the question changes nothing.
    const TSHP before = *window.Document().Sprite();
    QSignalSpy replaced(&window.Document(), &TDocument::spriteReplaced);
    // An empty path stands for a cancelled dialog. It must lead neither to a replaced sprite nor
    // to an error message.
    window.Dialogs.PathToOpen.clear();
    window.Actions().Open->trigger();
    QCOMPARE(replaced.count(), 0);
    QVERIFY(*window.Document().Sprite() == before);
    QVERIFY(window.Dialogs.Errors.isEmpty());
}

void MainWindowTests::OpenDialogStartsInSHPsFolder()
{
    TDataFixture data;
    const QString file = data.AddFile(QStringLiteral("SHPs/Deep/UNIT.SHP"), MakeSpriteFile(4, 4, 1));
    // The plain main window is used here, not TTestWindow, because its fake dialogs would never
    // bring up the real open dialog.
    TFrmMain window(data.Folders());
    // The real open dialog of Open, answered by a timer that finds it.
    const auto execOpenDialog = [&] { return window.MainDialogs().ExecOpenDialog(window.OpenDialog()); };
    QString folder;
    // Has to be called before the dialog is opened, which then blocks: the timer waits in the
    // event queue and fires inside the dialog's own event loop. "accept" is captured by value
    // because the parameter is gone by then; "folder" and "file" live until the slot ends.
    const auto answer = [&](bool accept) {
        QTimer::singleShot(0, &window, [&, accept] {
            auto *dialog = qobject_cast<TFrmOpen *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // Read before the branch below moves elsewhere, so "folder" is where the dialog
            // started and not where it was closed.
            folder = dialog->CurrentFolder();
            if (accept) {
                // The order matters: RowOf looks for the name in the list on show, so the folder
                // has to be entered before the row is selected and confirmed.
                dialog->OpenFolder(QFileInfo(file).absolutePath());
                dialog->SelectRow(dialog->RowOf(QStringLiteral("UNIT.SHP")));
                dialog->OkButtonClick();
            } else {
                dialog->CloseButtonClick();
            }
        });
    };

    // Cancelled first, while no file has been chosen yet, so the start folder seen is the default
    // one.
    answer(false);
    QVERIFY(!execOpenDialog());
    QCOMPARE(folder, QDir::cleanPath(data.Folders().SHPs));

    answer(true);
    QVERIFY(execOpenDialog());
    QCOMPARE(window.OpenDialog().SelectedPath(), file);
    // The next Open starts where the last file was found.
    answer(false);
    execOpenDialog();
    // The accepted file was in SHPs/Deep, so the third dialog must start there and no longer in
    // SHPs.
    QCOMPARE(folder, QFileInfo(file).absolutePath());
}

void MainWindowTests::DroppedFileOpens()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    const QString file = data.AddFile(QStringLiteral("dropped.shp"), MakeSpriteFile(6, 6, 2));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});

    // The events are made by hand and sent directly, so no real drag is needed. They hold only a
    // pointer to the mime data, which therefore has to outlive them.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QVERIFY(window.Document().Sprite());
    QVERIFY(window.windowTitle().contains(QStringLiteral("[dropped.shp]")));

    // Something that is not a local file is refused.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The flag is cleared beforehand, so it could only be set afterwards by a handler that accepts
    // plain text.
    refused.setAccepted(false);
    QApplication::sendEvent(&window, &refused);
    QVERIFY(!refused.isAccepted());
}

void MainWindowTests::SpriteFilterMatchesAnyCase()
{
    TDataFixture data;
    // Ten names carry a sprite extension in mixed case. Three must be left out: k.txt and l.pal
    // for their extension, and "shp" because it is a bare name without a dot.
    for (const char *name : {"a.shp", "b.SHP", "c.Tem", "d.sno", "e.URB", "f.lun", "g.des", "h.ubn", "i.INT", "j.win",
                             "k.txt", "l.pal", "shp"})
        data.AddFile(QStringLiteral("SHPs/") + QString::fromLatin1(name), {0});
    QDir folder(data.Folders().SHPs);
    folder.setFilter(QDir::Files);
    // QDir matches name filters without regard to case unless QDir::CaseSensitive is set, and the
    // filter above does not set it.
    folder.setNameFilters(TFileActionHandler::SpriteNameFilters());
    QCOMPARE(folder.entryList().size(), 10);
}

void MainWindowTests::SetEnabledDeepReachesNestedControls()
{
    QWidget outer;
    auto *inner = new QWidget(&outer);
    auto *leaf = new QWidget(inner);
    // Qt remembers a widget that was disabled on its own, and enabling its parent does not undo
    // that. This is why the deep variant has to visit each level.
    leaf->setEnabled(false); // disabled on its own
    TFrmMain::SetEnabledDeep(&outer, true);
    QVERIFY(leaf->isEnabled());
    // Each control below is now disabled in its own right, which is why enabling just the outer
    // widget leaves the leaf off further down.
    TFrmMain::SetEnabledDeep(&outer, false);
    QVERIFY(!leaf->isEnabled() && !inner->isEnabled() && !outer.isEnabled());
    // Enabling the container alone would not be enough after that.
    outer.setEnabled(true);
    QVERIFY(!leaf->isEnabled());
    TFrmMain::SetEnabledDeep(&outer, true);
    QVERIFY(leaf->isEnabled());
}

void MainWindowTests::TrackBarsRefuseFocus()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    // Without a sprite the panel is disabled, and a disabled widget takes no focus anyway, so the
    // test would pass for the wrong reason.
    window.Files().SetCurrentSprite(MakeSprite(8, 8, 3));
    window.show();
    QApplication::setActiveWindow(&window);
    // In an inactive window no widget has the focus, so the checks below would prove nothing; the
    // test is skipped instead of passing.
    if (!QTest::qWaitForWindowActive(&window))
        QSKIP("the platform does not activate windows");
    TLeftPanel &panel = window.LeftPanel();
    // The casts give both pointers one type, as a braced list in a range-for can't mix types.
    for (QWidget *bar : {static_cast<QWidget *>(panel.FrameTrackBar), static_cast<QWidget *>(panel.AmbientBar)}) {
        QCOMPARE(bar->focusPolicy(), Qt::NoFocus);
        // NoFocus keeps mouse and Tab away, but QWidget::setFocus does not consult the policy, so
        // an explicit call has to be tried separately. Events are processed before looking, in
        // case the focus is handed on by a queued event.
        bar->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(!bar->hasFocus());
        QVERIFY(QApplication::focusWidget() != bar);
    }
}

void MainWindowTests::ErrorsOfHandlersAreReported()
{
    TDataFixture data;
    // The palette has to exist while the window is built so that the list gets an entry for it;
    // removing the file later leaves an entry that can't be loaded.
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(8, 8, 2));
    // A palette file that is gone since the list was filled.
    QFile::remove(data.Path(QStringLiteral("palette/TS/unittem.pal")));
    window.LeftPanel().PaletteCombo->setCurrentIndex(0);
    // The handler is called through Guarded, which turns its failure into an entry in
    // Dialogs.Errors instead of letting it end the test. Exactly one entry is expected, naming the
    // file.
    window.Guarded([&] { window.Look().PaletteComboChange(); });
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QVERIFY(window.Dialogs.Errors[0].contains(QStringLiteral("unittem.pal")));
    // The choice counts as the user's even though loading the palette failed, and the sprite stays
    // open.
    QVERIFY(window.Look().PaletteChosenByUser());
    QVERIFY(window.Document().Sprite());
}

QTEST_MAIN(MainWindowTests)
#include "MainWindowTests.moc"
