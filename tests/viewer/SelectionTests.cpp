// SPDX-License-Identifier: MIT
// The main window's game buttons, sprite type list and palette list.
#include "FormConvertPalette.h"
#include "FramesActionHandler.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "MainActions.h"
#include "ViewArea.h"
#include "ViewerTestSupport.h"

#include <QtTest>

// Checks how the look presenter keeps a sprite's palette, the palette list, the game buttons and
// the type list in step. Qt Test runs each private slot as a test, with the _data slot feeding
// rows to its namesake. A window test fills a data folder with palettes, builds the window over
// it, loads a sprite, then clicks or calls handlers and reads back the document, widgets and drawn
// pixels. The number given to AddPalette marks that palette: PaletteMarker returns it, and colour
// 1 is drawn with four times it as red. Palettes must be added before the window is built.
class SelectionTests : public QObject {
    Q_OBJECT

private slots:
    void PaletteListCaptionsAndIcons();
    void PaletteIconIndex_data();
    void PaletteIconIndex();
    void MissingPaletteFolderGivesEmptyList();
    void SelectionIsCaseExact();
    void GameChangeChoosesPalette();
    void TypeChangeChoosesPalette();
    void HandPickedPaletteStays();
    void LoadWithListedPaletteClearsHandPick();
    void GameChangeRedrawsSideColour();
    void ChangesWhilePlayingWaitForTick();
    void IsoTypeDisablesPaletteListOnFrameThree();
    void ConvertToPaletteShowsTheNewPalette();
    void MissingIsoPaletteIsOneMessage();
};

// The window fills the list while it is built, so the captions can be read without loading a
// sprite. A caption is the path below the palette folder, with forward slashes and the letter case
// of the file kept.
void SelectionTests::PaletteListCaptionsAndIcons()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TD/temperat.pal"), 1);
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 2);
    data.AddPalette(QStringLiteral("User/mine.pal"), 3);
    data.AddPalette(QStringLiteral("loose.pal"), 4);
    data.AddPalette(QStringLiteral("RA2/Deep/Big.PAL"), 5);
    // Neither of these two files may be listed: one has another extension, the other is named pal
    // but has no dot and so no extension at all. Big.PAL above shows that the extension itself
    // matches in any case.
    data.AddFile(QStringLiteral("palette/TS/readme.txt"), {'x'});
    data.AddFile(QStringLiteral("palette/TS/pal"), {'x'});
    TTestWindow window(data.Folders());
    QComboBox *box = window.LeftPanel().PaletteCombo;

    // The map sorts by caption, so the check below does not depend on the order in the list.
    // Capitals sort before small letters, which puts loose.pal last.
    QMap<QString, qint64> items;
    for (int i = 0; i < box->count(); ++i)
        items[box->itemText(i)] = box->itemIcon(i).cacheKey();
    QCOMPARE(items.keys(),
             QStringList({"RA2/Deep/Big.PAL", "TD/temperat.pal", "TS/unittem.pal", "User/mine.pal", "loose.pal"}));
    // QIcon has no equality operator, so icons are compared by cache key. Copies of one icon share
    // the key, which means Icons must hand out the same icon each time for this to hold.
    QCOMPARE(items["TD/temperat.pal"], Icons::Game(TD).cacheKey());
    QCOMPARE(items["TS/unittem.pal"], Icons::Game(TS).cacheKey());
    QCOMPARE(items["RA2/Deep/Big.PAL"], Icons::Game(RA2).cacheKey());
    QCOMPARE(items["User/mine.pal"], Icons::User().cacheKey());
    QVERIFY(box->itemIcon(box->findText("loose.pal")).isNull());
    QCOMPARE(box->currentIndex(), -1); // nothing selected before a load
}

