// SPDX-License-Identifier: MIT
// Archives in the window: the open dialog enters them as folders, a sprite
// opened from one names it in the title and Save writes it back into its
// entry.
#include "ArchivePath.h"
#include "Errors.h"
#include "FileActionHandler.h"
#include "HandlerTestSupport.h"
#include "Load.h"
#include "MainActions.h"
#include "Mix.h"
#include "MixWrite.h"
#include "OpenDialogSupport.h"

#include <QUndoStack>
#include <QtTest>

#include <map>

using namespace korvane::viewer;

// Qt Test runs each private slot as a test, except those ending in _data, which supply the rows
// that the slot of the same name fetches. The tests share no state: each builds its own folder of
// files, so their order doesn't matter. They drive the open dialog, the whole window or File's
// handler alone, then read the archive again from disk to see what a save really did. The two
// Corpus tests skip themselves when the corpus isn't there.
class ArchiveBrowseTests : public QObject {
    Q_OBJECT

private slots:
    void FolderListsArchivesWithFolders();
    void BrowsesIntoNestedArchivesAndBack();
    void ThumbnailsAndPreviewOfEntries();
    void SaveWritesBackIntoNestedEntry_data();
    void SaveWritesBackIntoNestedEntry();
    void SaveQuestionCancelAndSaveAsFile();
    void ArchiveThatCannotBeWrittenLeavesSpriteUnsaved();
    void CorpusArchivesBrowse();
    void CorpusSaveIntoArchive_data();
    void CorpusSaveIntoArchive();
};

namespace {

// The entry with this ID has no name, so lists, titles and paths show the ID itself as eight hex
// digits, 1A2B3C4D.
constexpr uint32_t UnnamedId = 0x1A2B3C4D;

std::vector<uint8_t> PaletteBytes()
{
    // 768 bytes make 256 colours of three parts. The values run from 0 to 63 and start again, so
    // byte 64 is 0.
    std::vector<uint8_t> bytes(768);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i % 64);
    return bytes;
}

// The bytes are taken by value and moved on, so a caller can pass a temporary without a second
// copy. Id keeps its default, as the name identifies the entry.
TMixNewEntry Named(const char *name, std::vector<uint8_t> bytes)
{
    TMixNewEntry e;
    e.Name = name;
    e.Bytes = std::move(bytes);
    return e;
}

// SHPs/ with a folder, a loose sprite and outer.mix (encrypted, with a
// checksum), which holds inner.mix (a sprite by name, one by ID), a sprite, a
// sprite without a name and a palette.
struct TArchiveFolder {
    // Data owns the folder on disk that Root and Outer point into, so those paths are of use only
    // while this object lives. A test therefore keeps it as a local for its whole run.
    TDataFixture Data;
    QString Root, Outer;
    explicit TArchiveFolder(bool encrypt = true)
    {
        Root = Data.Path(QStringLiteral("SHPs"));
        QDir(Root).mkpath(QStringLiteral("Sub"));
        Data.AddFile(QStringLiteral("SHPs/loose.shp"), MakeSpriteFile(4, 4, 1));
        Data.AddFile(QStringLiteral("SHPs/notes.txt"), {'x'});
        // The same entry goes into both archives below. Its ID alone doesn't tell the two apart,
        // only the path through the archives does.
        TMixNewEntry byId;
        byId.Id = UnnamedId;
        byId.Bytes = MakeSpriteFile(5, 5, 2);
        // The inner archive is built in memory, because it becomes the plain bytes of an entry in
        // the outer one.
        const std::vector<uint8_t> inner =
            MakeMix({Named("inner.shp", MakeSpriteFile(6, 6, 3)), byId}, TMixWriteOptions{});
        TMixWriteOptions options;
        // With encrypt false the checksum still makes the outer archive a flagged one, so the save
        // test covers both layouts from this one fixture.
        options.Encrypt = encrypt;
        options.Checksum = true;
        Outer = Root + QStringLiteral("/outer.mix");
        WriteMix(ToLibraryPath(Outer),
                 {Named("unit.shp", MakeSpriteFile(8, 8, 2)), Named("inner.mix", inner), byId,
                  Named("unittem.pal", PaletteBytes())},
                 options);
        // Archives in any letter case and the other extensions are archives too.
        Data.AddFile(QStringLiteral("SHPs/Second.MMX"), MakeMix({Named("a.shp", MakeSpriteFile(2, 2, 1))}, {}));
    }
};

