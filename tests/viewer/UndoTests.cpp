// SPDX-License-Identifier: MIT
// The main window's history and its save question: Undo and Redo of the
// changes Save would write, the title's "*" following the saved state, and
// "Save changes to NAME?" before the sprite on screen is dropped.
#include "DebugActionHandler.h"
#include "EditActionHandler.h"
#include "FormColourSwitcher.h"
#include "FormImport_SpriteMap.h"
#include "FormOpen.h"
#include "HandlerTestSupport.h"
#include "LeftPanel.h"
#include "MainActions.h"
#include "RecolourActionHandler.h"
#include "ViewArea.h"
#include "ViewerTestSupport.h"

#include "Load.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"
#include "TestSprites.h"

#include <QDir>
#include <QDropEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QUndoStack>
#include <QUrl>
#include <QtTest>

using namespace korvane;
using namespace korvane::viewer;

namespace {

// A bank of one scheme, 1 -> 2: the sprites of MakeSpriteFile hold index 1
// in frame 0 only.
std::vector<uint8_t> OneToTwoBank()
{
    std::array<uint8_t, 256> data = IdentitySchemeData();
    data[1] = 2;
    const std::string name = "One to Two";
    TBytes b;
    b.U16(1).U8(1).Raw(std::vector<uint8_t>(data.begin(), data.end()));
    b.U16(static_cast<uint16_t>(name.size())).Raw(std::vector<uint8_t>(name.begin(), name.end()));
    return b.Data();
}

TCScheme OneToTwo()
{
    TCScheme scheme;
    scheme.Data[1] = 2;
    return scheme;
}

// Answers the Colour Switcher with its first scheme and "Ok", the sprite map
// questions with the picture and "Import", and counts the dialogs shown.
class TUndoDialogs : public TFakeDialogs {
public:
    int SwitcherShown = 0;
    int OpenDialogShown = 0;
    int PictureAsked = 0;
    QString PictureToOpen; // empty cancels

    void ExecColourSwitcher(TFrmColourSwitcher &dialog) override
    {
        ++SwitcherShown;
        dialog.SelectScheme(0);
        dialog.OkButtonClick();
    }
    bool ExecOpenDialog(TFrmOpen &dialog) override
    {
        ++OpenDialogShown;
        return TFakeDialogs::ExecOpenDialog(dialog);
    }
    QString AskSpriteMapOpenName(const QString &) override
    {
        ++PictureAsked;
        return PictureToOpen;
    }
    bool ExecImportSpriteMap(TFrmImport_SpriteMap &dialog) override { return dialog.ImportButton->isEnabled(); }
};
using TUndoWindow = TTestWindowOf<TUndoDialogs>;

// A window with tank.shp (3 frames of 6 x 4, frame f all 1 + f) open and
// the scheme bank in its data folder.
struct TOpenWindow {
    TDataFixture Data;
    TUndoWindow Window{Data.Folders()};
    QString File;
    QString Other;

    TOpenWindow()
    {
        Data.AddFile(QStringLiteral("cscheme/default.bcs"), OneToTwoBank());
        File = Data.AddFile(QStringLiteral("SHPs/tank.shp"), MakeSpriteFile(6, 4, 3));
        Other = Data.AddFile(QStringLiteral("SHPs/other.shp"), MakeSpriteFile(8, 8, 2));
        Window.Files().OpenFile(File);
    }
    // Recolours through the Colour Switcher's "Ok".
    void Recolour() { Window.Actions().ColourSwitcher->trigger(); }
    std::string FileName() const { return Window.Document().File().FileName; }
    QString Title() const { return Window.windowTitle(); }
};

const QString Clean = QStringLiteral(" Korvane v1.0.0.0 [tank.shp] 6x4");
const QString Changed = QStringLiteral(" Korvane v1.0.0.0 [tank.shp*] 6x4");

} // namespace

