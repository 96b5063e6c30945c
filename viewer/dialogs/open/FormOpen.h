// SPDX-License-Identifier: MIT
#pragma once

#include "DataFolders.h"
#include "FolderBox.h"
#include "LoadedSprite.h"
#include "OpenListModel.h"
#include "OpenPreviewPanel.h"
#include "ThumbnailWorker.h"

#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace korvane::viewer {

// The open dialog: browses folders, lists the folders and the sprite files of
// the current folder as thumbnails, previews the selected sprite animated and
// lets its game and sprite type be chosen. Made once at start-up and kept for
// the whole run; the current folder persists between showings, and every
// showing rebuilds the list (and so the thumbnails).
//
// Folders are absolute paths. A location without a path (the folder box's
// "Computer") lists nothing and disables Up; the root "/" has no ".." item and
// Up disabled there too. Folders come first, then the files with a sprite
// extension in any letter case, each group in natural name order; hidden
// entries are listed like the others.
//
// The caller shows the dialog modally; afterwards Accepted() tells whether it
// was closed by "Ok" or a double-click on a sprite file, SelectedPath() names
// the file, PressedGame() and SelectedType() are the game and sprite type
// chosen in the preview, and TakeSelectedSprite() hands over the sprite the
// preview loaded, so the file is not read again.
//
// Thumbnails are made by a worker on threads of its own (TThumbnailWorker)
// for the cells that are painted, and painted from the model's cache once
// they arrive; until then a cell shows the checker. Leaving a folder cancels
// what is still to be made for it. The model changes on the GUI thread only:
// a file that turns out not to be a sprite leaves the list when its result
// arrives, a file that passes the sniffing but can't be loaded gets an empty
// thumbnail whose tooltip gives the error.
//
// Every handler is a plain method; errors in handlers (a folder that can't be
// entered, a palette file that can't be read) go to ShowErrorMessage and the
// dialog carries on. Nothing thrown while an item is drawn leaves the paint
// event.
class TFrmOpen : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize InitialSize{670, 468};

    // The set-up, then the start folder SHPs/ below the data folders. When
    // that can't be entered the dialog starts in the working folder and
    // StartError() holds the reason, for the caller to report.
    explicit TFrmOpen(TDataFolders folders = TDataFolders::OfApplication(), QWidget *parent = nullptr);
    ~TFrmOpen() override;

    // --- results and state -------------------------------------------------------
    bool Accepted() const { return m_accepted; }
    const QString &SelectedPath() const { return m_selectedPath; }
    const QString &CurrentFolder() const { return m_currentFolder; }
    const QString &ListedFolder() const { return m_listedFolder; }
    const QString &StartError() const { return m_startError; }
    int PressedGame() const { return Preview->PressedGame(); }
    int SelectedType() const { return Preview->SelectedType(); }
    TOpenListModel &Items() { return m_items; }
    TThumbnailWorker &Thumbnails() { return m_thumbnails; }
    const TThumbnailWorker &Thumbnails() const { return m_thumbnails; }
    const QImage &CheckerBackground() const { return m_checkerBackground; }
    // Picture 0: a closed folder; picture 1: a folder with an upward arrow;
    // picture 2: an archive.
    const std::array<QImage, 3> &PngImageCollection() const { return m_folderPictures; }
    // The row of the item with this caption, -1 when there is none.
    int RowOf(const QString &caption) const;
    // The most pixel memory a load or a picture of a thumbnail or of the
    // preview may ask for (DefaultPixelMemoryLimit unless set); a file beyond
    // it is one that can't be loaded. Thumbnails already made stay.
    void SetPixelMemoryLimit(uint64_t bytes);
    // The sprite the preview loaded for SelectedPath(), exactly as
    // LoadFromFile returned it (the preview's game, type and palette are not
    // left in it), handed over once: later calls give none until another
    // file is previewed. None when nothing is selected or its load failed.
    std::optional<TLoadedSprite> TakeSelectedSprite();

    // --- browsing ------------------------------------------------------------------
    // Before each showing: Accepted cleared, the list rebuilt, no selection.
    void FormShow();
    // Makes path the current folder and lists it. A path that is not absolute
    // is a virtual location: empty list, Up disabled, current folder kept.
    // EFileError when the folder can't be entered (list and folder unchanged).
    void OpenFolder(const QString &path);
    // Rebuilds the list for the current folder unless it is listed already.
    void FillFileList();
    // The items of the current folder: ".." (except at the root), the other
    // folders, the archives, then the sprite files. In an archive: "..", the
    // archives inside it, its sprites, then its other entries (greyed, with
    // their type). EFileError when it can't be listed.
    std::vector<TOpenListItem> ReadFolderEntries() const;
    // Archives are entered as folders: an archive file (named .mix, .mmx or
    // .yro in any letter case), or a path through archives ("a/tibsun.mix/
    // cache.mix"), the "folder" of their entries.
    static bool IsArchiveFileName(const QString &name);
    static bool IsArchiveLocation(const QString &path);
    // The folder box: an entry picked / Enter pressed in its edit field.
    void ShellComboBoxChange(int index);
    void ShellComboBoxKeyPress();
    void UpFolderButtonClick();
    // Selects one row (-1: none), as a click would.
    void SelectRow(int row);
    void SHPListItemSelectionsChanged();
    // Double-click, or Enter in the list: opens the selected sprite file or
    // enters the selected folder.
    void SHPListDblClick();
    void FileNameEditChange();
    void OkButtonClick();
    void CloseButtonClick();

    // --- thumbnails --------------------------------------------------------------------
    // Draws the picture of item row into rect: the folder picture, or the
    // checker with the sprite's cached thumbnail over it. A sprite file
    // without one asks the worker for it. Changes no item; never throws.
    void SHPListItemImageDraw(QPainter &painter, int row, const QRect &rect);
    // A thumbnail from the worker: cached (the cache trimmed to its bound
    // around the rows on screen), or the item hidden when the file is not a
    // sprite.
    void ThumbnailMade(int slot, const TThumbnailResult &result);
    // Runs the events until every thumbnail asked for has arrived (tests,
    // benchmarks); whether they did within timeoutMs.
    bool WaitForThumbnails(int timeoutMs = 30000);
    // Releases every cached thumbnail (the cache keeps its slots).
    void FreeThumbnails();
    // The first and last rows whose cells are on screen; (0, -1) when none.
    std::pair<int, int> RowsOnScreen() const;

    TFolderBox *ShellComboBox;
    QToolButton *UpFolderButton;
    QListView *SHPList;
    TOpenPreviewPanel *Preview;
    QLineEdit *FileNameEdit;
    QPushButton *OkButton;
    QPushButton *CloseButton;

    // The context menu of the list: "Open Archive" on an archive item
    // (OpenArchiveRequested with its path). Null elsewhere.
    QMenu *ContextMenuFor(int row);

signals:
    // The archive at path is to be opened in the archive window.
    void OpenArchiveRequested(const QString &path);

public slots:
    void done(int result) override;

protected:
    // Shows an error in a message box; tests override it.
    virtual void ShowErrorMessage(const QString &text);
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLayout();
    void ConnectHandlers();
    QString PathInFolder(const QString &name) const;
    std::vector<TOpenListItem> ReadArchiveEntries() const;
    // Replaces the items: the thumbnails still to be made for the old ones are
    // cancelled, and the view starts at the top.
    void ReplaceItems(std::vector<TOpenListItem> items);
    template <class F> void Guarded(F &&f);

    TDataFolders m_folders;
    TOpenListModel m_items;
    TThumbnailWorker m_thumbnails;
    QImage m_checkerBackground;
    std::array<QImage, 3> m_folderPictures;
    bool m_accepted = false;
    QString m_selectedPath;
    QString m_currentFolder;
    QString m_listedFolder;
    QString m_startError;
};

} // namespace korvane::viewer
