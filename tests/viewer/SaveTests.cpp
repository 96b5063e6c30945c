// SPDX-License-Identifier: MIT
// Save, Save As, the save routine and the Save Options dialog.
#include "Errors.h"
#include "HandlerTestSupport.h"
#include "LeftPanel.h"
#include "Load.h"
#include "MainActions.h"
#include "Save.h"
#include "TDEncode.h"
#include "ViewerTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the dialog modally and, once it shows, clicks button; closes the
// window instead when button is null. Returns what exec() returned.
int ExecClicking(TFrmSaveOptions &dialog, QPushButton *button)
{
    // The zero timer is armed before exec() and fires once the modal event loop runs, since exec()
    // blocks until the dialog ends. The lambda writes to shown by reference, which is valid
    // because exec() returns before this function does.
    bool shown = false;
    QTimer::singleShot(0, &dialog, [&] {
        shown = dialog.isVisible();
        if (button)
            button->click();
        else
            dialog.close();
    });
    const int result = dialog.exec();
    if (!shown)
        qWarning("the Save Options dialog was not shown");
    // -1 is neither Rejected (0) nor Accepted (1), so a dialog that did not show fails a
    // comparison with either value instead of passing as a cancel.
    return shown ? result : -1;
}

// Reads a saved file from disk with its raw frame headers kept, which FrameFlags needs in order to
// index them.
TLoadResult LoadBack(const QString &path)
{
    TLoadOptions options;
    options.KeepHeaders = true;
    return LoadFromFile(ToLibraryPath(path), options);
}

// Canvas, frame count, boxes and pixels of two sprites are the same.
void CompareFrames(const TSHP &actual, const TSHP &expected)
{
    QCOMPARE(actual.Width, expected.Width);
    QCOMPARE(actual.Height, expected.Height);
    // The counts are compared before the loop, so GetFrame(f) on actual stays in range. A failing
    // QCOMPARE returns from this helper and not from the test that called it; a caller that must
    // stop has to ask QTest::currentTestFailed().
    QCOMPARE(actual.FrameCount(), expected.FrameCount());
    for (int f = 0; f < expected.FrameCount(); ++f) {
        const TSHPFrame &a = actual.GetFrame(f), &e = expected.GetFrame(f);
        QCOMPARE(a.X, e.X);
        QCOMPARE(a.Y, e.Y);
        QCOMPARE(a.Width, e.Width);
        QCOMPARE(a.Height, e.Height);
        // A frame without pixels reads back as zeros.
        QVERIFY2(actual.CanvasPixels(f) == expected.CanvasPixels(f), qPrintable(QStringLiteral("frame %1").arg(f)));
    }
}

// The flags word of frame f in the frame headers of a file read with
// KeepHeaders.
uint16_t FrameFlags(const TLoadResult &loaded, int f)
{
    // A frame header takes 24 bytes with the flags at offset 8, low byte first. For frame 2 that
    // is 2 * 24 + 8 = 56, so bytes 56 and 57 are joined. The headers must have been kept on
    // loading and f must be a valid frame, as nothing is checked here.
    const size_t at = static_cast<size_t>(f) * 24 + 8;
    return static_cast<uint16_t>(loaded.RawFrameHeaders[at] | (loaded.RawFrameHeaders[at + 1] << 8));
}

// Six frames with long transparent runs and a few colours, so compression
// pays for some frames and not for others.
TSHP PatternSprite()
{
    TSHP sprite = MakeSprite(40, 30, 6, TS, stUnit);
    for (int f = 0; f < 6; ++f) {
        std::vector<uint8_t> &pixels = sprite.GetFrame(f).Pixels;
        for (size_t i = 0; i < pixels.size(); ++i) {
            // The column of pixel i; the 40 has to match the width given to MakeSprite above.
            const size_t x = i % 40;
            // Even frames start each row with 10 + f pixels of colour 16 + f and leave the rest 0:
            // frame 2 has 12 pixels of colour 18, then 28 transparent ones. Odd frames run through
            // the values 1 to 250 and contain no 0, so they have no transparent run.
            // RestyledSpriteRoundTrip relies on this even/odd split.
            if (f % 2 == 0)
                pixels[i] = x < 10 + static_cast<size_t>(f) ? static_cast<uint8_t>(16 + f) : 0;
            else
                pixels[i] = static_cast<uint8_t>(1 + (i * 7 + static_cast<size_t>(f)) % 250); // incompressible
        }
    }
    return sprite;
}

// Creates the folder first, since relative may name a subfolder such as "SHPs/". Returns the full
// path, or an empty string when the sprite could not be saved, which then makes the OpenFile check
// of the calling test fail.
QString WriteSpriteFile(TDataFixture &data, const QString &relative, const TSHP &sprite)
{
    const QString path = data.Path(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!SaveToFile(sprite, ToLibraryPath(path)))
        return {};
    return path;
}

