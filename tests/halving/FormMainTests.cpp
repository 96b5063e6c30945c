// SPDX-License-Identifier: MIT
// Bisectra's window on the offscreen platform: controls, the "Go!" rule,
// Browse, the halving and its messages. Message boxes and the file dialog are
// replaced through the window's seams.
#include "FormMain.h"
#include "HalvingFixtures.h"
#include "Load.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;
using namespace korvane;
using namespace korvane::halving;

namespace {

// The window with its message boxes and file dialog recorded instead of shown.
class TTestForm : public TFrmMain {
public:
    // Record fills this with a braced list, so the order of the members matters: kind, text,
    // cursor state.
    struct TShown {
        QString Kind; // "message" or "error"
        QString Text;
        // True when no override cursor was set at the moment the box was raised. It has to be
        // sampled then: a look after the click could not tell whether the cursor went back before
        // the box or only once it was closed.
        bool CursorRestored;
    };
    QList<TShown> Shown;
    // Without a value it stands for a cancelled dialog. It starts that way, so a test that clicks
    // "Browse" without setting it plays a cancel.
    std::optional<QString> Chosen; // what the file dialog "returns"
    // Counts cancelled dialogs too, which tells a cancel from a click that never reached the
    // dialog.
    int DialogsShown = 0;

protected:
    // Chosen is handed out but not used up: a second click picks the same file again until the
    // test sets or resets it.
    std::optional<QString> ChooseFile() override
    {
        ++DialogsShown;
        return Chosen;
    }
    void ShowMessage(const QString &text) override { Record(QStringLiteral("message"), text); }
    void ShowError(const QString &text) override { Record(QStringLiteral("error"), text); }

private:
    void Record(const QString &kind, const QString &text)
    {
        // Runs inside the window's own call to show a box, so the cursor is seen just as the user
        // would see it with the box open.
        Shown.append({kind, text, QApplication::overrideCursor() == nullptr});
    }
};

// The fixtures name files with std::string and the window with QString; fromStdString reads the
// bytes as UTF-8.
QString Q(const std::string &path)
{
    return QString::fromStdString(path);
}

} // namespace