// The list as "D:" folder, "A:" archive, "F<slot>:" sprite, "E:" other entry.
QStringList Listed(TFrmOpen &dialog)
{
    QStringList items;
    for (int row = 0; row < dialog.Items().Count(); ++row) {
        const TOpenListItem &item = dialog.Items().Item(row);
        switch (item.Kind) {
        case TOpenItemKind::Folder:
            items << QStringLiteral("D:") + item.Caption;
            break;
        case TOpenItemKind::Archive:
            items << QStringLiteral("A:") + item.Caption;
            break;
        case TOpenItemKind::SpriteFile:
            // The slot number is part of the text, so a comparison of lists also checks which
            // thumbnail belongs to which sprite.
            items << QStringLiteral("F%1:").arg(item.ImageIndex) + item.Caption;
            break;
        case TOpenItemKind::Entry:
            items << QStringLiteral("E:") + item.Caption;
            break;
        }
    }
    return items;
}

// A failed QVERIFY2 in here marks the test as failed but returns from this helper alone; the
// calling test goes on with the dialog where it was.
void Enter(TFrmOpen &dialog, const QString &caption)
{
    const int row = dialog.RowOf(caption);
    QVERIFY2(row >= 0, qPrintable(caption));
    // The double click handler is given no row, so the row has to be selected before it is called.
    dialog.SelectRow(row);
    dialog.SHPListDblClick();
}

// Every entry's bytes by ID, nested archives' entries as "ID/ID".
std::map<std::string, std::vector<uint8_t>> EntryBytes(const std::string &file)
{
    // Nested entries are read through this same source, so it has to stay open until the whole
    // walk is done.
    const TFileSource source(file);
    const TMixArchive archive = ReadMix(source);
    std::map<std::string, std::vector<uint8_t>> bytes;
    // A lambda can't name itself, so it gets itself as its first argument to be able to recurse.
    const auto add = [&](const auto &self, const TMixArchive &a, const std::string &prefix) -> void {
        for (const TMixEntry &e : a.Entries) {
            // A nested archive is stored twice over: once as the bytes of its own entry and once
            // entry by entry below it. One changed sprite in a nested archive thus shows up under
            // two keys, the archive's and "archive/sprite".
            bytes[prefix + FormatMixId(e.Id)] = ReadEntryBytes(source, e);
            if (e.Archive)
                self(self, *e.Archive, prefix + FormatMixId(e.Id) + "/");
        }
    };
    add(add, archive, "");
    return bytes;
}

// A pixel of the sprite that lies in its frame's box: frame, x, y.
struct TDrawnPixel {
    int Frame = 0, X = 0, Y = 0;
    // Reads the same place in another copy of the sprite, such as the one loaded again after a
    // save.
    uint8_t In(const TSHP &sprite) const { return sprite.GetPixelIndex(Frame, X, Y); }
};

// Changes the first pixel of the document's first frame with a box to index
// 99, as one undoable step.
TDrawnPixel Draw(TDocument &document)
{
    // When no frame has a box this stays at frame 0 and pixel 0, 0, and SetCanvasPixel then
    // throws, since nothing lies inside an empty box.
    TDrawnPixel at;
    const TSHP &sprite = *document.Sprite();
    for (int f = 0; f < sprite.FrameCount(); ++f)
        if (sprite.GetFrame(f).Width > 0 && sprite.GetFrame(f).Height > 0) {
            // The box's top left corner in canvas coordinates, which is what SetCanvasPixel and
            // GetPixelIndex take.
            at = {f, sprite.GetFrame(f).X, sprite.GetFrame(f).Y};
            break;
        }
    document.Edit(QStringLiteral("Draw"), [&](TSHP &s) { SetCanvasPixel(s, at.Frame, at.X, at.Y, 99); });
    document.MarkModified();
    return at;
}

// Opens path in the window and draws (Draw).
TDrawnPixel OpenAndDraw(TTestWindow &window, const QString &path)
{
    // A path that doesn't open gives a pixel of zeros and no test failure here; the caller's later
    // checks have to notice it.
    if (!window.Files().OpenFile(path))
        return {};
    const TDrawnPixel at = Draw(window.Document());
    // Draw changes the document directly, so the title is brought up to date here before a test
    // looks for its asterisk.
    window.UpdateTitle();
    return at;
}