// A file that can't be opened gives an empty array, the same result as an empty file.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots as separate test functions in the order of declaration. A slot
// ending in _data is not a test itself: it fills the table for the slot it is named after, which
// then runs once per row. There is no shared state in the class; each test builds its own dialog,
// or its own data folder and window.
class SaveTests : public QObject {
    Q_OBJECT

private slots:
    void ForceFlagLabelText_data();
    void ForceFlagLabelText();
    void DialogControls();
    void ForceFlagBoxesAndLabel();
    void ExecChecksBoxCount_data();
    void ExecChecksBoxCount();
    void ChangeButton();
    void SaveEnabledOnlyForChangedFileSprite();
    void SaveOverwritesOwnFile();
    void SaveAsPresetsAndExtension();
    void CancelChangesNothing();
    void CompressionCarriedToNextSave();
    void FailedSaveKeepsEverything_data();
    void FailedSaveKeepsEverything();
    void SpriteWithoutLayoutIsReported();
    void TDSpriteSave();
    void RestyledSpriteRoundTrip_data();
    void RestyledSpriteRoundTrip();
    void CorpusRoundTrip();
};

void SaveTests::ForceFlagLabelText_data()
{
    // Names and types of the columns must match the QFETCH calls in ForceFlagLabelText, which look
    // them up at run time.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("text");
    // The value 2 is the bit for a compressed frame. Modes 0 and 1 can give both kinds of frame,
    // so the label shows the flags without and with that bit, joined by "or" for auto and "/" for
    // half. Mode 2 shows the value with the bit, mode 3 the value without it.
    QTest::newRow("auto, none") << 0 << 0 << "HEX: 0000 or 0002";
    QTest::newRow("half, none") << 1 << 0 << "HEX: 0000 / 0002";
    QTest::newRow("all, none") << 2 << 0 << "HEX: 0002";
    QTest::newRow("no compression, none") << 3 << 0 << "HEX: 0000";
    QTest::newRow("auto, every enabled box") << 0 << 0xFFFC << "HEX: FFFC or FFFE";
    // 256 + 4 is 0x104; adding the compression bit gives 0x106.
    QTest::newRow("half, 256 + 4") << 1 << 0x104 << "HEX: 0104 / 0106";
    QTest::newRow("all, 0xA0") << 2 << 0xA0 << "HEX: 00A2";
    QTest::newRow("no compression, 0x8000") << 3 << 0x8000 << "HEX: 8000";
}

void SaveTests::ForceFlagLabelText()
{
    QFETCH(int, mode);
    QFETCH(int, flags);
    QFETCH(QString, text);
    QCOMPARE(TFrmSaveOptions::ForceFlagLabelText(mode, static_cast<uint16_t>(flags)), text);
    // The dialog's label shows the same after a change of mode or box.
    TFrmSaveOptions dialog;
    // CheckBoxes and ForceFlagBits run in parallel, so box i stands for bit value i of the array.
    // For 0x104 this ticks boxes 1 and 7, whose bits are 4 and 256.
    for (size_t i = 0; i < TFrmSaveOptions::ForceFlagBits.size(); ++i)
        dialog.CheckBoxes[i]->setChecked((flags & TFrmSaveOptions::ForceFlagBits[i]) != 0);
    // Goes to a different mode first, so that the next call is a real change for every row. A new
    // dialog already stands at mode 0 with the bare label "HEX:", and without the detour the
    // "auto, none" row would change neither mode nor box.
    dialog.SetCompressionIndex(mode == 0 ? 3 : 0);
    dialog.SetCompressionIndex(mode);
    QCOMPARE(dialog.ForceFlagLabel->text(), text);
}

