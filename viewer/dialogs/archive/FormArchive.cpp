// SPDX-License-Identifier: MIT
#include "FormArchive.h"

#include "ArchiveNames.h"
#include "ArchivePath.h"
#include "DataFolders.h"
#include "Errors.h"
#include "FileWrite.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUndoCommand>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace korvane::viewer {

namespace {

// Shows the entries of a mix archive in a table and collects edits to them until Save writes them.
// m_rows is what the table shows and m_edits is the list of pending steps that leads there from
// the file, so the two must change together. Each edit works on copies of both and hands them to
// Push, whose undo command swaps them in and rebuilds the table. Save applies m_edits to the file
// and opens it again, which empties the edits and the undo history. Errors are thrown by the
// working methods and shown by Guarded at the actions and drops.
constexpr int RowRole = Qt::UserRole + 1;
// Holds the number behind a Size or Offset text, so that 9 sorts before 10. The other columns
// don't set it and are compared as text.
constexpr int SortRole = Qt::UserRole + 2;

// Sorts numbers as numbers and names in any letter case.
class TEntryItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // An item outside a tree has no sort column to ask for, so column 0 is used.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, SortRole), b = other.data(column, SortRole);
        if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong)
            return a.toLongLong() < b.toLongLong();
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

QString TypeText(TMixEntryType type)
{
    return QString::fromLatin1(MixEntryTypeName(type));
}

// Fills the four columns alike for entries of the archive and of archives nested in it. An entry
// without a name shows its formatted ID, and one without an offset is not in the file yet.
void FillItem(QTreeWidgetItem &item, const std::string &name, uint32_t id, TMixEntryType type, uint64_t size,
              std::optional<uint32_t> offset)
{
    item.setText(TFrmArchive::NameColumn, QString::fromStdString(name.empty() ? FormatMixId(id) : name));
    item.setText(TFrmArchive::TypeColumn, TypeText(type));
    item.setText(TFrmArchive::SizeColumn, QString::number(size));
    item.setData(TFrmArchive::SizeColumn, SortRole, qlonglong(size));
    item.setTextAlignment(TFrmArchive::SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    item.setText(TFrmArchive::OffsetColumn, offset ? QString::number(*offset) : QStringLiteral("(new)"));
    // New entries sort as -1, before an entry at offset 0.
    item.setData(TFrmArchive::OffsetColumn, SortRole, qlonglong(offset ? int64_t(*offset) : -1));
    item.setTextAlignment(TFrmArchive::OffsetColumn, Qt::AlignRight | Qt::AlignVCenter);
    if (name.empty())
        item.setToolTip(TFrmArchive::NameColumn, QStringLiteral("No name list names this entry; shown by its ID."));
}

// Goes down through archives within archives; an entry without an Archive ends the branch. These
// items get no RowRole, because the rows of m_rows are the top level only, and the grey name sets
// them apart.
void AddNested(QTreeWidgetItem &parent, const TMixArchive &archive)
{
    for (const TMixEntry &e : archive.Entries) {
        auto *child = new TEntryItem(&parent);
        FillItem(*child, e.Name, e.Id, e.Type, e.Size, e.Offset);
        child->setForeground(TFrmArchive::NameColumn, QColor(0x60, 0x60, 0x60));
        if (e.Archive)
            AddNested(*child, *e.Archive);
    }
}

// The table: rows dragged out become the files of their entries, extracted
// for the drag by the window.
class TEntryTable : public QTreeWidget {
public:
    TEntryTable(TFrmArchive &window, QWidget *parent) : QTreeWidget(parent), m_window(window) {}

protected:
    QStringList mimeTypes() const override { return {QStringLiteral("text/uri-list")}; }
    // The items passed in are not used. SelectedRows gives the rows behind them and leaves out
    // nested entries, which have no row of their own.
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &) const override
    {
        // An exception must not pass through Qt's drag code, so a failed extraction ends here.
        try {
            return m_window.DragMimeData(m_window.SelectedRows());
        } catch (const std::exception &) {
            return nullptr; // nothing to drag; the drag does not start
        }
    }

private:
    TFrmArchive &m_window;
};

} // namespace

