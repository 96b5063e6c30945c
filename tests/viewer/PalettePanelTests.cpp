// SPDX-License-Identifier: MIT
// The palette panel: the grid, the overlay with its modes and marks, the
// selection by clicking a cell or a sprite pixel, and the two swatches.
#include "DisplaySettings.h"
#include "LeftPanel.h"
#include "MainActions.h"
#include "Palette.h"
#include "PalettePanel.h"
#include "ViewArea.h"
#include "ViewerTestSupport.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A palette whose every entry differs from its neighbours.
TPalette DistinctPalette()
{
    // Entry i is (i, 255 - i, 7i mod 256), so entry 32 is (32, 223, 224) and entry 200 is (200,
    // 55, 120). Red alone tells any two entries apart, so a cell drawn from a wrong index fails a
    // colour comparison.
    TPalette palette;
    for (int i = 0; i < 256; ++i)
        palette[static_cast<size_t>(i)] =
            RGBTriple(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>((i * 7) % 256));
    return palette;
}

QColor ToColor(TRGB c)
{
    return QColor(c.R, c.G, c.B);
}

// Whether the overlay's checker covers cell i: its pixel (3, 9) lies outside
// both marks and is grey 62 in the 12 x 12 checker.
bool Covered(const QImage &overlay, int i)
{
    // The cross takes rows and columns 5 and 6, the square the outer two pixels of the cell. A
    // marked cell can therefore still be tested for the checker here. Where no checker is drawn
    // the pixel is transparent, which differs from the opaque grey.
    const QPoint at = TPalettePanel::CellOrigin(i) + QPoint(3, 9);
    return PixelAt(overlay, at.x(), at.y()) == QColor(62, 62, 62);
}

int CoveredCount(const QImage &overlay)
{
    // Ranges from 0, no cell under the checker, to 256, the whole grid covered. Tests compare it
    // with the number of indices that a mode should hide.
    int count = 0;
    for (int i = 0; i < 256; ++i)
        count += Covered(overlay, i) ? 1 : 0;
    return count;
}

// A 16 x 16 sprite of two frames: frame 0 uses every index once, frame 1
// only the indices 0 and 5.
TSHP EveryIndexSprite()
{
    // 16 x 16 gives 256 pixels, just enough for pixel i to hold index i. A change of the canvas
    // size would break the counts of 0, 2, 254 and 256 that the overlay tests expect.
    TSHP sprite = MakeSprite(16, 16, 2, TS, stAnimation);
    for (int i = 0; i < 256; ++i)
        sprite.GetFrame(0).Pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // The fill has to come before pixel 0 is set to 0, or it would overwrite that pixel and leave
    // 5 as the frame's sole index.
    std::fill(sprite.GetFrame(1).Pixels.begin(), sprite.GetFrame(1).Pixels.end(), uint8_t(5));
    sprite.GetFrame(1).Pixels[0] = 0;
    return sprite;
}

// The render palette of frame f as renderer draws it.
TPalette RenderPalette(TRenderer &renderer, int f)
{
    // Tests take the expected colours from the renderer and not from the sprite's palette, because
    // the two can differ: entry 0 is shown in the transparent colour, and the ambient setting
    // changes entries too.
    TPalette palette;
    renderer.BuildRenderPalette(f, palette);
    return palette;
}

// A document and a palette panel over a left panel of its own, without a
// main window. The panel's renderer follows the document's sprite, as the
// main window's does, before the panel draws.
struct TPanelAlone {
    // The order of the members matters. They are built from top to bottom, and Qt runs the slots
    // of a signal in the order they were connected. With Follow made before Palette, the renderer
    // already points at the new sprite when a slot connected by the panel's constructor runs.
    TDocument Document;
    TRenderer Renderer;
    QMetaObject::Connection Follow = QObject::connect(&Document, &TDocument::spriteReplaced,
                                                      [this](const TSHP *sprite) { Renderer.SetSprite(sprite); });
    TLeftPanel Panel;
    TPalettePanel Palette{Document, Renderer, Panel};

    QImage Grid() const { return Panel.PaletteImg->Image(); }
    QImage Overlay() const { return Panel.PaletteOverlay->Image(); }
    // Dereferences the document's pointer, so it may be called only after ReplaceSprite has given
    // the document a sprite.
    const TSHP &Sprite() { return *Document.Sprite(); }
    void SetOverlayToggle(bool down)
    {
        // Starts from the document's present options so that the other toggles keep their values.
        // SetDisplay signals a change only when something differs, so setting the toggle to the
        // state it already has would trigger no redraw.
        TDisplayOptions display = Document.Display();
        display.PaletteOverlay = down;
        Document.SetDisplay(display);
    }
};