// The data folder with the scheme bank, made before the handlers that read it.
struct TUndoData {
    TDataFixture Data;
    TUndoData() { Data.AddFile(QStringLiteral("cscheme/default.bcs"), OneToTwoBank()); }
};

// The handlers of TOpenWindow's commands over a document, without the
// window: File, Edit (Undo, Redo), the Colour Switcher and Debug (the test
// sprite), with tank.shp open.
struct TOpenDocument : TUndoData, TFileHandlerFixtureOf<TUndoDialogs> {
    TFrmColourSwitcher &Switcher;
    TRecolourActionHandler RecolourHandler;
    TEditActionHandler Edit{Document, Dialogs, Actions};
    TDebugActionHandler Debug{Dialogs, Folders, Files, Actions};
    QString File;
    QString Other;

    TOpenDocument()
        : TFileHandlerFixtureOf(Data.Folders()),
          Switcher(*new TFrmColourSwitcher(ToLibraryPath(Folders.CScheme), &Window)),
          RecolourHandler(Document, Dialogs, Renderer, Switcher, Actions)
    {
        File = Data.AddFile(QStringLiteral("SHPs/tank.shp"), MakeSpriteFile(6, 4, 3));
        Other = Data.AddFile(QStringLiteral("SHPs/other.shp"), MakeSpriteFile(8, 8, 2));
        Files.OpenFile(File);
    }
    // Recolours through the Colour Switcher's "Ok".
    void Recolour() { RecolourHandler.ColourSwitchButtonClick(); }
    std::string FileName() const { return Document.File().FileName; }
};

class UndoTests : public QObject {
    Q_OBJECT
private slots:
    void RecolourIsUndoneAndRedone();
    void EditMenuAndToolbarCarryUndoAndRedo();
    void UndoBackToTheSavedStateClearsTheMark();
    void SaveMakesTheNewStateTheCleanOne();
    void QuestionBeforeDroppingChanges_data();
    void QuestionBeforeDroppingChanges();
    void NoQuestionWhenUnmodified();
    void SaveAnswerWritesThenGoesOn();
    void FailedSaveKeepsTheDocumentModified();
    void CloseAsksAndCancelKeepsTheWindow();
    void ImportIsUndoneAndControlsFollow();
    void TestSpriteInAnEmptyWindowIsUndoneToEmpty();
    void GameIsAStepOnlyWhereTheFileKeepsIt();
    void OpenDropsTheHistory();
    void HandlersWorkOnADocumentWithoutTheWindow();
};

// Colour Switcher "Ok", then Ctrl+Z restores the original pixels and
// Ctrl+Shift+Z (Redo) brings the recolour back.
void UndoTests::RecolourIsUndoneAndRedone()
{
    TOpenWindow w;
    const TSHP original = *w.Window.Document().Sprite();
    const QImage shown = w.Window.ViewArea().SHPImage()->Image();
    w.Recolour();
    QCOMPARE(w.Window.Dialogs.SwitcherShown, 1);
    QVERIFY2(w.Window.Dialogs.Errors.isEmpty(), qPrintable(w.Window.Dialogs.Errors.join(QLatin1Char('\n'))));
    const TSHP recoloured = *w.Window.Document().Sprite();
    QCOMPARE(recoloured.GetPixelIndex(0, 2, 2), uint8_t(2));
    QCOMPARE(w.Title(), Changed);
    QVERIFY(w.Window.ViewArea().SHPImage()->Image() != shown);
    QCOMPARE(w.Window.Actions().Undo->text(), QStringLiteral("Undo Recolour"));
    QVERIFY(w.Window.Actions().Undo->isEnabled());
    QVERIFY(!w.Window.Actions().Redo->isEnabled());

    w.Window.Actions().Undo->trigger();
    QVERIFY(*w.Window.Document().Sprite() == original);
    QCOMPARE(w.Window.Document().Sprite()->GetFrame(0).Pixels, original.GetFrame(0).Pixels);
    // The picture on screen is drawn anew from the restored pixels.
    QCOMPARE(w.Window.ViewArea().SHPImage()->Image(), shown);
    QCOMPARE(w.Window.Actions().Redo->text(), QStringLiteral("Redo Recolour"));
    QCOMPARE(w.Window.Actions().Undo->text(), QStringLiteral("Undo"));

    w.Window.Actions().Redo->trigger();
    QVERIFY(*w.Window.Document().Sprite() == recoloured);
    QCOMPARE(w.Title(), Changed);
}