// One edit of the window: the rows and the pending edits before and after.
class TFrmArchive::TEditCommand : public QUndoCommand {
public:
    // The state before is copied from the window in this constructor, so the command must be made
    // while the window still holds the old lists.
    TEditCommand(TFrmArchive &window, const QString &text, std::vector<TMixEdit> edits, std::vector<TArchiveRow> rows)
        : QUndoCommand(text), m_window(window), m_editsBefore(window.m_edits), m_rowsBefore(window.m_rows),
          m_editsAfter(std::move(edits)), m_rowsAfter(std::move(rows))
    {
    }
    // QUndoStack::push calls this at once, so it makes the edit the first time as well as
    // repeating it after an undo.
    void redo() override { Apply(m_editsAfter, m_rowsAfter); }
    void undo() override { Apply(m_editsBefore, m_rowsBefore); }

private:
    // Puts both whole lists in place, so undo needs no inverse for each kind of edit. The table is
    // derived from the rows and is built anew each time.
    void Apply(const std::vector<TMixEdit> &edits, const std::vector<TArchiveRow> &rows)
    {
        m_window.m_edits = edits;
        m_window.m_rows = rows;
        m_window.Refill();
    }
    TFrmArchive &m_window;
    std::vector<TMixEdit> m_editsBefore;
    std::vector<TArchiveRow> m_rowsBefore;
    std::vector<TMixEdit> m_editsAfter;
    std::vector<TArchiveRow> m_rowsAfter;
};

// BuildWindow must come before UpdateTitle and UpdateActions, since the latter reaches through the
// action pointers that it sets.
TFrmArchive::TFrmArchive(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmArchive"));
    resize(720, 480);
    setAcceptDrops(true);
    BuildWindow();
    // The star in the title follows the undo history: undoing back to the saved state raises this
    // signal too.
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this] { UpdateTitle(); });
    UpdateTitle();
    UpdateActions();
}

// The temporary folder of the drags goes with the window, together with the files extracted into
// it.
TFrmArchive::~TFrmArchive() = default;

