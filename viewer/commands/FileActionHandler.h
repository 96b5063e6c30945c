// SPDX-License-Identifier: MIT
#pragma once

#include "DataFolders.h"
#include "Document.h"
#include "LoadedSprite.h"
#include "SHP.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace korvane::viewer {

class TFrmArchive;
class TFrmImport_SpriteMap;
class TFrmOpen;
class TFrmSaveOptions;
class TMainActions;
class TMainDialogs;

// Game and sprite type chosen outside the sprite (in the open dialog).
struct TSpriteKind {
    TGame Game = TD;
    TSpriteType SpriteType = stAnimation;
};

// The File menu's commands that bring a sprite into the document and write
// it out: Open (and a dropped file, the file named on the command line),
// Save, Save As, Import > Sprite Map, and the save question that guards every
// command that drops the sprite on screen. It works on the document, asks
// through TMainDialogs and runs the window's dialogs it is given (all kept
// by the caller, made once); it never touches a panel. Save is enabled while
// the document holds a sprite from a file that is modified.
//
// Each action runs behind the error boundary (Guarded): an exception ends
// the command and is shown through the dialogs; the methods themselves raise
// their errors to the caller, as described.
class TFileActionHandler : public QObject {
    Q_OBJECT
public:
    TFileActionHandler(TDocument &document, TMainDialogs &dialogs, TDataFolders folders, TFrmOpen &openDialog,
                       TFrmSaveOptions &saveOptions, TFrmImport_SpriteMap &importSpriteMap, TMainActions &actions,
                       QObject *parent = nullptr);

    // --- a sprite into the document -----------------------------------------
    // Readies a sprite before the document takes it: game and type from
    // fromOpenDialog when given, and the automatic palette choice (recorded
    // in file.PaletteName), unless the sprite brought its own palette.
    // Returns the error of a palette file that can't be read (empty when
    // none), which the caller raises once the sprite is on screen.
    QString PrepareSprite(TSHP &sprite, TSpriteFile &file, std::optional<TSpriteKind> fromOpenDialog) const;
    // A new document: the sprite and its file record (the old ones and the
    // history are dropped), readied by PrepareSprite. Without a file record
    // the sprite is one made in memory (TSpriteFile's defaults). Errors of
    // the palette choice are raised after the sprite is on screen.
    void SetCurrentSprite(TSHP sprite, std::optional<TSpriteKind> fromOpenDialog = std::nullopt);
    void SetCurrentSprite(TSHP sprite, TSpriteFile file, std::optional<TSpriteKind> fromOpenDialog = std::nullopt);
    // The same as one step of the history named name (an import, a test
    // sprite): Undo brings the sprite before back. Right after the user
    // discarded the changes of that sprite (SaveOrDiscardChanges), the
    // history is dropped instead, so no Undo brings the discarded change back.
    void ReplaceSpriteUndoably(TSHP sprite, TSpriteFile file, const QString &name);

    // --- the save question ----------------------------------------------------
    // Before the sprite on screen is dropped (Open, Import, Make test sprite,
    // a dropped file, closing the window): when the document is modified,
    // asks "Save changes to NAME?". Returns whether to go on: unmodified,
    // Discard, or Save and the save completed. Cancel, or a save that was
    // cancelled or failed (reported), leaves the document as it was.
    bool SaveOrDiscardChanges();

    // --- opening --------------------------------------------------------------
    // Loads a file (LoadFromFile) and makes its sprite a new document with
    // the file record of the load: the file name, the layout found, from the
    // file (unmodified), the load's warnings. It asks nothing: the commands
    // that call it ask the save question first. A file that can't
    // be read, or that no reader accepts, leaves the sprite on screen as it
    // was and is reported in a message box naming the file; returns false then.
    // Game and type from the open dialog when given (see PrepareSprite).
    bool OpenFile(const QString &path, std::optional<TSpriteKind> fromOpenDialog = std::nullopt);
    // OpenFile for a file already read (the open dialog's preview): the same
    // checks and messages, without reading it again.
    bool OpenLoaded(TLoadedSprite loaded, std::optional<TSpriteKind> fromOpenDialog = std::nullopt);
    // Open: the save question, then the open dialog, then the chosen file
    // with the game and sprite type chosen in the dialog's preview. The
    // sprite the preview loaded is taken over, so the file is read once.
    void AskAndOpenSprite();
    // File > Open Archive (and "Open Archive" in the open dialog's context
    // menu): the archive window over the archive at path, a window of its
    // own that closes itself. Returns it (EFileError / EMixError when the
    // archive can't be read; no window then).
    TFrmArchive *OpenArchiveWindow(const QString &path);
    // The archive windows open now.
    QList<TFrmArchive *> ArchiveWindows() const;
    // A file dropped on the window: the save question, then OpenFile.
    void OpenDropped(const QString &path);
    // The file named on the command line ("korvane FILE"): opened once the
    // event loop runs, as OpenFile does behind the error boundary, so a
    // failure shows its message box over the window, which stays empty. An
    // empty name opens nothing.
    void OpenStartFile(const QString &path);
    // The name filters of the sprite extensions, e.g. "*.shp", for a file
    // dialog that matches them in any letter case.
    static QStringList SpriteNameFilters();

