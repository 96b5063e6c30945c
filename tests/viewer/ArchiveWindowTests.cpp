// SPDX-License-Identifier: MIT
// The archive window: the table, edits on its undo stack, saving, extracting,
// checking and closing, and how the main window and the open dialog open it.
#include "ArchivePath.h"
#include "Errors.h"
#include "FileActionHandler.h"
#include "FormArchive.h"
#include "HandlerTestSupport.h"
#include "MainActions.h"
#include "Mix.h"
#include "MixWrite.h"
#include "OpenDialogSupport.h"

#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

#include <map>

using namespace korvane::viewer;

// Tests the archive window against real archives in a temporary folder. Most tests build a
// TArchiveFixture, open its game.mix in a TTestArchiveWindow, act through the window's methods or
// its menu actions, and then look at two things: the window's rows and undo stack, and the file on
// disk, read again by EntryBytes without the window. The test window overrides the questions and
// message boxes, so answers are set in fields beforehand and texts are collected for checking.
// Edits live in the window until Save, which is why many checks compare the file before and after
// that point. The last test goes through the main window's file actions and the open dialog
// instead.
class ArchiveWindowTests : public QObject {
    Q_OBJECT

private slots:
    void TableListsEntriesAndNestedTree();
    void TableSortsNumbersAsNumbers();
    void EditsAreUndoStepsWrittenOnSave();
    void RefusedEditsChangeNothing();
    void NestedArchiveSavesBackIntoItsHolder();
    void ExtractSelectedAndAll();
    void CheckReportsDamage();
    void DragOutAndDropIn();
    void CloseAsksAboutUnsavedEdits_data();
    void CloseAsksAboutUnsavedEdits();
    void NewArchiveForGame();
    void OpenedFromMenuAndOpenDialog();
};

namespace {

TMixNewEntry Named(const char *name, std::vector<uint8_t> bytes)
{
    // The bytes are taken by value and moved in, so a caller that passes a named vector keeps its
    // own copy to compare with later.
    TMixNewEntry e;
    e.Name = name;
    e.Bytes = std::move(bytes);
    return e;
}

std::vector<uint8_t> Bytes(size_t n, uint8_t seed)
{
    // Each value is seed + 7 * i modulo 256: Bytes(10, 1) starts 1, 8, 15. Different seeds give
    // different first bytes, so entries that got swapped or shifted do not compare equal by
    // chance.
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7);
    return b;
}

// A window whose questions are answered by the test.
class TTestArchiveWindow : public TFrmArchive {
public:
    QStringList Errors, Messages;
    // Cancel is the answer unless a test sets another, so an unexpected question keeps the window
    // open and makes close() return false.
    TCloseAnswer CloseAnswer = TCloseAnswer::Cancel;
    // Counts the calls of AskSaveChanges, so a test can also prove that no question was asked.
    int CloseQuestions = 0;
    QStringList FilesToAdd;
    QString Folder;

protected:
    // Errors and messages go to separate lists, because the tests tell a refusal from a report by
    // which list grew.
    void ShowError(const QString &text) override { Errors << text; }
    void ShowMessage(const QString &text) override { Messages << text; }
    TCloseAnswer AskSaveChanges() override
    {
        // Counted before answering, so a cancelled close counts too.
        ++CloseQuestions;
        return CloseAnswer;
    }
    QStringList AskFilesToAdd() override { return FilesToAdd; }
    QString AskFolder() override { return Folder; }
};