void TFrmArchive::BuildWindow()
{
    Table = new TEntryTable(*this, this);
    Table->setObjectName(QStringLiteral("ArchiveTable"));
    Table->setHeaderLabels(
        {QStringLiteral("Name or ID"), QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Offset")});
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Table->setSortingEnabled(true);
    // Starts in the order in which the entries lie in the file.
    Table->sortByColumn(OffsetColumn, Qt::AscendingOrder);
    Table->setUniformRowHeights(true);
    Table->setAlternatingRowColors(true);
    Table->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    Table->header()->setStretchLastSection(false);
    // The context menu is made of the actions added to the table at the end of this method.
    Table->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Entries are dragged out as files; files dropped on the table go to the
    // window, which adds them.
    Table->setDragEnabled(true);
    Table->setDragDropMode(QAbstractItemView::DragOnly);
    setCentralWidget(Table);
    connect(Table, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });

    // Makes an action whose handler runs inside Guarded, so an exception becomes a message box.
    // The handler is captured by copy because it outlives this call.
    const auto make = [this](const QString &text, const QKeySequence &keys, auto handler) {
        auto *action = new QAction(text, this);
        if (!keys.isEmpty())
            action->setShortcut(keys);
        connect(action, &QAction::triggered, this, [this, handler] { Guarded(handler); });
        return action;
    };
    // Pending edits are settled first, as NewArchive replaces everything the window holds. A
    // cancel at either question leaves the window as it is.
    NewAction = make(QStringLiteral("New Archive..."), QKeySequence::New, [this] {
        if (!MayClose())
            return;
        if (auto asked = AskNewArchive())
            NewArchive(asked->first, asked->second);
    });
    SaveAction = make(QStringLiteral("Save"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Save(); });
    AddAction = make(QStringLiteral("Add Files..."), QKeySequence(Qt::Key_Insert), [this] {
        const QStringList files = AskFilesToAdd();
        if (!files.isEmpty())
            AddFiles(files);
    });
    ReplaceAction = make(QStringLiteral("Replace..."), {}, [this] {
        // Checked again although the action is enabled for one row only: rows.front() needs a row,
        // and two rows can't share one replacement file.
        const std::vector<int> rows = SelectedRows();
        if (rows.size() != 1)
            return;
        const QString file = AskReplacement();
        if (!file.isEmpty())
            ReplaceEntry(rows.front(), file);
    });
    RenameAction = make(QStringLiteral("Rename..."), QKeySequence(Qt::Key_F2), [this] {
        const std::vector<int> rows = SelectedRows();
        if (rows.size() != 1)
            return;
        const QString name = AskNewName(QString::fromStdString(m_rows[static_cast<size_t>(rows.front())].Target()));
        if (!name.isEmpty())
            RenameEntry(rows.front(), name);
    });
    RemoveAction = make(QStringLiteral("Remove"), QKeySequence::Delete, [this] { RemoveEntries(SelectedRows()); });
    ExtractAction = make(QStringLiteral("Extract Selected..."), {}, [this] {
        // The empty check matters: Extract takes an empty list to mean every row.
        const std::vector<int> rows = SelectedRows();
        if (rows.empty())
            return;
        const QString folder = AskFolder();
        if (!folder.isEmpty())
            ShowMessage(QStringLiteral("Extracted %1 file(s) into %2.").arg(Extract(rows, folder).size()).arg(folder));
    });
    // The empty list asks Extract for all rows, whatever is selected.
    ExtractAllAction = make(QStringLiteral("Extract All..."), {}, [this] {
        const QString folder = AskFolder();
        if (!folder.isEmpty())
            ShowMessage(QStringLiteral("Extracted %1 file(s) into %2.").arg(Extract({}, folder).size()).arg(folder));
    });
    CheckAction = make(QStringLiteral("Check"), {}, [this] {
        const QStringList report = CheckReport();
        ShowMessage(report.isEmpty()
                        ? QStringLiteral("No damage found in %1.").arg(TitleName(m_path))
                        : QStringLiteral("Damage in %1:\n\n").arg(TitleName(m_path)) + report.join(QLatin1Char('\n')));
    });
    // The undo stack keeps the text and enabled state of these two actions itself, so
    // UpdateActions leaves them alone.
    UndoAction = m_undo.createUndoAction(this);
    UndoAction->setShortcut(QKeySequence::Undo);
    RedoAction = m_undo.createRedoAction(this);
    RedoAction->setShortcut(QKeySequence::Redo);
    auto *close = new QAction(QStringLiteral("Close"), this);
    close->setShortcut(QKeySequence::Close);
    // Goes through closeEvent and so asks about unsaved changes.
    connect(close, &QAction::triggered, this, &QWidget::close);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&Archive"));
    file->addActions({NewAction, SaveAction});
    file->addSeparator();
    file->addActions({ExtractAction, ExtractAllAction, CheckAction});
    file->addSeparator();
    file->addAction(close);
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addActions({UndoAction, RedoAction});
    edit->addSeparator();
    edit->addActions({AddAction, ReplaceAction, RenameAction, RemoveAction});
    QToolBar *bar = addToolBar(QStringLiteral("Archive"));
    bar->setObjectName(QStringLiteral("ArchiveToolBar"));
    bar->addActions({SaveAction, UndoAction, RedoAction});
    bar->addSeparator();
    bar->addActions({AddAction, ReplaceAction, RenameAction, RemoveAction});
    bar->addSeparator();
    bar->addActions({ExtractAction, ExtractAllAction, CheckAction});
    Table->addActions({ExtractAction, ReplaceAction, RenameAction, RemoveAction});
}

// Every failure that derives from std::exception ends here as a message, so it doesn't travel on
// into Qt's event handling.
template <class F> void TFrmArchive::Guarded(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    }
}

// --- reading -------------------------------------------------------------------------