void UndoTests::EditMenuAndToolbarCarryUndoAndRedo()
{
    TOpenWindow w;
    TMainActions &a = w.Window.Actions();
    QVERIFY(a.EditMenu->actions().contains(a.Undo));
    QVERIFY(a.EditMenu->actions().contains(a.Redo));
    QVERIFY(a.ToolBar->actions().contains(a.Undo));
    QVERIFY(a.ToolBar->actions().contains(a.Redo));
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Undo))
        QVERIFY(a.Undo->shortcuts().contains(key));
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Redo))
        QVERIFY(a.Redo->shortcuts().contains(key));
    QVERIFY(a.Undo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));
    // Redo answers both keys users of other editors reach for.
    QVERIFY(a.Redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
    QVERIFY(a.Redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
    QVERIFY(!a.Undo->isEnabled()); // nothing done yet
}

// Two recolours, two undos: the title's "*" goes when the sprite is the one
// read from the file again, and Save is disabled with it.
void UndoTests::UndoBackToTheSavedStateClearsTheMark()
{
    TOpenWindow w;
    w.Recolour();
    w.Window.Document().Recolour(OneToTwo()); // nothing left to change: still a step
    QCOMPARE(w.Title(), Changed);
    QVERIFY(w.Window.Actions().Save->isEnabled());
    w.Window.Actions().Undo->trigger();
    QCOMPARE(w.Title(), Changed);
    w.Window.Actions().Undo->trigger();
    QCOMPARE(w.Title(), Clean);
    QVERIFY(!w.Window.Document().IsModified());
    QVERIFY(!w.Window.Actions().Save->isEnabled());
    w.Window.Actions().Redo->trigger();
    QCOMPARE(w.Title(), Changed);
}

void UndoTests::SaveMakesTheNewStateTheCleanOne()
{
    TOpenWindow w;
    w.Recolour();
    w.Window.Actions().Save->trigger();
    QVERIFY2(w.Window.Dialogs.Errors.isEmpty(), qPrintable(w.Window.Dialogs.Errors.join(QLatin1Char('\n'))));
    QCOMPARE(w.Title(), Clean);
    QCOMPARE(LoadFromFile(ToLibraryPath(w.File)).Sprite.GetPixelIndex(0, 2, 2), uint8_t(2));
    // Undoing past the save is a change of the file now.
    w.Window.Actions().Undo->trigger();
    QCOMPARE(w.Title(), Changed);
    QVERIFY(w.Window.Actions().Save->isEnabled());
}

// Every way of dropping the sprite asks first; Cancel leaves the document as
// it was, Discard goes on.
void UndoTests::QuestionBeforeDroppingChanges_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("discard");
    QTest::addColumn<bool>("replaced"); // another sprite is on screen after it
    for (const bool discard : {false, true}) {
        const char *answer = discard ? "discard" : "cancel";
        QTest::addRow("open, %s", answer) << QStringLiteral("open") << discard << discard;
        QTest::addRow("drop, %s", answer) << QStringLiteral("drop") << discard << discard;
        QTest::addRow("test sprite, %s", answer) << QStringLiteral("test sprite") << discard << discard;
        QTest::addRow("import, %s", answer) << QStringLiteral("import") << discard << discard;
    }
}