// Dir is declared first and so destroyed last, and the byte vectors are ready before the
// constructor body writes them. The sizes 10, 300 and 40 are out of numeric order and would also
// sort wrongly as text.
struct TArchiveFixture {
    TTempDir Dir;
    QString Path;
    std::vector<uint8_t> Small = Bytes(10, 1), Large = Bytes(300, 2), Middle = Bytes(40, 3);
    TArchiveFixture()
    {
        Path = FromLibraryPath(Dir.File("game.mix"));
        // The inner archive is built in memory with plain options and then stored as an ordinary
        // entry, so game.mix holds one archive nested in another with a different layout.
        const std::vector<uint8_t> inner = MakeMix({Named("deep.shp", Bytes(5, 9))}, TMixWriteOptions{});
        TMixWriteOptions options;
        // Encryption and the checksum are both on, so a save that dropped either one shows up when
        // the saved file is read back.
        options.Encrypt = true;
        options.Checksum = true;
        WriteMix(ToLibraryPath(Path),
                 {Named("small.bin", Small), Named("large.bin", Large), Named("middle.bin", Middle),
                  Named("inner.mix", inner)},
                 options);
    }
    // Writes a loose file beside game.mix and returns its path; the archive itself is not touched.
    // The file's name matters, since the window names the new entry after it. An existing file of
    // that name is overwritten.
    QString AddFile(const char *name, const std::vector<uint8_t> &bytes) const
    {
        const QString file = FromLibraryPath(Dir.File(name));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        return file;
    }
};

// Every entry's bytes by name (or ID) of the archive at path.
std::map<std::string, std::vector<uint8_t>> EntryBytes(const QString &path)
{
    // The path may run on into an archive, as in game.mix/inner.mix. It resolves to the outer file
    // on disk plus the range in it that the inner archive takes up.
    const TArchivePath where = ResolveArchivePath(ToLibraryPath(path));
    const TFileSource source(where.File);
    // For a plain file the range is the whole file, so its size comes from the source. A nested
    // archive must use its own size, or reading would run on into the holder's other entries.
    const TMixArchive archive = ReadMix(source, where.Start, where.InArchive ? where.Size : source.Size());
    std::map<std::string, std::vector<uint8_t>> bytes;
    for (const TMixEntry &e : archive.Entries)
        bytes[e.DisplayName()] = ReadEntryBytes(source, e);
    return bytes;
}

// Reads the top-level rows in the order shown, leaving out the entries of nested archives, which
// are child items.
QStringList Column(const QTreeWidget &table, int column)
{
    QStringList texts;
    for (int i = 0; i < table.topLevelItemCount(); ++i)
        texts << table.topLevelItem(i)->text(column);
    return texts;
}

} // namespace

void ArchiveWindowTests::TableListsEntriesAndNestedTree()
{
    TArchiveFixture fixture;
    TTestArchiveWindow window;
    window.OpenArchive(fixture.Path);
    QCOMPARE(window.Table->topLevelItemCount(), 5); // and the name list
    QCOMPARE(window.Table->headerItem()->text(0), QStringLiteral("Name or ID"));
    // RowOf gives an index into Rows(), and a negative number when the name is absent. The table
    // item is looked up by its text below, so the test does not rely on both having the same
    // order.
    const int inner = window.RowOf(QStringLiteral("inner.mix"));
    QVERIFY(inner >= 0);
    QCOMPARE(window.Rows()[size_t(inner)].Type, TMixEntryType::Archive);
    QTreeWidgetItem *item = nullptr;
    for (int i = 0; i < window.Table->topLevelItemCount(); ++i)
        if (window.Table->topLevelItem(i)->text(0) == QStringLiteral("inner.mix"))
            item = window.Table->topLevelItem(i);
    QVERIFY(item);
    QVERIFY(item->childCount() >= 1);
    QCOMPARE(item->child(0)->text(0), QStringLiteral("deep.shp"));
    QVERIFY(window.windowTitle().contains(QStringLiteral("game.mix")));
    QVERIFY(!window.IsModified());
}