// The same through File's handler over a document.
TDrawnPixel OpenAndDraw(TFileHandlerFixture &fixture, const QString &path)
{
    if (!fixture.Files.OpenFile(path))
        return {};
    return Draw(fixture.Document);
}

} // namespace

void ArchiveBrowseTests::FolderListsArchivesWithFolders()
{
    TArchiveFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    // The groups come in a fixed order: folders, archives, then sprites. "outer.mix" before
    // "Second.MMX" shows that letter case doesn't count in the sorting, as a capital S would
    // otherwise come first. The text file isn't listed at all.
    QCOMPARE(Listed(dialog),
             (QStringList{QStringLiteral("D:.."), QStringLiteral("D:Sub"), QStringLiteral("A:outer.mix"),
                          QStringLiteral("A:Second.MMX"), QStringLiteral("F0:loose.shp")}));
    QVERIFY(!dialog.PngImageCollection()[2].isNull());
    QVERIFY(dialog.PngImageCollection()[2] != dialog.PngImageCollection()[0]);
}

void ArchiveBrowseTests::BrowsesIntoNestedArchivesAndBack()
{
    TArchiveFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    Enter(dialog, QStringLiteral("outer.mix"));
    QCOMPARE(dialog.CurrentFolder(), folder.Outer);
    QCOMPARE(dialog.ShellComboBox->currentText(), folder.Outer);
    QVERIFY(dialog.UpFolderButton->isEnabled());
    // Inside an archive the other entries follow the sprites. Slots count sprites only, so the
    // first one is 0 although it is in row 2. The name list isn't among the entries the fixture
    // passes in; it comes from writing the archive.
    QCOMPARE(Listed(dialog), (QStringList{QStringLiteral("D:.."), QStringLiteral("A:inner.mix"),
                                          QStringLiteral("F0:unit.shp"), QStringLiteral("F1:1A2B3C4D (TS sprite)"),
                                          QStringLiteral("E:local mix database.dat (name list)"),
                                          QStringLiteral("E:unittem.pal (palette)")}));
    // The other entries are greyed and can't be opened.
    const QModelIndex palette = dialog.Items().index(dialog.RowOf(QStringLiteral("unittem.pal (palette)")));
    QVERIFY(palette.data(Qt::ForegroundRole).isValid());
    dialog.SelectRow(palette.row());
    QVERIFY(dialog.SelectedPath().isEmpty());
    QVERIFY(!dialog.OkButton->isEnabled());
    // A double click on such an entry must leave the dialog where it is, which the next line
    // checks.
    dialog.SHPListDblClick();
    QCOMPARE(dialog.CurrentFolder(), folder.Outer);

    Enter(dialog, QStringLiteral("inner.mix"));
    const QString inner = folder.Outer + QStringLiteral("/inner.mix");
    QCOMPARE(dialog.CurrentFolder(), inner);
    QCOMPARE(dialog.ShellComboBox->currentText(), inner);
    QCOMPARE(Listed(dialog), (QStringList{QStringLiteral("D:.."), QStringLiteral("F0:inner.shp"),
                                          QStringLiteral("F1:1A2B3C4D (TS sprite)"),
                                          QStringLiteral("E:local mix database.dat (name list)")}));
    // An unnamed sprite is selected by its ID in the path.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("1A2B3C4D (TS sprite)")));
    // The path ends in the bare ID; the note in brackets belongs to the caption alone.
    QCOMPARE(dialog.SelectedPath(), inner + QStringLiteral("/1A2B3C4D"));
    QVERIFY(dialog.OkButton->isEnabled());

    // ".." and Up lead back out, one archive at a time.
    Enter(dialog, QStringLiteral(".."));
    QCOMPARE(dialog.CurrentFolder(), folder.Outer);
    dialog.UpFolderButtonClick();
    QCOMPARE(dialog.CurrentFolder(), folder.Root);
    // Back in the folder the archive is in row 2 again, after ".." and "Sub".
    QCOMPARE(dialog.RowOf(QStringLiteral("outer.mix")), 2);

    // A typed path through archives goes there too.
    dialog.ShellComboBox->setEditText(inner);
    // The typed path crosses both archives in one step, without outer.mix being entered first.
    dialog.ShellComboBoxKeyPress();
    QCOMPARE(dialog.CurrentFolder(), inner);
    QVERIFY(dialog.Errors.isEmpty());
}

