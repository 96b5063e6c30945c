// SPDX-License-Identifier: MIT
// The open dialog's folder browsing, list, selection, keys and results.
#include "Errors.h"
#include "FolderBox.h"
#include "GameData.h"
#include "OpenDialogSupport.h"

#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

using namespace korvane::viewer;

// Opens the dialog over folders made on disk and checks what it lists, selects, reports and
// returns after each step. A typical test builds a fixture, constructs a dialog from the fixture's
// folders, then calls the dialog's handlers directly or sends key and mouse events to its shown
// widgets. Qt Test runs the private slots in their declared order and feeds a slot once per row of
// the slot with the same name plus "_data". The folder the dialog stands in and the folder its
// list shows are checked separately, because they can differ. The game folders in use are shared
// beyond one dialog, so the test that sets them also resets them.
class OpenDialogBrowseTests : public QObject {
    Q_OBJECT

private slots:
    void StartsInSHPsFolder();
    void MissingStartFolderFallsBackToWorkingFolder();
    void EntryOrderAndKinds();
    void UpAndItsEnabling();
    void RootHasNoParent();
    void VirtualLocationAndBack();
    void TypedFolderPaths_data();
    void TypedFolderPaths();
    void TypingGoesWhereTyped_data();
    void TypingGoesWhereTyped();
    void FolderCompletions_data();
    void FolderCompletions();
    void TypedPathOffersItsFolders();
    void GameFoldersInTheBox();
    void NewFolderStartsAtTop();
    void ShowingTwiceRebuildsList();
    void SelectionSetsPathNameAndOk();
    void DoubleClickOnFolderAndSprite();
    void Keys();
    void FolderThatCannotBeListedKeepsList();
};

namespace {

// A folder with sub folders and files of many names.
struct TBrowseFolder {
    // The tests declare the fixture before the dialog, so C++ destroys it after the dialog that
    // works on its folders.
    TDataFixture Data;
    // The SHPs folder, with no slash at its end: the tests append "/Sub" to it and compare it as
    // text with the dialog's folder.
    QString Root;
    TBrowseFolder()
    {
        Root = Data.Path(QStringLiteral("SHPs"));
        const std::vector<uint8_t> sprite = MakeSpriteFile(4, 4, 2);
        // b10 and b9 tell natural order from plain text order, which would put "b10" first because
        // '1' sorts before '9'. x.shp is a folder with a sprite's extension, and mkpath makes both
        // Sub and Deeper for the last name.
        for (const char *folder : {"b10", "b9", "x.shp", ".hidden", "Sub/Deeper"})
            QDir(Root).mkpath(QString::fromLatin1(folder));
        // Z.SHP tests an upper-case extension and also the order: by character code 'Z' (90) would
        // come before 'a' (97), yet it is expected last. inner.shp shows only when Sub itself is
        // listed.
        for (const char *file : {"Z.SHP", "a.shp", "a10.tem", "a9.win", ".dot.shp", "Sub/inner.shp"})
            Data.AddFile(QStringLiteral("SHPs/") + QString::fromLatin1(file), sprite);
        // Near misses that must stay out of the list: "shp" has no dot, and "a.shp.bak" has the
        // sprite extension in the middle of its name.
        for (const char *file : {"readme.txt", "noext", "shp", "a.shp.bak"})
            Data.AddFile(QStringLiteral("SHPs/") + QString::fromLatin1(file), {'x'});
    }
};

} // namespace

