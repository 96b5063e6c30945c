// SPDX-License-Identifier: MIT
// The sprite map import dialog: its controls, the preset values, the
// enabling of "Import", the animated preview and the accepted flag.
#include "FormImport_SpriteMap.h"
#include "FramePlayer.h"
#include "ImageView.h"
#include "TestSupport.h"

#include "Errors.h"
#include "SpriteMap.h"
#include "SpriteMapFiles.h"

#include <QBuffer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace korvane;
using namespace korvane::viewer;

namespace {

// A bitmap whose pixel (x, y) is (x + 3 y) mod 251 + 1, with a colour table
// whose entry i is 0x00RRGGBB = i, 255 - i, 2 i.
TBitmap8 Sheet(int width, int height)
{
    // The pixel values run from 1 to 251, so index 0 never occurs. Pixel (0, 120) gets 360 % 251 +
    // 1 = 110. In a 32 x 40 grid the twelve cells of a 96 x 160 sheet all start with a different
    // value, so a preview that shows the wrong frame differs from the right one at its first
    // pixel.
    TBitmap8 sheet;
    sheet.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            sheet.Row(y)[x] = uint8_t((x + 3 * y) % 251 + 1);
    // Blue wraps from entry 128 on, which is why it is masked: entry 200 has 400 & 0xFF = 144.
    // Without the mask the carry would spill into green.
    for (size_t i = 0; i < 256; ++i)
        sheet.Colours[i] = uint32_t(i << 16 | (255 - i) << 8 | ((2 * i) & 0xFF));
    return sheet;
}

// The indices of an 8-bit preview image equal the cell's.
bool ShowsCell(const QImage &image, const TBitmap8 &cell)
{
    // Must come before the loop, which reads indices and cell rows by the cell's size. A null
    // image fails here too, as its format is not Indexed8.
    if (image.format() != QImage::Format_Indexed8 || image.width() != cell.Width || image.height() != cell.Height)
        return false;
    // Compares indices rather than colours, so two table entries of the same colour could not hide
    // a wrong pixel.
    for (int y = 0; y < cell.Height; ++y)
        for (int x = 0; x < cell.Width; ++x)
            if (image.pixelIndex(x, y) != cell.Row(y)[x])
                return false;
    // One entry stands for the colour table. QImage keeps its colours with alpha in the top byte
    // and the sheet keeps 0x00RRGGBB, so opaque alpha is added: entry 7 of a Sheet must read
    // 0xFF07F80E.
    return image.color(7) == (0xFF000000u | cell.Colours[7]);
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot ending in _data to supply
// the rows of its namesake. Each test makes its own dialog, so none depends on what another left
// behind.
class ImportSpriteMapTests : public QObject {
    Q_OBJECT
private slots:
    void WindowHasItsCaptionAndFixedSize();
    void ControlsSitAtTheirPlaces_data();
    void ControlsSitAtTheirPlaces();
    void OpensWithTheSuffixValuesAndEnablesImport();
    void NameWithoutSuffixOpensWithOneFrameOfTheWholePicture();
    void FieldValues_data();
    void FieldValues();
    void LettersKeepTheLastValidValue();
    void PreviewCyclesThroughTheFrames();
    void PreviewStopsAtTheFirstFrameThatDoesntFit();
    void ShowingClearsAcceptedAndRunsTheTimer();
    void LoadsFilesAndRefusesOtherDepths();
};

void ImportSpriteMapTests::WindowHasItsCaptionAndFixedSize()
{
    TFrmImport_SpriteMap dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import - Sprite Map"));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(dialog.minimumSize(), QSize(456, 347));
    QCOMPARE(dialog.maximumSize(), QSize(456, 347));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(dialog.AnimatePlayer->Interval(), 200);
    QVERIFY(!dialog.AnimatePlayer->Playing());
    // The padded zeros are the text before any picture is loaded; loading replaces them with plain
    // numbers such as "32".
    for (QLineEdit *edit : {dialog.FrameWidth, dialog.FrameHeight, dialog.FrameCount})
        QCOMPARE(edit->text(), QStringLiteral("0000"));
}

void ImportSpriteMapTests::ControlsSitAtTheirPlaces_data()
{
    // The object name the dialog gives the control, as the test finds it with findChild. Renaming
    // a control there breaks its row here.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Positions count from the parent widget, not from the window, so FullImage and FrameSizeLabel
    // can both be at (16, 24).
    QTest::addColumn<QRect>("place"); // width or height 0: not fixed
    QTest::newRow("Preview") << "PreviewGroup"
                             << " Preview " << QRect(8, 8, 161, 137);
    QTest::newRow("PreviewImg") << "PreviewImg"
                                << "" << QRect(32, 24, 98, 98);
    QTest::newRow("Full Image") << "FullImageGroup"
                                << " Full Image " << QRect(176, 8, 273, 273);
    QTest::newRow("FullImage") << "FullImage"
                               << "" << QRect(16, 24, 241, 233);
    QTest::newRow("Settings") << "SettingsGroup"
                              << " Settings " << QRect(8, 152, 161, 129);
    QTest::newRow("Frame Size:") << "FrameSizeLabel"
                                 << "Frame Size:" << QRect(16, 24, 0, 0);
    QTest::newRow("FrameWidth") << "FrameWidth"
                                << "0000" << QRect(16, 40, 57, 21);
    QTest::newRow("X") << "XLabel"
                       << "X" << QRect(72, 40, 17, 21);
    QTest::newRow("FrameHeight") << "FrameHeight"
                                 << "0000" << QRect(88, 40, 57, 21);
    QTest::newRow("Frame Count:") << "FrameCountLabel"
                                  << "Frame Count:" << QRect(16, 72, 0, 0);
    QTest::newRow("FrameCount") << "FrameCount"
                                << "0000" << QRect(16, 88, 57, 21);
    QTest::newRow("Bevel") << "Bevel1"
                           << "" << QRect(8, 296, 441, 0);
    QTest::newRow("Import") << "ImportButton"
                            << "Import" << QRect(296, 312, 73, 25);
    QTest::newRow("Cancel") << "CancelButton"
                            << "Cancel" << QRect(376, 312, 73, 25);
}

void ImportSpriteMapTests::ControlsSitAtTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    TFrmImport_SpriteMap dialog;
    auto *widget = dialog.findChild<QWidget *>(name);
    // findChild gives null when no widget has the name; the check ends the row before the pointer
    // is used.
    QVERIFY(widget);
    QCOMPARE(widget->pos(), place.topLeft());
    if (place.width() > 0)
        QCOMPARE(widget->width(), place.width());
    if (place.height() > 0)
        QCOMPARE(widget->height(), place.height());
    // The text is compared by kind of widget. A control that is none of these four kinds has only
    // its place checked.
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        QCOMPARE(group->title(), text);
    else if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        QCOMPARE(edit->text(), text);
        QVERIFY(!edit->hasFrame());
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), text);
        QVERIFY(!button->icon().isNull());
    }
    QCOMPARE(dialog.XLabel->font().bold(), true);
}

