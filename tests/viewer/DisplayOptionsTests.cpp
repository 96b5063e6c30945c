// SPDX-License-Identifier: MIT
// The side colour with its menu, the luminosity slider and the shadow toggles.
#include "LeftPanel.h"
#include "MainActions.h"
#include "PalettePanel.h"
#include "ViewArea.h"
#include "ViewerTestSupport.h"

#include <QMenu>
#include <QStyle>
#include <QtTest>

namespace {

// Works the side colour menu, the luminosity slider and the shadow toggles, and checks that the
// renderer, the picture and the left panel agree afterwards. Most tests load a small sprite whose
// column x holds a chosen palette index, trigger an action and read colours back through the
// helpers. A side colour is dropped when another sprite is loaded, while luminosity and
// transparent shadows carry over. SideColourItem matches the caption exactly and returns null if
// there is none; callers use the result unchecked, so a renamed menu item crashes the test.
QAction *SideColourItem(TFrmMain &window, const QString &caption)
{
    for (QAction *item : window.Actions().SideColourGroup->actions())
        if (item->text() == caption)
            return item;
    return nullptr;
}

// Returns the colours that the renderer draws with, after side colour and luminosity are applied.
// They can differ from the sprite's own palette, which the tests compare them with.
TPalette RenderPalette(TRenderer &renderer, int frame = 0)
{
    TPalette palette;
    renderer.BuildRenderPalette(frame, palette);
    return palette;
}

// The colour a swatch shows when it has none to display. It is read from the style and not from
// the widget, so a colour set on the widget itself can't affect it.
QColor ButtonColour(const QWidget *widget)
{
    return widget->style()->standardPalette().color(QPalette::Button);
}

// Reads the colour from the drawn grid, a few pixels in from the cell's origin, so it tests what
// is on screen and not the palette behind it.
QColor GridCell(TFrmMain &window, int index)
{
    const QPoint at = TPalettePanel::CellOrigin(index) + QPoint(3, 9);
    return PixelAt(window.LeftPanel().PaletteImg->Image(), at.x(), at.y());
}

// Reads a pixel of the drawn picture. With IndexRowSprite, column x of row 0 shows the colour of
// indices[x].
QColor Shown(TFrmMain &window, int x, int y)
{
    return PixelAt(window.ViewArea().SHPImage()->Image(), x, y);
}

// A sprite of one frame whose pixel x of row 0 is index x (x < width).
TSHP IndexRowSprite(const std::vector<uint8_t> &indices, TGame game, TSpriteType type)
{
    // The sprite is one row high, so the list fills its single frame exactly.
    TSHP sprite = MakeSprite(static_cast<int>(indices.size()), 1, 1, game, type);
    std::copy(indices.begin(), indices.end(), sprite.GetFrame(0).Pixels.begin());
    return sprite;
}

} // namespace

// Qt Test finds the tests through the private slots declared here and runs them in this order.
class DisplayOptionsTests : public QObject {
    Q_OBJECT

private slots:
    void SideColourMenu();
    void GoldOnTSUnitAndNone();
    void RedTwiceRedrawsTwice();
    void CustomColour();
    void CustomWithSameColourChangesNothing();
    void SideColourRedrawsWhilePlaying();
    void LoadSwitchesSideColourOff();
    void SwatchOpensMenu();
    void LuminosityThenReset();
    void LuminosityBeforeLoad();
    void TransparentShadowsOnTDUnit();
    void ShadowTogglesWaitForTickWhilePlaying();
};

void DisplayOptionsTests::SideColourMenu()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    QStringList captions;
    // Separators are written as "-", so the grouping of the menu is compared along with its
    // captions.
    for (QAction *item : window.Actions().SideColourMenu->actions())
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(captions, QStringList({"None", "-", "Gold", "Red", "Blue", "Green", "Orange", "Sky Blue", "Pink", "Purple",
                                    "-", "Custom"}));
    // Items are numbered from Gold as 1, separators not counted, which makes Purple 8 and Custom
    // 9.
    QCOMPARE(SideColourItem(window, QStringLiteral("Purple"))->data().toInt(), 8);
    QCOMPARE(SideColourItem(window, QStringLiteral("Custom"))->data().toInt(), 9);
    // By the same count entry 6 is Sky Blue, so the table of presets and the menu must keep the
    // same order.
    QCOMPARE(TFrameView::SideColourPresets[6], RGBTriple(166, 202, 240));
    QCOMPARE(window.LeftPanel().SideColPanel->toolTip(), QStringLiteral("Side Colour"));
}