void ArchiveWindowTests::TableSortsNumbersAsNumbers()
{
    TArchiveFixture fixture;
    TTestArchiveWindow window;
    window.OpenArchive(fixture.Path);
    // As text, 300 would come before 40, and the pair check below would fail on 300 <= 40. Only a
    // numeric sort gives 10, 40, 300.
    window.Table->sortByColumn(TFrmArchive::SizeColumn, Qt::AscendingOrder);
    const QStringList sizes = Column(*window.Table, TFrmArchive::SizeColumn);
    for (int i = 1; i < sizes.size(); ++i)
        QVERIFY2(sizes[i - 1].toLongLong() <= sizes[i].toLongLong(), qPrintable(sizes.join(',')));
    // Of the names in the fixture small.bin is the last in the alphabet, so it leads when the
    // order is descending.
    window.Table->sortByColumn(TFrmArchive::NameColumn, Qt::DescendingOrder);
    QCOMPARE(Column(*window.Table, 0).first(), QStringLiteral("small.bin"));
}

void ArchiveWindowTests::EditsAreUndoStepsWrittenOnSave()
{
    TArchiveFixture fixture;
    const auto before = EntryBytes(fixture.Path);
    // The source is a temporary that is gone after this line, so later only the layout is used
    // from this archive, not the bytes of its entries.
    const TMixArchive old = ReadMix(TFileSource(ToLibraryPath(fixture.Path)));
    TTestArchiveWindow window;
    window.OpenArchive(fixture.Path);
    const std::vector<uint8_t> added = Bytes(77, 5);
    window.AddFiles({fixture.AddFile("new.bin", added)});
    // Rows are looked up by name for each call, because an earlier edit may have changed the
    // indexes.
    window.RenameEntry(window.RowOf(QStringLiteral("middle.bin")), QStringLiteral("renamed.bin"));
    window.RemoveEntries({window.RowOf(QStringLiteral("small.bin"))});
    QCOMPARE(window.UndoStack().count(), 3);
    QVERIFY(window.IsModified());
    QVERIFY(window.windowTitle().endsWith(QLatin1Char('*')));
    QVERIFY(window.RowOf(QStringLiteral("small.bin")) < 0);
    // An added entry has no place in the file yet, so its offset is empty until the save.
    QCOMPARE(window.Rows()[size_t(window.RowOf(QStringLiteral("new.bin")))].Offset, std::nullopt);

    // Undo takes back the last step only; redo does it again.
    window.UndoStack().undo();
    QVERIFY(window.RowOf(QStringLiteral("small.bin")) >= 0);
    QVERIFY(window.RowOf(QStringLiteral("renamed.bin")) >= 0);
    window.UndoStack().undo();
    QVERIFY(window.RowOf(QStringLiteral("middle.bin")) >= 0);
    // Redo brings back the rename but not the removal. At the save the added file and the rename
    // are in effect, and small.bin is still there.
    window.UndoStack().redo();
    // Nothing is written before Save.
    QVERIFY(EntryBytes(fixture.Path) == before);

    window.SaveAction->trigger(); // Ctrl+S
    QVERIFY2(window.Errors.isEmpty(), qPrintable(window.Errors.join('\n')));
    QVERIFY(!window.IsModified());
    const auto after = EntryBytes(fixture.Path);
    QVERIFY(after.at("new.bin") == added);
    QVERIFY(after.at("renamed.bin") == before.at("middle.bin"));
    QVERIFY(after.at("small.bin") == before.at("small.bin")); // its removal was undone
    QVERIFY(after.at("large.bin") == before.at("large.bin"));
    QVERIFY(after.at("inner.mix") == before.at("inner.mix"));
    // A rename must replace the entry, not add a second one under the new name.
    QVERIFY(!after.count("middle.bin"));
    const TMixArchive now = ReadMix(TFileSource(ToLibraryPath(fixture.Path)));
    // The user chose no options for the save, so the encrypted layout has to come from the archive
    // that was opened.
    QCOMPARE(now.Layout, old.Layout);
    // The value is optional, and comparing it with a filled true also fails when the saved archive
    // has no checksum at all.
    QCOMPARE(now.ChecksumMatches, std::optional<bool>(true));
    // The window shows the archive as saved, offsets and all.
    QVERIFY(window.Rows()[size_t(window.RowOf(QStringLiteral("new.bin")))].Offset.has_value());
}