void UndoTests::QuestionBeforeDroppingChanges()
{
    QFETCH(QString, command);
    QFETCH(bool, discard);
    QFETCH(bool, replaced);
    TOpenWindow w;
    w.Recolour();
    const TSHP recoloured = *w.Window.Document().Sprite();
    w.Window.Dialogs.SaveAnswer = discard ? TMainDialogs::TSaveAnswer::Discard : TMainDialogs::TSaveAnswer::Cancel;

    if (command == QLatin1String("open")) {
        w.Window.Dialogs.PathToOpen = w.Other;
        w.Window.Actions().Open->trigger();
        QCOMPARE(w.Window.Dialogs.OpenDialogShown, discard ? 1 : 0);
    } else if (command == QLatin1String("drop")) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(w.Other)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w.Window, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w.Window, &drop);
    } else if (command == QLatin1String("test sprite")) {
        w.Window.Actions().MakeTestSHP->trigger();
    } else {
        w.Window.Dialogs.PictureToOpen =
            FromLibraryPath(ExportSpriteMap(LoadFromFile(ToLibraryPath(w.Other)).Sprite,
                                            ToLibraryPath(w.Data.Path(QStringLiteral("map.bmp"))), TSheetFormat::BMP));
        w.Window.Actions().ImportSpriteMap->trigger();
        QCOMPARE(w.Window.Dialogs.PictureAsked, discard ? 1 : 0);
    }
    QVERIFY2(w.Window.Dialogs.Errors.isEmpty(), qPrintable(w.Window.Dialogs.Errors.join(QLatin1Char('\n'))));
    QCOMPARE(w.Window.Dialogs.SaveQuestions, QStringList{QStringLiteral("tank.shp")});
    QCOMPARE(*w.Window.Document().Sprite() == recoloured, !replaced);
    if (!replaced) {
        QCOMPARE(w.Title(), Changed);
        QVERIFY(w.Window.Document().IsModified());
        // Cancel kept the history too: Undo still restores the file's pixels.
        w.Window.Actions().Undo->trigger();
        QCOMPARE(w.Title(), Clean);
    } else {
        // Discarded means gone: no Undo brings the change back.
        QVERIFY(!w.Window.Document().UndoStack().canUndo());
        QVERIFY(!w.Window.Actions().Undo->isEnabled());
    }
}

void UndoTests::NoQuestionWhenUnmodified()
{
    TOpenDocument w;
    w.Dialogs.SaveAnswer = TMainDialogs::TSaveAnswer::Cancel;
    w.Dialogs.PathToOpen = w.Other;
    w.Actions.Open->trigger();
    QVERIFY(w.Dialogs.SaveQuestions.isEmpty());
    QCOMPARE(FromLibraryPath(w.FileName()), w.Other);
    // Recoloured and undone: unmodified again, so no question either.
    w.Recolour();
    w.Actions.Undo->trigger();
    w.Actions.MakeTestSHP->trigger();
    QVERIFY(w.Dialogs.SaveQuestions.isEmpty());
    QCOMPARE(w.Document.Sprite()->FrameCount(), PaletteTestFrames);
}

// "Save": the Save routine writes the file, then the command goes on.
void UndoTests::SaveAnswerWritesThenGoesOn()
{
    TOpenDocument w;
    w.Recolour();
    w.Dialogs.SaveAnswer = TMainDialogs::TSaveAnswer::Save;
    w.Actions.MakeTestSHP->trigger();
    QVERIFY2(w.Dialogs.Errors.isEmpty(), qPrintable(w.Dialogs.Errors.join(QLatin1Char('\n'))));
    QCOMPARE(w.Dialogs.SaveOptionsShown, 1);
    QCOMPARE(LoadFromFile(ToLibraryPath(w.File)).Sprite.GetPixelIndex(0, 2, 2), uint8_t(2));
    QCOMPARE(w.Document.Sprite()->FrameCount(), PaletteTestFrames);

    // The Save Options dialog cancelled: nothing written, nothing dropped.
    TOpenDocument v;
    v.Recolour();
    v.Dialogs.SaveAnswer = TMainDialogs::TSaveAnswer::Save;
    v.Dialogs.AcceptSaveOptions = false;
    v.Actions.MakeTestSHP->trigger();
    QCOMPARE(v.Dialogs.SaveOptionsShown, 1);
    QVERIFY(v.Document.IsModified());
    QCOMPARE(FromLibraryPath(v.FileName()), v.File);
    QCOMPARE(v.Document.Sprite()->FrameCount(), 3);
    QCOMPARE(LoadFromFile(ToLibraryPath(v.File)).Sprite.GetPixelIndex(0, 2, 2), uint8_t(1));
}

