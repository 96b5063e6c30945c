// SPDX-License-Identifier: MIT
// The keys of the main window, its small controls (luminosity value, frame
// slider clicks, drop-down rows) and the file named on the command line.
#include "ComboRows.h"
#include "FormOpen.h"
#include "LeftPanel.h"
#include "MainActions.h"
#include "OpenPreviewPanel.h"
#include "ViewerTestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QUndoStack>
#include <QtTest>

#include <memory>

namespace {

// A window over a TS/RA2 file of count frames, shown and active, with Save
// enabled (the sprite marked changed).
struct TShownWindow {
    TDataFixture Data;
    // Data must stay declared above Window: members are built in this order, and Window's
    // initializer already calls Data.Folders(). On the way out the window goes first, while its
    // folders still exist.
    TTestWindow Window{Data.Folders()};
    QString File;

    explicit TShownWindow(int count = 10)
    {
        File = Data.AddFile(QStringLiteral("SHPs/unit.shp"), MakeSpriteFile(16, 12, count));
        Window.Files().OpenFile(File);
        Window.Document().MarkModified();
        Window.UpdateTitle();
        Window.Dialogs.AcceptSaveOptions = false; // Save and Save As write nothing
        Window.show();
        // The key tests need the window active, because shortcuts go to the active window.
        // Activation may arrive later, so those tests still wait for it.
        QApplication::setActiveWindow(&Window);
    }
};

} // namespace

// QtTest runs the private slots in the order they are declared here. A slot whose name ends in
// _data is not a test: it fills the table for the slot of the same name, which then runs once for
// each row. A failed QVERIFY or QCOMPARE returns from the slot at once, so nothing after it runs.
class WindowControlsTests : public QObject {
    Q_OBJECT

private slots:
    void KeysWithFallback();
    void KeyTable_data();
    void KeyTable();
    void LuminosityValueFollowsTheSlider();
    void FrameSliderClickJumps_data();
    void FrameSliderClickJumps();
    void DropDownsShowEightRowsAndScroll_data();
    void DropDownsShowEightRowsAndScroll();
    void TypeListShowsEveryTypeWhole();
    void BothRedoKeysRedo();
    void StartFileOpens();
    void StartFileFailureLeavesTheWindowEmpty();
};

void WindowControlsTests::KeysWithFallback()
{
    // A platform sequence comes first and is not repeated.
    const QList<QKeySequence> copy = QKeySequence::keyBindings(QKeySequence::Copy);
    // Ctrl+C is commonly among the platform's own Copy keys too. The count of 1 below holds either
    // way: a fallback already in the list is not added again, and one that is missing is added
    // once.
    const QList<QKeySequence> keys =
        TMainActions::KeysWithFallback(QKeySequence::Copy, {QKeySequence(Qt::CTRL | Qt::Key_C)});
    QCOMPARE(keys.mid(0, copy.size()), copy);
    QCOMPARE(keys.count(QKeySequence(Qt::CTRL | Qt::Key_C)), 1);
    // No standard key: the fallback alone.
    QCOMPARE(TMainActions::KeysWithFallback(QKeySequence::UnknownKey, {QKeySequence(Qt::Key_Space)}),
             QList<QKeySequence>({QKeySequence(Qt::Key_Space)}));
}