void TFrmArchive::OpenArchive(const QString &path)
{
    // The path may name an archive inside another one. The resolved place then gives the outer
    // file and the range within it; otherwise the whole file is read.
    const std::string library = ToLibraryPath(path);
    const TArchivePath where = ResolveArchivePath(library);
    const TFileSource source(where.File);
    TMixArchive archive = ReadMix(source, where.Start, where.InArchive ? where.Size : source.Size());
    // The rows are built aside, and the window's members change only after reading has succeeded.
    // A file that can't be read leaves the archive now shown, and its edits, in place.
    std::vector<TArchiveRow> rows;
    rows.reserve(archive.Entries.size());
    for (TMixEntry &e : archive.Entries)
        rows.push_back({e.Name, e.Id, e.Type, e.Size, e.Offset, {}, std::move(e.Archive)});
    m_path = path;
    // IdOf needs the archive's own hash to work out the ID of a name added or renamed later.
    m_hash = archive.Hash;
    m_rows = std::move(rows);
    // Old edits and undo steps describe the archive shown before and must not be applied to this
    // one.
    m_edits.clear();
    m_damage = MixDamageReport(archive);
    m_undo.clear();
    Refill();
    UpdateTitle();
}

void TFrmArchive::NewArchive(const QString &path, const TMixWriteOptions &options)
{
    // The empty list writes an archive without entries; opening it then puts the window in the
    // same state as any other archive.
    WriteMix(ToLibraryPath(path), {}, options);
    OpenArchive(path);
}

void TFrmArchive::Refill()
{
    // With sorting on, items would move while they are still being filled. Turning it on again
    // sorts them once, by the column chosen.
    Table->setSortingEnabled(false);
    Table->clear();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const TArchiveRow &row = m_rows[i];
        auto *item = new TEntryItem(Table);
        FillItem(*item, row.Name, row.Id, row.Type, row.Size, row.Offset);
        // Sorting moves items about, so each one carries its index in m_rows; its place in the
        // table says nothing about the row.
        item->setData(NameColumn, RowRole, int(i));
        if (!row.File.empty())
            item->setToolTip(NameColumn, QStringLiteral("From %1; written on Save.").arg(FromLibraryPath(row.File)));
        if (row.Nested)
            AddNested(*item, *row.Nested);
    }
    Table->setSortingEnabled(true);
    for (int c = TypeColumn; c <= OffsetColumn; ++c)
        Table->resizeColumnToContents(c);
    // The selection went with the old items, so the actions that depend on it are set again.
    UpdateActions();
}

void TFrmArchive::UpdateTitle()
{
    const QString name = m_path.isEmpty() ? QStringLiteral("no archive") : TitleName(m_path);
    setWindowTitle(QStringLiteral("Korvane archive - %1%2").arg(name, IsModified() ? QStringLiteral("*") : QString()));
}

// Replace and Rename work on exactly one row, Remove and Extract on one or more. Selecting only
// nested entries counts as no selection, since SelectedRows leaves them out.
void TFrmArchive::UpdateActions()
{
    const bool open = !m_path.isEmpty();
    const size_t selected = SelectedRows().size();
    SaveAction->setEnabled(open);
    AddAction->setEnabled(open);
    ReplaceAction->setEnabled(selected == 1);
    RenameAction->setEnabled(selected == 1);
    RemoveAction->setEnabled(selected > 0);
    ExtractAction->setEnabled(selected > 0);
    ExtractAllAction->setEnabled(open);
    CheckAction->setEnabled(open);
}

// Finds a row by name in any letter case, or by its ID written as FormatMixId writes it. The first
// match wins; -1 means there is none.
int TFrmArchive::RowOf(const QString &target) const
{
    const std::string wanted = ToLibraryPath(target);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (QString::fromStdString(m_rows[i].Target()).compare(target, Qt::CaseInsensitive) == 0 ||
            FormatMixId(m_rows[i].Id) == wanted)
            return int(i);
    return -1;
}

