// SPDX-License-Identifier: MIT
// File > Export > Sprite Map and File > Import > Sprite Map: the export and
// File handlers on a document with fake dialogs; what only the whole window
// shows (the menus enabled, the side panel) with it.
#include "ExportActionHandler.h"
#include "FormImport_SpriteMap.h"
#include "HandlerTestSupport.h"
#include "LeftPanel.h"
#include "MainActions.h"
#include "ViewerTestSupport.h"

#include "PNGFile.h"
#include "PNGHelpers.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUndoStack>
#include <QtTest>

using namespace korvane;
using namespace korvane::viewer;

namespace {

// Answers the sprite map questions without a screen.
class TSpriteMapDialogs : public TFakeDialogs {
public:
    std::optional<TSpriteMapTarget> Target; // none cancels
    // Gains one entry for each save question, even when the answer is a cancel, so an empty list
    // shows that the export stopped before asking.
    QStringList TargetPresets;
    // Left empty, it acts as a cancelled open dialog.
    QString PictureToOpen;
    bool Import = true;
    // Optional hook, run while the import dialog counts as shown. A test can read the filled-in
    // fields through it or note that the dialog came up at all.
    std::function<void(TFrmImport_SpriteMap &)> OnImportDialog;

    // Save and open questions share this list in the order they were asked, so last() is the start
    // folder of the most recent one of either kind.
    QStringList StartFolders; // the folders each save or open dialog started in

    std::optional<TSpriteMapTarget> AskSpriteMapSaveName(const QString &preset, const QString &folder) override
    {
        TargetPresets << preset;
        StartFolders << folder;
        return Target;
    }
    QString AskSpriteMapOpenName(const QString &folder) override
    {
        StartFolders << folder;
        return PictureToOpen;
    }
    // The hook runs before the button is read, so the answer reflects anything it changed in the
    // dialog. A disabled Import button gives false even when Import is true, as a user couldn't
    // press it either.
    bool ExecImportSpriteMap(TFrmImport_SpriteMap &dialog) override
    {
        if (OnImportDialog)
            OnImportDialog(dialog);
        return Import && dialog.ImportButton->isEnabled();
    }
};
using TSpriteMapWindow = TTestWindowOf<TSpriteMapDialogs>;

// The export handler beside File's, wired as the window wires them: the save
// dialogs start where File's handler says, and a name chosen is noted there.
struct TSpriteMapFixture : TFileHandlerFixtureOf<TSpriteMapDialogs> {
    explicit TSpriteMapFixture(const TDataFolders &folders) : TFileHandlerFixtureOf(folders)
    {
        // Without this connection Files would not hear of folders picked in the export's save
        // dialog, and DialogFolder() could not move to "out" at the end of
        // FileDialogsStartBesideTheSpriteElseWhereLastUsed.
        QObject::connect(&Export, &TExportActionHandler::fileChosen, &Files, &TFileActionHandler::NoteFolderUsed);
    }
    // The base class is built first, so the members handed over here already exist. The folder is
    // passed as a function because it changes while a test runs. The lambda holds this, so a
    // fixture must stay where it was built.
    TExportActionHandler Export{Document, Dialogs, Renderer, Player, [this] { return Files.DialogFolder(); }, Actions};
};

} // namespace

// Each test builds its own data folder and window, so none relies on another having run. Five use
// the bare handlers; the two that look at the side panel or the menu states of the real window use
// TSpriteMapWindow.
class SpriteMapCommandTests : public QObject {
    Q_OBJECT
private slots:
    void ExportWritesTheSuffixedPictureAndImportBringsTheSpriteBack();
    void ExportOfASpriteWithoutAreaIsRefusedBeforeTheDialog();
    void ImportOfAPictureThatIsNotEightBitGivesTheNotice();
    void CancelledImportKeepsTheSprite();
    void ImportAndItsUndoShowTheirGameTypeAndPalette();
    void FileDialogsStartBesideTheSpriteElseWhereLastUsed();
    void AnImportedSpriteIsSavedAsInTheWindow();
};