// The key table of the manual (docs/window.md), row by row.
void WindowControlsTests::KeyTable_data()
{
    // The command has to equal the action's text, since KeyTable() finds the action by it. The row
    // name is only a label for the test output.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("keys");
    QTest::newRow("Open") << "Open"
                          << "Ctrl+O";
    QTest::newRow("Save") << "Save"
                          << "Ctrl+S";
    QTest::newRow("Save As") << "Save As"
                             << "Ctrl+Shift+S";
    QTest::newRow("Zoom In") << "Zoom In"
                             << "Ctrl++";
    // Zoom In has two keys and so two rows. Each row checks one sequence, and the row names differ
    // so that a failure tells which key it was.
    QTest::newRow("Zoom In (=)") << "Zoom In"
                                 << "Ctrl+=";
    QTest::newRow("Zoom Out") << "Zoom Out"
                              << "Ctrl+-";
    QTest::newRow("Original Size") << "Original Size"
                                   << "Ctrl+0";
    QTest::newRow("Fit to Window") << "Fit to Window"
                                   << "Ctrl+9";
    QTest::newRow("Previous frame") << "Go Back a Frame"
                                    << "Left";
    QTest::newRow("Next frame") << "Go Forward a Frame"
                                << "Right";
    QTest::newRow("Play / stop") << "Play/Stop Animation"
                                 << "Space";
    QTest::newRow("Exit") << "Exit"
                          << "Ctrl+Q";
}

void WindowControlsTests::KeyTable()
{
    QFETCH(QString, command);
    QFETCH(QString, keys);
    const QKeySequence sequence = QKeySequence::fromString(keys, QKeySequence::PortableText);
    // Each row gets a fresh window, so a command that closes the window or moves the frame can't
    // affect the next row.
    TShownWindow shown;
    TTestWindow &window = shown.Window;
    if (!QTest::qWaitForWindowActive(&window))
        QSKIP("the platform does not activate windows");

    QAction *action = nullptr;
    for (const TMainActions::TKeyRow &row : window.Actions().KeyTable())
        if (row.Action->text() == command)
            action = row.Action;
    QVERIFY2(action, qPrintable(command));
    // value(0) gives an empty sequence when the action has no shortcut at all, so building the
    // message works in that case as well.
    QVERIFY2(action->shortcuts().contains(sequence), qPrintable(action->shortcuts().value(0).toString()));
    // The menus show the first sequence: there is one on every desktop.
    QVERIFY(!action->shortcut().isEmpty());
    // A disabled action ignores its shortcut. Checking this first keeps that cause apart from a
    // key that doesn't reach the action.
    QVERIFY(action->isEnabled());

    // Exactly one signal is expected. If two enabled actions shared the sequence, Qt would treat
    // it as ambiguous and trigger neither, and the count would be 0.
    QSignalSpy triggered(action, &QAction::triggered);
    QTest::keySequence(&window, sequence);
    QCOMPARE(triggered.count(), 1);
}

void WindowControlsTests::LuminosityValueFollowsTheSlider()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    // The window keeps its left panel disabled until it has a sprite, and click() on a disabled
    // button does nothing, so the reset below depends on this line.
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1));
    TLeftPanel &panel = window.LeftPanel();
    QCOMPARE(panel.AmbientValueLabel->text(), QStringLiteral("0"));
    // Each value differs from the one before, starting from 0, so the slider emits valueChanged
    // every time. The last one leaves it at 50, which gives the reset button something to undo.
    for (int value : {-50, -7, 33, 50}) {
        panel.AmbientBar->setValue(value);
        QCOMPARE(panel.AmbientValueLabel->text(), QString::number(value));
    }
    panel.AmbientResetButton->click();
    QCOMPARE(panel.AmbientBar->value(), 0);
    QCOMPARE(panel.AmbientValueLabel->text(), QStringLiteral("0"));
}

void WindowControlsTests::FrameSliderClickJumps_data()
{
    QTest::addColumn<QString>("style");
    // The rows depend on the styles installed where the test runs. Groove margins and handle sizes
    // differ between styles, so the pixel positions do too.
    for (const QString &key : QStyleFactory::keys())
        QTest::newRow(qPrintable(key)) << key;
}