void SaveTests::DialogControls()
{
    TFrmSaveOptions dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Save Options"));
    QCOMPARE(dialog.FilenameLabel->text(), QStringLiteral("Filename:"));
    QVERIFY(dialog.FilenameEdit->isReadOnly());
    QCOMPARE(dialog.ChangeButton->text(), QStringLiteral("Change"));
    QCOMPARE(dialog.CompressionMode->title(), QStringLiteral(" Compression "));
    QStringList modes;
    // The button order gives the mode numbers used throughout these tests: 0 auto, 1 half, 2 all,
    // 3 none.
    for (QAbstractButton *radio : dialog.CompressionButtons->buttons())
        modes << radio->text();
    QCOMPARE(modes, QStringList(
                        {"Auto Compress (Best Size)", "Half Compression (50/50)", "All Compressed", "No Compression"}));
    QCOMPARE(dialog.CompressionIndex(), 0);
    QCOMPARE(dialog.ForceFlagsGroup->title(), QStringLiteral(" Force Flags "));
    // isHidden() is used because the dialog itself has not been shown yet: isVisible() would be
    // false for every child, while isHidden() tells that this group was hidden explicitly.
    QVERIFY(dialog.ForceFlagsGroup->isHidden());
    QCOMPARE(dialog.ForceFlagLabel->text(), QStringLiteral("HEX:"));
    QCOMPARE(dialog.SaveButton->text(), QStringLiteral("Save"));
    QCOMPARE(dialog.CancelButton->text(), QStringLiteral("Cancel"));
    QVERIFY(!dialog.SaveButton->icon().isNull());
    QVERIFY(!dialog.CancelButton->icon().isNull());

    // exec() returns Accepted for "Save" only; a showing after a "Save" that
    // ends with "Cancel" returns Rejected.
    QCOMPARE(ExecClicking(dialog, dialog.SaveButton), int(QDialog::Accepted));
    // The same dialog object is run again on purpose, so an Accepted left over from the run before
    // would be noticed.
    QCOMPARE(ExecClicking(dialog, dialog.CancelButton), int(QDialog::Rejected));
    QCOMPARE(ExecClicking(dialog, nullptr), int(QDialog::Rejected)); // closed
}

void SaveTests::ForceFlagBoxesAndLabel()
{
    TFrmSaveOptions dialog;
    QStringList captions, names;
    for (QCheckBox *box : dialog.CheckBoxes) {
        captions << box->text();
        names << box->objectName();
    }
    QCOMPARE(captions, QStringList({"1", "4", "8", "16", "32", "64", "128", "256", "512", "1024", "2048", "4096",
                                    "8192", "16384", "32768"}));
    // The object names do not follow the index all the way: index 7 is CheckBox8 but index 8 is
    // CheckBox10, which is why fifteen boxes end at CheckBox16.
    QCOMPARE(names.first(), QStringLiteral("CheckBox1"));
    QCOMPARE(names[7], QStringLiteral("CheckBox8"));
    QCOMPARE(names[8], QStringLiteral("CheckBox10"));
    QCOMPARE(names.last(), QStringLiteral("CheckBox16"));
    QVERIFY(!dialog.CheckBoxes[0]->isEnabled()); // bit 1 is the writer's
    QCOMPARE(dialog.ForceFlagsValue(), uint16_t(0));

    // The bit value counts, not the caption.
    dialog.CheckBoxes[7]->setText(QStringLiteral("999"));
    dialog.CheckBoxes[7]->setChecked(true);
    QCOMPARE(dialog.ForceFlagsValue(), uint16_t(256));
    QCOMPARE(dialog.ForceFlagLabel->text(), QStringLiteral("HEX: 0100 or 0102"));

    // The disabled box has to be skipped, because setChecked() works on a disabled widget too and
    // would add bit 1. What remains is 0xFFFF without bit 1 and without bit 2, for which there is
    // no box: 0xFFFC.
    for (QCheckBox *box : dialog.CheckBoxes)
        if (box->isEnabled())
            box->setChecked(true);
    QCOMPARE(dialog.ForceFlagsValue(), uint16_t(0xFFFC));
    // Button 2 is "All Compressed", so bit 2 joins the value: 0xFFFC | 2 = 0xFFFE.
    dialog.CompressionButtons->button(2)->click();
    QCOMPARE(dialog.ForceFlagLabel->text(), QStringLiteral("HEX: FFFE"));
    // Showing the dialog leaves the label as it was.
    ExecClicking(dialog, dialog.CancelButton);
    QCOMPARE(dialog.ForceFlagLabel->text(), QStringLiteral("HEX: FFFE"));
    QCOMPARE(dialog.ForceFlagsValue(), uint16_t(0xFFFC));
}

void SaveTests::ExecChecksBoxCount_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("one box too many") << 1;
    QTest::newRow("one box missing") << -1;
}

void SaveTests::ExecChecksBoxCount()
{
    QFETCH(int, change);
    TDataFixture data;
    TFileHandlerFixture window(data.Folders());
    TFrmSaveOptions &dialog = window.SaveOptions;
    // The new box is just parented to the group and not entered in CheckBoxes, so the check has to
    // count the children of the group to notice it. Deleting a box takes it out of its parent,
    // which leaves the group one short.
    if (change > 0)
        new QCheckBox(QStringLiteral("2"), dialog.ForceFlagsGroup);
    else
        delete dialog.CheckBoxes[14];
    // The exception must come out of exec() itself. If exec() returned normally, QFAIL would end
    // the test here.
    try {
        dialog.exec();
        QFAIL("no assertion failure");
    } catch (const EAssertionFailed &e) {
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("C <> 15"));
        QCOMPARE(QString::fromStdString(e.Unit()), QStringLiteral("FormSaveOptions"));
    }

    // Through Save As: the error box, nothing written.
    window.Files.SetCurrentSprite(MakeSprite(4, 4, 1));
    // The same window still has the wrong number of boxes, so the save routine runs into the
    // assertion as well and has to turn it into one error box rather than let it escape.
    window.Dialogs.PathToSave = data.Path(QStringLiteral("out.shp"));
    window.Trigger(window.Actions.SaveAs);
    QCOMPARE(window.Dialogs.Errors, QStringList({"C <> 15"}));
    QCOMPARE(window.Dialogs.SaveOptionsShown, 0);
    QVERIFY(!QFileInfo::exists(window.Dialogs.PathToSave));
}