std::vector<int> TFrmArchive::SelectedRows() const
{
    std::vector<int> rows;
    // A nested item has no RowRole, and toInt() would turn that into 0, the first row. Only
    // top-level items are taken.
    for (const QTreeWidgetItem *item : Table->selectedItems())
        if (!item->parent())
            rows.push_back(item->data(NameColumn, RowRole).toInt());
    // Gives ascending indexes into m_rows, whatever order the table shows or the rows were clicked
    // in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFrmArchive::SelectRows(const std::vector<int> &rows)
{
    Table->clearSelection();
    for (int i = 0; i < Table->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = Table->topLevelItem(i);
        // Compares the stored row index, not the place i, which depends on the sorting.
        if (std::find(rows.begin(), rows.end(), item->data(NameColumn, RowRole).toInt()) != rows.end())
            item->setSelected(true);
    }
}

// --- edits ---------------------------------------------------------------------------

uint32_t TFrmArchive::IdOf(const std::string &nameOrId, std::string &name) const
{
    if (const std::optional<uint32_t> id = ParseMixId(nameOrId)) {
        name.clear();
        return *id;
    }
    name = nameOrId;
    return MixId(nameOrId, m_hash);
}

// The only way in for edits: the stack takes ownership of the command and runs its redo at once,
// so m_edits and m_rows are already the new ones when this returns.
void TFrmArchive::Push(const QString &text, std::vector<TMixEdit> edits, std::vector<TArchiveRow> rows)
{
    m_undo.push(new TEditCommand(*this, text, std::move(edits), std::move(rows)));
}

void TFrmArchive::AddFiles(const QStringList &files)
{
    if (m_path.isEmpty() || files.isEmpty())
        return;
    // All files are checked and added on copies, and Push comes last. If the third of five files
    // fails, none of them is added, and one undo takes back the whole batch.
    std::vector<TMixEdit> edits = m_edits;
    std::vector<TArchiveRow> rows = m_rows;
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (!info.isFile())
            throw EMixError("\"" + ToLibraryPath(file) + "\" is not a file that can be added.");
        const TMixNewEntry entry = MixEntryFromFile(ToLibraryPath(file));
        std::string name;
        // An entry that has only an ID is written out as text and read back by IdOf, so named and
        // unnamed entries take the same path. A name gets its ID from this archive's hash.
        const uint32_t id = IdOf(entry.Name.empty() ? FormatMixId(entry.Id) : entry.Name, name);
        // Looks through the growing copy, so two files of the same batch with the same ID are
        // caught as well.
        for (const TArchiveRow &row : rows)
            if (row.Id == id)
                throw EMixError("The archive already holds an entry with the ID " + FormatMixId(id) + " (\"" +
                                row.Target() + "\"); use Replace to give it new bytes.");
        const TFileSource bytes(ToLibraryPath(file));
        // The row has no offset and remembers its source file. That marks it as pending: the table
        // shows "(new)", and Extract copies from the file.
        TArchiveRow row{name,         id,           DetectEntryType(bytes, 0, bytes.Size()),
                        bytes.Size(), std::nullopt, ToLibraryPath(file),
                        nullptr};
        // Must come before the move on the next line, which empties the row. The edit keeps the
        // path and not the bytes, so the file is read again on Save.
        edits.push_back({TMixEdit::TKind::Add, row.Target(), {}, row.File});
        rows.push_back(std::move(row));
    }
    Push(files.size() == 1 ? QStringLiteral("Add %1").arg(QFileInfo(files.front()).fileName())
                           : QStringLiteral("Add %1 files").arg(files.size()),
         std::move(edits), std::move(rows));
}

void TFrmArchive::ReplaceEntry(int row, const QString &file)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // Opening the file first makes an unreadable one fail before anything is changed.
    const TFileSource bytes(ToLibraryPath(file));
    std::vector<TMixEdit> edits = m_edits;
    std::vector<TArchiveRow> rows = m_rows;
    TArchiveRow &entry = rows[static_cast<size_t>(row)];
    edits.push_back({TMixEdit::TKind::Replace, entry.Target(), {}, ToLibraryPath(file)});
    entry.File = ToLibraryPath(file);
    entry.Size = bytes.Size();
    entry.Type = DetectEntryType(bytes, 0, bytes.Size());
    // The old place and contents no longer apply: without an offset the row shows "(new)", and the
    // entries nested in the old bytes are dropped.
    entry.Offset.reset();
    entry.Nested.reset();
    Push(QStringLiteral("Replace %1").arg(QString::fromStdString(entry.Target())), std::move(edits), std::move(rows));
}