void ImportSpriteMapTests::OpensWithTheSuffixValuesAndEnablesImport()
{
    TFrmImport_SpriteMap dialog;
    // The end of the name supplies the values: 0032x0040-000010 means frames of 32 x 40, ten of
    // them. The picture has room for 96 / 32 = 3 columns and 160 / 40 = 4 rows, so 12 frames at
    // most.
    dialog.LoadSpriteMap(Sheet(96, 160), QStringLiteral("walk0032x0040-000010.bmp"));
    QCOMPARE(dialog.FrameWidth->text(), QStringLiteral("32"));
    QCOMPARE(dialog.FrameHeight->text(), QStringLiteral("40"));
    QCOMPARE(dialog.FrameCount->text(), QStringLiteral("10"));
    QCOMPARE(dialog.Frames(), (TSpriteMapFrames{32, 40, 10}));
    QVERIFY(dialog.ImportButton->isEnabled());
    QCOMPARE(dialog.FullImage->Image().size(), QSize(96, 160));

    // Setting the text is enough to update the button, with no need to leave the field or run the
    // event loop. Five rows would take 200 pixels of the 160 there are.
    dialog.FrameCount->setText(QStringLiteral("13")); // 5 rows of 40 needed
    QVERIFY(!dialog.ImportButton->isEnabled());
    // Exactly the full grid of 3 x 4, the largest count still accepted.
    dialog.FrameCount->setText(QStringLiteral("12"));
    QVERIFY(dialog.ImportButton->isEnabled());
}

void ImportSpriteMapTests::NameWithoutSuffixOpensWithOneFrameOfTheWholePicture()
{
    TFrmImport_SpriteMap dialog;
    dialog.LoadSpriteMap(Sheet(50, 30), QStringLiteral("walk.bmp"));
    // With no values in the name, the frame takes the size of the picture, so the dialog opens
    // ready to import.
    QCOMPARE(dialog.Frames(), (TSpriteMapFrames{50, 30, 1}));
    QCOMPARE(dialog.FrameWidth->text(), QStringLiteral("50"));
    QVERIFY(dialog.ImportButton->isEnabled());
}