    // --- saving ---------------------------------------------------------------
    // Save: the save routine with the document's file name. A sprite from an
    // archive asks "Save into ARCHIVES?" first: Save into Archive writes it
    // back into its entry (SaveIntoArchive), Save As File is Save As, Cancel
    // writes nothing. Returns whether the sprite was written.
    bool SaveSprite();
    // Writes the sprite, in its own layout with the writer options of its
    // file record, into the archive entry it came from (the library's
    // WriteIntoArchivePath: every other entry kept as it was; a nested
    // archive rewritten inside the one holding it). A write that fails is
    // shown as "Could not save into ARCHIVES." with the reason, the archive
    // unchanged and the sprite still unsaved; returns false then.
    bool SaveIntoArchive();
    // What writes the bytes into an archive entry (the library call unless
    // set; tests put a failing one here).
    using TArchiveWriter = std::function<void(const std::string &path, std::span<const uint8_t> bytes)>;
    void SetArchiveWriter(TArchiveWriter writer) { m_archiveWriter = std::move(writer); }
    // Save As: asks for a file name (preset with the document's file when it
    // exists, else the name last given), then the save routine. Returns
    // whether the sprite was written.
    bool SaveSpriteAs();
    // The save routine: shows the Save Options dialog with path proposed and
    // layout preset (by default the document's own, OwnLayout); on "Save"
    // writes the sprite under the dialog's file name in the layout chosen
    // there (SaveToFile). TS/RA2: with the dialog's compression mode and
    // force flags. TD/RA1: in the dialog's TD/RA1 mode.
    // A completed save makes the document's file record that of the file
    // written: its name and layout, saved and from the file, the writer
    // options used. A TD/RA1 sprite is written in the TS/RA2 layout only
    // when the user agrees, and any sprite is written over its own file in
    // the other layout only when the user agrees. A document without a
    // layout (ffNone) is reported in a message and nothing is written.
    // Returns whether the sprite was written. Failures of the writer
    // (EFileError, a sprite the layout can't hold, ...) are raised with the
    // old file and the file record left as they were.
    bool SaveSpriteWithOptions(const QString &path, std::optional<TFileFormat> layout = std::nullopt);
    // The layout a document is saved in unless the user picks another: ffTD
    // for a sprite of the TD/RA1 layout, ffTS for any other.
    static TFileFormat OwnLayout(const TSpriteFile &file);
    // The layout Save As proposes to the Save Options dialog: the sprite's
    // own, unless the save dialog's filter chose another.
    TFileFormat SaveAsLayout() const { return m_saveAsLayout; }
    // path with ".shp" appended when its file name has no extension.
    static QString WithDefaultExtension(const QString &path);

    // --- File > Import --------------------------------------------------------
    // File > Import > Sprite Map: asks for the picture, loads it into the
    // import dialog (a picture that is not 8-bit gives NotEightBitMessage) and
    // on "Import" puts the sprite cut from it on screen as the step "Import
    // Sprite Map": TS, "Unit", the picture's colours as embedded palette,
    // named after the file with ".shp" (SpriteMapSpriteName), never saved
    // (Save stays disabled until Save As). Asks the save question first.
    void ImportSpriteMap();

    // The folder the file dialogs of Save As, exports and imports start in:
    // beside the sprite's own file when it has one, else the folder a file
    // was last chosen in or opened from, else the user's home folder (never
    // the program's data folders, which may be hidden or not the user's).
    QString DialogFolder() const;
    // Remembers the folder of a file chosen in a file dialog or opened.
    void NoteFolderUsed(const QString &path);

private:
    void UpdateSaveEnabled();
    bool ConfirmLayoutConversion(const TSpriteFile &file, const QString &target);
    bool ConfirmReplacingOwnLayout(const TSpriteFile &file, const QString &target);
    bool SaveInTDLayout(const QString &target);

    TDocument &m_document;
    TMainDialogs &m_dialogs;
    TDataFolders m_folders;
    TFrmOpen &m_openDialog;
    TFrmSaveOptions &m_saveOptions;
    TFrmImport_SpriteMap &m_importSpriteMap;
    TMainActions &m_actions;
    QString m_saveDialogName;        // the name the save dialog showed last
    bool m_changesDiscarded = false; // the last save question was answered Discard
    QString m_lastFolder;            // where a file was last chosen or opened
    TFileFormat m_saveAsLayout = ffTS;
    TArchiveWriter m_archiveWriter;
    QList<TFrmArchive *> m_archiveWindows;
};

} // namespace korvane::viewer