void DisplayOptionsTests::GoldOnTSUnitAndNone()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    TTestWindow window(data.Folders());
    // 16 and 31 are the two ends of the range that takes the side colour.
    window.Files().SetCurrentSprite(IndexRowSprite({16, 31, 40}, TS, stUnit));
    const TSHP &sprite = *window.Document().Sprite();
    // A copy made before any side colour is chosen, to compare with once "None" has been picked.
    const TPalette own = sprite.Palette;
    QFrame *swatch = window.LeftPanel().SideColPanel;
    QCOMPARE(TLeftPanel::SwatchColour(swatch), ButtonColour(swatch));

    SideColourItem(window, QStringLiteral("Gold"))->trigger();
    TPalette drawn = RenderPalette(window.FrameView().Renderer());
    // The range runs from the chosen colour itself at 16 down to a dark shade of it at 31.
    QCOMPARE(drawn[16], RGBTriple(245, 214, 120));
    QCOMPARE(drawn[31], RGBTriple(28, 25, 14));
    QCOMPARE(TLeftPanel::SwatchColour(swatch), QColor(245, 214, 120));
    // The grid, the sprite and the swatches show it at once.
    QCOMPARE(GridCell(window, 16), QColor(245, 214, 120));
    QCOMPARE(GridCell(window, 31), QColor(28, 25, 14));
    QCOMPARE(Shown(window, 0, 0), QColor(245, 214, 120));
    QCOMPARE(Shown(window, 1, 0), QColor(28, 25, 14));
    // Selects index 16 as the left colour, so that the left swatch has to follow the side colour
    // too.
    window.PalettePanel().SetSelectedIndex(0, 16);
    QCOMPARE(TLeftPanel::SwatchColour(window.LeftPanel().LeftColPanel), QColor(245, 214, 120));

    SideColourItem(window, QStringLiteral("None"))->trigger();
    QVERIFY(!window.FrameView().Renderer().RemapEnabled());
    QCOMPARE(window.FrameView().Renderer().RemapColour(), RGBTriple(245, 214, 120)); // kept for "Custom"
    drawn = RenderPalette(window.FrameView().Renderer());
    // Both ends are included: all sixteen entries must be back to the sprite's own colours.
    for (size_t i = 16; i <= 31; ++i)
        QCOMPARE(drawn[i], own[i]);
    QCOMPARE(TLeftPanel::SwatchColour(swatch), ButtonColour(swatch));
    QCOMPARE(Shown(window, 0, 0), QColor(own[16].R, own[16].G, own[16].B));
    QCOMPARE(GridCell(window, 16), QColor(own[16].R, own[16].G, own[16].B));
    QCOMPARE(TLeftPanel::SwatchColour(window.LeftPanel().LeftColPanel), QColor(own[16].R, own[16].G, own[16].B));
}

// Choosing the active preset again still draws a new picture, though it looks the same. "Custom"
// with an unchanged colour behaves differently and draws nothing.
void DisplayOptionsTests::RedTwiceRedrawsTwice()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(IndexRowSprite({16, 1}, TS, stUnit));
    // An image's cache key changes when the image is replaced or altered, even if the pixels come
    // out equal, so it reveals a redraw that comparing pixels would miss.
    const auto picture = [&] { return window.ViewArea().SHPImage()->Image().cacheKey(); };
    SideColourItem(window, QStringLiteral("Red"))->trigger();
    const qint64 first = picture();
    const QImage firstImage = window.ViewArea().SHPImage()->Image();
    SideColourItem(window, QStringLiteral("Red"))->trigger();
    QVERIFY(picture() != first);
    QCOMPARE(window.ViewArea().SHPImage()->Image(), firstImage);
    QCOMPARE(Shown(window, 0, 0), QColor(255, 0, 0));
}