void OpenDialogBrowseTests::StartsInSHPsFolder()
{
    TBrowseFolder folder;
    // The dialog isn't shown in this test, so the folder, the list and the text of the box must be
    // in place once it is constructed.
    TTestOpenDialog dialog(folder.Data.Folders());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Open Dialog"));
    QCOMPARE(dialog.size(), QSize(670, 468));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(dialog.CurrentFolder(), folder.Root);
    // The listed folder is the one whose entries fill the list. It equals the current folder here,
    // but is empty while the box stands at "Computer".
    QCOMPARE(dialog.ListedFolder(), folder.Root);
    QVERIFY(dialog.StartError().isEmpty());
    QCOMPARE(dialog.UpFolderButton->toolTip(), QStringLiteral("Up Directory"));
    QCOMPARE(dialog.OkButton->text(), QStringLiteral("Ok"));
    QCOMPARE(dialog.CloseButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(dialog.SHPList->gridSize(), QSize(100, 120));
    QCOMPARE(dialog.Preview->PreviewTimer().interval(), 200);
    // No sprite is selected yet; selecting one starts this timer.
    QVERIFY(!dialog.Preview->PreviewTimer().isActive());
    QCOMPARE(dialog.ShellComboBox->currentText(), folder.Root);
}

void OpenDialogBrowseTests::MissingStartFolderFallsBackToWorkingFolder()
{
    TDataFixture data;
    // Removed before the dialog is constructed, because the dialog settles on its start folder at
    // that point.
    QDir(data.Path(QStringLiteral("SHPs"))).removeRecursively();
    TTestOpenDialog dialog(data.Folders());
    // The start failure is kept as a text that names the folder, apart from Errors, which must
    // still be empty after the showing below.
    QVERIFY(dialog.StartError().contains(QStringLiteral("SHPs")));
    QCOMPARE(dialog.CurrentFolder(), QDir::currentPath());
    dialog.FormShow();
    QCOMPARE(dialog.ListedFolder(), QDir::currentPath());
    QVERIFY(dialog.Errors.isEmpty());
}

void OpenDialogBrowseTests::EntryOrderAndKinds()
{
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    // Folders first (".." leading, hidden ones too, a folder named like a
    // sprite is a folder), then the sprite files in any letter case; other
    // extensions are not listed. Each group in natural name order.
    QCOMPARE(ListedItems(dialog), QStringList({"D:..", "D:.hidden", "D:b9", "D:b10", "D:Sub", "D:x.shp", "F0:.dot.shp",
                                               "F1:a.shp", "F2:a9.win", "F3:a10.tem", "F4:Z.SHP"}));
    // Only sprite files get a thumbnail slot: of the 11 rows, 6 are folders and 5 are files,
    // numbered F0 to F4 above.
    QCOMPARE(dialog.Items().ThumbnailCount(), 5);
    // Thumbnails are made by drawing, and nothing has been drawn yet.
    for (int slot = 0; slot < 5; ++slot)
        QVERIFY(!dialog.Items().Thumbnail(slot).Made);
}

void OpenDialogBrowseTests::UpAndItsEnabling()
{
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    QVERIFY(dialog.UpFolderButton->isEnabled());
    // Jumps two levels down in one call, so Sub is never listed on the way.
    dialog.OpenFolder(folder.Root + QStringLiteral("/Sub/Deeper"));
    QCOMPARE(dialog.CurrentFolder(), folder.Root + QStringLiteral("/Sub/Deeper"));
    QCOMPARE(ListedItems(dialog), QStringList({"D:.."}));
    // Up must work from the path and not from the folders visited: going back through visited
    // folders would land in SHPs at once and miss Sub.
    dialog.UpFolderButtonClick();
    QCOMPARE(dialog.CurrentFolder(), folder.Root + QStringLiteral("/Sub"));
    QCOMPARE(ListedItems(dialog), QStringList({"D:..", "D:Deeper", "F0:inner.shp"}));
    dialog.UpFolderButtonClick();
    QCOMPARE(dialog.CurrentFolder(), folder.Root);
    QVERIFY(dialog.UpFolderButton->isEnabled());
    // ".." in a path is resolved.
    dialog.OpenFolder(folder.Root + QStringLiteral("/Sub/Deeper/../.."));
    QCOMPARE(dialog.CurrentFolder(), folder.Root);
}

void OpenDialogBrowseTests::RootHasNoParent()
{
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    dialog.OpenFolder(QStringLiteral("/"));
    QCOMPARE(dialog.CurrentFolder(), QStringLiteral("/"));
    QVERIFY(!ListedItems(dialog).contains(QStringLiteral("D:..")));
    // The root's content differs between machines, so the test looks for single entries instead of
    // comparing the whole list. It counts on a system that has /tmp.
    QVERIFY(ListedItems(dialog).contains(QStringLiteral("D:tmp")));
    QVERIFY(!dialog.UpFolderButton->isEnabled());
    // The direct call gets past the disabled button, so the handler itself has to cope with a
    // folder that has no parent.
    dialog.UpFolderButtonClick(); // nothing above the root
    QCOMPARE(dialog.CurrentFolder(), QStringLiteral("/"));
    // One level below, ".." is back among the folders and Up is enabled.
    dialog.OpenFolder(QStringLiteral("/tmp"));
    QCOMPARE(ListedItems(dialog).constFirst(), QStringLiteral("D:.."));
    QVERIFY(dialog.UpFolderButton->isEnabled());
}

void OpenDialogBrowseTests::VirtualLocationAndBack()
{
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    const int computer = dialog.ShellComboBox->ComputerIndex();
    // A missing entry would give a negative index, so this is checked before the index is used.
    QVERIFY(computer >= 0);
    QCOMPARE(dialog.ShellComboBox->itemText(computer), QStringLiteral("Computer"));
    // Picks the entry as a user would. "Computer" is no folder on disk, so the list and its
    // thumbnails go empty and Up has nowhere to lead.
    dialog.ShellComboBoxChange(computer);
    QCOMPARE(dialog.Items().Count(), 0);
    QCOMPARE(dialog.Items().ThumbnailCount(), 0);
    QVERIFY(!dialog.UpFolderButton->isEnabled());
    QVERIFY(dialog.ListedFolder().isEmpty());
    QCOMPARE(dialog.CurrentFolder(), folder.Root); // kept
    // Choosing the folder shown before lists it again.
    const int back = dialog.ShellComboBox->findText(folder.Root);
    QVERIFY(back >= 0);
    // The current folder is still SHPs here, so a handler that did nothing for an unchanged folder
    // would leave the list empty.
    dialog.ShellComboBoxChange(back);
    QCOMPARE(dialog.ListedFolder(), folder.Root);
    // Six folders, with ".." among them, and five sprites.
    QCOMPARE(dialog.Items().Count(), 11);
    QVERIFY(dialog.UpFolderButton->isEnabled());
    // The box holds the home folder and the folder's ancestors.
    QVERIFY(dialog.ShellComboBox->findText(QDir::homePath()) >= 0);
    QVERIFY(dialog.ShellComboBox->findText(folder.Data.Root()) >= 0);
    QVERIFY(dialog.ShellComboBox->findText(QStringLiteral("/")) >= 0);
    QVERIFY(dialog.Errors.isEmpty());
}

void OpenDialogBrowseTests::TypedFolderPaths_data()
{
    QTest::addColumn<QString>("typed"); // below the SHPs folder; "/" alone: the root
    // Also below the SHPs folder; an empty value means that the list stays on SHPs.
    QTest::addColumn<QString>("listed");
    QTest::newRow("existing folder") << "/Sub"
                                     << "/Sub";
    QTest::newRow("folder with a sprite's name") << "/x.shp"
                                                 << "/x.shp";
    QTest::newRow("a file does nothing") << "/a.shp"
                                         << "";
    QTest::newRow("missing folder does nothing") << "/nothing"
                                                 << "";
    // Sub does exist in the current folder, so this row fails if the box resolves relative text
    // against that folder.
    QTest::newRow("relative text does nothing") << "Sub"
                                                << "";
}

void OpenDialogBrowseTests::TypedFolderPaths()
{
    QFETCH(QString, typed);
    QFETCH(QString, listed);
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    // Text with a leading slash goes below SHPs, so "/Sub" becomes the full path of Sub. Other
    // text is entered as it stands.
    dialog.ShellComboBox->setEditText(typed.startsWith(QLatin1Char('/')) ? folder.Root + typed : typed);
    // The call takes no key: it makes the dialog act on the text now in the box.
    dialog.ShellComboBoxKeyPress();
    QCOMPARE(dialog.ListedFolder(), folder.Root + listed);
    // Text that leads to no folder is passed over in silence, not reported as an error.
    QVERIFY(dialog.Errors.isEmpty());
}

void OpenDialogBrowseTests::TypingGoesWhereTyped_data()
{
    QTest::addColumn<QString>("typed"); // "@" stands for the fixture's root folder
    QTest::addColumn<QString>("listed");
    // "@/SH" is the start of the current folder "@/SHPs", an entry of the
    // box: completing it in the field would make Enter go there.
    QTest::newRow("start of an entry's name") << "@/SH"
                                              << "@/SH";
    QTest::newRow("the temporary folder") << "/tmp"
                                          << "/tmp";
    QTest::newRow("the root") << "/"
                              << "/";
    QTest::newRow("an entry in full") << "@"
                                      << "@";
}

void OpenDialogBrowseTests::TypingGoesWhereTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, listed);
    TBrowseFolder folder;
    // Makes "@/SH" a real folder beside "@/SHPs", so both the typed path and its possible
    // completion could be listed, and the result tells which one was taken.
    QDir(folder.Data.Root()).mkpath(QStringLiteral("SH"));
    TTestOpenDialog dialog(folder.Data.Folders());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit *field = dialog.ShellComboBox->lineEdit();
    field->setFocus();
    // With all the text selected, the first key replaces the folder's path instead of adding to
    // it.
    field->selectAll();
    // Key by key, as a keyboard delivers them: to the completion list while
    // it is open, to the field otherwise.
    const auto key = [&](Qt::Key code, const QString &text = QString()) {
        QWidget *target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : field;
        QTest::sendKeyEvent(QTest::Press, target, code, text, Qt::NoModifier);
        // Looked up again because the press may have opened or closed the completion list, so the
        // release can belong to another widget.
        target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : field;
        QTest::sendKeyEvent(QTest::Release, target, code, text, Qt::NoModifier);
    };
    // replace() changes the string it is called on, so it works on a copy.
    const QString path = QString(typed).replace(QLatin1Char('@'), folder.Data.Root());
    for (const QChar c : path)
        key(Qt::Key(QChar(c).toUpper().unicode()), QString(c));
    QCOMPARE(field->text(), path); // nothing completed into the field
    // Return goes to the completion list if that is still open, and even then the typed path must
    // win over an offered one.
    key(Qt::Key_Return);
    QCOMPARE(dialog.ListedFolder(), QString(listed).replace(QLatin1Char('@'), folder.Data.Root()));
    QVERIFY(dialog.Errors.isEmpty());
}