void TFrmArchive::RenameEntry(int row, const QString &newName)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    std::string name;
    const uint32_t id = IdOf(ToLibraryPath(newName.trimmed()), name);
    if (newName.trimmed().isEmpty())
        throw EMixError("An entry needs a name or an 8-digit ID.");
    // The row itself is skipped, so a new name that gives the same ID is accepted.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (int(i) != row && m_rows[i].Id == id)
            throw EMixError("The archive already holds an entry with the ID " + FormatMixId(id) + " (\"" +
                            m_rows[i].Target() + "\").");
    std::vector<TMixEdit> edits = m_edits;
    std::vector<TArchiveRow> rows = m_rows;
    TArchiveRow &entry = rows[static_cast<size_t>(row)];
    // Taken before the row changes, so the undo text gives the old name.
    const QString text = QStringLiteral("Rename %1").arg(QString::fromStdString(entry.Target()));
    // The edit must name the entry as it was before this rename. Later edits of the same row use
    // the new name, which is why the order of m_edits matters.
    edits.push_back({TMixEdit::TKind::Rename, entry.Target(), ToLibraryPath(newName.trimmed()), {}});
    // IdOf leaves name empty when an ID was typed, so the row is then shown by its ID.
    entry.Name = name;
    entry.Id = id;
    Push(text, std::move(edits), std::move(rows));
}

void TFrmArchive::RemoveEntries(std::vector<int> rowsToRemove)
{
    // Sorting comes first because std::unique only drops equal neighbours. Rows 3, 1, 3 become 1,
    // 3, so no entry is removed twice.
    std::sort(rowsToRemove.begin(), rowsToRemove.end());
    rowsToRemove.erase(std::unique(rowsToRemove.begin(), rowsToRemove.end()), rowsToRemove.end());
    std::erase_if(rowsToRemove, [this](int r) { return r < 0 || r >= int(m_rows.size()); });
    if (rowsToRemove.empty())
        return;
    std::vector<TMixEdit> edits = m_edits;
    std::vector<TArchiveRow> rows = m_rows;
    // From the last, so that the rows before keep their places.
    for (const int r : std::vector<int>(rowsToRemove.rbegin(), rowsToRemove.rend())) {
        edits.push_back({TMixEdit::TKind::Remove, rows[static_cast<size_t>(r)].Target(), {}, {}});
        // Removing rows 1 and 3 erases 3 first, and row 1 is still in its place. The other way
        // round, the old row 3 would have moved to 2 and the wrong one would go.
        rows.erase(rows.begin() + r);
    }
    // m_rows still holds the removed row here, because the window's list changes only inside Push.
    Push(rowsToRemove.size() == 1
             ? QStringLiteral("Remove %1").arg(QString::fromStdString(m_rows[size_t(rowsToRemove.front())].Target()))
             : QStringLiteral("Remove %1 entries").arg(rowsToRemove.size()),
         std::move(edits), std::move(rows));
}

// --- saving, extracting, checking ------------------------------------------------------

void TFrmArchive::Save()
{
    // Without pending edits nothing is written and the archive is only read again. If a step
    // fails, the exception skips the reload, so the edits stay pending and Save can be tried
    // again.
    if (m_path.isEmpty())
        return;
    if (!m_edits.empty()) {
        const std::string path = ToLibraryPath(m_path);
        if (IsArchivePath(path)) {
            // An archive inside another: edited as a file of its own, then
            // written back into the archive that holds it.
            QTemporaryDir temporary;
            if (!temporary.isValid())
                throw EFileError("Cannot make a temporary folder to write " + path + " in.");
            const std::string inner = ToLibraryPath(temporary.filePath(QStringLiteral("inner.mix")));
            // EditMix works on a file path, so the inner archive is copied out to a file first.
            // The temporary folder is deleted at the end of this block.
            WriteFileReplacing(inner, ReadPathBytes(path, uint64_t(UINT32_MAX)));
            EditMix(inner, m_edits);
            const TFileSource edited(inner);
            // The whole edited archive goes back as one entry's bytes. Until this call the outer
            // archive is untouched.
            WriteIntoArchivePath(path, edited.ReadRange(0, static_cast<size_t>(edited.Size())));
        } else {
            EditMix(path, m_edits);
        }
    }
    // The saved archive is what the next edits start from.
    OpenArchive(m_path);
}