void SaveTests::ChangeButton()
{
    TFrmSaveOptions dialog;
    QStringList asked;
    QString answer = QStringLiteral("/elsewhere/b.shp");
    // The callback holds asked and answer by reference, so changing answer further down changes
    // the reply to the next click, and asked records the path the dialog passed in.
    dialog.AskFileName = [&](const QString &current) {
        asked << current;
        return answer;
    };
    dialog.SetFileName(QStringLiteral("/here/a.shp"));
    dialog.ChangeButton->click();
    QCOMPARE(dialog.FileName(), QStringLiteral("/elsewhere/b.shp"));
    QCOMPARE(asked, QStringList({"/here/a.shp"}));
    answer.clear(); // cancelled: the field keeps its path
    dialog.ChangeButton->click();
    QCOMPARE(dialog.FileName(), QStringLiteral("/elsewhere/b.shp"));
}

void SaveTests::SaveEnabledOnlyForChangedFileSprite()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    QAction *save = window.Actions().Save;
    QVERIFY(!save->isEnabled());
    const TSHP made = PatternSprite();
    const QString file = WriteSpriteFile(data, QStringLiteral("SHPs/tank.shp"), made);
    QVERIFY(window.Files().OpenFile(file));
    QVERIFY(!save->isEnabled()); // loaded, unchanged
    // A display change is no change of the sprite.
    window.View().SideColourMenuItemClick(1);
    window.LeftPanel().AmbientBar->setValue(20);
    window.UpdateTitle();
    QVERIFY(!save->isEnabled());
    window.Document().MarkModified(); // as the colour switcher does
    // Save is checked after UpdateTitle() here and after the display changes above, so both
    // outcomes have gone through the same refresh and differ by MarkModified() alone.
    window.UpdateTitle();
    QVERIFY(save->isEnabled());
    // A sprite made in memory has no file to save to.
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1));
    // The new sprite counts as modified, as the star in the title below shows, yet Save stays off:
    // it needs both a file and a change.
    QVERIFY(!save->isEnabled());
    QVERIFY(window.Actions().SaveAs->isEnabled());
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[unknown.shp*] 4x4")));
}

void SaveTests::SaveOverwritesOwnFile()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    const TSHP made = PatternSprite();
    const QString file = WriteSpriteFile(data, QStringLiteral("SHPs/tank.shp"), made);
    QVERIFY(window.Files().OpenFile(file));
    // A reference to the sprite held by the document, so the comparison after the save uses the
    // edited pixels and not those of made.
    const TSHP &sprite = *window.Document().Sprite();
    window.Document().Edit(QStringLiteral("Edit"),
                           [](TSHP &s) { SetCanvasPixel(s, 0, 5, 0, 99); }); // a change of the sprite itself
    window.Document().MarkModified();
    window.UpdateTitle();
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[tank.shp*] 40x30")));

    QString proposed;
    // Runs while the Save action is being handled, so proposed is filled by the time trigger()
    // returns.
    window.Dialogs.OnSaveOptions = [&](TFrmSaveOptions &dialog) { proposed = dialog.FileName(); };
    window.Actions().Save->trigger();
    QCOMPARE(window.Dialogs.SaveOptionsShown, 1);
    QCOMPARE(proposed, file);
    QVERIFY(window.Dialogs.Errors.isEmpty());
    QVERIFY(!window.Document().IsModified());
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[tank.shp] 40x30")));
    QVERIFY(!window.Actions().Save->isEnabled());
    const TLoadResult back = LoadBack(file);
    CompareFrames(back.Sprite, sprite);
    // Comparing the two sprites would also succeed if the edit had reached neither. Pixel (5, 0)
    // of frame 0 was 16 in the pattern, so finding 99 on disk proves that the edit was made and
    // saved.
    QCOMPARE(back.Sprite.GetPixelIndex(0, 5, 0), uint8_t(99));
}