void OpenDialogBrowseTests::FolderCompletions_data()
{
    QTest::addColumn<QString>("typed"); // '@' stands for the folder of the test
    QTest::addColumn<QStringList>("offered");
    // The expected results split the text at its last slash: the folder before it is listed, and
    // the rest is the start of the names wanted. "@/al" looks in "@" for "al", which keeps alpine
    // and drops Alpha and beta. Hidden folders are absent here because no dot was typed.
    QTest::newRow("the folders of a folder") << "@/" << QStringList{"@/Alpha", "@/alpine", "@/beta"};
    QTest::newRow("names that start with the rest") << "@/al" << QStringList{"@/alpine"};
    QTest::newRow("case-sensitive") << "@/A" << QStringList{"@/Alpha"};
    QTest::newRow("hidden ones when asked for") << "@/." << QStringList{"@/.hidden"};
    QTest::newRow("one level down") << "@/beta/" << QStringList{"@/beta/gamma"};
    QTest::newRow("a whole name offers itself") << "@/beta" << QStringList{"@/beta"};
    QTest::newRow("no such folder") << "@/missing/x" << QStringList{};
    // Without a slash there is no folder to look in, although alpine would match the letters.
    QTest::newRow("no folder typed") << "alp" << QStringList{};
}

// The folder box offers the folders of the path typed, never files.
void OpenDialogBrowseTests::FolderCompletions()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, offered);
    TTempDir dir;
    const QString root = QString::fromStdString(dir.Path());
    for (const char *folder : {"Alpha", "alpine", "beta/gamma", ".hidden"})
        QDir(root).mkpath(QString::fromLatin1(folder));
    // The two files match rows above by name, alfile.txt "@/al" and beta.shp "@/beta", so a
    // completion that let files through would fail there.
    WriteBytes(dir.File("alfile.txt"), {'x'});
    WriteBytes(dir.File("beta.shp"), {'x'});
    // The fetched values are local copies, so "@" can be replaced in place in both the list and
    // the typed text.
    offered.replaceInStrings(QStringLiteral("@"), root);
    QCOMPARE(TFolderBox::FolderCompletions(typed.replace(QLatin1Char('@'), root)), offered);
}