QAction *OverlayItem(TFrmMain &window, int mode)
{
    // Finds the item by the mode number stored as its data, not by its place in the menu. The
    // tests dereference the result at once, so mode must be one that an item carries; they use 0
    // to 3.
    for (QAction *item : window.Actions().OverlayGroup->actions())
        if (item->data().toInt() == mode)
            return item;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named like a test with _data added supplies
// its rows. The tests beginning with Alone, the two on picks and the one on document signals work
// without a main window; the other tests that need a panel object go through TTestWindow. Each
// test builds its own objects, so no selection, mode or toggle carries over to the next.
class PalettePanelTests : public QObject {
    Q_OBJECT

private slots:
    void CellGeometry_data();
    void CellGeometry();
    void GridFillsEachCell();
    void MarkColour_data();
    void MarkColour();
    void MarksOnOverlay();
    void ColourInfoText_data();
    void ColourInfoText();
    void SwatchesAndTooltips();
    void OverlayModes_data();
    void OverlayModes();
    void OverlayMenuAndToggle();
    void ClicksOnOverlay();
    void ClickOnSpritePixel();
    void SameCellRedrawsNothing();
    void RedrawMoments();
    void IsoFrameThreeRedrawsSwatches();
    void StartsWithGreyRampAndNoOverlay();
    void AloneDrawsAndResetsOnSpriteReplaced();
    void AloneFollowsFrameAndOverlayToggle();
    void AloneRedrawsOnIsoFrameSwitch();
    void AloneRedrawsOnColoursChanged();
    void PicksAreEmitted_data();
    void PicksAreEmitted();
    void SpritePixelPickUsesDocumentZoomAndFrame();
    void DocumentSignalsOnlyChanges();
};

void PalettePanelTests::CellGeometry_data()
{
    // Indices run down the columns, 16 cells to a column and 12 pixels to a cell: x = (index / 16)
    // * 12 and y = (index % 16) * 12. For 35 that is column 2 and row 3, so (24, 36).
    QTest::addColumn<int>("index");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("0") << 0 << QPoint(0, 0);
    QTest::newRow("15: bottom of the first column") << 15 << QPoint(0, 180);
    QTest::newRow("16: top of the second column") << 16 << QPoint(12, 0);
    QTest::newRow("17") << 17 << QPoint(12, 12);
    QTest::newRow("35") << 35 << QPoint(24, 36);
    QTest::newRow("255") << 255 << QPoint(180, 180);
}

void PalettePanelTests::CellGeometry()
{
    QFETCH(int, index);
    QFETCH(QPoint, origin);
    QCOMPARE(TPalettePanel::CellOrigin(index), origin);
    // Every pixel of the cell maps back to it.
    QCOMPARE(TPalettePanel::CellAt(origin.x(), origin.y()), index);
    // Offset 11 is the last pixel inside the cell; at 12 the next cell would begin.
    QCOMPARE(TPalettePanel::CellAt(origin.x() + 11, origin.y() + 11), index);
    // A point well inside a cell: 30 / 12 = 2 and 40 / 12 = 3, so 2 * 16 + 3 = 35. The click tests
    // use the same point.
    QCOMPARE(TPalettePanel::CellAt(30, 40), 35);
    // 16 * 12 = 192 is the first column of pixels past the grid.
    QCOMPARE(TPalettePanel::CellAt(192, 0), -1);
    // Integer division would turn -1 / 12 into 0 and so give cell 0. Negative coordinates need a
    // check of their own, and this line holds it in place.
    QCOMPARE(TPalettePanel::CellAt(0, -1), -1);
}

void PalettePanelTests::GridFillsEachCell()
{
    const TPalette palette = DistinctPalette();
    const QImage grid = TPalettePanel::GridImage(palette);
    QCOMPARE(grid.size(), QSize(192, 192));
    for (int i = 0; i < 256; ++i) {
        const QPoint o = TPalettePanel::CellOrigin(i);
        const QColor expected = ToColor(palette[static_cast<size_t>(i)]);
        // The four corners show that a cell is filled up to its edges: a gap, a grid line or a
        // neighbour reaching over by one pixel would change at least one of them.
        for (QPoint corner : {QPoint(0, 0), QPoint(11, 0), QPoint(0, 11), QPoint(11, 11)})
            QCOMPARE(PixelAt(grid, o.x() + corner.x(), o.y() + corner.y()), expected);
    }
}

void PalettePanelTests::MarkColour_data()
{
    // With s = (R + G + B) mod 256 the mark is ((s + 128) mod 256, 255 - s, s). For white, s = 253
    // and red is 381 - 256 = 125, green 2 and blue 253. The rows cover plain values, both ends and
    // the point where red wraps.
    QTest::addColumn<QColor>("cell");
    QTest::addColumn<QColor>("mark");
    QTest::newRow("grey 100: s = 300 mod 256 = 44") << QColor(100, 100, 100) << QColor(172, 211, 44);
    QTest::newRow("black") << QColor(0, 0, 0) << QColor(128, 255, 0);
    QTest::newRow("white: s = 765 mod 256 = 253") << QColor(255, 255, 255) << QColor(125, 2, 253);
    QTest::newRow("s = 128 wraps red to 0") << QColor(128, 0, 0) << QColor(0, 127, 128);
}

void PalettePanelTests::MarkColour()
{
    QFETCH(QColor, cell);
    QFETCH(QColor, mark);
    const TRGB c = TPalettePanel::MarkColour(RGBTriple(
        static_cast<uint8_t>(cell.red()), static_cast<uint8_t>(cell.green()), static_cast<uint8_t>(cell.blue())));
    QCOMPARE(ToColor(c), mark);
}

void PalettePanelTests::MarksOnOverlay()
{
    TPalette palette = DistinctPalette();
    // Fixes the two marked cells to colours whose marks are known from the MarkColour rows: grey
    // 100 gives (172, 211, 44) and black gives (128, 255, 0). The marks thus differ from each
    // other and from their cells.
    palette[32] = RGBTriple(100, 100, 100);
    palette[17] = RGBTriple(0, 0, 0);
    // The null pointer stands where a sprite would be passed. No checker is drawn then, so the
    // pixels outside the two marks can be tested for full transparency.
    const QImage overlay = TPalettePanel::OverlayImage(palette, nullptr, 0, 32, 17);
    QCOMPARE(overlay.size(), QSize(192, 192));

    // The cross on 32: rows 5 and 6 and columns 5 and 6 across the cell.
    const QPoint p = TPalettePanel::CellOrigin(32);
    const QColor cross(172, 211, 44);
    for (QPoint at : {QPoint(0, 5), QPoint(11, 6), QPoint(5, 0), QPoint(6, 11), QPoint(5, 5)})
        QCOMPARE(PixelAt(overlay, p.x() + at.x(), p.y() + at.y()), cross);
    // These points sit just off the arms: (4, 4) and (7, 7) are diagonal neighbours of the centre,
    // and (11, 4) is one row above the arm. A cross one pixel too thick would colour one of them.
    for (QPoint at : {QPoint(0, 0), QPoint(4, 4), QPoint(7, 7), QPoint(11, 4)})
        QCOMPARE(PixelAt(overlay, p.x() + at.x(), p.y() + at.y()).alpha(), 0);

    // The square on 17: a frame two pixels thick inside the cell.
    const QPoint s = TPalettePanel::CellOrigin(17);
    const QColor square(128, 255, 0);
    // The points take in the outer ring at 0 and 11 and the inner ring at 1 and 10. The next
    // check, at 2 and 9, shows that the frame ends there.
    for (QPoint at : {QPoint(0, 0), QPoint(1, 1), QPoint(11, 11), QPoint(10, 5), QPoint(5, 10), QPoint(0, 11)})
        QCOMPARE(PixelAt(overlay, s.x() + at.x(), s.y() + at.y()), square);
    for (QPoint at : {QPoint(2, 2), QPoint(5, 5), QPoint(9, 9)})
        QCOMPARE(PixelAt(overlay, s.x() + at.x(), s.y() + at.y()).alpha(), 0);

    // Nothing else is drawn; the cross is drawn first, the square over it.
    QCOMPARE(PixelAt(overlay, 100, 100).alpha(), 0);
    // With both selections on one cell, both marks take their colour from the same entry. Pixel
    // (5, 5) belongs to the cross alone, so it shows that the square leaves the middle of the
    // cross standing.
    const QImage same = TPalettePanel::OverlayImage(palette, nullptr, 0, 17, 17);
    QCOMPARE(PixelAt(same, s.x() + 0, s.y() + 5), square);
    QCOMPARE(PixelAt(same, s.x() + 5, s.y() + 5), square);
}

void PalettePanelTests::ColourInfoText_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    // A carriage return parts the two lines in this text, while the tooltip uses a line feed. The
    // hex number is padded to two digits and in upper case, and the other two rows exist for those
    // two rules.
    QTest::newRow("32") << 32 << QStringLiteral("Index: 32 (0x20)\rRGB: (12,34,56)");
    QTest::newRow("10: two hex digits") << 10 << QStringLiteral("Index: 10 (0x0A)\rRGB: (0,0,0)");
    QTest::newRow("255: upper case") << 255 << QStringLiteral("Index: 255 (0xFF)\rRGB: (255,255,255)");
}