void ArchiveWindowTests::RefusedEditsChangeNothing()
{
    TArchiveFixture fixture;
    TTestArchiveWindow window;
    window.OpenArchive(fixture.Path);
    QVERIFY_THROWS_EXCEPTION(EMixError, window.AddFiles({fixture.AddFile("small.bin", {1, 2})}));
    // Names are compared without regard to case, so LARGE.BIN clashes with large.bin even though
    // the spelling differs.
    QVERIFY_THROWS_EXCEPTION(
        EMixError, window.RenameEntry(window.RowOf(QStringLiteral("small.bin")), QStringLiteral("LARGE.BIN")));
    // A name of blanks only counts as no name.
    QVERIFY_THROWS_EXCEPTION(EMixError, window.RenameEntry(0, QStringLiteral("  ")));
    // Every refusal has to come before a step is pushed. A step left behind would mark the archive
    // as changed and give the user an undo that does nothing.
    QCOMPARE(window.UndoStack().count(), 0);
    // Through the menu, the refusal is a message.
    window.FilesToAdd = {fixture.AddFile("large.bin", {3})};
    // The action takes its files from AskFilesToAdd. The same error that AddFiles throws to a
    // direct caller is caught here and handed to ShowError.
    window.AddAction->trigger();
    QCOMPARE(window.Errors.size(), 1);
    QVERIFY(window.Errors[0].contains(QStringLiteral("already holds")));
}

void ArchiveWindowTests::NestedArchiveSavesBackIntoItsHolder()
{
    TArchiveFixture fixture;
    const auto outerBefore = EntryBytes(fixture.Path);
    TTestArchiveWindow window;
    // The entry's name is simply appended to the path of the file that holds it; the window and
    // EntryBytes both accept this form.
    const QString inner = fixture.Path + QStringLiteral("/inner.mix");
    window.OpenArchive(inner);
    QVERIFY(window.windowTitle().contains(QStringLiteral("game.mix \u25B8 inner.mix")));
    window.AddFiles({fixture.AddFile("added.shp", Bytes(20, 4))});
    window.Save();
    QVERIFY(window.Errors.isEmpty());
    const auto innerAfter = EntryBytes(inner);
    QVERIFY(innerAfter.at("added.shp") == Bytes(20, 4));
    QVERIFY(innerAfter.count("deep.shp"));
    // The inner archive has grown by an entry, so the holder had to be written anew around it. All
    // its other entries must keep their bytes, wherever they now lie.
    const auto outerAfter = EntryBytes(fixture.Path);
    for (const auto &[name, bytes] : outerBefore)
        if (name != "inner.mix")
            QVERIFY2(outerAfter.at(name) == bytes, name.c_str());
}

void ArchiveWindowTests::ExtractSelectedAndAll()
{
    TArchiveFixture fixture;
    TTestArchiveWindow window;
    window.OpenArchive(fixture.Path);
    const QString folder = FromLibraryPath(fixture.Dir.File("out"));
    window.SelectRows({window.RowOf(QStringLiteral("large.bin"))});
    QCOMPARE(window.SelectedRows().size(), size_t(1));
    // The test does not create the folder, so extracting has to.
    window.Folder = folder;
    window.ExtractAction->trigger();
    QFile large(folder + QStringLiteral("/large.bin"));
    QVERIFY(large.open(QIODevice::ReadOnly));
    QCOMPARE(large.readAll().size(), qsizetype(fixture.Large.size()));
    // Only the selected row may be written.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/small.bin")));

    const QString all = FromLibraryPath(fixture.Dir.File("all"));
    // An empty list of rows means every entry. The result has one path for each file written, so
    // it must match the number of top-level rows.
    const QStringList written = window.Extract({}, all);
    QCOMPARE(written.size(), window.Table->topLevelItemCount());
    for (const char *name : {"small.bin", "middle.bin", "inner.mix"})
        QVERIFY2(QFileInfo::exists(all + QLatin1Char('/') + QString::fromLatin1(name)), name);
}