// Each row pairs a caption with the icon number it must give. Game icons are numbered from
// GameIconBase upwards by the index of the game; the user icon and no icon have values of their
// own.
void SelectionTests::PaletteIconIndex_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::newRow("TD") << "TD/temperat.pal" << Icons::GameIconBase + ToIndex(TD);
    QTest::newRow("td, any case") << "td/x.pal" << Icons::GameIconBase + ToIndex(TD);
    QTest::newRow("RA1") << "RA1/snow.pal" << Icons::GameIconBase + ToIndex(RA1);
    QTest::newRow("TS") << "TS/unittem.pal" << Icons::GameIconBase + ToIndex(TS);
    QTest::newRow("RA2") << "RA2/isourn.pal" << Icons::GameIconBase + ToIndex(RA2);
    // The cast matters because QTest checks the type of each cell against its column, which was
    // declared as int, not as the enum.
    QTest::newRow("user") << "User/mine.pal" << int(Icons::UserIcon);
    // The user icon goes by the first letters alone, with no folder needed: useful.pal shares just
    // "use" with User/. The game icons are stricter, as the TSx row shows: the game's name has to
    // be the whole folder name.
    QTest::newRow("users file at the top") << "useful.pal" << int(Icons::UserIcon);
    QTest::newRow("TSx is no game") << "TSx/a.pal" << int(Icons::NoIcon);
    QTest::newRow("loose") << "loose.pal" << int(Icons::NoIcon);
}

// PaletteIconIndex is static and works on the caption text alone, so this test needs neither a
// window nor a data folder.
void SelectionTests::PaletteIconIndex()
{
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QCOMPARE(TLookPresenter::PaletteIconIndex(caption), icon);
}

void SelectionTests::MissingPaletteFolderGivesEmptyList()
{
    TDataFixture data;
    // The folder has to go before the window is built, since that is when the list is read.
    QDir(data.Path(QStringLiteral("palette"))).removeRecursively();
    TTestWindow window(data.Folders());
    QCOMPARE(window.LeftPanel().PaletteCombo->count(), 0);
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1));
    // An empty combo box has the current index -1. The handler has to return on that without
    // marking the palette as hand-picked and without reporting an error.
    window.Look().PaletteComboChange(); // nothing to choose: nothing happens
    QVERIFY(!window.Look().PaletteChosenByUser());
    QVERIFY(window.Dialogs.Errors.isEmpty());
}

void SelectionTests::SelectionIsCaseExact()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 2);
    data.AddPalette(QStringLiteral("TS/anim.pal"), 3);
    TTestWindow window(data.Folders());
    QComboBox *box = window.LeftPanel().PaletteCombo;
    // Loading a TS unit selects the caption TS/unittem.pal, which is the starting point for the
    // checks below.
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1, TS, stUnit));
    QCOMPARE(box->currentText(), QStringLiteral("TS/unittem.pal"));

    box->setCurrentIndex(box->findText(QStringLiteral("TS/anim.pal")));
    // Setting the index from code does not emit activated, which Qt keeps for choices made by the
    // user. The handler is therefore called by hand, here and in the tests below.
    window.Look().PaletteComboChange();
    QVERIFY(window.Look().PaletteChosenByUser());
    // Another letter case matches nothing: selection and flag stay.
    window.Look().SelectPaletteComboItem(QStringLiteral("ts/unittem.pal"));
    QCOMPARE(box->currentText(), QStringLiteral("TS/anim.pal"));
    QVERIFY(window.Look().PaletteChosenByUser());
    window.Look().SelectPaletteComboItem(QString());
    QCOMPARE(box->currentText(), QStringLiteral("TS/anim.pal"));
    // The exact caption selects and clears the hand-picked state.
    window.Look().SelectPaletteComboItem(QStringLiteral("TS/unittem.pal"));
    QCOMPARE(box->currentText(), QStringLiteral("TS/unittem.pal"));
    QVERIFY(!window.Look().PaletteChosenByUser());
}