void PalettePanelTests::ColourInfoText()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    // The empty braces set the entries to zero, which the row for index 10 relies on with its RGB
    // of (0,0,0).
    TPalette palette{};
    palette[32] = RGBTriple(12, 34, 56);
    palette[255] = RGBTriple(255, 255, 255);
    QCOMPARE(TPalettePanel::ColourInfoText(index, palette), text);
    QCOMPARE(QString(text).count(QLatin1Char('\r')), 1);
    // The tooltip shows the same text on two lines.
    QCOMPARE(TPalettePanel::ColourInfoToolTip(index, palette), QString(text).replace(QLatin1Char('\r'), '\n'));
}

void PalettePanelTests::SwatchesAndTooltips()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TSHP sprite = MakeSprite(4, 4, 1, TS, stAnimation);
    TPalette palette = DistinctPalette();
    // SetPalette takes raw bytes, so the cast relies on the entries lying packed as three colour
    // bytes without padding. The swatch and tooltip checks below would show a shifted or swapped
    // channel.
    sprite.SetPalette(reinterpret_cast<const uint8_t *>(palette.data()));
    sprite.EmbeddedPalette = true; // keeps this palette through the load
    window.Files().SetCurrentSprite(std::move(sprite));
    TLeftPanel &panel = window.LeftPanel();

    // After a load: 32 and 0, entry 0 shown in the transparent colour.
    QCOMPARE(TLeftPanel::SwatchColour(panel.LeftColPanel), ToColor(palette[32]));
    // The sprite's own entry 0 is (0, 255, 0). The swatch shows (1, 2, 255) instead, so it has to
    // be painted from the render palette and not from the sprite's.
    QCOMPARE(TLeftPanel::SwatchColour(panel.RightColPanel), QColor(1, 2, 255));
    QCOMPARE(panel.LeftColPanel->toolTip(), QStringLiteral("Index: 32 (0x20)\nRGB: (32,223,224)"));
    QCOMPARE(panel.RightColPanel->toolTip(), QStringLiteral("Index: 0 (0x00)\nRGB: (1,2,255)"));

    // The first argument names the selection: 0 is the primary with the left swatch, 1 the
    // secondary with the right one.
    window.PalettePanel().SetSelectedIndex(1, 200);
    QCOMPARE(window.PalettePanel().SecondaryIndex(), 200);
    QCOMPARE(TLeftPanel::SwatchColour(panel.RightColPanel), ToColor(palette[200]));
    QVERIFY(panel.RightColPanel->toolTip().startsWith(QStringLiteral("Index: 200 (0xC8)\n")));
}