void ArchiveWindowTests::DragOutAndDropIn()
{
    TArchiveFixture fixture;
    TTestArchiveWindow window;
    window.OpenArchive(fixture.Path);
    // The caller owns the returned data, hence the unique_ptr.
    const std::unique_ptr<QMimeData> dragged(
        window.DragMimeData({window.RowOf(QStringLiteral("small.bin")), window.RowOf(QStringLiteral("large.bin"))}));
    QVERIFY(dragged);
    QCOMPARE(dragged->urls().size(), 2);
    // The links must lead to real files that can be read by now, since a drop target opens them by
    // path.
    for (const QUrl &url : dragged->urls()) {
        QFile file(url.toLocalFile());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(url.toString()));
        const QByteArray bytes = file.readAll();
        // The expected bytes are chosen by file name, so the order of the links does not matter.
        const std::vector<uint8_t> &expected =
            url.fileName() == QStringLiteral("small.bin") ? fixture.Small : fixture.Large;
        QVERIFY(bytes == QByteArray(reinterpret_cast<const char *>(expected.data()), qsizetype(expected.size())));
    }
    // With no rows there is nothing to drag, and the result is null, not empty data.
    QVERIFY(!window.DragMimeData({}));

    // Files dropped on the window are added, as one step.
    QMimeData dropped;
    dropped.setUrls(
        {QUrl::fromLocalFile(fixture.AddFile("one.shp", {1})), QUrl::fromLocalFile(fixture.AddFile("two.shp", {2}))});
    window.DropFiles(dropped);
    QVERIFY2(window.Errors.isEmpty(), qPrintable(window.Errors.join(QLatin1Char('\n'))));
    QVERIFY(window.RowOf(QStringLiteral("one.shp")) >= 0);
    QVERIFY(window.RowOf(QStringLiteral("two.shp")) >= 0);
    QCOMPARE(window.UndoStack().count(), 1);
}

void ArchiveWindowTests::CheckReportsDamage()
{
    TArchiveFixture fixture;
    TTestArchiveWindow window;
    window.OpenArchive(fixture.Path);
    // An empty report means that no damage was found.
    QVERIFY(window.CheckReport().isEmpty());
    window.CheckAction->trigger();
    QVERIFY(window.Messages.last().startsWith(QStringLiteral("No damage")));

    std::vector<uint8_t> cut = MakeMix({Named("a.bin", Bytes(8, 1)), Named("b.bin", Bytes(30, 2))}, TMixWriteOptions{});
    // Ten bytes are cut off the end while the directory still describes the full contents, so the
    // archive reaches past the end of its file.
    cut.resize(cut.size() - 10);
    const QString damaged = fixture.AddFile("cut.mix", cut);
    window.OpenArchive(damaged);
    QVERIFY(!window.CheckReport().isEmpty());
    window.CheckAction->trigger();
    QVERIFY(window.Messages.last().startsWith(QStringLiteral("Damage in cut.mix")));
    // An archive the editor refuses is left as it was, with the reason shown.
    window.AddFiles({fixture.AddFile("c.bin", {1})});
    window.SaveAction->trigger();
    QCOMPARE(window.Errors.size(), 1);
    // The failed save must not mark the edits as saved, or closing the window would drop them
    // without a question.
    QVERIFY(window.IsModified());
}

void ArchiveWindowTests::CloseAsksAboutUnsavedEdits_data()
{
    // The answer travels as an int, which spares the enum a registration with Qt's type system,
    // and is cast back in the test.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");
    // Cancel keeps the window open and the file unchanged, discard closes without writing, and
    // save writes first and then closes.
    QTest::newRow("cancel") << int(TFrmArchive::TCloseAnswer::Cancel) << false << false;
    QTest::newRow("discard") << int(TFrmArchive::TCloseAnswer::Discard) << true << false;
    QTest::newRow("save") << int(TFrmArchive::TCloseAnswer::Save) << true << true;
}