// The file's folder is gone: the save fails, is reported, and the document
// stays open and modified.
void UndoTests::FailedSaveKeepsTheDocumentModified()
{
    TDataFixture data;
    data.AddFile(QStringLiteral("cscheme/default.bcs"), OneToTwoBank());
    TUndoWindow window(data.Folders());
    window.show();
    const QString file = data.AddFile(QStringLiteral("gone/tank.shp"), MakeSpriteFile(6, 4, 3));
    QVERIFY(window.Files().OpenFile(file));
    window.Actions().ColourSwitcher->trigger();
    const TSHP recoloured = *window.Document().Sprite();
    QVERIFY(QDir(data.Path(QStringLiteral("gone"))).removeRecursively());

    window.Dialogs.SaveAnswer = TMainDialogs::TSaveAnswer::Save;
    window.Actions().MakeTestSHP->trigger();
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QVERIFY(*window.Document().Sprite() == recoloured);
    QVERIFY(window.Document().IsModified());
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[tank.shp*] 6x4")));
    QVERIFY(!window.close()); // the same question, the same failure
    QCOMPARE(window.Dialogs.Errors.size(), 2);
}

void UndoTests::CloseAsksAndCancelKeepsTheWindow()
{
    TOpenWindow w;
    w.Window.show();
    w.Recolour();
    w.Window.Dialogs.SaveAnswer = TMainDialogs::TSaveAnswer::Cancel;
    QVERIFY(!w.Window.close());
    QVERIFY(w.Window.isVisible());
    QCOMPARE(w.Window.Dialogs.SaveQuestions.size(), 1);
    w.Window.Dialogs.SaveAnswer = TMainDialogs::TSaveAnswer::Discard;
    QVERIFY(w.Window.close());
    QCOMPARE(w.Window.Dialogs.SaveQuestions.size(), 2);
    // Unmodified: closes without a question.
    TOpenWindow v;
    v.Window.show();
    QVERIFY(v.Window.close());
    QVERIFY(v.Window.Dialogs.SaveQuestions.isEmpty());
}