void DisplayOptionsTests::CustomColour()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(IndexRowSprite({16}, TS, stUnit));
    QAction *custom = SideColourItem(window, QStringLiteral("Custom"));

    // Cancelled: nothing changes; the dialog started from the renderer's colour.
    window.Dialogs.ColourToChoose.reset();
    custom->trigger();
    // The colour is packed as 0xRRGGBB; red is what the renderer holds before any side colour has
    // been chosen.
    QCOMPARE(window.Dialogs.ColourDialogStarts, QList<uint32_t>({0xFF0000u}));
    QVERIFY(!window.FrameView().Renderer().RemapEnabled());

    window.Dialogs.ColourToChoose = 0x123456u;
    custom->trigger();
    QVERIFY(window.FrameView().Renderer().RemapEnabled());
    // 0x123456 splits into red 0x12, green 0x34 and blue 0x56.
    QCOMPARE(window.FrameView().Renderer().RemapColour(), RGBTriple(0x12, 0x34, 0x56));
    QCOMPARE(TLeftPanel::SwatchColour(window.LeftPanel().SideColPanel), QColor(0x12, 0x34, 0x56));
    QCOMPARE(Shown(window, 0, 0), QColor(0x12, 0x34, 0x56));

    // The colour chosen last is offered again, also after "None".
    SideColourItem(window, QStringLiteral("None"))->trigger();
    // An empty choice cancels the dialog, so this round only records the colour it was opened
    // with.
    window.Dialogs.ColourToChoose.reset();
    custom->trigger();
    // "None" turns the side colour off but keeps its value, which is why the dialog starts from
    // it.
    QCOMPARE(window.Dialogs.ColourDialogStarts.last(), 0x123456u);
}

// The colour from the dialog is compared with the one the renderer holds, and if they are equal
// nothing else happens. That has an effect after "None": choosing the same colour again does not
// switch the side colour back on.
void DisplayOptionsTests::CustomWithSameColourChangesNothing()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(IndexRowSprite({16}, TS, stUnit));
    const auto picture = [&] { return window.ViewArea().SHPImage()->Image().cacheKey(); };
    QAction *custom = SideColourItem(window, QStringLiteral("Custom"));

    // On, with the same colour: no redraw.
    SideColourItem(window, QStringLiteral("Blue"))->trigger();
    // Taken after Blue has been drawn, so that a change of key can only come from "Custom".
    const qint64 before = picture();
    window.Dialogs.ColourToChoose = 0x0C38E9u; // Blue: 12, 56, 233
    custom->trigger();
    QCOMPARE(picture(), before);
    QVERIFY(window.FrameView().Renderer().RemapEnabled());

    // Off, with the same colour: it stays off.
    SideColourItem(window, QStringLiteral("None"))->trigger();
    const qint64 off = picture();
    // The dialog still answers with the blue set above, which the renderer has kept through
    // "None".
    custom->trigger();
    QVERIFY(!window.FrameView().Renderer().RemapEnabled());
    QCOMPARE(picture(), off);
    QCOMPARE(TLeftPanel::SwatchColour(window.LeftPanel().SideColPanel), ButtonColour(window.LeftPanel().SideColPanel));
}

void DisplayOptionsTests::SideColourRedrawsWhilePlaying()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TSHP sprite = MakeSprite(2, 1, 2, TS, stAnimation);
    // Both frames are filled with index 16, so the expected colour doesn't depend on which frame
    // is showing.
    for (TSHPFrame &frame : sprite.Frames)
        std::fill(frame.Pixels.begin(), frame.Pixels.end(), uint8_t(16));
    window.Files().SetCurrentSprite(std::move(sprite));
    window.FrameView().SetAnimationInterval(100000); // ticks only when the test calls them
    window.Actions().Play->trigger();
    // No tick runs in between, so the new colour must be drawn by the action itself. The shadow
    // toggles, in contrast, wait for the next tick.
    SideColourItem(window, QStringLiteral("Green"))->trigger();
    QCOMPARE(Shown(window, 0, 0), QColor(0, 200, 0));
    // Moving the slider during playback must redraw at once as well; the lightened green is no
    // longer 0, 200, 0.
    window.LeftPanel().AmbientBar->setValue(10);
    QCOMPARE(window.FrameView().Renderer().Ambient(), int16_t(10));
    QVERIFY(Shown(window, 0, 0) != QColor(0, 200, 0));
    window.Actions().Stop->trigger();
}