QStringList TFrmArchive::Extract(const std::vector<int> &rows, const QString &folder)
{
    if (m_path.isEmpty())
        return {};
    // An empty list stands for all rows. Callers that mean "nothing selected" must stop before
    // they call this. The indexes are not checked and must be valid for m_rows.
    std::vector<int> wanted = rows;
    if (wanted.empty())
        for (int i = 0; i < int(m_rows.size()); ++i)
            wanted.push_back(i);
    QDir().mkpath(folder);
    TMixExtractOptions options;
    QStringList written;
    for (int r : wanted) {
        const TArchiveRow &row = m_rows[static_cast<size_t>(r)];
        // Added and replaced rows have a source file, and their bytes are not in the archive until
        // Save.
        if (!row.File.empty()) {
            // Not yet in the archive: the file it will come from.
            const std::string target = ToLibraryPath(folder) + "/" + SafeEntryFileName(row.Target());
            const TFileSource source(row.File);
            WriteFileReplacing(target, source.ReadRange(0, static_cast<size_t>(source.Size())));
            written << FromLibraryPath(target);
        } else {
            options.Only.push_back(FormatMixId(row.Id));
        }
    }
    // Entries already in the archive are gathered first, so one read of it serves them all. It
    // isn't read at all when every wanted row is pending.
    if (!options.Only.empty()) {
        const TArchivePath where = ResolveArchivePath(ToLibraryPath(m_path));
        const TFileSource source(where.File);
        const TMixArchive archive = ReadMix(source, where.Start, where.InArchive ? where.Size : source.Size());
        // Named by the names the window shows (also of entries renamed since).
        const TMixExtractResult result = ExtractMix(source, archive, ToLibraryPath(folder), options);
        for (const std::string &file : result.Written)
            written << folder + QLatin1Char('/') + FromLibraryPath(file);
    }
    // Pending files are listed before those from the archive, so the order can differ from that of
    // the rows asked for.
    return written;
}

QMimeData *TFrmArchive::DragMimeData(const std::vector<int> &rows)
{
    // Without this check an empty selection, such as one of nested entries only, would make
    // Extract write out the whole archive.
    if (rows.empty() || m_path.isEmpty())
        return nullptr;
    // Each drag gets a folder of its own, kept until the window closes: the
    // receiving program may copy the files after the drop returns.
    if (!m_dragFolder)
        m_dragFolder = std::make_unique<QTemporaryDir>();
    if (!m_dragFolder->isValid())
        throw EFileError("Cannot make a temporary folder for the dragged entries.");
    // The counter gives the folders 1, 2, 3 and so on, so a second drag of the same entry can't
    // overwrite files that a program may still be copying. Extract creates the folder.
    const QString folder = m_dragFolder->filePath(QString::number(++m_drags));
    QList<QUrl> urls;
    for (const QString &file : Extract(rows, folder))
        urls << QUrl::fromLocalFile(file);
    // Made only after the extraction, so an exception there leaves nothing to delete. The caller
    // owns the object.
    auto *data = new QMimeData;
    data->setUrls(urls);
    return data;
}

QStringList TFrmArchive::CheckReport() const
{
    // Repeats what was found when the archive was last opened; the file isn't read again, and
    // pending edits don't count.
    QStringList lines;
    for (const std::string &line : m_damage)
        lines << QString::fromStdString(line);
    return lines;
}

// Returns whether the window may drop its present archive. Both closing the window and New Archive
// ask it first.
bool TFrmArchive::MayClose()
{
    if (!IsModified())
        return true;
    switch (AskSaveChanges()) {
    case TCloseAnswer::Discard:
        return true;
    case TCloseAnswer::Cancel:
        return false;
    case TCloseAnswer::Save:
        break;
    }
    // saved becomes true only if Save returns without an exception. After a failure Guarded has
    // shown the message and the answer is false, so the edits are not lost.
    bool saved = false;
    Guarded([&] {
        Save();
        saved = true;
    });
    return saved;
}