void PalettePanelTests::OverlayModes_data()
{
    // Modes 0 and 1 keep the used colours visible, 2 and 3 the unused ones; 0 and 2 look at the
    // frame shown, 1 and 3 at all frames. The checker covers what is not to be seen, so on frame 1
    // mode 0 covers 256 - 2 = 254 cells and mode 2 covers the other 2.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("covered");
    // Frame 0 uses every index; frame 1 only 0 and 5.
    QTest::newRow("used, single frame, every index used") << 0 << 0 << 0;
    QTest::newRow("un-used, single frame, every index used") << 2 << 0 << 256;
    // Shown on frame 1 on purpose: that frame uses two indices, but frame 0 uses all 256. A mode
    // that looked at the frame shown alone would give 254 here and not 0.
    QTest::newRow("used, all frames") << 1 << 1 << 0;
    QTest::newRow("un-used, all frames") << 3 << 1 << 256;
    QTest::newRow("used, single frame, two indices") << 0 << 1 << 254;
    QTest::newRow("un-used, single frame, two indices") << 2 << 1 << 2;
}

void PalettePanelTests::OverlayModes()
{
    QFETCH(int, mode);
    QFETCH(int, frame);
    QFETCH(int, covered);
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(EveryIndexSprite());
    // The action starts up in a new window, so one trigger puts it down. Without it no mode draws
    // a checker and the counts would stay 0.
    window.Actions().PaletteOverlay->trigger(); // down
    OverlayItem(window, mode)->trigger();
    QCOMPARE(window.PalettePanel().OverlayMode(), mode);
    window.FrameView().ShowFrame(frame);
    const QImage overlay = window.LeftPanel().PaletteOverlay->Image();
    QCOMPARE(CoveredCount(overlay), covered);
    // Picks out the last row, the one where few enough cells are covered to name them one by one.
    if (frame == 1 && covered == 2) {
        QVERIFY(Covered(overlay, 0)); // index 0 counts as used
        QVERIFY(Covered(overlay, 5));
    }
}

void PalettePanelTests::OverlayMenuAndToggle()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(EveryIndexSprite());
    QAction *toggle = window.Actions().PaletteOverlay;
    // Fetches the image anew at each call, since a redraw gives the view another image and a copy
    // kept from earlier would go on showing the old marks.
    const auto overlay = [&] { return window.LeftPanel().PaletteOverlay->Image(); };

    // The menu: four exclusive items, the first chosen at start.
    const QList<QAction *> items = window.Actions().OverlayGroup->actions();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[2]->text(), QStringLiteral("Un-Used Colours (Single Frame)"));
    QVERIFY(items[0]->isChecked());

    // Toggle up: no checker, but the marks are there.
    OverlayItem(window, 2)->trigger();
    QCOMPARE(CoveredCount(overlay()), 0);
    // Pixel (5, 0) lies on an arm of the cross in cell 32, and (0, 0) on the frame of the square
    // in cell 0. These are the selections after a load, and opaque pixels there prove that the
    // marks do not depend on the toggle.
    const QPoint cross = TPalettePanel::CellOrigin(32) + QPoint(5, 0);
    QCOMPARE(PixelAt(overlay(), cross.x(), cross.y()).alpha(), 255);
    const QPoint square = TPalettePanel::CellOrigin(0);
    QCOMPARE(PixelAt(overlay(), square.x(), square.y()).alpha(), 255);

    toggle->trigger(); // down: mode 2 covers every used index
    QVERIFY(toggle->isChecked());
    QCOMPARE(CoveredCount(overlay()), 256);
    OverlayItem(window, 0)->trigger();
    QCOMPARE(CoveredCount(overlay()), 0);
    toggle->trigger(); // up again
    OverlayItem(window, 2)->trigger();
    QCOMPARE(CoveredCount(overlay()), 0);
}