void ArchiveBrowseTests::ThumbnailsAndPreviewOfEntries()
{
    TArchiveFolder folder;
    TTestOpenDialog dialog(folder.Data.Folders());
    dialog.OpenFolder(folder.Outer + QStringLiteral("/inner.mix"));
    DrawAllItems(dialog);
    // The archive holds three entries, but the name list takes no slot. Drawing all items comes
    // first, as the loop below expects every thumbnail to be made.
    QCOMPARE(dialog.Items().ThumbnailCount(), 2);
    for (int slot = 0; slot < 2; ++slot) {
        const TThumbnail &thumbnail = dialog.Items().Thumbnail(slot);
        QVERIFY(thumbnail.Made);
        QVERIFY2(thumbnail.Error.isEmpty(), qPrintable(thumbnail.Error));
        QVERIFY(!thumbnail.Image.isNull());
        QVERIFY(dialog.Items().Item(dialog.Items().RowOfSlot(slot)).Visible);
    }
    // The preview loads the entry alone, animated over its frames.
    dialog.SelectRow(dialog.RowOf(QStringLiteral("inner.shp")));
    QCOMPARE(dialog.SelectedPath(), folder.Outer + QStringLiteral("/inner.mix/inner.shp"));
    // The result is optional, so it is checked before use. Three frames and a width of 6 are the
    // values inner.shp was made with, which tells it from the unnamed sprite of 5 x 5 with two
    // frames.
    std::optional<TLoadedSprite> taken = dialog.TakeSelectedSprite();
    QVERIFY(taken);
    QCOMPARE(taken->Loaded.Sprite.FrameCount(), 3);
    QCOMPARE(taken->Loaded.Sprite.Width, 6);
}

void ArchiveBrowseTests::SaveWritesBackIntoNestedEntry_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("archives");
    QTest::addColumn<QString>("title");
    // The archives column holds the full chain from the outer file on, as the save question shows
    // it, while the title names just the archive directly around the sprite. The title's bracket
    // stays open because the test adds "*]" or "]" according to whether the sprite is changed.
    QTest::newRow("nested, encrypted outer")
        << true << QStringLiteral("inner.mix/inner.shp") << QStringLiteral("outer.mix \u25B8 inner.mix")
        << QStringLiteral("[inner.mix \u25B8 inner.shp");
    QTest::newRow("by ID, flagged outer") << false << QStringLiteral("1A2B3C4D") << QStringLiteral("outer.mix")
                                          << QStringLiteral("[outer.mix \u25B8 1A2B3C4D");
}

void ArchiveBrowseTests::SaveWritesBackIntoNestedEntry()
{
    QFETCH(bool, encrypt);
    QFETCH(QString, entry);
    QFETCH(QString, archives);
    QFETCH(QString, title);
    TArchiveFolder folder(encrypt);
    const std::string outer = ToLibraryPath(folder.Outer);
    // Taken before the window opens anything, so that it can be compared with the archive after
    // the save.
    const auto before = EntryBytes(outer);
    TTestWindow window(folder.Data.Folders());
    const QString path = folder.Outer + QLatin1Char('/') + entry;
    OpenAndDraw(window, path);
    QVERIFY(window.windowTitle().contains(title + QStringLiteral("*]")));
    QVERIFY(window.Actions().Save->isEnabled());

    window.Actions().Save->trigger();
    // Comparing the whole list checks both the text and that the question was asked exactly once.
    QCOMPARE(window.Dialogs.ArchiveSaveQuestions, QStringList{archives});
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join('\n')));
    QVERIFY(!window.Document().IsModified());
    QVERIFY(window.windowTitle().contains(title + QStringLiteral("]")));
    // Saving into an entry must not bring up the save options.
    QCOMPARE(window.Dialogs.SaveOptionsShown, 0);

    // The entry has the new sprite; every other entry (and the name lists)
    // keeps its bytes; the layout and the checksum are kept.
    const TLoadResult back = LoadSpriteFromPath(ToLibraryPath(path));
    QCOMPARE(back.Sprite.GetPixelIndex(0, 0, 0), uint8_t(99));
    const auto after = EntryBytes(outer);
    QCOMPARE(after.size(), before.size());
    // The key is built as EntryBytes builds it. Names are hashed into IDs first, since entries are
    // stored by ID.
    const std::string changed =
        entry.startsWith(QStringLiteral("inner.mix"))
            ? FormatMixId(MixId("inner.mix", TMixHash::TS)) + "/" + FormatMixId(MixId("inner.shp", TMixHash::TS))
            : FormatMixId(UnnamedId);
    // For a nested entry this is the part before the slash, the archive around it, whose bytes
    // change along with the sprite. Without a slash, find gives npos and substr returns the whole
    // key, so both strings are the same.
    const std::string changedArchive = changed.substr(0, changed.find('/'));
    for (const auto &[id, bytes] : before) {
        // The key is looked for first because at() would throw, and the message here names the
        // lost entry.
        QVERIFY2(after.count(id), id.c_str());
        if (id != changed && id != changedArchive)
            QVERIFY2(after.at(id) == bytes, id.c_str());
    }
    QVERIFY(after.at(changed) != before.at(changed));
    const TFileSource source(outer);
    const TMixArchive archive = ReadMix(source);
    QCOMPARE(archive.Layout, encrypt ? TMixLayout::Encrypted : TMixLayout::Flagged);
    // The optional has to hold true: an empty one would mean that the save had dropped the
    // checksum.
    QCOMPARE(archive.ChecksumMatches, std::optional<bool>(true));
    // Finding an entry by its name shows that it can still be reached that way after the rewrite.
    QVERIFY(archive.Find("unittem.pal"));
    QVERIFY(!archive.Damaged());

    // Undo works as for a file: the sprite is changed from what was saved.
    window.Document().UndoStack().undo();
    QVERIFY(window.Document().IsModified());
    QVERIFY(window.windowTitle().contains(title + QStringLiteral("*]")));
}

