// SPDX-License-Identifier: MIT
#pragma once

#include "Mix.h"
#include "MixWrite.h"

#include <QMainWindow>
#include <QMimeData>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::viewer {

// One entry of the archive as the window shows it, with the edits not yet
// saved applied.
struct TArchiveRow {
    std::string Name; // empty when no name list knows it
    uint32_t Id = 0;
    TMixEntryType Type = TMixEntryType::Unknown;
    uint64_t Size = 0;
    // The offset in the archive as saved; none for an entry added or
    // replaced since.
    std::optional<uint32_t> Offset;
    std::string File; // added or replaced: the file its bytes come from
    // The entry read as an archive (shown as a tree below its row).
    std::shared_ptr<TMixArchive> Nested;

    // The name, or the ID as 8 hexadecimal digits: how edits name it.
    std::string Target() const { return Name.empty() ? FormatMixId(Id) : Name; }
};

// The archive window: the entries of one archive (a file, or an archive
// inside one, "a/tibsun.mix/cache.mix") as a table sortable by name or ID,
// type, size and offset, nested archives as a tree below their row. Add
// Files, Replace, Rename and Remove are each one step of the window's own
// undo stack and change nothing on disk until Save (Ctrl+S), which writes
// them all through the library's archive editor (the other entries keep
// their bytes, the name list, checksum and encryption stay); an archive
// inside another is written back into it. Extract writes entries to a
// folder, Check shows the damage report, New Archive makes an empty one for
// a game. Closing with edits not saved asks first. Files dropped on the
// window are added; entries dragged out of the table are files.
//
// Every handler is a plain method that tests call; the questions go through
// the virtual Ask* and Show* methods, which tests override.
class TFrmArchive : public QMainWindow {
    Q_OBJECT
public:
    enum class TCloseAnswer { Save, Discard, Cancel };
    enum Column { NameColumn, TypeColumn, SizeColumn, OffsetColumn };

    explicit TFrmArchive(QWidget *parent = nullptr);
    ~TFrmArchive() override;

    // Reads the archive at path (a file or a path through archives) and
    // shows it; the undo stack starts empty. EFileError / EMixError when it
    // can't be read (the window unchanged).
    void OpenArchive(const QString &path);
    // Writes an empty archive at path made for the options' game, with its
    // encryption and checksum, and opens it.
    void NewArchive(const QString &path, const TMixWriteOptions &options);

    const QString &ArchivePath() const { return m_path; }
    const std::vector<TArchiveRow> &Rows() const { return m_rows; }
    // The row whose name or ID is target (any case), -1 when none.
    int RowOf(const QString &target) const;
    QUndoStack &UndoStack() { return m_undo; }
    bool IsModified() const { return !m_undo.isClean(); }

    // --- edits (one undo step each; EMixError when refused) -------------------
    // Adds each file as an entry named by its file name (an 8-digit name
    // stands for that ID). Refused when an ID is taken.
    void AddFiles(const QStringList &files);
    void ReplaceEntry(int row, const QString &file);
    void RenameEntry(int row, const QString &name);
    void RemoveEntries(std::vector<int> rows);

    // Writes the edits into the archive and reads it again; the undo stack
    // is clean then. Failures are raised with the archive unchanged.
    void Save();
    // Extracts the rows given (all when empty) into folder; the files written.
    QStringList Extract(const std::vector<int> &rows, const QString &folder);
    // The rows as files for a drag out of the window: extracted into a
    // temporary folder of the window's, listed as URLs. Null for no rows.
    QMimeData *DragMimeData(const std::vector<int> &rows);
    // Files dropped on the window: the local files among the URLs added (a
    // refusal shown as an error).
    void DropFiles(const QMimeData &data);
    // The damage report of the archive as saved, one line each; empty when
    // none.
    QStringList CheckReport() const;
    // With edits not saved: asks, and saves on Save. Whether to go on.
    bool MayClose();

    // The rows selected in the table (top-level ones), in row order.
    std::vector<int> SelectedRows() const;
    void SelectRows(const std::vector<int> &rows);

    QTreeWidget *Table;
    QAction *SaveAction, *AddAction, *ReplaceAction, *RenameAction, *RemoveAction, *ExtractAction, *ExtractAllAction,
        *CheckAction, *NewAction, *UndoAction, *RedoAction;

protected:
    virtual void ShowError(const QString &text);
    virtual void ShowMessage(const QString &text);
    virtual TCloseAnswer AskSaveChanges();
    virtual QStringList AskFilesToAdd();
    virtual QString AskReplacement();
    virtual QString AskNewName(const QString &current);
    virtual QString AskFolder();
    // The path and options of New Archive; nothing when cancelled.
    virtual std::optional<std::pair<QString, TMixWriteOptions>> AskNewArchive();

    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class TEditCommand;
    void BuildWindow();
    void Refill();
    void UpdateTitle();
    void UpdateActions();
    uint32_t IdOf(const std::string &nameOrId, std::string &name) const;
    void Push(const QString &text, std::vector<TMixEdit> edits, std::vector<TArchiveRow> rows);
    template <class F> void Guarded(F &&f);

    QString m_path;
    TMixHash m_hash = TMixHash::TS;
    std::vector<TArchiveRow> m_rows;
    std::vector<TMixEdit> m_edits;
    std::vector<std::string> m_damage;
    QUndoStack m_undo;
    std::unique_ptr<QTemporaryDir> m_dragFolder;
    int m_drags = 0;
};

} // namespace korvane::viewer