void ImportSpriteMapTests::FieldValues_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("enabled");
    // All rows are judged against the 96 x 160 sheet that FieldValues loads.
    QTest::newRow("fits") << "32"
                          << "40"
                          << "10" << true;
    // 96 / 48 = 2 columns and 160 / 80 = 2 rows: the count fills the picture with nothing left
    // over.
    QTest::newRow("full grid") << "48"
                               << "80"
                               << "4" << true;
    // Two columns of 40 leave 16 pixels unused on the right. Such a rest is allowed; 2 columns x 4
    // rows hold the 8 frames.
    QTest::newRow("rest on the right") << "40"
                                       << "40"
                                       << "8" << true;
    QTest::newRow("too many") << "32"
                              << "40"
                              << "13" << false;
    QTest::newRow("width 0") << "0"
                             << "40"
                             << "10" << false;
    QTest::newRow("height 0") << "32"
                              << "0"
                              << "10" << false;
    QTest::newRow("count 0") << "32"
                             << "40"
                             << "0" << false;
    QTest::newRow("negative width") << "-32"
                                    << "40"
                                    << "1" << false;
    // One pixel past the edge, as is the height of 161 in the next row, so the limits are tested
    // right at the border.
    QTest::newRow("wider than the picture") << "97"
                                            << "40"
                                            << "1" << false;
    QTest::newRow("taller than the picture") << "96"
                                             << "161"
                                             << "1" << false;
    QTest::newRow("height over 65535") << "1"
                                       << "70000"
                                       << "1" << false;
}

// Values that divide by zero or that AddFrames refuses keep "Import" disabled
// and the preview empty; values that fit enable it and show frame 0.
void ImportSpriteMapTests::FieldValues()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, count);
    QFETCH(bool, enabled);
    TFrmImport_SpriteMap dialog;
    const TBitmap8 sheet = Sheet(96, 160);
    dialog.LoadSpriteMap(sheet, QStringLiteral("walk0032x0040-000010.bmp"));
    // The fields change one at a time, so the dialog passes through mixed values. For "full grid"
    // it holds 48 x 40 x 10 first, which needs five rows; only the state after the last field is
    // checked.
    dialog.FrameWidth->setText(width);
    dialog.FrameHeight->setText(height);
    dialog.FrameCount->setText(count);
    QCOMPARE(dialog.ImportButton->isEnabled(), enabled);
    // The dialog is never shown, so its timer doesn't run. Calling the tick by hand draws the
    // first frame without waiting.
    dialog.AnimateTimerTimer();
    // The "too many" row meets neither branch: its size fits, so frame 0 can be shown although the
    // count of 13 keeps "Import" disabled.
    if (enabled)
        QVERIFY(ShowsCell(dialog.PreviewImg->Image(), SpriteMapCell(sheet, dialog.Frames(), 0)));
    else if (dialog.Frames().FrameWidth < 1 || dialog.Frames().FrameHeight < 1 || dialog.Frames().FrameCount < 1 ||
             dialog.Frames().FrameWidth > 96 || dialog.Frames().FrameHeight > 160)
        QVERIFY(dialog.PreviewImg->Image().isNull());
}

void ImportSpriteMapTests::LettersKeepTheLastValidValue()
{
    TFrmImport_SpriteMap dialog;
    dialog.LoadSpriteMap(Sheet(96, 160), QStringLiteral("walk0032x0040-000010.bmp"));
    dialog.FrameCount->setText(QStringLiteral("13"));
    QVERIFY(!dialog.ImportButton->isEnabled());
    // Not read as 1, which would fit and enable "Import": the text as a whole is no number, so 13
    // stays in force.
    dialog.FrameCount->setText(QStringLiteral("1x"));
    QCOMPARE(dialog.Frames().FrameCount, 13);
    QVERIFY(!dialog.ImportButton->isEnabled());
    dialog.FrameCount->setText(QStringLiteral("9"));
    dialog.FrameCount->setText(QStringLiteral("abc"));
    QCOMPARE(dialog.Frames().FrameCount, 9);
    QVERIFY(dialog.ImportButton->isEnabled());
    // An empty field counts as no number as well, so the width stays 32 rather than becoming 0.
    dialog.FrameWidth->setText(QString());
    QCOMPARE(dialog.Frames().FrameWidth, 32);
}