void SaveTests::SaveAsPresetsAndExtension()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(PatternSprite());

    // Cancelled: no Save Options, nothing written.
    window.Actions().SaveAs->trigger();
    // PathToSave is still empty here, which the test dialogs treat as a cancelled file dialog. The
    // preset is recorded even so.
    QCOMPARE(window.Dialogs.SavePresets, QStringList({QString()})); // "unknown.shp" does not exist
    QCOMPARE(window.Dialogs.SaveOptionsShown, 0);

    // A name without an extension gets ".shp".
    window.Dialogs.PathToSave = data.Path(QStringLiteral("SHPs/new"));
    window.Actions().SaveAs->trigger();
    const QString written = data.Path(QStringLiteral("SHPs/new.shp"));
    QVERIFY(QFileInfo::exists(written));
    QCOMPARE(FromLibraryPath(window.Document().File().FileName), written);
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[new.shp] 40x30")));
    // The sprite now has a file but no unsaved change, so Save is off again.
    QVERIFY(!window.Actions().Save->isEnabled());

    // The next Save As proposes the sprite's file, which exists now.
    window.Dialogs.PathToSave.clear();
    window.Actions().SaveAs->trigger();
    QCOMPARE(window.Dialogs.SavePresets.last(), written);

    // "Change" in the Save Options dialog wins over the Save As name.
    const QString changed = data.Path(QStringLiteral("SHPs/changed.shp"));
    window.SaveOptions().AskFileName = [&](const QString &) { return changed; };
    // ChangeFileName() asks through the AskFileName callback set above, so the path is replaced
    // while the Save Options dialog is up, after Save As has already supplied other.shp.
    window.Dialogs.OnSaveOptions = [](TFrmSaveOptions &dialog) { dialog.ChangeFileName(); };
    window.Dialogs.PathToSave = data.Path(QStringLiteral("SHPs/other.shp"));
    window.Actions().SaveAs->trigger();
    QVERIFY(QFileInfo::exists(changed));
    QVERIFY(!QFileInfo::exists(window.Dialogs.PathToSave));
    QCOMPARE(FromLibraryPath(window.Document().File().FileName), changed);
}

void SaveTests::CancelChangesNothing()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    const TSHP made = PatternSprite();
    const QString file = WriteSpriteFile(data, QStringLiteral("SHPs/tank.shp"), made);
    QVERIFY(window.Files().OpenFile(file));
    // A reference to the document's own record, so the checks after the cancel read its current
    // values and not a copy taken before.
    TSpriteFile &own = window.Document().File();
    window.Document().MarkModified();
    window.UpdateTitle();
    const QString title = window.windowTitle();
    const QByteArray before = FileBytes(file);

    window.Dialogs.AcceptSaveOptions = false;
    // The options are changed before the dialog is rejected, so the checks below show that neither
    // the mode nor the flag 256 reaches the sprite's record.
    window.Dialogs.OnSaveOptions = [](TFrmSaveOptions &dialog) {
        dialog.SetCompressionIndex(2);
        dialog.CheckBoxes[7]->setChecked(true);
    };
    window.Actions().Save->trigger();
    QCOMPARE(window.Dialogs.SaveOptionsShown, 1);
    QCOMPARE(FileBytes(file), before);
    QCOMPARE(own.Compression, cmAuto);
    QCOMPARE(own.ForceFlags, uint16_t(0));
    QVERIFY(window.Document().IsModified());
    QCOMPARE(window.windowTitle(), title);
    // The dialog's controls keep what was chosen.
    QCOMPARE(window.SaveOptions().CompressionIndex(), 2);
}

void SaveTests::CompressionCarriedToNextSave()
{
    TDataFixture data;
    TFileHandlerFixture window(data.Folders());
    window.Files.SetCurrentSprite(PatternSprite());
    window.Dialogs.PathToSave = data.Path(QStringLiteral("first.shp"));
    QList<int> shownWith;
    window.Dialogs.OnSaveOptions = [&](TFrmSaveOptions &dialog) {
        shownWith << dialog.CompressionIndex();
        // The mode is set during the first showing alone. The second showing just records what it
        // finds, so the 3 in the expected {0, 3} must have been carried over by the dialog.
        if (shownWith.size() == 1)
            dialog.SetCompressionIndex(3);
    };
    window.Trigger(window.Actions.SaveAs);
    QCOMPARE(window.Document.File().Compression, cmNone);
    QCOMPARE(window.Document.File().ForceFlags, uint16_t(0)); // the boxes can't be seen, so none is ticked

    // Another sprite: the dialog comes up with the mode chosen last.
    window.Files.SetCurrentSprite(PatternSprite());
    window.Dialogs.PathToSave = data.Path(QStringLiteral("second.shp"));
    window.Trigger(window.Actions.SaveAs);
    QCOMPARE(shownWith, QList<int>({0, 3}));
    QCOMPARE(window.Document.File().Compression, cmNone);
    const TLoadResult back = LoadBack(window.Dialogs.PathToSave);
    for (int f = 0; f < back.Sprite.FrameCount(); ++f)
        QCOMPARE(FrameFlags(back, f) & 2, 0); // nothing compressed
}