void ArchiveBrowseTests::SaveQuestionCancelAndSaveAsFile()
{
    TArchiveFolder folder;
    // The whole file is kept in memory, so the last check can compare every byte after both saves.
    const QByteArray original = [&] {
        QFile f(folder.Outer);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TFileHandlerFixture window(folder.Data.Folders());
    OpenAndDraw(window, folder.Outer + QStringLiteral("/unit.shp"));
    window.Dialogs.ArchiveSaveAnswer = TMainDialogs::TArchiveSaveAnswer::Cancel;
    // Cancel counts as not saved: the call returns false and the change stays pending, which lets
    // the same document be saved again below.
    QVERIFY(!window.Files.SaveSprite());
    QVERIFY(window.Document.IsModified());

    // Save As File proposes the entry's name beside the archive.
    window.Dialogs.ArchiveSaveAnswer = TMainDialogs::TArchiveSaveAnswer::AsFile;
    const QString file = folder.Root + QStringLiteral("/unit.shp");
    window.Dialogs.PathToSave = file;
    QVERIFY(window.Files.SaveSprite());
    // The preset is compared as a list, so the file dialog must have come up once, and not for the
    // cancelled save.
    QCOMPARE(window.Dialogs.SavePresets, QStringList{file});
    QVERIFY(!window.Document.IsModified());
    // The document now belongs to the loose file and no longer to the entry in the archive.
    QCOMPARE(FromLibraryPath(window.Document.File().FileName), file);
    QCOMPARE(LoadFromFile(ToLibraryPath(file)).Sprite.GetPixelIndex(0, 0, 0), uint8_t(99));
    // Neither touched the archive.
    QFile f(folder.Outer);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll() == original);
}