// Typed into the open dialog's folder box, a path gets its folders offered in
// the pop-up list, besides the entries.
void OpenDialogBrowseTests::TypedPathOffersItsFolders()
{
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit *field = dialog.ShellComboBox->lineEdit();
    field->setFocus();
    field->clear();
    // These keys all go straight to the field, even once a completion list opens.
    QTest::keyClicks(field, folder.Root + QStringLiteral("/S"));
    QCompleter *completer = dialog.ShellComboBox->completer();
    // Sub is the only folder in SHPs that starts with a capital S.
    QCOMPARE(completer->completionCount(), 1);
    QCOMPARE(completer->currentCompletion(), folder.Root + QStringLiteral("/Sub"));
    QCOMPARE(field->text(), folder.Root + QStringLiteral("/S"));                   // offered, not written in
    QVERIFY(dialog.ShellComboBox->Completions(folder.Root).contains(folder.Root)); // the entry itself
    // The slash at the end changes the question from the folder itself to the folders in it.
    QVERIFY(dialog.ShellComboBox->Completions(folder.Root + QStringLiteral("/")).contains(folder.Root + "/b10"));
    // The popup isn't required to be open here, but if it is, it would go on taking the
    // application's input, so it is closed first.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->hide();
}

void OpenDialogBrowseTests::GameFoldersInTheBox()
{
    // The game folders in use are entries of the box, named by their game;
    // picking one lists that folder. A folder that doesn't exist is left out.
    TBrowseFolder folder;
    korvane::TGameFolders games;
    // TS gets a folder that exists and RA2 one that doesn't, so a single box shows both outcomes.
    games.Folder[korvane::ToIndex(korvane::TGame::TS)] = (folder.Root + QStringLiteral("/Sub")).toStdString();
    games.Folder[korvane::ToIndex(korvane::TGame::RA2)] = (folder.Root + QStringLiteral("/missing")).toStdString();
    // Set before the dialog is constructed, so that its box can pick the folders up.
    korvane::SetGameFoldersInUse(games);
    TTestOpenDialog dialog(folder.Data.Folders());
    dialog.ShellComboBox->ShowFolder(folder.Root);
    const int ts = dialog.ShellComboBox->findText(QStringLiteral("TS game"));
    // Reset before the first check, because a failing QVERIFY returns from the test at once and
    // would leave these folders in use for the tests after it. The box keeps the entries it has.
    korvane::SetGameFoldersInUse({});
    QVERIFY(ts >= 0);
    QCOMPARE(dialog.ShellComboBox->findText(QStringLiteral("RA2 game")), -1);
    QVERIFY(ts < dialog.ShellComboBox->ComputerIndex());
    // The entry shows the game's name, so its path has to be asked for separately.
    QCOMPARE(dialog.ShellComboBox->EntryPath(ts), folder.Root + QStringLiteral("/Sub"));
    dialog.ShellComboBoxChange(ts);
    QCOMPARE(dialog.ListedFolder(), folder.Root + QStringLiteral("/Sub"));
    QVERIFY(dialog.Errors.isEmpty());
}