// An import puts a TS unit with its own palette on screen: the game buttons,
// the type list and the palette list show it, not the sprite before; Undo
// brings the sprite before back with its file, game, type and palette.
void UndoTests::ImportIsUndoneAndControlsFollow()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TD/temperat.pal"), 20);
    TUndoWindow window(data.Folders());
    const QString file = data.AddFile(QStringLiteral("SHPs/tank.shp"), MakeSpriteFile(6, 4, 3));
    QVERIFY(window.Files().OpenFile(file, TSpriteKind{TD, stBuilding}));
    TLeftPanel &panel = window.LeftPanel();
    const TSHP before = *window.Document().Sprite();
    QVERIFY(panel.GameTDButton->isChecked());
    QCOMPARE(panel.TypeBox->currentIndex(), ToIndex(stBuilding));
    const QString paletteBefore = panel.PaletteCombo->currentText();
    QVERIFY(!paletteBefore.isEmpty());

    window.Dialogs.PictureToOpen = FromLibraryPath(
        ExportSpriteMap(MakeSprite(5, 5, 4), ToLibraryPath(data.Path(QStringLiteral("map.png"))), TSheetFormat::PNG));
    window.Actions().ImportSpriteMap->trigger();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    QVERIFY(window.Document().Sprite()->EmbeddedPalette);
    QVERIFY(panel.GameTSButton->isChecked());
    QCOMPARE(panel.TypeBox->currentIndex(), ToIndex(stUnit));
    QCOMPARE(panel.PaletteCombo->currentIndex(), -1);
    QCOMPARE(panel.FrameTrackBar->maximum(), 3);
    QCOMPARE(window.Actions().Undo->text(), QStringLiteral("Undo Import Sprite Map"));
    QVERIFY(window.windowTitle().contains(QStringLiteral("*]")));

    window.Actions().Undo->trigger();
    QVERIFY(*window.Document().Sprite() == before);
    QCOMPARE(FromLibraryPath(window.Document().File().FileName), file);
    QVERIFY(panel.GameTDButton->isChecked());
    QCOMPARE(panel.TypeBox->currentIndex(), ToIndex(stBuilding));
    QCOMPARE(panel.PaletteCombo->currentText(), paletteBefore);
    QCOMPARE(panel.FrameTrackBar->maximum(), 2);
    QCOMPARE(window.windowTitle(), QStringLiteral(" Korvane v1.0.0.0 [tank.shp] 6x4"));

    window.Actions().Redo->trigger();
    QCOMPARE(window.Document().Sprite()->FrameCount(), 4);
    QVERIFY(panel.GameTSButton->isChecked());
}

void UndoTests::TestSpriteInAnEmptyWindowIsUndoneToEmpty()
{
    TDataFixture data;
    TUndoWindow window(data.Folders());
    window.Actions().MakeTestSHP->trigger();
    QCOMPARE(window.Document().Sprite()->FrameCount(), PaletteTestFrames);
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[unknown.shp*] 64x64")));
    QCOMPARE(window.Actions().Undo->text(), QStringLiteral("Undo Make Test Sprite"));
    QVERIFY(window.Actions().ColourSwitcher->isEnabled());

    window.Actions().Undo->trigger();
    QVERIFY(!window.Document().Sprite());
    QCOMPARE(window.windowTitle(), TFrmMain::Title);
    QVERIFY(!window.Actions().ColourSwitcher->isEnabled());
    QVERIFY(!window.Actions().SaveAs->isEnabled());
    QVERIFY(!window.LeftPanel().isEnabled());
    QVERIFY(window.Dialogs.SaveQuestions.isEmpty());

    window.Actions().Redo->trigger();
    QCOMPARE(window.Document().Sprite()->FrameCount(), PaletteTestFrames);
    QVERIFY(window.LeftPanel().TypeBox->isEnabled());
}

// A sprite with its own palette keeps game and type in its file: changing
// them is a step. Any other sprite only draws with them.
void UndoTests::GameIsAStepOnlyWhereTheFileKeepsIt()
{
    TDataFixture data;
    TUndoWindow window(data.Folders());
    TSHP own = MakeSprite(4, 4, 2, TS, stUnit);
    own.EmbeddedPalette = true;
    TSpriteFile file;
    file.FromFile = true;
    window.Files().SetCurrentSprite(own, file);
    window.LeftPanel().GameRA2Button->click();
    QCOMPARE(window.Document().Sprite()->Game, RA2);
    QCOMPARE(window.Actions().Undo->text(), QStringLiteral("Undo Change Game"));
    QVERIFY(window.Document().IsModified());
    window.LeftPanel().TypeBox->setCurrentIndex(ToIndex(stCameo));
    emit window.LeftPanel().TypeBox->activated(ToIndex(stCameo));
    QCOMPARE(window.Actions().Undo->text(), QStringLiteral("Undo Change Sprite Type"));
    window.Actions().Undo->trigger();
    window.Actions().Undo->trigger();
    QCOMPARE(window.Document().Sprite()->Game, TS);
    QCOMPARE(window.Document().Sprite()->SpriteType, stUnit);
    QVERIFY(window.LeftPanel().GameTSButton->isChecked());
    QCOMPARE(window.LeftPanel().TypeBox->currentIndex(), ToIndex(stUnit));
    QVERIFY(!window.Document().IsModified());

    window.Files().SetCurrentSprite(MakeSprite(4, 4, 2, TS, stUnit), file);
    window.LeftPanel().GameRA2Button->click();
    QCOMPARE(window.Document().Sprite()->Game, RA2);
    QVERIFY(!window.Actions().Undo->isEnabled());
    QVERIFY(!window.Document().IsModified());
}