void SpriteMapCommandTests::ExportWritesTheSuffixedPictureAndImportBringsTheSpriteBack()
{
    TDataFixture data;
    TSpriteMapFixture window(data.Folders());
    const QString file = data.AddFile(QStringLiteral("tank.shp"), MakeSpriteFile(6, 4, 5));
    QVERIFY(window.Files.OpenFile(file));
    // Pixels and palette are copied now, because the import below replaces the sprite they are
    // compared with.
    const std::vector<uint8_t> original = window.Document.Sprite()->CanvasPixels(3);
    const TPalette palette = window.Document.Sprite()->Palette;

    // The folder name has a dot of its own, so the size suffix must go before the extension of the
    // file name and not at the first dot of the path.
    window.Dialogs.Target =
        TMainDialogs::TSpriteMapTarget{data.Path(QStringLiteral("maps.v1/tank.bmp")), TSheetFormat::BMP};
    QDir().mkpath(data.Path(QStringLiteral("maps.v1")));
    window.Actions.ExportSpriteMap->trigger();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    // The suggested name is the sprite's file name without folder or extension: tank.shp gives
    // "tank".
    QCOMPARE(window.Dialogs.TargetPresets, QStringList{QStringLiteral("tank")});
    // The suffix is width and height padded to four digits and the frame count padded to six: 6 x
    // 4 with 5 frames gives 0006x0004-000005.
    const QString written = data.Path(QStringLiteral("maps.v1/tank0006x0004-000005.bmp"));
    QVERIFY(QFileInfo::exists(written));

    window.Dialogs.PictureToOpen = written;
    // The test types nothing in, so the dialog has to come up with these values already filled in.
    // A failed QCOMPARE leaves only the lambda, but Qt Test still records the failure.
    window.Dialogs.OnImportDialog = [](TFrmImport_SpriteMap &dialog) {
        QCOMPARE(dialog.FrameWidth->text(), QStringLiteral("6"));
        QCOMPARE(dialog.FrameCount->text(), QStringLiteral("5"));
    };
    window.Actions.ImportSpriteMap->trigger();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    const TSHP *sprite = window.Document.Sprite();
    QVERIFY(sprite);
    QCOMPARE(sprite->FrameCount(), 5);
    QCOMPARE(sprite->CanvasPixels(3), original);
    // An import comes in as a TS unit whatever was exported;
    // ImportAndItsUndoShowTheirGameTypeAndPalette gets the same from an RA2 animation.
    QCOMPARE(sprite->Game, TS);
    QCOMPARE(sprite->SpriteType, stUnit);
    QVERIFY(sprite->EmbeddedPalette);
    QVERIFY(sprite->Palette == palette);
    // The name is taken from the picture, with .shp for its extension and no folder.
    QCOMPARE(QString::fromStdString(window.Document.File().FileName), QStringLiteral("tank0006x0004-000005.shp"));
    QVERIFY(window.Document.IsModified());
    QVERIFY(!window.Document.File().FromFile);
    // Save stays off although the document is modified, because there is no file yet to write back
    // to.
    QVERIFY(!window.Actions.Save->isEnabled());
}

void SpriteMapCommandTests::ExportOfASpriteWithoutAreaIsRefusedBeforeTheDialog()
{
    TDataFixture data;
    TSpriteMapFixture window(data.Folders());
    TSHP flat;
    // The sprite gets frames but no size, so it is the missing area that is refused and not a
    // missing sprite.
    flat.AddFrames(2, 7, 0);
    window.Files.SetCurrentSprite(std::move(flat));
    // A usable answer is set, so a cancelled dialog can't be what stops the export.
    window.Dialogs.Target = TMainDialogs::TSpriteMapTarget{data.Path(QStringLiteral("flat.bmp")), TSheetFormat::BMP};
    window.Actions.ExportSpriteMap->trigger();
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QVERIFY2(window.Dialogs.Errors.first().contains(QStringLiteral("no area")),
             qPrintable(window.Dialogs.Errors.first()));
    QVERIFY(window.Dialogs.TargetPresets.isEmpty());
}

void SpriteMapCommandTests::ImportOfAPictureThatIsNotEightBitGivesTheNotice()
{
    TDataFixture data;
    TSpriteMapFixture window(data.Folders());
    TPNGImage rgba;
    rgba.SetSize(3, 3);
    SavePNGFile(rgba, ToLibraryPath(data.Path(QStringLiteral("rgba.png"))));
    window.Dialogs.PictureToOpen = data.Path(QStringLiteral("rgba.png"));
    // Tells a refusal before the import dialog from one after it.
    bool shown = false;
    window.Dialogs.OnImportDialog = [&](TFrmImport_SpriteMap &) { shown = true; };
    window.Actions.ImportSpriteMap->trigger();
    // The notice arrives through Messages, not through Errors.
    QCOMPARE(window.Dialogs.Messages, QStringList{QStringLiteral("Error Image is not 8-Bit. Unable to Import!")});
    QVERIFY(!shown);
    // No sprite was open to begin with: the import command runs without one, and a refused picture
    // leaves the document empty.
    QVERIFY(!window.Document.Sprite());
}