// With no hand-picked palette, a click on a game button gives the sprite the palette of the new
// game for its type: a unit takes unittem.pal in TS and RA2 and temperat.pal in TD.
void SelectionTests::GameChangeChoosesPalette()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("RA2/unittem.pal"), 22);
    data.AddPalette(QStringLiteral("TD/temperat.pal"), 32);
    TTestWindow window(data.Folders());
    TLeftPanel &panel = window.LeftPanel();
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 2, TS, stUnit));
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 12);

    panel.GameRA2Button->click();
    QCOMPARE(window.Document().Sprite()->Game, RA2);
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 22);
    // The picture and the grid show the new palette at once.
    QCOMPARE(PixelAt(panel.PaletteImg->Image(), 5, 12 + 5).red(), 22 * 4);
    QCOMPARE(PixelAt(window.ViewArea().SHPImage()->Image(), 1, 1).red(), 22 * 4); // index 1
    // The list keeps the item it showed.
    QCOMPARE(panel.PaletteCombo->currentText(), QStringLiteral("TS/unittem.pal"));

    panel.GameTDButton->click();
    QCOMPARE(window.Look().SelectedGame(), int(TD));
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 32);
}

// The type decides the palette within the same game: a TS unit takes unittem.pal with marker 12, a
// TS animation anim.pal with marker 13.
void SelectionTests::TypeChangeChoosesPalette()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("TS/anim.pal"), 13);
    data.AddPalette(QStringLiteral("TS/isotem.pal"), 14);
    TTestWindow window(data.Folders());
    QComboBox *types = window.LeftPanel().TypeBox;
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 8, TS, stUnit));

    types->setCurrentIndex(ToIndex(stAnimation));
    window.Look().TypeBoxChange();
    QCOMPARE(window.Document().Sprite()->SpriteType, stAnimation);
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 13);

    // Iso temperate: "unittem" for every frame, the iso palette for frame 3.
    types->setCurrentIndex(ToIndex(stBuildingIsoTemperate));
    window.Look().TypeBoxChange();
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 12);
    TPalette drawn;
    // The sprite holds one palette, still the one with marker 12, so the iso palette can be seen
    // only in what the renderer builds for a frame. For frame 3 colour 1 comes from isotem.pal: 14
    // * 4 = 56.
    window.FrameView().Renderer().BuildRenderPalette(3, drawn);
    QCOMPARE(drawn[1].R, uint8_t(14 * 4));
}

// The frame view, the palette grid and the list each follow a change of type;
// a palette they need that is missing is still reported once, not once by
// each of them.
void SelectionTests::MissingIsoPaletteIsOneMessage()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12); // no TS/isotem.pal
    TTestWindow window(data.Folders());
    QComboBox *types = window.LeftPanel().TypeBox;
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 8, TS, stUnit));
    // Frame 3 is one that needs the iso palette, so it has to be on view before the type changes.
    // As a unit it needs only unittem.pal, hence no error yet.
    window.FrameView().ShowFrame(3);
    QVERIFY(window.Dialogs.Errors.isEmpty());

    types->setCurrentIndex(ToIndex(stBuildingIsoTemperate));
    // Emitting the signal, rather than calling TypeBoxChange, runs whatever the window has
    // connected to it, as a choice by the user would.
    emit types->activated(types->currentIndex());
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QVERIFY(window.Dialogs.Errors[0].contains(QStringLiteral("isotem.pal")));

    // Back to a type whose palettes are there: drawn again, nothing reported.
    types->setCurrentIndex(ToIndex(stUnit));
    emit types->activated(types->currentIndex());
    // The fake dialogs keep their errors, so a count that is still 1 means the second change added
    // none.
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QCOMPARE(window.Document().Sprite()->SpriteType, stUnit);
}