void WindowControlsTests::FrameSliderClickJumps()
{
    QFETCH(QString, style);
    // The scope is declared before the window, so it begins before any widget is made and ends
    // after they are all gone.
    TStyleScope scope(style);
    TShownWindow shown(10);
    TTestWindow &window = shown.Window;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TSTrackBar *bar = window.LeftPanel().FrameTrackBar;
    const int y = bar->height() / 2;
    // The groove's right end, its left end, then its middle.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 2, y));
    // The click reaches the document through the slider's valueChanged signal. With 10 frames the
    // slider runs from 0 to 9, so the right end is frame 9.
    QCOMPARE(window.Document().Frame(), 9);
    QCOMPARE(bar->value(), 9);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(1, y));
    QCOMPARE(window.Document().Frame(), 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, y));
    // The middle of 0 to 9 is 4.5, so the style's margins and rounding decide between 4 and 5.
    QVERIFY2(window.Document().Frame() == 4 || window.Document().Frame() == 5,
             qPrintable(QString::number(bar->value())));
    // Every value, clicked in the middle of the stretch where ValueAt gives
    // it, with the handle away at the other end.
    for (int value = 0; value <= bar->maximum(); ++value) {
        // The scan notes the first and last pixel column that ValueAt maps to this value; -1 means
        // none was found yet.
        int first = -1, last = -1;
        for (int x = 0; x < bar->width(); ++x)
            if (bar->ValueAt(x) == value) {
                first = first < 0 ? x : first;
                last = x;
            }
        QVERIFY(first >= 0);
        // With a maximum of 9 the limit is 4: values 0 to 3 start with the handle at 9, values 4
        // to 9 with it at 0. The handle is then never at the target already, so the frame has to
        // change, and the click lands on the groove instead of starting a drag.
        bar->setValue(value < bar->maximum() / 2 ? bar->maximum() : 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint((first + last) / 2, y));
        QCOMPARE(window.Document().Frame(), value);
    }
}

void WindowControlsTests::DropDownsShowEightRowsAndScroll_data()
{
    QTest::addColumn<QString>("style");
    for (const QString &key : QStyleFactory::keys())
        QTest::newRow(qPrintable(key)) << key;
}

void WindowControlsTests::DropDownsShowEightRowsAndScroll()
{
    QFETCH(QString, style);
    TStyleScope scope(style);
    TLeftPanel panel;
    panel.resize(TLeftPanel::PanelWidth, 600);
    for (QComboBox *box : {panel.TypeBox, panel.PaletteCombo})
        for (int i = 0; i < 20; ++i)
            box->addItem(QStringLiteral("TS\\item%1.pal").arg(i));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    for (QComboBox *box : {panel.TypeBox, panel.PaletteCombo}) {
        // Some styles show the list as a popup menu and ignore this property, so the rows really
        // in view are measured below as well.
        QCOMPARE(box->maxVisibleItems(), 8);
        box->showPopup();
        QAbstractItemView *view = box->view();
        QTRY_VERIFY(view->isVisible());
        // Rows 0 to 7 are in view, row 8 is below it; the list scrolls.
        const int rowHeight = view->sizeHintForRow(0);
        QVERIFY(rowHeight > 0);
        // The division drops a partly visible row: with rows of 20 px, any height from 160 to 179
        // counts as 8.
        const int rows = view->viewport()->height() / rowHeight;
        QVERIFY2(rows == 8, qPrintable(QStringLiteral("%1 rows of %2 px").arg(rows).arg(rowHeight)));
        QVERIFY(view->verticalScrollBar()->maximum() > 0);
        box->hidePopup();
    }
}

// The closed type list is wide enough for the longest sprite type, icon and
// arrow included, in the main window and in the open dialog's preview.
void WindowControlsTests::TypeListShowsEveryTypeWhole()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.show();
    window.OpenDialog().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitForWindowExposed(&window.OpenDialog()));
    window.OpenDialog().Preview->PreviewDetailsPanel->show(); // as with a sprite selected
    // Showing the details panel only schedules a new layout. Activating it here gives the type box
    // its final width before it is measured.
    window.OpenDialog().layout()->activate();
    for (QComboBox *box : {window.LeftPanel().TypeBox, window.OpenDialog().Preview->PreviewTypeBox}) {
        QCOMPARE(box->count(), SpriteTypeCount);
        // No events run between this line and the comparison, so width() is still what the layout
        // gave under the old policy.
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents); // the hint of the longest item
        QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(QStringLiteral("%1: %2 needed, %3 wide")
                                                                         .arg(box->objectName())
                                                                         .arg(box->sizeHint().width())
                                                                         .arg(box->width())));
    }
    window.OpenDialog().hide();
}