void PalettePanelTests::ClicksOnOverlay()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1));
    TImageView *overlay = window.LeftPanel().PaletteOverlay;

    // Left sets the primary and leaves the secondary alone, right does the reverse. Point (12, 12)
    // is column 1 and row 1, so index 17. The middle click lands on cell 255 and must change
    // neither.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(30, 40));
    QCOMPARE(window.PalettePanel().PrimaryIndex(), 35);
    QCOMPARE(window.PalettePanel().SecondaryIndex(), 0);
    QTest::mouseClick(overlay, Qt::RightButton, {}, QPoint(12, 12));
    QCOMPARE(window.PalettePanel().SecondaryIndex(), 17);
    QCOMPARE(window.PalettePanel().PrimaryIndex(), 35);
    QTest::mouseClick(overlay, Qt::MiddleButton, {}, QPoint(180, 180));
    QCOMPARE(window.PalettePanel().PrimaryIndex(), 35);
    QCOMPARE(window.PalettePanel().SecondaryIndex(), 17);

    // The marks moved with the selection.
    const QImage image = overlay->Image();
    const QPoint cross = TPalettePanel::CellOrigin(35) + QPoint(0, 5);
    const QPoint square = TPalettePanel::CellOrigin(17) + QPoint(1, 1);
    QCOMPARE(PixelAt(image, cross.x(), cross.y()).alpha(), 255);
    QCOMPARE(PixelAt(image, square.x(), square.y()).alpha(), 255);
    // The cross was on 32 after the load. A transparent pixel there shows that the overlay is
    // drawn afresh and that the old mark does not stay behind.
    const QPoint oldCross = TPalettePanel::CellOrigin(32) + QPoint(0, 5);
    QCOMPARE(PixelAt(image, oldCross.x(), oldCross.y()).alpha(), 0);
}

void PalettePanelTests::ClickOnSpritePixel()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TSHP sprite = MakeSprite(8, 8, 2);
    // Pixels are stored row by row, so (2, 4) on a canvas 8 wide is at 4 * 8 + 2 = 34. The change
    // is in frame 1 alone, so a pick that read frame 0 would not return 77.
    sprite.GetFrame(1).Pixels[4 * 8 + 2] = 77; // canvas pixel (2, 4) of frame 1
    window.Files().SetCurrentSprite(std::move(sprite));
    window.FrameView().ShowFrame(1);
    // The click points below hold only for this zoom, so it is checked first. At factor 4 canvas
    // pixel (2, 4) fills the image from (8, 16) to (11, 19).
    QCOMPARE(window.Document().ZoomLevel(), 2); // factor 4
    TImageView *image = window.ViewArea().SHPImage();

    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(9, 17));
    QCOMPARE(window.PalettePanel().PrimaryIndex(), 77);
    QTest::mouseClick(image, Qt::RightButton, {}, QPoint(11, 19)); // the same canvas pixel
    QCOMPARE(window.PalettePanel().SecondaryIndex(), 77);
    QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(3, 2)); // canvas pixel (0, 0) is 0
    QCOMPARE(window.PalettePanel().PrimaryIndex(), 0);
    QTest::mouseClick(image, Qt::MiddleButton, {}, QPoint(20, 20));
    QCOMPARE(window.PalettePanel().PrimaryIndex(), 0);
    QCOMPARE(window.PalettePanel().SecondaryIndex(), 77);
}

void PalettePanelTests::SameCellRedrawsNothing()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1));
    TImageView *overlay = window.LeftPanel().PaletteOverlay;
    // QImage gives a new cache key when its contents are replaced or altered, while plain copies
    // share the key. An equal key therefore means that the overlay was not drawn again, which
    // comparing pixels could not tell.
    const qint64 before = overlay->Image().cacheKey();
    QTest::mouseClick(overlay, Qt::LeftButton, {}, TPalettePanel::CellOrigin(32) + QPoint(3, 3));
    QCOMPARE(overlay->Image().cacheKey(), before);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, TPalettePanel::CellOrigin(33));
    QVERIFY(overlay->Image().cacheKey() != before);
}

void PalettePanelTests::RedrawMoments()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(EveryIndexSprite());
    const auto grid = [&] { return window.LeftPanel().PaletteImg->Image().cacheKey(); };
    const auto overlay = [&] { return window.LeftPanel().PaletteOverlay->Image().cacheKey(); };

    // A frame change with the toggle up redraws neither grid nor overlay.
    qint64 g = grid(), o = overlay();
    window.FrameView().ShowFrame(1);
    QCOMPARE(grid(), g);
    QCOMPARE(overlay(), o);

    // With the toggle down the overlay follows the frame; the grid does not.
    window.Actions().PaletteOverlay->trigger();
    // Taken again because putting the toggle down has itself redrawn the overlay. With the old key
    // the check after ShowFrame would pass even if the frame change did nothing.
    o = overlay();
    window.FrameView().ShowFrame(0);
    QCOMPARE(grid(), g);
    QVERIFY(overlay() != o);
    QCOMPARE(CoveredCount(window.LeftPanel().PaletteOverlay->Image()), 0);

    // A load puts the selection back to 32 and 0.
    window.PalettePanel().SetSelectedIndex(0, 100);
    window.PalettePanel().SetSelectedIndex(1, 101);
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1));
    QCOMPARE(window.PalettePanel().PrimaryIndex(), 32);
    QCOMPARE(window.PalettePanel().SecondaryIndex(), 0);
    // ... and keeps the overlay mode and toggle.
    QVERIFY(window.Actions().PaletteOverlay->isChecked());
}