// Loading a sprite resets the side colour even if the new one is of the same kind, and the swatch
// goes back to the plain button colour.
void DisplayOptionsTests::LoadSwitchesSideColourOff()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(IndexRowSprite({16}, TS, stUnit));
    SideColourItem(window, QStringLiteral("Pink"))->trigger();
    window.Files().SetCurrentSprite(IndexRowSprite({16}, TS, stUnit));
    QVERIFY(!window.FrameView().Renderer().RemapEnabled());
    QCOMPARE(TLeftPanel::SwatchColour(window.LeftPanel().SideColPanel), ButtonColour(window.LeftPanel().SideColPanel));
}

// The swatch opens the side colour menu on a left or right press, but not on a middle one.
void DisplayOptionsTests::SwatchOpensMenu()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(IndexRowSprite({16}, TS, stUnit));
    QMenu *menu = window.Actions().SideColourMenu;
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        QTest::mousePress(window.LeftPanel().SideColPanel, button, {}, QPoint(5, 5));
        // Keeps processing events until the menu appears, so the test doesn't depend on it opening
        // within the press itself.
        QTRY_VERIFY(menu->isVisible());
        // Closed again so that the next button has to open it, and so that the middle button is
        // tried with no menu showing.
        menu->hide();
    }
    QTest::mousePress(window.LeftPanel().SideColPanel, Qt::MiddleButton, {}, QPoint(5, 5));
    QVERIFY(!menu->isVisible());
}

void DisplayOptionsTests::LuminosityThenReset()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    TTestWindow window(data.Folders());
    // Index 100 follows the luminosity, while 240 and 254 are the ends of a range that keeps its
    // colours.
    window.Files().SetCurrentSprite(IndexRowSprite({1, 100, 240, 254, 255}, TS, stUnit));
    TLeftPanel &panel = window.LeftPanel();
    QCOMPARE(panel.AmbientBar->minimum(), -50);
    QCOMPARE(panel.AmbientBar->maximum(), 50);
    QCOMPARE(panel.AmbientResetButton->toolTip(), QStringLiteral("Reset"));
    // The grid and the picture are kept as values, so these copies hold the old pixels after the
    // window redraws.
    const QImage grid = panel.PaletteImg->Image();
    const QImage picture = window.ViewArea().SHPImage()->Image();
    const TPalette before = RenderPalette(window.FrameView().Renderer());
    window.PalettePanel().SetSelectedIndex(0, 100);
    const QColor swatch = TLeftPanel::SwatchColour(panel.LeftColPanel);

    panel.AmbientBar->setValue(50);
    QCOMPARE(window.FrameView().Renderer().Ambient(), int16_t(50));
    const TPalette lighter = RenderPalette(window.FrameView().Renderer());
    QVERIFY(lighter[100] != before[100]);
    // These entries must stay as they are even with the slider at its maximum.
    for (size_t i = 240; i <= 254; ++i)
        QCOMPARE(lighter[i], before[i]);
    QVERIFY(panel.PaletteImg->Image() != grid);
    QVERIFY(window.ViewArea().SHPImage()->Image() != picture);
    QVERIFY(TLeftPanel::SwatchColour(panel.LeftColPanel) != swatch);
    // Column 2 holds index 240, so the picture must show the unchanged colour there although the
    // rest of it got lighter.
    QCOMPARE(Shown(window, 2, 0), QColor(before[240].R, before[240].G, before[240].B));

    // One click has to bring back the slider, the renderer, the grid, the picture and the swatch,
    // each compared with its state before the change.
    panel.AmbientResetButton->click();
    QCOMPARE(panel.AmbientBar->value(), 0);
    QCOMPARE(window.FrameView().Renderer().Ambient(), int16_t(0));
    QCOMPARE(panel.PaletteImg->Image(), grid);
    QCOMPARE(window.ViewArea().SHPImage()->Image(), picture);
    QCOMPARE(TLeftPanel::SwatchColour(panel.LeftColPanel), swatch);
}