void ImportSpriteMapTests::PreviewCyclesThroughTheFrames()
{
    TFrmImport_SpriteMap dialog;
    const TBitmap8 sheet = Sheet(96, 160);
    dialog.LoadSpriteMap(sheet, QStringLiteral("walk0032x0040-000010.bmp"));
    // Loading alone draws no preview; the first tick does.
    QVERIFY(dialog.PreviewImg->Image().isNull());
    // Two full rounds of ten and three ticks more, so the step from frame 9 back to frame 0 is
    // passed twice.
    for (int tick = 0; tick < 23; ++tick) {
        const int frame = tick % 10;
        dialog.AnimateTimerTimer();
        QVERIFY2(ShowsCell(dialog.PreviewImg->Image(), SpriteMapCell(sheet, {32, 40, 10}, frame)),
                 qPrintable(QStringLiteral("tick %1").arg(tick)));
        // The counter holds the frame to show next and wraps only on the following tick: it is 10
        // after frame 9, then 1 after frame 0 is shown again.
        QCOMPARE(dialog.PreviewCounter(), frame + 1);
    }
    // Frame 9: column 0, row 3.
    const TBitmap8 nine = SpriteMapCell(sheet, {32, 40, 10}, 9);
    QCOMPARE(nine.Row(0)[0], sheet.Row(120)[0]);
}

void ImportSpriteMapTests::PreviewStopsAtTheFirstFrameThatDoesntFit()
{
    TFrmImport_SpriteMap dialog;
    // The name asks for 14 frames where 12 fit, so the count can't be imported but the frames that
    // exist can still be previewed.
    dialog.LoadSpriteMap(Sheet(96, 160), QStringLiteral("walk0032x0040-000014.bmp"));
    QVERIFY(!dialog.ImportButton->isEnabled());
    for (int tick = 0; tick < 12; ++tick)
        dialog.AnimateTimerTimer();
    QCOMPARE(dialog.PreviewCounter(), 12);
    QVERIFY(!dialog.PreviewImg->Image().isNull());
    dialog.AnimateTimerTimer(); // frame 12 lies in row 4, below the picture
    QVERIFY(dialog.PreviewImg->Image().isNull());
    // The counter stays on the frame that failed, so the next tick fails as well and the preview
    // stays empty instead of starting over at frame 0.
    QCOMPARE(dialog.PreviewCounter(), 12);
    dialog.AnimateTimerTimer();
    QVERIFY(dialog.PreviewImg->Image().isNull());
}

void ImportSpriteMapTests::ShowingClearsAcceptedAndRunsTheTimer()
{
    TFrmImport_SpriteMap dialog;
    dialog.LoadSpriteMap(Sheet(20, 40), QStringLiteral("pair0010x0020-000004.bmp"));
    dialog.show();
    QVERIFY(dialog.AnimatePlayer->Playing());
    QVERIFY(!dialog.Accepted());
    // Here the real timer has to deliver the frame, so the macro keeps the event loop running
    // until it does or the time is up.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.PreviewImg->Image().isNull(), 2000);
    dialog.ImportButton->click();
    QVERIFY(dialog.Accepted());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.AnimatePlayer->Playing());

    // The same dialog is shown again after an import. If showing it didn't clear the flag, the
    // cancel below would still read as accepted.
    dialog.show();
    QVERIFY(!dialog.Accepted());
    dialog.CancelButton->click();
    QVERIFY(!dialog.Accepted());
    QVERIFY(!dialog.AnimatePlayer->Playing());
}

void ImportSpriteMapTests::LoadsFilesAndRefusesOtherDepths()
{
    const TTempDir dir;
    WriteSpriteMapFile(Sheet(96, 160), dir.File("walk0032x0040-000010.png"), TSheetFormat::PNG);
    // Three bytes a pixel and no colour table, so the picture has no palette indices to import.
    QImage truecolour(8, 8, QImage::Format_RGB888);
    truecolour.fill(Qt::red);
    QVERIFY(truecolour.save(QString::fromStdString(dir.File("rgb.bmp")), "BMP"));

    TFrmImport_SpriteMap dialog;
    QVERIFY(dialog.LoadSpriteMap(QString::fromStdString(dir.File("walk0032x0040-000010.png"))));
    QCOMPARE(dialog.Frames(), (TSpriteMapFrames{32, 40, 10}));
    QCOMPARE(dialog.SpriteMapBitmap().Width, 96);
    // A picture of the wrong depth is refused by returning false, while a file that can't be read
    // throws EFileError, so a caller has to deal with both.
    QVERIFY(!dialog.LoadSpriteMap(QString::fromStdString(dir.File("rgb.bmp"))));
    QCOMPARE(dialog.SpriteMapBitmap().Width, 96); // unchanged
    QVERIFY_THROWS_EXCEPTION(EFileError, dialog.LoadSpriteMap(QString::fromStdString(dir.File("missing.bmp"))));
}

// Supplies a main that creates the QApplication, without which no widget can be made.
QTEST_MAIN(ImportSpriteMapTests)
#include "ImportSpriteMapTests.moc"