void SpriteMapCommandTests::CancelledImportKeepsTheSprite()
{
    TDataFixture data;
    TSpriteMapFixture window(data.Folders());
    const QString file = data.AddFile(QStringLiteral("tank.shp"), MakeSpriteFile(6, 4, 5));
    QVERIFY(window.Files.OpenFile(file));
    // A copy, since a pointer to the document's sprite would show any change on both sides of the
    // comparison below.
    const TSHP before = *window.Document.Sprite();
    // Created after OpenFile, so the replacement made by opening the file isn't counted.
    QSignalSpy replaced(&window.Document, &TDocument::spriteReplaced);
    TBitmap8 sheet;
    sheet.SetSize(8, 8);
    WriteSpriteMapFile(sheet, ToLibraryPath(data.Path(QStringLiteral("sheet.bmp"))), TSheetFormat::BMP);
    window.Dialogs.PictureToOpen = data.Path(QStringLiteral("sheet.bmp"));
    // The picture question is answered and only the import dialog is cancelled, so the command
    // gets as far as it can without changing the document.
    window.Dialogs.Import = false;
    window.Actions.ImportSpriteMap->trigger();
    QCOMPARE(replaced.count(), 0);
    QVERIFY(*window.Document.Sprite() == before);
    QCOMPARE(window.Document.File().FileName, ToLibraryPath(file));
    QVERIFY(window.Dialogs.Errors.isEmpty());
}

// The game buttons, the type list and the palette list show the imported
// sprite, and the sprite before again after Undo.
void SpriteMapCommandTests::ImportAndItsUndoShowTheirGameTypeAndPalette()
{
    TDataFixture data;
    // This is the palette the list is expected to show for the RA2 animation, both before the
    // import and after Undo.
    data.AddPalette(QStringLiteral("RA2/anim.pal"), 21);
    TSpriteMapWindow window(data.Folders());
    TLeftPanel &panel = window.LeftPanel();
    window.Files().SetCurrentSprite(MakeSprite(6, 4, 3, RA2, stAnimation));
    // Nothing unsaved to discard, so the import is a step of the history.
    window.Document().UndoStack().setClean();
    QVERIFY(panel.GameRA2Button->isChecked());
    QCOMPARE(panel.TypeBox->currentIndex(), int(stAnimation));
    QCOMPARE(panel.PaletteCombo->currentText(), QStringLiteral("RA2/anim.pal"));

    window.Dialogs.Target = TMainDialogs::TSpriteMapTarget{data.Path(QStringLiteral("anim.bmp")), TSheetFormat::BMP};
    window.Actions().ExportSpriteMap->trigger();
    // The export adds the suffix to the chosen name, so the picture to open is not anim.bmp: 6 x 4
    // with 3 frames gives anim0006x0004-000003.bmp.
    window.Dialogs.PictureToOpen = data.Path(QStringLiteral("anim0006x0004-000003.bmp"));
    QVERIFY(QFileInfo::exists(window.Dialogs.PictureToOpen));
    window.Actions().ImportSpriteMap->trigger();
    QVERIFY(window.Document().Sprite()->EmbeddedPalette);
    QVERIFY(panel.GameTSButton->isChecked());
    QCOMPARE(panel.TypeBox->currentIndex(), int(stUnit));
    QCOMPARE(panel.PaletteCombo->currentIndex(), -1); // the picture's own colours

    // Undo has to bring back more than pixels: the embedded palette goes, and the panel returns to
    // the game, type and palette of the sprite before.
    window.Actions().Undo->trigger();
    QVERIFY(!window.Document().Sprite()->EmbeddedPalette);
    QVERIFY(panel.GameRA2Button->isChecked());
    QCOMPARE(panel.TypeBox->currentIndex(), int(stAnimation));
    QCOMPARE(panel.PaletteCombo->currentText(), QStringLiteral("RA2/anim.pal"));
    window.Actions().Redo->trigger();
    QVERIFY(panel.GameTSButton->isChecked());
    QCOMPARE(panel.PaletteCombo->currentIndex(), -1);
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
}