void WindowControlsTests::BothRedoKeysRedo()
{
    TShownWindow shown;
    TTestWindow &window = shown.Window;
    if (!QTest::qWaitForWindowActive(&window))
        QSKIP("the platform does not activate windows");
    QUndoStack &history = window.Document().UndoStack();
    window.Document().Edit(QStringLiteral("Edit"), [](TSHP &s) { SetCanvasPixel(s, 0, 1, 1, 9); });
    // Each pass undoes the edit and redoes it, ending at index 1 with pixel value 9. The second
    // key therefore starts from the same state as the first.
    for (const QKeySequence &redo :
         {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
        QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(history.index(), 0);
        QCOMPARE(window.Document().Sprite()->GetPixelIndex(0, 1, 1), uint8_t(1));
        QTest::keySequence(&window, redo);
        QCOMPARE(history.index(), 1);
        QCOMPARE(window.Document().Sprite()->GetPixelIndex(0, 1, 1), uint8_t(9));
    }
}

void WindowControlsTests::StartFileOpens()
{
    TDataFixture data;
    const QString file = data.AddFile(QStringLiteral("SHPs/tank.shp"), MakeSpriteFile(8, 6, 3));
    TTestWindow window(data.Folders());
    // A name relative to the working folder, as a shell passes it.
    const QString before = QDir::currentPath();
    QDir::setCurrent(data.Path(QStringLiteral("SHPs")));
    window.Files().OpenStartFile(QStringLiteral("tank.shp"));
    // The working folder belongs to the whole process, so it is restored before any check can
    // leave the function. The file is loaded only later, so the relative name must be resolved
    // during the call above.
    QDir::setCurrent(before);
    QVERIFY(!window.Document().Sprite()); // once the event loop runs
    QTRY_VERIFY(window.Document().Sprite() != nullptr);
    QCOMPARE(FromLibraryPath(window.Document().File().FileName), QFileInfo(file).absoluteFilePath());
    QCOMPARE(window.Document().Sprite()->FrameCount(), 3);
    QVERIFY(window.Dialogs.Errors.isEmpty());

    // No name: nothing happens.
    TTestWindow empty(data.Folders());
    empty.Files().OpenStartFile(QString());
    // Opening is deferred to the event loop, so the loop has to run for a moment before the
    // absence of a sprite means anything.
    QTest::qWait(20);
    QVERIFY(!empty.Document().Sprite());
    QVERIFY(empty.Dialogs.Errors.isEmpty());
}

void WindowControlsTests::StartFileFailureLeavesTheWindowEmpty()
{
    TDataFixture data;
    const QString notSprite = data.AddFile(QStringLiteral("SHPs/notes.shp"), {1, 2, 3});
    for (const QString &path : {data.Path(QStringLiteral("SHPs/missing.shp")), notSprite}) {
        // A new window for each path starts with an empty error list, so the count of 1 belongs to
        // this path alone.
        TTestWindow window(data.Folders());
        window.Files().OpenStartFile(path);
        QTRY_COMPARE(window.Dialogs.Errors.size(), 1);
        QVERIFY2(window.Dialogs.Errors[0].contains(QFileInfo(path).fileName()), qPrintable(window.Dialogs.Errors[0]));
        QVERIFY(!window.Document().Sprite());
        QVERIFY(!window.Actions().SaveAs->isEnabled());
    }
}

QTEST_MAIN(WindowControlsTests)
#include "WindowControlsTests.moc"