void OpenDialogBrowseTests::NewFolderStartsAtTop()
{
    TDataFixture data;
    const std::vector<uint8_t> sprite = MakeSpriteFile(4, 4, 1);
    // Both folders get enough sprites to overflow the list, so it can be scrolled in each.
    for (int i = 0; i < 80; ++i) {
        data.AddFile(QStringLiteral("SHPs/s%1.shp").arg(i), sprite);
        data.AddFile(QStringLiteral("SHPs/Sub/t%1.shp").arg(i), sprite);
    }
    TTestOpenDialog dialog(data.Folders());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QScrollBar *bar = dialog.SHPList->verticalScrollBar();
    const auto scrollDown = [&] {
        bar->setValue(bar->maximum());
        // If the bar couldn't move, it would stand at 0 anyway and the checks for 0 below would
        // prove nothing.
        QVERIFY(bar->value() > 0);
    };
    // Into a folder, up again, and through the folder box.
    scrollDown();
    dialog.OpenFolder(data.Path(QStringLiteral("SHPs/Sub")));
    QCOMPARE(bar->value(), 0);
    scrollDown();
    dialog.UpFolderButtonClick();
    QCOMPARE(dialog.CurrentFolder(), data.Path(QStringLiteral("SHPs")));
    QCOMPARE(bar->value(), 0);
    scrollDown();
    dialog.ShellComboBox->setEditText(data.Path(QStringLiteral("SHPs/Sub")));
    dialog.ShellComboBoxKeyPress();
    QCOMPARE(bar->value(), 0);
    // The same folder listed again (a new showing) starts at the top too.
    scrollDown();
    dialog.hide();
    dialog.show();
    QCOMPARE(bar->value(), 0);
}