// A palette picked from the list outlives changes of game and type. Both would otherwise choose a
// new one, and RA2/unittem.pal is there to be found, so marker 22 after the click would mean the
// pick was lost.
void SelectionTests::HandPickedPaletteStays()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("RA2/unittem.pal"), 22);
    data.AddPalette(QStringLiteral("User/mine.pal"), 50);
    TTestWindow window(data.Folders());
    TLeftPanel &panel = window.LeftPanel();
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 2, TS, stUnit));

    panel.PaletteCombo->setCurrentIndex(panel.PaletteCombo->findText(QStringLiteral("User/mine.pal")));
    window.Look().PaletteComboChange();
    QVERIFY(window.Look().PaletteChosenByUser());
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 50);
    QCOMPARE(window.Document().File().PaletteName, std::string("TS/unittem.pal")); // left as it was
    QCOMPARE(PixelAt(panel.PaletteImg->Image(), 5, 12 + 5).red(), 50 * 4);

    panel.GameRA2Button->click();
    QCOMPARE(window.Document().Sprite()->Game, RA2);
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 50);
    panel.TypeBox->setCurrentIndex(ToIndex(stAnimation));
    window.Look().TypeBoxChange();
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 50);
}

// The hand-picked state ends when a load finds its palette among the captions, by the same exact
// match that SelectionIsCaseExact checks. The data folder has no RA2 palette, so the second load
// finds no match and the third does.
void SelectionTests::LoadWithListedPaletteClearsHandPick()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("User/mine.pal"), 50);
    TTestWindow window(data.Folders());
    QComboBox *box = window.LeftPanel().PaletteCombo;
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 2, TS, stUnit));
    box->setCurrentIndex(box->findText(QStringLiteral("User/mine.pal")));
    window.Look().PaletteComboChange();

    // A load whose palette isn't listed keeps the hand-picked state, yet gets
    // its automatic palette.
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 2, RA2, stUnit));
    QVERIFY(window.Look().PaletteChosenByUser());
    QCOMPARE(box->currentText(), QStringLiteral("User/mine.pal"));
    // A load that finds its palette in the list ends it.
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 2, TS, stUnit));
    QVERIFY(!window.Look().PaletteChosenByUser());
    QCOMPARE(box->currentText(), QStringLiteral("TS/unittem.pal"));
}

void SelectionTests::GameChangeRedrawsSideColour()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 2, TS, stUnit));
    // The colour is written with red in the highest byte, so 0xFF0000 must come out as RGB (255,
    // 0, 0) in entry 16, the start of the TS ramp, and in the swatch.
    window.FrameView().ApplySideColour(true, 0xFF0000);
    TPalette drawn;
    window.FrameView().Renderer().BuildRenderPalette(0, drawn);
    QCOMPARE(drawn[16], RGBTriple(255, 0, 0));
    QCOMPARE(TLeftPanel::SwatchColour(window.LeftPanel().SideColPanel), QColor(255, 0, 0));

    // TD keeps its remap ramp in 176 to 191.
    window.LeftPanel().GameTDButton->click();
    window.FrameView().Renderer().BuildRenderPalette(0, drawn);
    QCOMPARE(drawn[176].R, uint8_t(226));
    // Entry 176 is 11 * 16, so it heads column 11 of the grid: x = 12 * 11 + 5 = 137, y = 5. Grid
    // and render palette must agree on its red value after the click.
    QCOMPARE(PixelAt(window.LeftPanel().PaletteImg->Image(), 12 * 11 + 5, 5).red(), 226);
}