// --- the window's events -----------------------------------------------------------------

void TFrmArchive::closeEvent(QCloseEvent *event)
{
    // An ignored event keeps the window open.
    if (MayClose())
        event->accept();
    else
        event->ignore();
}

void TFrmArchive::dragEnterEvent(QDragEnterEvent *event)
{
    // With no archive open there is nothing to add to, so the drag isn't accepted and can't be
    // dropped here.
    if (!m_path.isEmpty() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TFrmArchive::dropEvent(QDropEvent *event)
{
    DropFiles(*event->mimeData());
    event->acceptProposedAction();
}

void TFrmArchive::DropFiles(const QMimeData &data)
{
    // Links that aren't local files are left out. If none remain, AddFiles returns without making
    // an undo step.
    QStringList files;
    for (const QUrl &url : data.urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    Guarded([&] { AddFiles(files); });
}

// --- questions -----------------------------------------------------------------------------

void TFrmArchive::ShowError(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("Korvane"), text);
}

void TFrmArchive::ShowMessage(const QString &text)
{
    QMessageBox::information(this, QStringLiteral("Korvane"), text);
}

TFrmArchive::TCloseAnswer TFrmArchive::AskSaveChanges()
{
    switch (QMessageBox::question(
        this, QStringLiteral("Korvane"), QStringLiteral("Save changes to %1?").arg(TitleName(m_path)),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel)) {
    case QMessageBox::Save:
        return TCloseAnswer::Save;
    case QMessageBox::Discard:
        return TCloseAnswer::Discard;
    // Escape and a closed box count as Cancel, so the window stays open.
    default:
        return TCloseAnswer::Cancel;
    }
}

QStringList TFrmArchive::AskFilesToAdd()
{
    // An empty list when cancelled, which the Add action takes as nothing to do.
    return QFileDialog::getOpenFileNames(this, QStringLiteral("Add Files"));
}

QString TFrmArchive::AskReplacement()
{
    return QFileDialog::getOpenFileName(this, QStringLiteral("Replace With"));
}

QString TFrmArchive::AskNewName(const QString &current)
{
    // A cancelled box gives an empty text, which the Rename action ignores. A text of spaces is
    // not empty and goes on to RenameEntry, which trims it and throws.
    return QInputDialog::getText(this, QStringLiteral("Rename"), QStringLiteral("Name or 8-digit ID:"),
                                 QLineEdit::Normal, current);
}

QString TFrmArchive::AskFolder()
{
    return QFileDialog::getExistingDirectory(this, QStringLiteral("Extract Into"));
}

std::optional<std::pair<QString, TMixWriteOptions>> TFrmArchive::AskNewArchive()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("New Archive"));
    auto *form = new QFormLayout(&dialog);
    auto *game = new QComboBox(&dialog);
    game->addItems({QStringLiteral("Tiberian Dawn"), QStringLiteral("Red Alert"), QStringLiteral("Tiberian Sun"),
                    QStringLiteral("Red Alert 2")});
    // Tiberian Sun is selected at the start. The index is cast to TMixGame below, so the order of
    // these items must stay that of the enum's values.
    game->setCurrentIndex(2);
    auto *encrypt = new QCheckBox(QStringLiteral("Encrypt the index"), &dialog);
    auto *checksum = new QCheckBox(QStringLiteral("SHA-1 checksum of the body"), &dialog);
    form->addRow(QStringLiteral("Game:"), game);
    form->addRow(encrypt);
    form->addRow(checksum);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The file name is asked for only after the options were accepted. Cancelling either dialog
    // gives no value, and nothing has been written by then.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("New Archive"), QString(),
                                                      QStringLiteral("Archives (*.mix)"));
    if (path.isEmpty())
        return std::nullopt;
    // The dialog is closed but still exists until this method returns, so its boxes can be read
    // here.
    TMixWriteOptions options;
    options.Game = static_cast<TMixGame>(game->currentIndex());
    options.Encrypt = encrypt->isChecked();
    options.Checksum = checksum->isChecked();
    return std::make_pair(path, options);
}

} // namespace korvane::viewer