void OpenDialogBrowseTests::ShowingTwiceRebuildsList()
{
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    // Attached after construction, so the count covers only the listings made by FormShow.
    QSignalSpy resets(&dialog.Items(), &QAbstractItemModel::modelReset);
    dialog.FormShow();
    QCOMPARE(resets.count(), 1);
    // Without drawing, no thumbnail would be made and the check after the second showing would
    // hold by itself.
    DrawAllItems(dialog);
    QVERIFY(dialog.Items().Thumbnail(0).Made);
    dialog.FormShow();
    QCOMPARE(resets.count(), 2);
    QVERIFY(!dialog.Items().Thumbnail(0).Made); // made again when drawn
    QCOMPARE(dialog.ListedFolder(), folder.Root);
}

void OpenDialogBrowseTests::SelectionSetsPathNameAndOk()
{
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    dialog.FormShow();
    QVERIFY(!dialog.OkButton->isEnabled());
    // Rows are looked up by name, so the test doesn't depend on the order of the list.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("a9.win")));
    QCOMPARE(dialog.SelectedPath(), folder.Root + QStringLiteral("/a9.win"));
    QCOMPARE(dialog.FileNameEdit->text(), QStringLiteral("a9.win"));
    QVERIFY(dialog.FileNameEdit->isReadOnly());
    QVERIFY(dialog.OkButton->isEnabled());
    QVERIFY(!dialog.Preview->PreviewDetailsPanel->isHidden());
    QVERIFY(dialog.Preview->PreviewTimer().isActive());
    // A folder, even one named like a sprite, clears the file and the preview.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("x.shp")));
    QVERIFY(dialog.SelectedPath().isEmpty());
    QVERIFY(dialog.FileNameEdit->text().isEmpty());
    QVERIFY(!dialog.OkButton->isEnabled());
    QVERIFY(dialog.Preview->PreviewDetailsPanel->isHidden());
    QVERIFY(dialog.Preview->PreviewImage->Image().isNull());
    QVERIFY(!dialog.Preview->PreviewTimer().isActive());
    // Selects a sprite first, so that row -1, which stands for no selection, has a file to clear.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("Z.SHP")));
    dialog.SelectRow(-1);
    QVERIFY(dialog.SelectedPath().isEmpty());
    QVERIFY(!dialog.OkButton->isEnabled());
}

void OpenDialogBrowseTests::DoubleClickOnFolderAndSprite()
{
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    dialog.FormShow();
    dialog.SHPListDblClick(); // nothing selected: nothing happens
    QCOMPARE(dialog.CurrentFolder(), folder.Root);
    // A folder named like a sprite must be entered, not accepted as a file.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("x.shp")));
    dialog.SHPListDblClick();
    QCOMPARE(dialog.CurrentFolder(), folder.Root + QStringLiteral("/x.shp"));
    // The ".." row leads to the parent through the same handler as any other folder.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("..")));
    dialog.SHPListDblClick();
    QCOMPARE(dialog.CurrentFolder(), folder.Root);
    QVERIFY(!dialog.Accepted());

    // From here on real mouse events are used, which need a shown list with its items laid out.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Selected only after the dialog is shown, since a showing clears the selection.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("a.shp")));
    // visualRect gives viewport coordinates, so the clicks are sent to the viewport and not to the
    // list.
    const QRect cell = dialog.SHPList->visualRect(dialog.Items().index(dialog.RowOf(QStringLiteral("a.shp"))));
    QTest::mouseClick(dialog.SHPList->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(dialog.SHPList->viewport(), Qt::LeftButton, {}, cell.center());
    QVERIFY(dialog.Accepted());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.SelectedPath(), folder.Root + QStringLiteral("/a.shp"));
    QVERIFY(!dialog.Preview->PreviewTimer().isActive()); // stopped on close
    // The next showing clears Accepted and the selection, in the same folder.
    dialog.show();
    QVERIFY(!dialog.Accepted());
    QVERIFY(dialog.SelectedPath().isEmpty());
    QCOMPARE(dialog.ListedFolder(), folder.Root);
    dialog.CloseButtonClick();
    QVERIFY(!dialog.Accepted());
}