void PalettePanelTests::IsoFrameThreeRedrawsSwatches()
{
    TDataFixture data;
    // The two palettes differ in the red of entry 1, 12 against 40. Colours in the file are scaled
    // by 4 for display, so the swatch shows red 48 or 160 and tells which palette is in use.
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("TS/isosno.pal"), 40);
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 8, TS, stBuildingIsoSnow));
    window.PalettePanel().SetSelectedIndex(0, 1); // entry 1 holds the palette's marker
    QFrame *swatch = window.LeftPanel().LeftColPanel;
    QCOMPARE(TLeftPanel::SwatchColour(swatch).red(), 12 * 4);
    // Frame 3 of this sprite is drawn with the iso palette, and its neighbour frame 4 with the
    // unit palette again. The swatches must follow both ways, even though the overlay toggle is
    // up.
    window.FrameView().ShowFrame(3);
    QCOMPARE(TLeftPanel::SwatchColour(swatch).red(), 40 * 4);
    QVERIFY(swatch->toolTip().contains(QStringLiteral("RGB: (160,")));
    window.FrameView().ShowFrame(4);
    QCOMPARE(TLeftPanel::SwatchColour(swatch).red(), 12 * 4);
}

void PalettePanelTests::StartsWithGreyRampAndNoOverlay()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    const QImage grid = window.LeftPanel().PaletteImg->Image();
    for (int i : {0, 17, 128, 255}) {
        // (6, 6) is near the middle of the cell, so the check does not depend on where cells meet.
        const QPoint o = TPalettePanel::CellOrigin(i) + QPoint(6, 6);
        QCOMPARE(PixelAt(grid, o.x(), o.y()), QColor(i, i, i));
    }
    QVERIFY(window.LeftPanel().PaletteOverlay->Image().isNull());
    // Without a sprite there is no overlay to draw.
    window.PalettePanel().DrawPaletteOverlay();
    window.PalettePanel().UpdateColourPanels();
    QVERIFY(window.LeftPanel().PaletteOverlay->Image().isNull());
}

void PalettePanelTests::AloneDrawsAndResetsOnSpriteReplaced()
{
    TPanelAlone alone;
    QVERIFY(alone.Grid().isNull()); // nothing drawn before a document change

    TSHP sprite = EveryIndexSprite();
    sprite.Palette = DistinctPalette();
    alone.Document.ReplaceSprite(std::move(sprite));
    // Comparing addresses shows that the renderer points at the document's own sprite and not at a
    // copy, so later changes to the document's sprite reach it.
    QCOMPARE(alone.Renderer.Sprite(), &alone.Sprite());
    const TPalette palette = RenderPalette(alone.Renderer, 0);
    for (int i : {0, 5, 32, 200, 255}) {
        const QPoint o = TPalettePanel::CellOrigin(i) + QPoint(6, 6);
        QCOMPARE(PixelAt(alone.Grid(), o.x(), o.y()), ToColor(palette[static_cast<size_t>(i)]));
    }
    QCOMPARE(TLeftPanel::SwatchColour(alone.Panel.LeftColPanel), ToColor(palette[32]));
    QCOMPARE(TLeftPanel::SwatchColour(alone.Panel.RightColPanel), ToColor(palette[0]));
    QCOMPARE(alone.Panel.LeftColPanel->toolTip(), TPalettePanel::ColourInfoToolTip(32, palette));
    QVERIFY(!alone.Overlay().isNull()); // the marks, without the checker
    QCOMPARE(CoveredCount(alone.Overlay()), 0);

    // The next sprite puts the selection back to 32 and 0.
    alone.Palette.SetSelectedIndex(0, 100);
    alone.Palette.SetSelectedIndex(1, 101);
    alone.Document.ReplaceSprite(MakeSprite(4, 4, 1));
    QCOMPARE(alone.Palette.PrimaryIndex(), 32);
    QCOMPARE(alone.Palette.SecondaryIndex(), 0);
    QCOMPARE(alone.Document.Frame(), 0);
}