void ArchiveWindowTests::CloseAsksAboutUnsavedEdits()
{
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, written);
    TArchiveFixture fixture;
    TTestArchiveWindow window;
    window.OpenArchive(fixture.Path);
    window.show();
    QVERIFY(window.close()); // nothing to ask about
    QCOMPARE(window.CloseQuestions, 0);
    // The first close only hid the window, which is a local variable here, so it can be shown
    // again and edited.
    window.show();
    window.RemoveEntries({window.RowOf(QStringLiteral("large.bin"))});
    window.CloseAnswer = static_cast<TFrmArchive::TCloseAnswer>(answer);
    QCOMPARE(window.close(), closes);
    QCOMPARE(window.CloseQuestions, 1);
    // The edit removed large.bin, so its absence from the file is the sign that the save took
    // place.
    QCOMPARE(EntryBytes(fixture.Path).count("large.bin") == 0, written);
}

void ArchiveWindowTests::NewArchiveForGame()
{
    TTempDir dir;
    TTestArchiveWindow window;
    TMixWriteOptions options;
    options.Game = TMixGame::TD;
    const QString path = FromLibraryPath(dir.File("made.mix"));
    // The archive is written at once, without a Save, as reading it from disk below shows.
    window.NewArchive(path, options);
    QCOMPARE(window.ArchivePath(), path);
    const TMixArchive made = ReadMix(TFileSource(ToLibraryPath(path)));
    QCOMPARE(made.Layout, TMixLayout::TD);
    options.Game = TMixGame::RA2;
    options.Encrypt = true;
    options.Checksum = true;
    // The path is the same as before, so this also covers replacing an archive that exists.
    window.NewArchive(path, options);
    const TMixArchive encrypted = ReadMix(TFileSource(ToLibraryPath(path)));
    QCOMPARE(encrypted.Layout, TMixLayout::Encrypted);
    QVERIFY(encrypted.Flags & MixFlagChecksum);
}

void ArchiveWindowTests::OpenedFromMenuAndOpenDialog()
{
    TArchiveFixture fixture;
    TDataFixture data;
    QDir().mkpath(data.Path(QStringLiteral("SHPs")));
    TFileHandlerFixture window(data.Folders());
    window.Dialogs.ArchiveToOpen = fixture.Path;
    window.Actions.OpenArchive->trigger();
    QVERIFY(window.Dialogs.Errors.isEmpty());
    QCOMPARE(window.Files.ArchiveWindows().size(), 1);
    TFrmArchive *archive = window.Files.ArchiveWindows().front();
    QCOMPARE(archive->ArchivePath(), fixture.Path);
    QVERIFY(archive->close());
    // The closed window is deleted later, by an event that the test's missing event loop would not
    // deliver, so it is sent by hand. The archive pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.Files.ArchiveWindows().isEmpty());
    // A file that is no archive is refused with its message, no window.
    window.Dialogs.ArchiveToOpen = fixture.AddFile("not.mix", {1, 2, 3});
    window.Actions.OpenArchive->trigger();
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QVERIFY(window.Files.ArchiveWindows().isEmpty());

    // The open dialog's context menu on an archive asks for the window.
    TTestOpenDialog dialog(data.Folders());
    dialog.OpenFolder(FromLibraryPath(fixture.Dir.Path()));
    const int row = dialog.RowOf(QStringLiteral("game.mix"));
    QVERIFY(row >= 0);
    // The row that leads to the parent folder has no menu.
    QVERIFY(!dialog.ContextMenuFor(dialog.RowOf(QStringLiteral(".."))));
    QMenu *menu = dialog.ContextMenuFor(row);
    QVERIFY(menu);
    // The spy has to be connected before the action runs, as it records only later signals.
    QSignalSpy asked(&dialog, &TFrmOpen::OpenArchiveRequested);
    // The test relies on the item that opens the archive being first in the menu.
    menu->actions().front()->trigger();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.front().front().toString(), fixture.Path);
    // The dialog hands the menu over to its caller, who deletes it.
    delete menu;
}

// Defines main and runs the private slots as tests. The moc output is included below because the
// class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(ArchiveWindowTests)
#include "ArchiveWindowTests.moc"