void SaveTests::FailedSaveKeepsEverything_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("parent is a regular file") << "parent-file";
    QTest::newRow("target is a folder") << "folder";
    QTest::newRow("read-only folder") << "read-only";
}

void SaveTests::FailedSaveKeepsEverything()
{
    QFETCH(QString, kind);
    // Root may write to a folder regardless of its mode bits, so the save expected to fail would
    // succeed.
    if (kind == QStringLiteral("read-only") && ::geteuid() == 0)
        QSKIP("permission bits don't stop root from writing");
    TDataFixture data;
    TTestWindow window(data.Folders());
    const TSHP made = PatternSprite();
    const QString file = WriteSpriteFile(data, QStringLiteral("SHPs/tank.shp"), made);
    QVERIFY(window.Files().OpenFile(file));
    TSpriteFile &own = window.Document().File();
    // Marked as modified beforehand, so that a failed save which wrongly cleared the mark would
    // show in IsModified(), the title and the Save action.
    window.Document().MarkModified();
    window.UpdateTitle();
    const QString title = window.windowTitle();

    QString target;
    QString lockedFolder;
    QByteArray lockedBytes;
    if (kind == QStringLiteral("parent-file")) {
        // "plain" is a regular file of three bytes, so a path below it can't be created.
        data.AddFile(QStringLiteral("plain"), {1, 2, 3});
        target = data.Path(QStringLiteral("plain/out.shp"));
    } else if (kind == QStringLiteral("folder")) {
        QDir().mkpath(data.Path(QStringLiteral("already.shp")));
        target = data.Path(QStringLiteral("already.shp"));
    } else {
        lockedFolder = data.Path(QStringLiteral("locked"));
        target = data.AddFile(QStringLiteral("locked/old.shp"), {9, 8, 7});
        lockedBytes = FileBytes(target);
        // Mode 0555 removes write permission from the folder, not from old.shp. No entry can be
        // created, renamed or removed in it, and the save is expected to fail on that without
        // touching the bytes of the old file.
        QVERIFY(::chmod(ToLibraryPath(lockedFolder).c_str(), 0555) == 0);
    }
    window.Dialogs.PathToSave = target;
    // Picks a mode other than the one in the sprite's record, so that the cmAuto check below can
    // tell whether a failed save stored the choice.
    window.Dialogs.OnSaveOptions = [](TFrmSaveOptions &dialog) { dialog.SetCompressionIndex(2); };
    window.Actions().SaveAs->trigger();
    // Unlocked before the first check, because a failing QCOMPARE leaves the function at once and
    // the folder would stay read-only.
    if (!lockedFolder.isEmpty())
        ::chmod(ToLibraryPath(lockedFolder).c_str(), 0755);

    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QVERIFY2(window.Dialogs.Errors[0].contains(target), qPrintable(window.Dialogs.Errors[0]));
    QVERIFY(window.Dialogs.Messages.isEmpty());
    QVERIFY(window.Document().IsModified());
    QCOMPARE(FromLibraryPath(own.FileName), file);
    QCOMPARE(own.Compression, cmAuto); // the last completed save's
    QCOMPARE(window.windowTitle(), title);
    QVERIFY(window.Actions().Save->isEnabled());
    if (kind == QStringLiteral("folder"))
        QVERIFY(QFileInfo(target).isDir());
    // Filled in the read-only case alone; the other two cases have no old file to compare.
    if (!lockedBytes.isEmpty()) {
        QCOMPARE(FileBytes(target), lockedBytes);
        // The one entry is old.shp. Hidden files are counted too, so a partly written file left in
        // the folder would be noticed.
        QCOMPARE(QDir(lockedFolder).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

// A sprite the writer refuses (no layout at all) is reported, not marked saved.
void SaveTests::SpriteWithoutLayoutIsReported()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    window.Files().SetCurrentSprite(MakeSprite(4, 4, 1));
    // Set after SetCurrentSprite(), so that it is the record of the sprite about to be saved that
    // has no layout.
    window.Document().File().Format = ffNone;
    window.Dialogs.PathToSave = data.Path(QStringLiteral("none.shp"));
    window.Actions().SaveAs->trigger();
    // The refusal arrives as a message and Errors stays empty, the reverse of what
    // FailedSaveKeepsEverything expects for a path that can't be written.
    QCOMPARE(window.Dialogs.Messages.size(), 1);
    QVERIFY(window.Dialogs.Messages[0].contains(QStringLiteral("was not saved")));
    QVERIFY(window.Dialogs.Errors.isEmpty());
    QVERIFY(!QFileInfo::exists(window.Dialogs.PathToSave));
    QVERIFY(window.Document().IsModified());
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[unknown.shp*] 4x4")));
}

void SaveTests::TDSpriteSave()
{
    TDataFixture data;
    TTestWindow window(data.Folders());
    TSHP made = MakeSprite(12, 10, 3, TD, stUnit);
    // Gives the middle frame a visible pixel at column 7 of row 0, so the frame comparison at the
    // end has more than blank frames to tell apart.
    made.GetFrame(1).Pixels[7] = 200;
    const QString file = data.Path(QStringLiteral("SHPs/old.shp"));
    SaveTDLayoutFile(made, ToLibraryPath(file));
    const QByteArray original = FileBytes(file);
    QVERIFY(window.Files().OpenFile(file));
    TSpriteFile &own = window.Document().File();
    QCOMPARE(own.Format, ffTD);
    window.Document().MarkModified();
    window.UpdateTitle();
    const QString title = window.windowTitle();

    // The TS/RA2 layout over its own file: the user is asked; "No" writes
    // nothing.
    window.Dialogs.OnSaveOptions = [](TFrmSaveOptions &dialog) { dialog.SetLayout(ffTS); };
    window.Dialogs.Answer = false;
    window.Actions().Save->trigger();
    // Questions keeps growing over the whole test: one for Save, one for the refused copy, one for
    // the conversion that fails on the folder and one for the conversion that succeeds, which
    // makes the 4 at the end.
    QCOMPARE(window.Dialogs.Questions.size(), 1);
    QVERIFY(window.Dialogs.Messages.isEmpty());
    QCOMPARE(FileBytes(file), original);
    QVERIFY(window.Document().IsModified());
    QCOMPARE(own.Format, ffTD);
    QCOMPARE(window.windowTitle(), title);

    // Under another name the user is asked too; "No" writes nothing.
    const QString copy = data.Path(QStringLiteral("SHPs/copy.shp"));
    window.Dialogs.PathToSave = copy;
    window.Actions().SaveAs->trigger();
    QCOMPARE(window.Dialogs.Questions.size(), 2);
    QVERIFY(!QFileInfo::exists(copy));
    QCOMPARE(own.Format, ffTD);
    QCOMPARE(window.windowTitle(), title);

    // A failed conversion leaves the sprite a TD/RA1 sprite.
    window.Dialogs.Answer = true;
    // A folder with the name of the target makes the write fail after the user has agreed to the
    // conversion.
    QDir().mkpath(data.Path(QStringLiteral("SHPs/dir.shp")));
    window.Dialogs.PathToSave = data.Path(QStringLiteral("SHPs/dir.shp"));
    window.Actions().SaveAs->trigger();
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QCOMPARE(own.Format, ffTD);

    // "Yes": a TS/RA2 file with the same frames; the original stays.
    window.Dialogs.PathToSave = copy;
    window.Dialogs.OnSaveOptions = [](TFrmSaveOptions &dialog) {
        dialog.SetLayout(ffTS);
        dialog.SetCompressionIndex(0);
    };
    window.Actions().SaveAs->trigger();
    QCOMPARE(window.Dialogs.Questions.size(), 4);
    QCOMPARE(own.Format, ffTS);
    QVERIFY(!window.Document().IsModified());
    QVERIFY(window.windowTitle().endsWith(QStringLiteral("[copy.shp] 12x10")));
    // The document now belongs to copy.shp; the TD/RA1 file it was loaded from must still hold the
    // same bytes.
    QCOMPARE(FileBytes(file), original);
    const TLoadResult back = LoadBack(copy);
    QCOMPARE(back.Format, ffTS);
    QCOMPARE(back.Sprite.FrameCount(), 3);
    // Compares whole canvases rather than frame boxes, so the converted file may crop its frames
    // differently from made.
    for (int f = 0; f < 3; ++f)
        QVERIFY(back.Sprite.CanvasPixels(f) == made.CanvasPixels(f));
}

void SaveTests::RestyledSpriteRoundTrip_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("Auto Compress (Best Size)") << 0;
    QTest::newRow("Half Compression (50/50)") << 1;
    QTest::newRow("All Compressed") << 2;
    QTest::newRow("No Compression") << 3;
}

void SaveTests::RestyledSpriteRoundTrip()
{
    QFETCH(int, mode);
    TDataFixture data;
    data.AddPalette(QStringLiteral("TS/unittem.pal"), 12);
    TTestWindow window(data.Folders());
    TSHP made = PatternSprite();
    // An empty frame has width 0 and no pixels. Index 4 is an even frame, so one of the
    // compressible frames drops out and 0 and 2 remain.
    made.GetFrame(4) = TSHPFrame{}; // an empty frame between others
    const QString file = WriteSpriteFile(data, QStringLiteral("SHPs/unit.shp"), made);
    QVERIFY(window.Files().OpenFile(file));

    // Restyle: side colour, luminosity, shadows, overlay; none of it is saved.
    window.View().SideColourMenuItemClick(1);
    window.LeftPanel().AmbientBar->setValue(30);
    window.Actions().TransparentShadows->trigger();
    window.Actions().DrawShadows->trigger();
    window.Actions().PaletteOverlay->trigger();
    window.FrameView().ShowFrame(2);

    const QString out = data.Path(QStringLiteral("SHPs/out.shp"));
    window.Dialogs.PathToSave = out;
    window.Dialogs.OnSaveOptions = [mode](TFrmSaveOptions &dialog) { dialog.SetCompressionIndex(mode); };
    window.Actions().SaveAs->trigger();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
    // The cast relies on TCompression having its values in the order of the radio buttons, with
    // cmAuto as 0 and cmNone as 3.
    QCOMPARE(window.Document().File().Compression, static_cast<TCompression>(mode));

    const TLoadResult back = LoadBack(out);
    QCOMPARE(back.Format, ffTS);
    // Compared with made, the sprite from before the window opened it, so a display setting that
    // leaked into the stored pixels would show up.
    CompareFrames(back.Sprite, made);
    // Which frames were stored compressed follows the mode.
    const int count = back.Sprite.FrameCount();
    for (int f = 0; f < count; ++f) {
        const bool compressed = (FrameFlags(back, f) & 2) != 0;
        if (made.GetFrame(f).Width == 0)
            continue; // an empty frame has no data
        switch (mode) {
        case 0:
            QCOMPARE(compressed, f % 2 == 0); // only the frames with transparent runs shrink
            break;
        case 1:
            // With six frames the limit is 3: frames 0, 1 and 2 are compressed, even though frame
            // 1 does not shrink, and frames 3 and 5 are not.
            QCOMPARE(compressed, f < count / 2);
            break;
        case 2:
            // This includes the odd frames, for which compression does not pay.
            QVERIFY(compressed);
            break;
        default:
            QVERIFY(!compressed);
        }
    }
}

void SaveTests::CorpusRoundTrip()
{
    const std::optional<std::string> corpus = CorpusDir();
    if (!corpus)
        QSKIP("no corpus");
    TDataFixture data;
    TFileHandlerFixture window(data.Folders());
    window.Dialogs.Answer = true; // TD/RA1 sprites are written as TS/RA2 copies
    // Counts corpus files, not written copies. It also goes into the output names: the third file
    // saved in mode 2 becomes out/2-2.shp.
    int saved = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(*corpus)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || !IsSHPExtension(ext))
            continue;
        // Loaded separately from the window, so the comparison below has a sprite that no save or
        // conversion in the window can alter.
        const TLoadResult original = LoadFromFile(entry.path().string());
        if (original.Format == ffNone || original.Sprite.FrameCount() == 0)
            continue;
        QVERIFY(window.Files.OpenFile(FromLibraryPath(entry.path().string())));
        // Every mode for TS/RA2 files; TD/RA1 files, converted, in two.
        const QList<int> modes = original.Format == ffTS ? QList<int>{0, 1, 2, 3} : QList<int>{0, 2};
        // The file is opened once and then saved in each mode in turn. After its first save a
        // TD/RA1 sprite is already TS/RA2 in the document, so the second mode starts from the
        // converted sprite; both results are compared with the original.
        for (int mode : modes) {
            const QString out = data.Path(QStringLiteral("out/%1-%2.shp").arg(saved).arg(mode));
            QDir().mkpath(QFileInfo(out).absolutePath());
            window.Dialogs.PathToSave = out;
            window.Dialogs.OnSaveOptions = [mode](TFrmSaveOptions &dialog) {
                dialog.SetLayout(ffTS);
                dialog.SetCompressionIndex(mode);
            };
            window.Trigger(window.Actions.SaveAs);
            QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join(QLatin1Char('\n'))));
            const TLoadResult back = LoadBack(out);
            QVERIFY2(back.Format == ffTS, entry.path().c_str());
            CompareFrames(back.Sprite, original.Sprite);
            // A mismatch inside CompareFrames ends that helper and not this loop. Asking here
            // stops the test at the first bad file and adds its path to the report.
            if (QTest::currentTestFailed())
                QFAIL(entry.path().c_str());
        }
        ++saved;
    }
    // Without this check a corpus folder with no usable sprite would pass without testing a save.
    QVERIFY(saved > 0);
}

// Generates main() with the application object that the widgets need. The .moc include below is
// required because a class with Q_OBJECT is defined in a source file rather than in a header.
QTEST_MAIN(SaveTests)
#include "SaveTests.moc"