void PalettePanelTests::AloneFollowsFrameAndOverlayToggle()
{
    TPanelAlone alone;
    alone.Document.ReplaceSprite(EveryIndexSprite());
    // Kept for the whole test: neither frame changes nor display toggles may redraw the grid, so
    // the same key has to hold at the end.
    const qint64 grid = alone.Grid().cacheKey();

    // Toggle up: a frame change redraws nothing.
    qint64 overlay = alone.Overlay().cacheKey();
    alone.Document.SetFrame(1);
    QCOMPARE(alone.Overlay().cacheKey(), overlay);

    // Toggle down: the checker covers what frame 1 does not use (all but 0
    // and 5), and follows the frame.
    alone.SetOverlayToggle(true);
    QCOMPARE(CoveredCount(alone.Overlay()), 254);
    alone.Document.SetFrame(0);
    QCOMPARE(CoveredCount(alone.Overlay()), 0);
    QCOMPARE(alone.Grid().cacheKey(), grid);

    // Another toggle leaves the overlay alone; the overlay toggle going up
    // takes the checker away.
    overlay = alone.Overlay().cacheKey();
    TDisplayOptions display = alone.Document.Display();
    // The copied options still have the overlay toggle down, so this change is signalled but does
    // not concern the panel. The panel must tell the two apart and keep its image.
    display.DrawBackground = true;
    alone.Document.SetDisplay(display);
    QCOMPARE(alone.Overlay().cacheKey(), overlay);
    // On frame 1 the checker covers 254 cells. Going there first means that the count of 0 below
    // comes from the toggle and not from a frame that uses every index.
    alone.Document.SetFrame(1);
    alone.SetOverlayToggle(false);
    QCOMPARE(CoveredCount(alone.Overlay()), 0);
    QCOMPARE(alone.Grid().cacheKey(), grid);
}

void PalettePanelTests::AloneRedrawsOnIsoFrameSwitch()
{
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    data.AddPalette(QStringLiteral("TS/isosno.pal"), 40);
    TSHP sprite = MakeSprite(4, 4, 8, TS, stBuildingIsoSnow);
    // Without a window the test does the palette choice itself. It has to happen here, before the
    // sprite is moved into the document.
    ChoosePalette(sprite, ToLibraryPath(data.Folders().PaletteDir));
    TPanelAlone alone;
    // The renderer needs a source for the iso palettes before frame 3 is shown, as it has no
    // window to give it one.
    alone.Renderer.SetIsoPaletteSource(IsoPalettesIn(ToLibraryPath(data.Folders().PaletteDir)));
    alone.Document.ReplaceSprite(std::move(sprite));
    alone.Palette.SetSelectedIndex(0, 1); // entry 1 holds the palette's marker
    const auto swatchRed = [&] { return TLeftPanel::SwatchColour(alone.Panel.LeftColPanel).red(); };
    QCOMPARE(swatchRed(), 12 * 4);
    alone.Document.SetFrame(3);
    QCOMPARE(swatchRed(), 40 * 4);
    const QPoint o = TPalettePanel::CellOrigin(1) + QPoint(6, 6);
    QCOMPARE(PixelAt(alone.Grid(), o.x(), o.y()).red(), 40 * 4);
    alone.Document.SetFrame(4);
    QCOMPARE(swatchRed(), 12 * 4);
}

void PalettePanelTests::AloneRedrawsOnColoursChanged()
{
    TPanelAlone alone;
    TSHP sprite = EveryIndexSprite();
    sprite.Palette = DistinctPalette();
    alone.Document.ReplaceSprite(std::move(sprite));
    const TPalette before = RenderPalette(alone.Renderer, 0);

    // A change in place shows only when the document says so.
    alone.Renderer.SetAmbient(30);
    const TPalette after = RenderPalette(alone.Renderer, 0);
    // Makes sure that the ambient change really alters entry 32; with equal colours the two swatch
    // checks that follow could not tell old from new.
    QVERIFY(after[32] != before[32]);
    QCOMPARE(TLeftPanel::SwatchColour(alone.Panel.LeftColPanel), ToColor(before[32]));
    alone.Document.NotifyColoursChanged();
    QCOMPARE(TLeftPanel::SwatchColour(alone.Panel.LeftColPanel), ToColor(after[32]));
    const QPoint o = TPalettePanel::CellOrigin(200) + QPoint(6, 6);
    QCOMPARE(PixelAt(alone.Grid(), o.x(), o.y()), ToColor(after[200]));
}

void PalettePanelTests::PicksAreEmitted_data()
{
    // The signal numbers the buttons 0 for left, 1 for right and 2 for middle, unlike the Qt
    // values. Where index is -1 nothing is emitted and the button column is not read. The last two
    // columns start from the selection after a load, 32 and 0.
    QTest::addColumn<int>("mouseButton");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("index");  // -1: nothing picked
    QTest::addColumn<int>("button"); // the button number emitted
    QTest::addColumn<int>("primary");
    QTest::addColumn<int>("secondary");
    QTest::newRow("left selects the primary") << int(Qt::LeftButton) << QPoint(30, 40) << 35 << 0 << 35 << 0;
    QTest::newRow("right selects the secondary") << int(Qt::RightButton) << QPoint(12, 12) << 17 << 1 << 32 << 17;
    QTest::newRow("middle is emitted, selects nothing")
        << int(Qt::MiddleButton) << QPoint(180, 180) << 255 << 2 << 32 << 0;
    QTest::newRow("the index already held is emitted too")
        << int(Qt::LeftButton) << TPalettePanel::CellOrigin(32) << 32 << 0 << 32 << 0;
    QTest::newRow("outside the grid") << int(Qt::LeftButton) << QPoint(192, 5) << -1 << 0 << 32 << 0;
    QTest::newRow("another button") << int(Qt::BackButton) << QPoint(30, 40) << -1 << 0 << 32 << 0;
}