void ArchiveBrowseTests::ArchiveThatCannotBeWrittenLeavesSpriteUnsaved()
{
    // A write that the file system refuses (read-only, a read-only medium:
    // root passes the permission bits, so the refusal comes from the writer
    // seam), and an archive the writer refuses itself (entries that run past
    // its end).
    TArchiveFolder folder;
    TTestWindow window(folder.Data.Folders());
    OpenAndDraw(window, folder.Outer + QStringLiteral("/unit.shp"));
    // The replaced writer throws in place of writing. The checks below want its text in the
    // message to the user, after the name of the archive.
    window.Files().SetArchiveWriter([](const std::string &path, std::span<const uint8_t>) {
        throw EFileError("Cannot write \"" + path + "\". Read-only file system");
    });
    QVERIFY(!window.Files().SaveSprite());
    QCOMPARE(window.Dialogs.Errors.size(), 1);
    QVERIFY(window.Dialogs.Errors[0].startsWith(QStringLiteral("Could not save into outer.mix.")));
    QVERIFY(window.Dialogs.Errors[0].contains(QStringLiteral("Read-only file system")));
    // A failed save must keep the change marked as unsaved, in the document and in the title, or
    // the user could close the window and lose it.
    QVERIFY(window.Document().IsModified());
    QVERIFY(window.windowTitle().contains(QStringLiteral("*]")));

    std::vector<uint8_t> cut =
        MakeMix({Named("a.shp", MakeSpriteFile(4, 4, 1)), Named("b.shp", MakeSpriteFile(9, 9, 3))}, TMixWriteOptions{});
    // With its last 10 bytes gone the file is shorter than its index says. The sprite a.shp still
    // has to open, or there would be nothing to save.
    cut.resize(cut.size() - 10);
    const QString damaged = folder.Data.AddFile(QStringLiteral("SHPs/cut.mix"), cut);
    const QByteArray original(reinterpret_cast<const char *>(cut.data()), qsizetype(cut.size()));
    // A new window is used because the first one still has its unsaved sprite and the writer that
    // throws.
    TTestWindow second(folder.Data.Folders());
    OpenAndDraw(second, damaged + QStringLiteral("/a.shp"));
    QVERIFY(!second.Files().SaveSprite());
    QCOMPARE(second.Dialogs.Errors.size(), 1);
    QVERIFY2(second.Dialogs.Errors[0].contains(QStringLiteral("it is not changed")),
             qPrintable(second.Dialogs.Errors[0]));
    QVERIFY(second.Document().IsModified());
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Here the real writer is in place, so equal bytes show that it refused before it changed the
    // file.
    QVERIFY(f.readAll() == original);
}

void ArchiveBrowseTests::CorpusArchivesBrowse()
{
    const std::optional<std::string> corpus = CorpusDir();
    if (!corpus || !QDir(FromLibraryPath(*corpus) + QStringLiteral("/mix")).exists())
        QSKIP("no corpus");
    TDataFixture data;
    // The dialog starts in this folder, which stays empty; the corpus folder is opened afterwards.
    QDir().mkpath(data.Path(QStringLiteral("SHPs")));
    TTestOpenDialog dialog(data.Folders());
    const QString mix = FromLibraryPath(*corpus) + QStringLiteral("/mix");
    dialog.OpenFolder(mix);
    for (const QString &name : QDir(mix).entryList({QStringLiteral("*.mix")}, QDir::Files)) {
        QVERIFY2(dialog.RowOf(name) >= 0, qPrintable(name));
        QCOMPARE(dialog.Items().Item(dialog.RowOf(name)).Kind, TOpenItemKind::Archive);
        dialog.OpenFolder(mix + QLatin1Char('/') + name);
        // The sprites listed are the archive's own (not those of nested ones).
        const std::string path = ToLibraryPath(mix + QLatin1Char('/') + name);
        const TFileSource source(path);
        const TMixArchive archive = ReadMix(source);
        // Only the top level of entries is counted. Sprites of nested archives are listed when
        // those are entered, in the loop further down.
        const auto sprites = std::count_if(archive.Entries.begin(), archive.Entries.end(), [](const TMixEntry &e) {
            return e.Type == TMixEntryType::ShpTD || e.Type == TMixEntryType::ShpTS;
        });
        QCOMPARE(dialog.Items().ThumbnailCount(), int(sprites));
        DrawAllItems(dialog);
        for (int slot = 0; slot < dialog.Items().ThumbnailCount(); ++slot) {
            const TThumbnail &thumbnail = dialog.Items().Thumbnail(slot);
            QVERIFY(thumbnail.Made);
            QVERIFY2(!thumbnail.Image.isNull(), qPrintable(name + QStringLiteral(": ") + thumbnail.Error));
        }
        for (const TMixEntry &e : archive.Entries)
            if (e.Archive) {
                // A nested archive's caption is its name, or its ID when it has none, and the path
                // in the dialog uses the same text.
                const QString nested = QString::fromStdString(e.Name.empty() ? FormatMixId(e.Id) : e.Name);
                Enter(dialog, nested);
                QCOMPARE(dialog.CurrentFolder(), mix + QLatin1Char('/') + name + QLatin1Char('/') + nested);
                QVERIFY(dialog.Items().ThumbnailCount() > 0);
                // Each nested archive is left again, because the next one can be found only in the
                // outer archive's list.
                Enter(dialog, QStringLiteral(".."));
            }
        // The next round looks for its archive in the folder's list, so the dialog has to be back
        // there.
        dialog.OpenFolder(mix);
    }
    QVERIFY2(dialog.Errors.isEmpty(), qPrintable(dialog.Errors.join('\n')));
}