// The luminosity belongs to the window and not to the sprite: set to -20, it also applies to the
// sprite loaded afterwards.
void DisplayOptionsTests::LuminosityBeforeLoad()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(IndexRowSprite({100}, TS, stUnit));
    window.LeftPanel().AmbientBar->setValue(-20);
    window.Files().SetCurrentSprite(IndexRowSprite({100}, TS, stUnit));
    const TSHP &sprite = *window.Document().Sprite();
    QCOMPARE(window.FrameView().Renderer().Ambient(), int16_t(-20));
    const TRGB drawn = RenderPalette(window.FrameView().Renderer())[100];
    QCOMPARE(Shown(window, 0, 0), QColor(drawn.R, drawn.G, drawn.B));
    // The sprite's own palette stays as it was, because luminosity is applied only to the colours
    // used for drawing.
    QVERIFY(drawn != sprite.Palette[100]);
}

void DisplayOptionsTests::TransparentShadowsOnTDUnit()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    // In a TD unit index 4 is the shadow colour; index 5 beside it is an ordinary colour for
    // comparison.
    window.Files().SetCurrentSprite(IndexRowSprite({4, 5}, TD, stUnit));
    const TSHP &sprite = *window.Document().Sprite();
    const TRGB four = sprite.Palette[4];
    QCOMPARE(Shown(window, 0, 0), QColor(four.R, four.G, four.B));

    window.Actions().TransparentShadows->trigger(); // down
    QVERIFY(window.FrameView().Renderer().TransparentShadows());
    const QColor shadow = Shown(window, 0, 0);
    // The shadow becomes half-transparent black, 127 of 255, whatever colour the palette has at
    // index 4. The pixel beside it stays opaque.
    QCOMPARE(shadow.alpha(), 127);
    QCOMPARE(QColor(shadow.red(), shadow.green(), shadow.blue()), QColor(0, 0, 0));
    QCOMPARE(Shown(window, 1, 0).alpha(), 255);

    // "Draw Shadows" does nothing to a TD sprite: it has no shadow frames.
    const QImage before = window.ViewArea().SHPImage()->Image();
    window.Actions().DrawShadows->trigger();
    QCOMPARE(window.ViewArea().SHPImage()->Image(), before);
    // Triggered a second time to put the toggle back as it was before the remaining checks.
    window.Actions().DrawShadows->trigger();

    window.Actions().TransparentShadows->trigger(); // up
    QVERIFY(!window.FrameView().Renderer().TransparentShadows());
    QCOMPARE(Shown(window, 0, 0), QColor(four.R, four.G, four.B));

    // The toggle carries over to the next sprite.
    window.Actions().TransparentShadows->trigger();
    window.Files().SetCurrentSprite(IndexRowSprite({4}, TD, stUnit));
    QVERIFY(window.FrameView().Renderer().TransparentShadows());
    QCOMPARE(Shown(window, 0, 0).alpha(), 127);
}

// While an animation plays, a shadow toggle changes only the setting, and the picture follows when
// the next frame is drawn.
void DisplayOptionsTests::ShadowTogglesWaitForTickWhilePlaying()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TSHP sprite = MakeSprite(2, 1, 4, TD, stUnit);
    // Every frame is all shadow index, so the alpha is the same whichever frame the tick moves to.
    for (TSHPFrame &frame : sprite.Frames)
        std::fill(frame.Pixels.begin(), frame.Pixels.end(), uint8_t(4));
    window.Files().SetCurrentSprite(std::move(sprite));
    window.FrameView().SetAnimationInterval(100000);
    window.Actions().Play->trigger();
    window.Actions().TransparentShadows->trigger();
    QCOMPARE(Shown(window, 0, 0).alpha(), 255); // not redrawn yet
    // Calls the timer's handler directly, as the long interval keeps the timer from firing by
    // itself during the test.
    window.FrameView().AnimateTimerTimer();
    QCOMPARE(Shown(window, 0, 0).alpha(), 127);
    window.Actions().Stop->trigger();
}

// The tests open a real window and menu, so an application object with GUI support must exist
// before they run.
QTEST_MAIN(DisplayOptionsTests)
#include "DisplayOptionsTests.moc"