void UndoTests::OpenDropsTheHistory()
{
    TOpenWindow w;
    w.Recolour();
    QVERIFY(w.Window.Files().OpenFile(w.Other));
    QVERIFY(!w.Window.Actions().Undo->isEnabled());
    QCOMPARE(w.Window.Document().UndoStack().count(), 0);
    QVERIFY(!w.Window.Document().IsModified());
}

// The menu commands need no main window: over a document, fake dialogs
// and the actions alone (on a bare window that only holds the menus), Make
// Test SHP asks the save question, Cancel keeps the sprite, Discard puts the
// test sprite in as a step, Undo takes it back, and a file that can't be
// read is reported through the dialogs.
void UndoTests::HandlersWorkOnADocumentWithoutTheWindow()
{
    TDataFixture data;
    const QString file = data.AddFile(QStringLiteral("SHPs/tank.shp"), MakeSpriteFile(6, 4, 3));
    TDocument document;
    TFakeDialogs dialogs;
    QMainWindow host;
    TMainActions actions(&host);
    TFrmOpen openDialog(data.Folders());
    TFrmSaveOptions saveOptions;
    TFrmImport_SpriteMap importDialog;
    TFileActionHandler files(document, dialogs, data.Folders(), openDialog, saveOptions, importDialog, actions);
    TEditActionHandler edit(document, dialogs, actions);
    TDebugActionHandler debug(dialogs, data.Folders(), files, actions);

    QVERIFY(files.OpenFile(file));
    QCOMPARE(document.Sprite()->FrameCount(), 3);
    QVERIFY(!actions.Save->isEnabled());
    document.Recolour(OneToTwo());
    QVERIFY(actions.Save->isEnabled()); // follows the document
    const TSHP recoloured = *document.Sprite();

    dialogs.SaveAnswer = TMainDialogs::TSaveAnswer::Cancel;
    actions.MakeTestSHP->trigger();
    QCOMPARE(dialogs.SaveQuestions, QStringList{QStringLiteral("tank.shp")});
    QVERIFY(*document.Sprite() == recoloured);

    // Discard drops the recolour with its history; with nothing to lose the
    // next test sprite is a step that Undo takes back.
    dialogs.SaveAnswer = TMainDialogs::TSaveAnswer::Discard;
    actions.MakeTestSHP->trigger();
    QCOMPARE(document.Sprite()->FrameCount(), PaletteTestFrames);
    QVERIFY(!actions.Undo->isEnabled());
    QVERIFY(files.OpenFile(file));
    actions.MakeTestSHP->trigger();
    QCOMPARE(dialogs.SaveQuestions.size(), 2);
    QCOMPARE(actions.Undo->text(), QStringLiteral("Undo Make Test Sprite"));
    actions.Undo->trigger();
    QCOMPARE(document.Sprite()->FrameCount(), 3);
    QVERIFY(!document.IsModified());
    document.Recolour(OneToTwo());
    const TSHP shown = *document.Sprite();
    QVERIFY(dialogs.Errors.isEmpty());

    QVERIFY(!files.OpenFile(data.Path(QStringLiteral("SHPs/missing.shp"))));
    QCOMPARE(dialogs.Errors.size(), 1);
    QVERIFY(dialogs.Errors.front().startsWith(QStringLiteral("Could not open ")));
    QVERIFY(*document.Sprite() == shown);
}

QTEST_MAIN(UndoTests)
#include "UndoTests.moc"