void OpenDialogBrowseTests::Keys()
{
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.focusWidget(), dialog.SHPList); // the list has the keys from the start
    // Enter enters a folder; Backspace and Alt+Up go up.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("Sub")));
    // The same key has two meanings: on a folder it lists that folder and the dialog stays open,
    // on a sprite it accepts and closes.
    QTest::keyClick(dialog.SHPList, Qt::Key_Return);
    QCOMPARE(dialog.CurrentFolder(), folder.Root + QStringLiteral("/Sub"));
    QVERIFY(dialog.isVisible());
    QTest::keyClick(dialog.SHPList, Qt::Key_Backspace);
    QCOMPARE(dialog.CurrentFolder(), folder.Root);
    dialog.SelectRow(dialog.RowOf(QStringLiteral("Sub")));
    QTest::keyClick(dialog.SHPList, Qt::Key_Return);
    QTest::keyClick(dialog.SHPList, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(dialog.CurrentFolder(), folder.Root);
    // Backspace in the folder box edits the text instead.
    dialog.ShellComboBox->setFocus();
    // Puts the cursor behind the last character, so Backspace turns "SHPs" into "SHP". The text
    // then differs from the current folder, which must not move until the text is entered.
    QTest::keyClick(dialog.ShellComboBox->lineEdit(), Qt::Key_End);
    QTest::keyClick(dialog.ShellComboBox->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(dialog.CurrentFolder(), folder.Root);
    QCOMPARE(dialog.ShellComboBox->currentText(), folder.Root.chopped(1));
    dialog.SHPList->setFocus();
    // The keys move the selection; Enter opens a sprite.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("a.shp")));
    QTest::keyClick(dialog.SHPList, Qt::Key_End);
    // The sprites come after the folders and Z.SHP sorts last, so End lands on it.
    QCOMPARE(dialog.FileNameEdit->text(), QStringLiteral("Z.SHP"));
    // Key_Enter is the key of the number pad; Key_Return, used above, is the main one. Both have
    // to work.
    QTest::keyClick(dialog.SHPList, Qt::Key_Enter);
    QVERIFY(dialog.Accepted());
    QCOMPARE(dialog.SelectedPath(), folder.Root + QStringLiteral("/Z.SHP"));
    // Escape cancels.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(dialog.SHPList, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    // The earlier Enter had set Accepted; the new showing cleared it, and Escape must leave it so.
    QVERIFY(!dialog.Accepted());
}

void OpenDialogBrowseTests::FolderThatCannotBeListedKeepsList()
{
    TBrowseFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    const QStringList before = ListedItems(dialog);
    // a.shp exists but is a file. The failure has to come before the dialog changes its folder or
    // its list, as the next two checks show.
    QVERIFY_THROWS_EXCEPTION(EFileError, dialog.OpenFolder(folder.Root + QStringLiteral("/a.shp")));
    QCOMPARE(dialog.CurrentFolder(), folder.Root);
    QCOMPARE(ListedItems(dialog), before);
    // A folder the system refuses to list (no search permission): reported,
    // the list as it was. Root may read anything, so this runs only without.
    const QString locked = folder.Root + QStringLiteral("/Sub");
    // Leaves the owner only the write permission, so the folder can be neither read nor entered.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    if (!QDir(locked).isReadable()) {
        dialog.SelectRow(dialog.RowOf(QStringLiteral("Sub")));
        // The refusal also passes through the double-click handler as an exception, with the same
        // rule that nothing shown has changed.
        QVERIFY_THROWS_EXCEPTION(EFileError, dialog.SHPListDblClick());
        QCOMPARE(ListedItems(dialog), before);
        QCOMPARE(dialog.CurrentFolder(), folder.Root);
    }
    // Gives the owner full access again, so that Sub and what it holds can be reached and deleted.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Supplies main() with a QApplication, which must exist before any widget is made. The moc output
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(OpenDialogBrowseTests)
#include "OpenDialogBrowseTests.moc"