void ArchiveBrowseTests::CorpusSaveIntoArchive_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("entry");
    // An entry without a slash lies directly in the archive; the nested row has one, and the test
    // takes the number of changes it expects from that.
    QTest::newRow("encrypted with checksum") << QStringLiteral("cache.mix") << QStringLiteral("97E9DF77");
    QTest::newRow("nested") << QStringLiteral("expand37.mix") << QStringLiteral("ecache37.mix/sgicon.shp");
    QTest::newRow("td layout") << QStringLiteral("cc1.mix") << QStringLiteral("5tnk.shp");
}

void ArchiveBrowseTests::CorpusSaveIntoArchive()
{
    QFETCH(QString, archive);
    QFETCH(QString, entry);
    const std::optional<std::string> corpus = CorpusDir();
    if (!corpus || !QFileInfo::exists(FromLibraryPath(*corpus) + QStringLiteral("/mix/") + archive))
        QSKIP("no corpus");
    TDataFixture data;
    const QString copy = data.AddFile(QStringLiteral("SHPs/") + archive, {});
    // AddFile is called for the path it returns. Its empty file has to go again, since QFile::copy
    // doesn't overwrite an existing one.
    QFile::remove(copy);
    QVERIFY(QFile::copy(FromLibraryPath(*corpus) + QStringLiteral("/mix/") + archive, copy));
    // The copy takes over the permissions of the corpus file, which may be read-only, and the save
    // has to be able to write it.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    const auto before = EntryBytes(ToLibraryPath(copy));
    const TMixArchive old = ReadMix(TFileSource(ToLibraryPath(copy)));

    TFileHandlerFixture window(data.Folders());
    const QString path = copy + QLatin1Char('/') + entry;
    const TDrawnPixel drawn = OpenAndDraw(window, path);
    // OpenAndDraw doesn't fail the test when the path can't be opened, so the sprite is checked
    // before it is used.
    QVERIFY(window.Document.Sprite());
    const int frames = window.Document.Sprite()->FrameCount();
    // The save goes through the action, as from the menu, so the link between action and handler
    // is tested as well.
    window.Actions.Save->trigger();
    QVERIFY2(window.Dialogs.Errors.isEmpty(), qPrintable(window.Dialogs.Errors.join('\n')));
    QVERIFY(!window.Document.IsModified());

    const TLoadResult back = LoadSpriteFromPath(ToLibraryPath(path));
    QCOMPARE(back.Sprite.FrameCount(), frames);
    // Corpus sprites may have empty first frames or boxes away from the corner, so the place Draw
    // returned is read and not simply pixel 0, 0.
    QCOMPARE(drawn.In(back.Sprite), uint8_t(99));
    const TArchivePath where = ResolveArchivePath(ToLibraryPath(path));
    const auto after = EntryBytes(ToLibraryPath(copy));
    QCOMPARE(after.size(), before.size());
    // For "ecache37.mix/sgicon.shp" two keys differ, the sprite's and that of ecache37.mix around
    // it; for an entry at the top level just one.
    int changed = 0;
    for (const auto &[id, bytes] : before)
        if (after.at(id) != bytes)
            ++changed;
    // The entry, and the nested archive around it when there is one.
    QCOMPARE(changed, entry.contains(QLatin1Char('/')) ? 2 : 1);
    const TMixArchive now = ReadMix(TFileSource(ToLibraryPath(copy)));
    QCOMPARE(now.Layout, old.Layout);
    QCOMPARE(now.Flags, old.Flags);
    // Compared with the old value and not with true, since an archive may have no checksum, and
    // then it must not gain one.
    QCOMPARE(now.ChecksumMatches, old.ChecksumMatches);
    QCOMPARE(now.Entries.size(), old.Entries.size());
    QVERIFY(where.InArchive);
}

// This supplies main with the application object that widgets need. The include after it brings in
// the meta-object code, which a class with Q_OBJECT in a source file requires.
QTEST_MAIN(ArchiveBrowseTests)
#include "ArchiveBrowseTests.moc"