void SelectionTests::ChangesWhilePlayingWaitForTick()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("RA2/unittem.pal"), 22);
    TTestWindow window(data.Folders());
    // The sprite is an animation but no anim.pal exists, so it is drawn with the unittem.pal of
    // its game, in TS and then in RA2.
    TSHP sprite = MakeSprite(4, 4, 4, TS, stAnimation);
    for (TSHPFrame &frame : sprite.Frames)
        std::fill(frame.Pixels.begin(), frame.Pixels.end(), uint8_t(1));
    window.Files().SetCurrentSprite(std::move(sprite));
    const auto shownRed = [&] { return PixelAt(window.ViewArea().SHPImage()->Image(), 1, 1).red(); };
    window.FrameView().SetAnimationInterval(100000); // ticks only when the test calls them
    window.Actions().Play->trigger();
    QCOMPARE(shownRed(), 12 * 4);

    // While playing, the click leaves the picture alone at 12 * 4 = 48. The next tick draws with
    // the RA2 palette and gives 22 * 4 = 88.
    window.LeftPanel().GameRA2Button->click();
    QCOMPARE(shownRed(), 12 * 4); // not redrawn yet
    window.FrameView().AnimateTimerTimer();
    QCOMPARE(shownRed(), 22 * 4);
    window.Actions().Stop->trigger();
}

// On a frame drawn with an iso palette the list is disabled. It depends on both frame and type:
// frame 3 of a unit or a plain building leaves the list usable, the same frame of an iso snow
// building does not.
void SelectionTests::IsoTypeDisablesPaletteListOnFrameThree()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("TS/isosno.pal"), 40);
    TTestWindow window(data.Folders());
    QComboBox *palettes = window.LeftPanel().PaletteCombo;
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 8, TS, stUnit));
    window.FrameView().ShowFrame(3);
    QVERIFY(palettes->isEnabled());
    window.LeftPanel().TypeBox->setCurrentIndex(ToIndex(stBuildingIsoSnow));
    window.Look().TypeBoxChange();
    QVERIFY(!palettes->isEnabled());
    window.LeftPanel().TypeBox->setCurrentIndex(ToIndex(stBuilding));
    window.Look().TypeBoxChange();
    QVERIFY(palettes->isEnabled());
}

// Convert to Palette gives the sprite the colours of a listed palette: the
// list shows that palette, Undo the one before, Redo the new one again.
void SelectionTests::ConvertToPaletteShowsTheNewPalette()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("RA2/unittem.pal"), 22);
    TTestWindow window(data.Folders());
    TLeftPanel &panel = window.LeftPanel();
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 2, TS, stUnit));
    QCOMPARE(panel.PaletteCombo->currentText(), QStringLiteral("TS/unittem.pal"));

    TFrmConvertPalette &dialog = window.Frames().ConvertDialog();
    // Prepare comes first because it hands the dialog the sprite and the captions; SetTarget then
    // makes the choice a user would. The dialog itself is never shown.
    dialog.Prepare(*window.Document().Sprite(), 0, data.Folders().PaletteDir, window.Look().PaletteNames());
    dialog.SetTarget(RA2, QStringLiteral("RA2/unittem.pal"));
    QVERIFY(window.Frames().ConvertToPalette(dialog));
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 22);
    QCOMPARE(panel.PaletteCombo->currentText(), QStringLiteral("RA2/unittem.pal"));
    // Unlike a pick from the list, which leaves PaletteName alone, a conversion records the new
    // palette in the file's details and switches the sprite to the target's game.
    QCOMPARE(window.Document().File().PaletteName, std::string("RA2/unittem.pal"));
    QVERIFY(panel.GameRA2Button->isChecked());

    // Undo has to bring back palette, list item and game button together, and Redo has to move
    // them forward again.
    window.Actions().Undo->trigger();
    QCOMPARE(PaletteMarker(*window.Document().Sprite()), 12);
    QCOMPARE(panel.PaletteCombo->currentText(), QStringLiteral("TS/unittem.pal"));
    QVERIFY(panel.GameTSButton->isChecked());
    window.Actions().Redo->trigger();
    QCOMPARE(panel.PaletteCombo->currentText(), QStringLiteral("RA2/unittem.pal"));
    QVERIFY(panel.GameRA2Button->isChecked());
    QVERIFY(window.Dialogs.Errors.isEmpty());
}

// QTEST_MAIN supplies the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SelectionTests)
#include "SelectionTests.moc"