// Qt Test calls the private slots one by one; a slot ending in _data supplies the rows for the
// slot of the same name. The slots build their own window and, where files are needed, their own
// temporary folder, so none relies on what another left behind.
class FormMainTests : public QObject {
    Q_OBJECT

private slots:
    void StartsWithItsControlsInTheirPlaces()
    {
        TFrmMain form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Bisectra (TM)"));
        QCOMPARE(form.size(), QSize(624, 237));
        // A window may have no screen, hence the guard. The tolerance of 2 leaves a pixel on each
        // axis for halving odd and even sizes in whole numbers.
        if (const QScreen *s = form.screen())
            QVERIFY((form.geometry().center() - s->availableGeometry().center()).manhattanLength() <= 2);

        // Looks the field up by object name and expects the very widget the member points to, so
        // both ways of reaching it stay valid.
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("FilenameEdit")), form.FilenameEdit);
        QCOMPARE(form.FilenameEdit->text(), QString());
        QCOMPARE(form.FilenameEdit->geometry(), QRect(8, 8, 513, 21));
        QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("BrowseButton"))->text(), QStringLiteral("Browse"));
        QCOMPARE(form.BrowseButton->geometry(), QRect(528, 8, 75, 21));
        QVERIFY(form.BrowseButton->isEnabled());

        QGroupBox *mode = form.findChild<QGroupBox *>(QStringLiteral("CompressionMode"));
        // Ends the slot here if the group is not found, before the pointer is used below.
        QVERIFY(mode);
        QCOMPARE(mode->title(), QStringLiteral(" Compression "));
        QCOMPARE(mode->geometry(), QRect(8, 32, 185, 129));
        QStringList captions;
        // The buttons come in the order the group holds them, so the list below checks their order
        // as well as their wording. GoUsesShadowsAndTheChosenMode picks a mode by its position in
        // this same list.
        for (QRadioButton *item : mode->findChildren<QRadioButton *>())
            captions << item->text();
        // The extra parentheses keep the commas of the braced list from being taken as separators
        // of macro arguments.
        QCOMPARE(captions, (QStringList{"Auto Compress (Best Size)", "Half Compression (50/50)", "All Compressed",
                                        "No Compression"}));
        QCOMPARE(form.CompressionIndex(), 0);
        QVERIFY(mode->findChildren<QRadioButton *>().first()->isChecked());

        QCheckBox *shadows = form.findChild<QCheckBox *>(QStringLiteral("HasShadowsCheck"));
        QCOMPARE(shadows->text(), QStringLiteral("Has Shadows"));
        QCOMPARE(shadows->geometry(), QRect(200, 40, 97, 17));
        QVERIFY(!shadows->isChecked());

        QPushButton *go = form.findChild<QPushButton *>(QStringLiteral("GoButton"));
        QCOMPARE(go->text(), QStringLiteral("Go!"));
        QCOMPARE(go->geometry(), QRect(8, 168, 593, 25));
        // The field starts empty, and an empty name is not a file that can be halved.
        QVERIFY(!go->isEnabled());

        QCOMPARE(form.OpenDialog->objectName(), QStringLiteral("OpenDialog"));
        QCOMPARE(form.OpenDialog->nameFilters(), QStringList{QStringLiteral("SHP (*.SHP)")});
    }

    void FieldAndGoStretchWithTheWindowAndBrowseStaysRight()
    {
        TFrmMain form;
        // This is 200 wider and 100 higher than the starting 624 x 237. The field grows from 513
        // to 713, "Browse" moves from 528 to 728, and "Go!" grows from 593 to 793 and drops from
        // 168 to 268. The compression group keeps its place and size.
        form.resize(824, 337);
        form.show();
        // Qt holds back the resize event of a hidden widget until it is shown, so the positions of
        // the children are only read once the window is up.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.FilenameEdit->geometry(), QRect(8, 8, 713, 21));
        QCOMPARE(form.BrowseButton->geometry(), QRect(728, 8, 75, 21));
        QCOMPARE(form.GoButton->geometry(), QRect(8, 268, 793, 25));
        QCOMPARE(form.CompressionMode->geometry(), QRect(8, 32, 185, 129));
    }

    void GoIsEnabledExactlyForAnExistingShpFile_data()
    {
        // The columns must be named and typed as the QFETCH lines of the test read them; the test
        // then runs once per row.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("lower case") << "tank.shp" << true;
        QTest::newRow("capitals") << "TANK.SHP" << true;
        QTest::newRow("mixed case") << "Tank.sHp" << true;
        QTest::newRow("missing") << "missing.shp" << false;
        QTest::newRow("other sprite extension") << "tank.sno" << false;
        QTest::newRow("shp not last") << "tank.shp.bak" << false;
        QTest::newRow("no dot") << "tankshp" << false;
        QTest::newRow("folder") << "folder.shp" << false;
        QTest::newRow("empty") << "" << false;
    }
    void GoIsEnabledExactlyForAnExistingShpFile()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        TTempDir dir;
        // Files are made for the refused names "tank.sno", "tank.shp.bak" and "tankshp" too, so
        // those rows fail on the name and not because nothing is there. Where the file system
        // ignores letter case, the first three names share one file and their rows still find it.
        for (const char *name : {"tank.shp", "TANK.SHP", "Tank.sHp", "tank.sno", "tank.shp.bak", "tankshp"})
            WriteBytes(dir.File(name), MakeHalvingSource(2));
        // Has the right ending and exists, but is a folder, so a test for mere existence would
        // wrongly enable the button.
        fs::create_directory(dir.File("folder.shp"));
        TFrmMain form;
        form.FilenameEdit->setText(Q(dir.Path()) + "/start.shp"); // so that every row is a change
        // The empty row has to reach the field as an empty text, not as a path within the
        // temporary folder.
        const QString path = typed.isEmpty() ? QString() : Q(dir.File(typed.toStdString()));
        form.FilenameEdit->setText(path);
        QCOMPARE(form.GoButton->isEnabled(), enabled);
        // Asks the rule directly as well, so that the button and the function cannot drift apart.
        QCOMPARE(TFrmMain::CanHalve(path), enabled);
    }

    void GoFollowsEveryChangeOfTheText()
    {
        TTempDir dir;
        WriteBytes(dir.File("a.shp"), MakeHalvingSource(2));
        TFrmMain form;
        form.show();
        form.FilenameEdit->setFocus();
        // Typed key by key, so the field changes with each character. It stops one letter short,
        // at "a.sh", a name that does not exist.
        QTest::keyClicks(form.FilenameEdit, Q(dir.File("a.sh")));
        QVERIFY(!form.GoButton->isEnabled());
        // Sends a small "p", which completes "a.shp"; the next key makes it "a.shpx" and Backspace
        // brings the existing name back.
        QTest::keyClick(form.FilenameEdit, Qt::Key_P);
        QVERIFY(form.GoButton->isEnabled());
        QTest::keyClick(form.FilenameEdit, Qt::Key_X);
        QVERIFY(!form.GoButton->isEnabled());
        QTest::keyClick(form.FilenameEdit, Qt::Key_Backspace);
        QVERIFY(form.GoButton->isEnabled());
    }

    // "bisectra FILE": the name goes into the field, made absolute, and "Go!"
    // follows it as for a typed name; a TD/RA1 file is not refused there.
    void StartFileGoesIntoTheField()
    {
        TTempDir dir;
        WriteBytes(dir.File("a.shp"), MakeHalvingSource(2));
        WriteBytes(dir.File("td.shp"), MakeTDFile(2, 2, {{0x80, {0x81, 1, 0x80}}, {0x80, {0x81, 2, 0x80}}}));
        // The current folder belongs to the whole process. It is put back straight after the call
        // and before the first check, because a failing QCOMPARE leaves the slot at once and later
        // tests would run in a folder that is gone.
        const QString before = QDir::currentPath();
        QDir::setCurrent(Q(dir.Path()));
        TTestForm form;
        form.SetStartFile(QStringLiteral("a.shp"));
        QDir::setCurrent(before);
        QCOMPARE(form.FilenameEdit->text(), QFileInfo(Q(dir.File("a.shp"))).absoluteFilePath());
        QVERIFY(form.GoButton->isEnabled());

        TTestForm td;
        td.SetStartFile(Q(dir.File("td.shp")));
        QCOMPARE(td.FilenameEdit->text(), Q(dir.File("td.shp")));
        QVERIFY(td.GoButton->isEnabled());
        // A start file of this kind raises no box, unlike the same file picked through "Browse".
        QVERIFY(td.Shown.isEmpty());

        TTestForm missing;
        missing.SetStartFile(Q(dir.File("gone.shp")));
        // A missing file still has its name shown, so the user can see and correct it; only "Go!"
        // stays off.
        QCOMPARE(missing.FilenameEdit->text(), Q(dir.File("gone.shp")));
        QVERIFY(!missing.GoButton->isEnabled());

        TTestForm none;
        // An empty name must stay empty: made absolute, it would put a folder into the field.
        none.SetStartFile(QString());
        QVERIFY(none.FilenameEdit->text().isEmpty());
    }

    void BrowseRefusesATDFileAndKeepsTheField()
    {
        TTempDir dir;
        WriteBytes(dir.File("td.shp"), MakeTDFile(2, 2, {{0x80, {0x81, 1, 0x80}}, {0x80, {0x81, 2, 0x80}}}));
        WriteBytes(dir.File("ts.shp"), MakeHalvingSource(4));
        TTestForm form;
        // The field starts with a usable file, so the checks at the end can show that the refusal
        // changed neither the text nor the button.
        form.FilenameEdit->setText(Q(dir.File("ts.shp")));
        form.Chosen = Q(dir.File("td.shp"));
        form.BrowseButton->click();
        // One dialog and one box: after the refusal the user is not asked for a file again.
        QCOMPARE(form.DialogsShown, 1);
        QCOMPARE(form.Shown.size(), 1);
        QCOMPARE(form.Shown[0].Kind, QStringLiteral("message"));
        QCOMPARE(form.Shown[0].Text, QStringLiteral("TD SHP's not supported currently. Lacking Save ability."));
        QCOMPARE(form.FilenameEdit->text(), Q(dir.File("ts.shp")));
        QVERIFY(form.GoButton->isEnabled());
    }

    void BrowsePutsAnyOtherFileIntoTheField()
    {
        TTempDir dir;
        WriteBytes(dir.File("TS.SHP"), MakeHalvingSource(4));
        WriteBytes(dir.File("junk.pal"), std::vector<uint8_t>(768, 3));
        TTestForm form;
        form.Chosen = Q(dir.File("TS.SHP"));
        form.BrowseButton->click();
        QCOMPARE(form.Shown.size(), 0);
        // The name arrives as chosen, with its capitals kept.
        QCOMPARE(form.FilenameEdit->text(), Q(dir.File("TS.SHP")));
        QVERIFY(form.GoButton->isEnabled());

        // Not a sprite, but not a TD/RA1 one: it goes into the field; "Go!"
        // follows the extension rule.
        form.Chosen = Q(dir.File("junk.pal"));
        form.BrowseButton->click();
        QCOMPARE(form.Shown.size(), 0);
        QCOMPARE(form.FilenameEdit->text(), Q(dir.File("junk.pal")));
        QVERIFY(!form.GoButton->isEnabled());

        // Cancelled: nothing changes.
        form.Chosen.reset();
        form.BrowseButton->click();
        // The third click is counted although it was cancelled, so the dialog did open and the
        // unchanged field is the result of the cancel.
        QCOMPARE(form.DialogsShown, 3);
        QCOMPARE(form.FilenameEdit->text(), Q(dir.File("junk.pal")));
        QCOMPARE(form.Shown.size(), 0);
    }

    void BrowseShowsTheErrorOfAFileThatCannotBeOpened()
    {
        TTempDir dir;
        TTestForm form;
        form.FilenameEdit->setText(QStringLiteral("keep"));
        // Skips the dialog and passes on a name that was never created, as if the file had gone
        // between being picked and being opened.
        form.BrowseChosen(Q(dir.File("vanished.shp")));
        QCOMPARE(form.Shown.size(), 1);
        QCOMPARE(form.Shown[0].Kind, QStringLiteral("error"));
        // Looks only for the file name, so the wording around it can change without breaking the
        // test.
        QVERIFY(form.Shown[0].Text.contains(QStringLiteral("vanished.shp")));
        QCOMPARE(form.FilenameEdit->text(), QStringLiteral("keep"));
    }

    void OpenDialogListsShpFilesInAnyLetterCase()
    {
        TTempDir dir;
        // The filter goes by name alone, so the files may all have the same content.
        for (const char *name : {"a.shp", "B.SHP", "c.Shp", "d.pal", "e.sno"})
            WriteBytes(dir.File(name), MakeHalvingSource(2));
        TFrmMain form;
        form.OpenDialog->setDirectory(Q(dir.Path()));
        form.OpenDialog->show();
        // Qt's own dialog keeps its file system model among its children; a native dialog need not
        // have one, and then the slot stops at the next line.
        auto *model = form.OpenDialog->findChild<QFileSystemModel *>();
        QVERIFY(model);
        const QModelIndex root = model->index(Q(dir.Path()));
        // The model reads the folder in the background, so the rows are waited for, up to 10
        // seconds. At least 3 fits both a model that keeps the filtered files, with 5 rows, and
        // one that leaves them out, with 3.
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(root) >= 3, true, 10000);
        // The model keeps every file; the dialog's view shows those passing the
        // filter, which the model marks as enabled (or leaves out).
        QStringList listed;
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (model->flags(index) & Qt::ItemIsEnabled)
                listed << model->fileName(index);
        }
        // Sorting makes the result independent of the model's order. Capitals sort before small
        // letters, which is why "B.SHP" leads the expected list.
        listed.sort();
        QCOMPARE(listed, (QStringList{"B.SHP", "a.shp", "c.Shp"}));
        form.OpenDialog->reject();
    }

    // "Browse" starts beside the file in the field, else where the dialog
    // was left, at first in the user's home folder.
    void BrowseStartsBesideTheFileElseWhereLeft()
    {
        TTempDir dir;
        fs::create_directories(dir.File("mods/tank"));
        fs::create_directories(dir.File("elsewhere"));
        TTestForm form;
        // With an empty field and a dialog not used yet, only the home folder is left to start
        // from.
        QCOMPARE(form.BrowseFolder(), QDir::homePath());
        // Chosen has no value, so this is a cancel. The test's ChooseFile does not touch
        // OpenDialog, so the folder checked next was set by the window itself.
        form.BrowseButton->click();
        QCOMPARE(form.OpenDialog->directory().absolutePath(), QDir::homePath());
        form.FilenameEdit->setText(Q(dir.File("mods/tank/tank.shp"))); // need not exist yet
        form.BrowseButton->click();
        QCOMPARE(form.DialogsShown, 2);
        QCOMPARE(form.OpenDialog->directory().absolutePath(), QDir(Q(dir.File("mods/tank"))).absolutePath());
        form.OpenDialog->setDirectory(Q(dir.File("elsewhere"))); // the user went on browsing
        // The folder "gone" does not exist, so the field gives no place to start and the dialog's
        // own last folder is used.
        form.FilenameEdit->setText(QStringLiteral("gone/tank.shp"));
        QCOMPARE(form.BrowseFolder(), QDir(Q(dir.File("elsewhere"))).absolutePath());
    }

    void GoHalvesTheFileAndSaysDone()
    {
        TTempDir dir;
        WriteBytes(dir.File("tank.shp"), MakeHalvingSource(10));
        TTestForm form;
        form.FilenameEdit->setText(Q(dir.File("tank.shp")));
        form.GoButton->click();
        QCOMPARE(form.Shown.size(), 1);
        QCOMPARE(form.Shown[0].Kind, QStringLiteral("message"));
        QCOMPARE(form.Shown[0].Text, QStringLiteral("Done!"));
        // The box was raised with the normal cursor already back; the next line checks that none
        // is left over after the click either.
        QVERIFY(form.Shown[0].CursorRestored);
        QVERIFY(!QApplication::overrideCursor());

        const TSHP source = LoadFromFile(dir.File("tank.shp")).Sprite;
        // The result lies beside its source, with "_HALFED" added before the extension.
        const TSHP result = LoadFromFile(dir.File("tank_HALFED.shp")).Sprite;
        // Without shadows, every second of the 10 frames is kept, starting with frame 0, which
        // leaves five. Comparing the helper's text instead of a bool puts what it found into the
        // failure output.
        QCOMPARE(QString::fromStdString(KeptFramesMismatch(result, source, {0, 2, 4, 6, 8})), QString());
        // The window keeps its state, so the same file can be halved again.
        QCOMPARE(form.FilenameEdit->text(), Q(dir.File("tank.shp")));
        QVERIFY(form.GoButton->isEnabled());
    }

    void GoUsesShadowsAndTheChosenMode()
    {
        TTempDir dir;
        WriteBytes(dir.File("TANK.SHP"), MakeHalvingSource(10));
        TTestForm form;
        form.FilenameEdit->setText(Q(dir.File("TANK.SHP")));
        QVERIFY(form.GoButton->isEnabled());
        // With shadows, the 10 frames count as 5 normal ones (0 to 4) and 5 shadows (5 to 9), and
        // the halves are thinned separately: 0, 2, 4 and 5, 7, 9. That makes six frames where the
        // same file without shadows gives five.
        form.HasShadowsCheck->setChecked(true);
        form.CompressionMode->findChildren<QRadioButton *>().at(1)->click(); // "Half Compression (50/50)"
        QCOMPARE(form.CompressionIndex(), 1);

        // Called directly instead of through the button, to get at the outcome and the name of the
        // file written.
        const TFrmMain::THalveOutcome outcome = form.Halve();
        QVERIFY(outcome.Succeeded);
        // The stem keeps its capitals while the extension is written in small letters, whatever
        // the source had.
        QCOMPARE(outcome.OutputName, Q(dir.File("TANK_HALFED.shp")));
        const std::vector<uint16_t> flags = TSFrameFlags(ReadBytes(dir.File("TANK_HALFED.shp")));
        QCOMPARE(flags.size(), size_t(6));
        // In this mode bit 2 of the flags is set for the first three frames written and clear for
        // the three shadows behind them.
        for (size_t i = 0; i < flags.size(); ++i)
            QCOMPARE(bool(flags[i] & 2), i < 3); // the normal frames 0, 2, 4
        const TSHP source = LoadFromFile(dir.File("TANK.SHP")).Sprite;
        const TSHP result = LoadFromFile(dir.File("TANK_HALFED.shp")).Sprite;
        QCOMPARE(QString::fromStdString(KeptFramesMismatch(result, source, {0, 2, 4, 5, 7, 9})), QString());
        QVERIFY(form.HasShadowsCheck->isChecked());
        QCOMPARE(form.CompressionIndex(), 1);
    }

    // The window holds nothing unsaved: "Go!" writes its result at once, so
    // closing it, before or after a halving, asks nothing.
    void ClosesWithoutAQuestion()
    {
        TTempDir dir;
        WriteBytes(dir.File("tank.shp"), MakeHalvingSource(4));
        TTestForm form;
        form.show();
        form.FilenameEdit->setText(Q(dir.File("tank.shp")));
        QVERIFY(form.Halve().Succeeded);
        // Taken after the halving, so that boxes from the halving itself do not count and only one
        // raised by closing would.
        const qsizetype shown = form.Shown.size();
        // close() returns false when the window declines to close.
        QVERIFY(form.close());
        QCOMPARE(form.Shown.size(), shown);
    }

    void GoHalvesATypedTDFile()
    {
        TTempDir dir;
        std::vector<TTDFrameSpec> frames;
        // The data of each frame carries i and i + 1, so no two of the four are alike and a
        // wrongly kept frame shows up.
        for (uint8_t i = 1; i <= 4; ++i)
            frames.push_back({0x80, {0x82, i, uint8_t(i + 1), 0x80}});
        WriteBytes(dir.File("inf.shp"), MakeTDFile(2, 1, frames));
        TTestForm form;
        form.FilenameEdit->setText(Q(dir.File("inf.shp")));
        QVERIFY(form.Halve().Succeeded);
        const TSHP source = LoadFromFile(dir.File("inf.shp")).Sprite;
        const TLoadResult halved = LoadFromFile(dir.File("inf_HALFED.shp"));
        // The source is a TD file but the result is written as TS. A typed name gets this far
        // because only "Browse" refuses such files.
        QCOMPARE(halved.Format, ffTS);
        const TSHP &result = halved.Sprite;
        QCOMPARE(QString::fromStdString(KeptFramesMismatch(result, source, {0, 2})), QString());
    }

    void GoFailuresShowAnErrorAndWriteNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("one frame") << "one.shp"
                                   << "Error: Less than 2 frames!";
        QTest::newRow("no reader accepts it") << "junk.shp"
                                              << "Error: Less than 2 frames!";
        // Read as a TD/RA1 header it claims 26708 frames of 8307 x 8289.
        QTest::newRow("a text file") << "text.shp"
                                     << "Error: Less than 2 frames!";
        QTest::newRow("removed since chosen") << "gone.shp"
                                              << "gone.shp";
        QTest::newRow("output blocked by a folder") << "blocked.shp"
                                                    << "blocked_HALFED.shp";
    }
    void GoFailuresShowAnErrorAndWriteNothing()
    {
        // The row names the one file to halve; the other files are made in each run all the same
        // and must come through unchanged in the listing.
        QFETCH(QString, name);
        QFETCH(QString, message);
        TTempDir dir;
        WriteBytes(dir.File("one.shp"), MakeHalvingSource(1));
        WriteBytes(dir.File("junk.shp"), std::vector<uint8_t>(30, 0)); // no reader accepts it
        const std::string text = "This is a text file, not a sprite.\n";
        WriteBytes(dir.File("text.shp"), std::vector<uint8_t>(text.begin(), text.end()));
        WriteBytes(dir.File("gone.shp"), MakeHalvingSource(4));
        WriteBytes(dir.File("blocked.shp"), MakeHalvingSource(4));
        // A folder already holds the name the result would get, so the file cannot be created
        // there.
        fs::create_directory(dir.File("blocked_HALFED.shp"));

        TTestForm form;
        form.FilenameEdit->setText(Q(dir.File(name.toStdString())));
        // Has to come before the removal below: the button follows changes of the text, and at
        // this point "gone.shp" still exists.
        QVERIFY(form.GoButton->isEnabled());
        // The text does not change here, so "Go!" stays enabled and the halving itself meets the
        // missing file. The other rows lose this file too, which does them no harm.
        fs::remove(dir.File("gone.shp"));
        // Listed after the removal, so that the missing file does not count as a difference made
        // by "Go!".
        std::vector<std::string> before;
        for (const auto &e : fs::directory_iterator(dir.Path()))
            before.push_back(e.path().filename().string());
        form.GoButton->click();

        QCOMPARE(form.Shown.size(), 1);
        QCOMPARE(form.Shown[0].Kind, QStringLiteral("error"));
        QVERIFY2(form.Shown[0].Text.contains(message), qPrintable(form.Shown[0].Text));
        // The failing path must put the cursor back before its box as well, not only the
        // successful one.
        QVERIFY(form.Shown[0].CursorRestored);
        QVERIFY(!QApplication::overrideCursor());
        std::vector<std::string> after;
        for (const auto &e : fs::directory_iterator(dir.Path()))
            after.push_back(e.path().filename().string());
        // A directory iterator promises no order, so both lists are sorted before they are
        // compared.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        QCOMPARE(after, before);
        // The listings hold only the names at the top level, so anything written inside the
        // blocking folder needs this check of its own.
        QVERIFY(fs::is_empty(dir.File("blocked_HALFED.shp")));
    }
};

// Supplies main() with the QApplication that widgets need. The .moc include has to follow the
// class, because a Q_OBJECT class defined in a .cpp file gets its generated code from there.
QTEST_MAIN(FormMainTests)
#include "FormMainTests.moc"