// Export and Import start beside the sprite's own file; a sprite without one
// (imported, made) starts them where a file was last chosen; before any, in
// the user's home folder, never in the program's data folders.
void SpriteMapCommandTests::FileDialogsStartBesideTheSpriteElseWhereLastUsed()
{
    TDataFixture data;
    TSpriteMapFixture window(data.Folders());
    // No sprite is open and no name has been chosen yet, so this is the last fallback.
    QCOMPARE(window.Files.DialogFolder(), QDir::homePath());
    window.Actions.ImportSpriteMap->trigger(); // cancelled
    QCOMPARE(window.Dialogs.StartFolders, QStringList{QDir::homePath()});

    const QString file = data.AddFile(QStringLiteral("mods/tank/tank.shp"), MakeSpriteFile(6, 4, 2));
    QVERIFY(window.Files.OpenFile(file));
    QDir().mkpath(data.Path(QStringLiteral("maps")));
    // The target lies outside the sprite's folder, so the two candidates for the next start folder
    // differ.
    window.Dialogs.Target =
        TMainDialogs::TSpriteMapTarget{data.Path(QStringLiteral("maps/tank.bmp")), TSheetFormat::BMP};
    window.Actions.ExportSpriteMap->trigger();
    QCOMPARE(window.Dialogs.StartFolders.last(), data.Path(QStringLiteral("mods/tank")));
    // Beside the sprite still, though the last name was chosen elsewhere.
    window.Actions.ExportSpriteMap->trigger();
    QCOMPARE(window.Dialogs.StartFolders.last(), data.Path(QStringLiteral("mods/tank")));

    window.Dialogs.PictureToOpen = data.Path(QStringLiteral("maps/tank0006x0004-000002.bmp"));
    window.Actions.ImportSpriteMap->trigger();
    // The start folder is recorded when the question is asked, while tank.shp is still the sprite
    // on screen; the import takes effect only afterwards.
    QCOMPARE(window.Dialogs.StartFolders.last(), data.Path(QStringLiteral("mods/tank")));
    QVERIFY(!window.Document.File().FromFile);
    // The imported sprite has no file: the folder the picture came from.
    QCOMPARE(window.Files.DialogFolder(), data.Path(QStringLiteral("maps")));
    QDir().mkpath(data.Path(QStringLiteral("out")));
    window.Dialogs.Target = TMainDialogs::TSpriteMapTarget{data.Path(QStringLiteral("out/x.bmp")), TSheetFormat::BMP};
    window.Actions.ExportSpriteMap->trigger();
    // This export started in maps, and only the name chosen in it moved the folder on to out,
    // which the next check sees.
    QCOMPARE(window.Dialogs.StartFolders.last(), data.Path(QStringLiteral("maps")));
    QCOMPARE(window.Files.DialogFolder(), data.Path(QStringLiteral("out")));
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
}

// The window enables both menus for a sprite from a file, and only Save As
// for the sprite an import made, which has no file of its own.
void SpriteMapCommandTests::AnImportedSpriteIsSavedAsInTheWindow()
{
    TDataFixture data;
    TSpriteMapWindow window(data.Folders());
    QVERIFY(window.Files().OpenFile(data.AddFile(QStringLiteral("tank.shp"), MakeSpriteFile(6, 4, 5))));
    // A menu's enabled state is read from its menuAction(), the entry that stands for it in the
    // menu bar.
    QVERIFY(window.Actions().ExportMenu->menuAction()->isEnabled());
    QVERIFY(window.Actions().ImportSpriteMap->isEnabled());
    window.Dialogs.Target = TMainDialogs::TSpriteMapTarget{data.Path(QStringLiteral("tank.bmp")), TSheetFormat::BMP};
    window.Actions().ExportSpriteMap->trigger();
    window.Dialogs.PictureToOpen = data.Path(QStringLiteral("tank0006x0004-000005.bmp"));
    window.Actions().ImportSpriteMap->trigger();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    QVERIFY(!window.Document().File().FromFile);
    // Save needs a file of the sprite's own, while Save As asks for a name and so stays available.
    QVERIFY(!window.Actions().Save->isEnabled());
    QVERIFY(window.Actions().SaveAs->isEnabled());
}

QTEST_MAIN(SpriteMapCommandTests)
#include "SpriteMapCommandTests.moc"