void PalettePanelTests::PicksAreEmitted()
{
    QFETCH(int, mouseButton);
    QFETCH(QPoint, at);
    QFETCH(int, index);
    QFETCH(int, button);
    QFETCH(int, primary);
    QFETCH(int, secondary);
    TPanelAlone alone;
    alone.Document.ReplaceSprite(MakeSprite(4, 4, 1));
    // Set up after ReplaceSprite, so the count covers the mouse press alone.
    QSignalSpy picked(&alone.Palette, &TPalettePanel::indexPicked);
    // The window routes the overlay's mouse presses here, behind its error
    // boundary.
    alone.Palette.OverlayMouseDown(static_cast<Qt::MouseButton>(mouseButton), at);
    if (index < 0) {
        QCOMPARE(picked.count(), 0);
    } else {
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toInt(), index);
        QCOMPARE(picked.at(0).at(1).toInt(), button);
    }
    QCOMPARE(alone.Palette.PrimaryIndex(), primary);
    QCOMPARE(alone.Palette.SecondaryIndex(), secondary);
}

void PalettePanelTests::SpritePixelPickUsesDocumentZoomAndFrame()
{
    TPanelAlone alone;
    TSHP sprite = MakeSprite(8, 8, 2);
    sprite.GetFrame(1).Pixels[4 * 8 + 2] = 77; // canvas pixel (2, 4) of frame 1
    alone.Document.ReplaceSprite(std::move(sprite));
    QSignalSpy picked(&alone.Palette, &TPalettePanel::indexPicked);

    // Zoom level 2 is factor 4: image pixel (9, 17) is canvas pixel (2, 4).
    alone.Document.SetZoomLevel(2);
    alone.Palette.SpriteImageMouseDown(Qt::LeftButton, QPoint(9, 17));
    // takeFirst also removes the signal from the spy. The next pick is then the first again, and
    // the count of 0 at the end means that the last press emitted nothing.
    QCOMPARE(picked.takeFirst(), QVariantList({1, 0})); // frame 0 is index 1 there
    alone.Document.SetFrame(1);
    alone.Palette.SpriteImageMouseDown(Qt::RightButton, QPoint(9, 17));
    QCOMPARE(picked.takeFirst(), QVariantList({77, 1}));
    QCOMPARE(alone.Palette.SecondaryIndex(), 77);
    // At factor 1 the same pixel lies outside the 8 x 8 canvas: no pick.
    alone.Document.SetZoomLevel(0);
    alone.Palette.SpriteImageMouseDown(Qt::LeftButton, QPoint(9, 17));
    QCOMPARE(picked.count(), 0);
}

void PalettePanelTests::DocumentSignalsOnlyChanges()
{
    TDocument document;
    QSignalSpy replaced(&document, &TDocument::spriteReplaced);
    QSignalSpy frame(&document, &TDocument::frameChanged);
    QSignalSpy zoom(&document, &TDocument::zoomChanged);
    QSignalSpy display(&document, &TDocument::displayChanged);

    document.ReplaceSprite(MakeSprite(4, 4, 3));
    QCOMPARE(replaced.count(), 1);
    document.SetFrame(2);
    // Setting the frame it already has must stay silent, hence one signal for two calls. The zoom
    // level is checked the same way.
    document.SetFrame(2);
    QCOMPARE(frame.count(), 1);
    QCOMPARE(frame.at(0), QVariantList({2, 0})); // the frame and the one before
    document.SetZoomLevel(3);
    document.SetZoomLevel(3);
    QCOMPARE(zoom.count(), 1);
    // Default options equal those of a new document, so this call changes nothing and must not
    // signal.
    TDisplayOptions options;
    document.SetDisplay(options); // the same toggles
    QCOMPARE(display.count(), 0);
    options.DrawShadows = true;
    document.SetDisplay(options);
    QCOMPARE(display.count(), 1);
    QVERIFY(document.Display().DrawShadows);

    // A new sprite starts at frame 0 and zoom level 0 without their signals.
    document.ReplaceSprite(MakeSprite(4, 4, 1));
    QCOMPARE(replaced.count(), 2);
    QCOMPARE(document.Frame(), 0);
    QCOMPARE(document.ZoomLevel(), 0);
    QCOMPARE(frame.count(), 1);
    QCOMPARE(zoom.count(), 1);
}

// The test class with Q_OBJECT is defined in a source file, so its moc output has to be included
// here, after the class. Without the include the meta-object code would be missing at link time.
QTEST_MAIN(PalettePanelTests)
#include "PalettePanelTests.moc"
