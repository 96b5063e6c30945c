// SPDX-License-Identifier: MIT
#include "FileActionHandler.h"

#include "ArchiveNames.h"
#include "ArchivePath.h"
#include "Errors.h"
#include "FormArchive.h"
#include "FormImport_SpriteMap.h"
#include "FormOpen.h"
#include "FormSaveOptions.h"
#include "GamePalettes.h"
#include "Load.h"
#include "MainActions.h"
#include "MainDialogs.h"
#include "Palette.h"
#include "Save.h"
#include "SpriteMap.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <memory>
#include <utility>

namespace korvane::viewer {

namespace {

// Moves sprites between disk, archives and the document. Commands that replace the sprite call
// SaveOrDiscardChanges first and go on only when it returns true; a Discard answer is remembered
// in a flag that ReplaceSpriteUndoably uses up. Opened files pass through OpenLoaded and
// SetCurrentSprite, imports through ReplaceSpriteUndoably, and both let PrepareSprite settle game,
// type and palette. Saves work on a copy of the document's file record and hand it back with
// RecordSave after the write, so a cancelled or failed save leaves the record alone.
bool SameFile(const QString &a, const QString &b)
{
    // A path that doesn't exist has an empty canonical path. Without the test for it two missing
    // files would compare equal, and saving under a new name would look like overwriting.
    const QString realA = QFileInfo(a).canonicalFilePath();
    return !realA.isEmpty() && realA == QFileInfo(b).canonicalFilePath();
}

} // namespace

// The references are kept, not owned, so the document, the dialogs and the actions have to outlive
// the handler. The folders are the handler's own copy.
TFileActionHandler::TFileActionHandler(TDocument &document, TMainDialogs &dialogs, TDataFolders folders,
                                       TFrmOpen &openDialog, TFrmSaveOptions &saveOptions,
                                       TFrmImport_SpriteMap &importSpriteMap, TMainActions &actions, QObject *parent)
    : QObject(parent), m_document(document), m_dialogs(dialogs), m_folders(std::move(folders)),
      m_openDialog(openDialog), m_saveOptions(saveOptions), m_importSpriteMap(importSpriteMap), m_actions(actions)
{
    const auto on = [this](QAction *action, auto command) {
        connect(action, &QAction::triggered, this, [this, command] { Guarded(m_dialogs, command); });
    };
    on(actions.Open, [this] { AskAndOpenSprite(); });
    // No save question here: the archive opens in a window of its own and the document's sprite
    // stays.
    on(actions.OpenArchive, [this] {
        const QString path = m_dialogs.AskArchiveOpenName(DialogFolder());
        if (!path.isEmpty()) {
            NoteFolderUsed(path);
            OpenArchiveWindow(path);
        }
    });
    // The open dialog closes before the archive window opens over the main one.
    connect(&openDialog, &TFrmOpen::OpenArchiveRequested, this, [this](const QString &path) {
        m_openDialog.reject();
        Guarded(m_dialogs, [&] { OpenArchiveWindow(path); });
    });
    on(actions.Save, [this] { SaveSprite(); });
    on(actions.SaveAs, [this] { SaveSpriteAs(); });
    on(actions.ImportSpriteMap, [this] { ImportSpriteMap(); });
    // The Save action depends on the sprite, its file record and the modified state, so a change
    // of each one has to refresh it.
    connect(&document, &TDocument::modifiedChanged, this, &TFileActionHandler::UpdateSaveEnabled);
    connect(&document, &TDocument::fileChanged, this, &TFileActionHandler::UpdateSaveEnabled);
    connect(&document, &TDocument::spriteReplaced, this, &TFileActionHandler::UpdateSaveEnabled);
}

// Save needs a file to write back to. A sprite made in memory has none, so it leaves the action
// disabled even when modified; Save As is not restricted here.
void TFileActionHandler::UpdateSaveEnabled()
{
    // The menu item and the toolbar button share the action.
    m_actions.Save->setEnabled(m_document.Sprite() && m_document.File().FromFile && m_document.IsModified());
}

// Tries the folder of the sprite's file, then the folder used last, then the home folder. The
// first two are tested for existence, since a folder may have been removed or its drive unplugged
// since it was noted.
QString TFileActionHandler::DialogFolder() const
{
    if (m_document.Sprite() && m_document.File().FromFile) {
        // A sprite from an archive: beside the archive file.
        QString beside = QFileInfo(FileOnDisk(FromLibraryPath(m_document.File().FileName))).absolutePath();
        if (QDir(beside).exists())
            return beside;
    }
    if (!m_lastFolder.isEmpty() && QDir(m_lastFolder).exists())
        return m_lastFolder;
    return QDir::homePath();
}

// Takes the path of a file, not of a folder: "maps/a.shp" notes the absolute path of "maps". An
// empty path, as from a cancelled dialog, keeps the folder noted before.
void TFileActionHandler::NoteFolderUsed(const QString &path)
{
    if (!path.isEmpty())
        m_lastFolder = QFileInfo(path).absolutePath();
}

// --- a sprite into the document ----------------------------------------------------

QString TFileActionHandler::PrepareSprite(TSHP &sprite, TSpriteFile &file,
                                          std::optional<TSpriteKind> fromOpenDialog) const
{
    // A sprite that brought its palette keeps its own game, type and palette.
    if (sprite.EmbeddedPalette)
        return {};
    // The kind picked in the open dialog is set before the palette choice, which is made for the
    // sprite as it stands then. Without a kind the sprite's own values remain.
    if (fromOpenDialog) {
        sprite.Game = fromOpenDialog->Game;
        sprite.SpriteType = fromOpenDialog->SpriteType;
    }
    try {
        file.PaletteName = ChooseGamePalette(sprite, ToLibraryPath(m_folders.PaletteDir));
    } catch (const ESpriteError &e) {
        // The error is returned rather than thrown, so that the callers can still put the sprite
        // into the document and raise it afterwards.
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}

void TFileActionHandler::SetCurrentSprite(TSHP sprite, std::optional<TSpriteKind> fromOpenDialog)
{
    // Starts from a blank file record, for a sprite that comes with no file details.
    SetCurrentSprite(std::move(sprite), TSpriteFile{}, fromOpenDialog);
}

void TFileActionHandler::SetCurrentSprite(TSHP sprite, TSpriteFile file, std::optional<TSpriteKind> fromOpenDialog)
{
    // Has to run before the moves below, as it changes both the sprite and the palette name in the
    // record.
    const QString paletteError = PrepareSprite(sprite, file, fromOpenDialog);
    m_document.ReplaceSprite(std::move(sprite), std::move(file));
    // Raised last: the sprite is already in the document, and a caller that catches this must not
    // take it for a sprite that wasn't replaced.
    if (!paletteError.isEmpty())
        throw ESpriteError(paletteError.toLocal8Bit().toStdString());
}

// Callers ask SaveOrDiscardChanges first, because the flag read here belongs to the latest
// question. After Discard the sprite is replaced outright; otherwise the replacement becomes a
// step of the history under the given name.
void TFileActionHandler::ReplaceSpriteUndoably(TSHP sprite, TSpriteFile file, const QString &name)
{
    // Reading the flag also clears it, so one Discard answer covers one replacement and the next
    // one is undoable again.
    if (std::exchange(m_changesDiscarded, false)) {
        SetCurrentSprite(std::move(sprite), std::move(file));
        return;
    }
    const QString paletteError = PrepareSprite(sprite, file, std::nullopt);
    m_document.PushReplacement(std::move(sprite), std::move(file), name);
    if (!paletteError.isEmpty())
        throw ESpriteError(paletteError.toLocal8Bit().toStdString());
}

// --- the save question -----------------------------------------------------------------

bool TFileActionHandler::SaveOrDiscardChanges()
{
    // Drops an earlier Discard answer that was never used, for example when the import dialog was
    // cancelled after it.
    m_changesDiscarded = false;
    // Nothing to lose, so there is no question and the flag stays clear.
    if (!m_document.Sprite() || !m_document.IsModified())
        return true;
    const QString name = QFileInfo(FromLibraryPath(m_document.File().FileName)).fileName();
    switch (m_dialogs.AskSaveChanges(name)) {
    case TMainDialogs::TSaveAnswer::Discard:
        m_changesDiscarded = true;
        return true;
    case TMainDialogs::TSaveAnswer::Cancel:
        return false;
    case TMainDialogs::TSaveAnswer::Save:
        break;
    }
    // A save that fails is reported here: the caller goes on only once the
    // sprite is written.
    bool saved = false;
    // The result stays false when the save throws, but also when the user cancels one of its
    // dialogs; in both cases the caller has to stop. A sprite without a file goes to Save As,
    // since it has no place to be written back to.
    Guarded(m_dialogs, [&] { saved = m_document.File().FromFile ? SaveSprite() : SaveSpriteAs(); });
    return saved;
}

// --- opening ---------------------------------------------------------------------------

bool TFileActionHandler::OpenFile(const QString &path, std::optional<TSpriteKind> fromOpenDialog)
{
    TLoadedSprite loaded{path, {}};
    try {
        // The file is loaded completely before the document is touched, so a failed load leaves
        // the current sprite in place. The error is shown here with the path, and the caller just
        // gets false.
        loaded.Loaded = LoadSpriteFromPath(ToLibraryPath(path));
    } catch (const std::exception &e) {
        m_dialogs.ShowError(QStringLiteral("Could not open %1.\n\n%2")
                                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(e.what())));
        return false;
    }
    return OpenLoaded(std::move(loaded), fromOpenDialog);
}

bool TFileActionHandler::OpenLoaded(TLoadedSprite loaded, std::optional<TSpriteKind> fromOpenDialog)
{
    // A file can load without an error and still not open as a sprite; it is turned away before
    // the folder or the document changes.
    if (!OpensAsSprite(loaded.Loaded)) {
        m_dialogs.ShowError(
            QString::fromStdString(NotSpriteMessage(QDir::toNativeSeparators(loaded.Path).toStdString())));
        return false;
    }
    TSpriteFile file;
    file.FileName = ToLibraryPath(loaded.Path);
    file.Format = loaded.Loaded.Format;
    file.FromFile = true;
    file.Warnings = std::move(loaded.Loaded.Warnings);
    // Noted before the sprite is set, because SetCurrentSprite can throw over a missing palette
    // after the sprite is already in.
    NoteFolderUsed(loaded.Path);
    SetCurrentSprite(std::move(loaded.Loaded.Sprite), std::move(file), fromOpenDialog);
    return true;
}

void TFileActionHandler::OpenStartFile(const QString &path)
{
    if (path.isEmpty())
        return;
    // Made absolute now, since a relative path would depend on the working directory at the time
    // the timer fires.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // A zero timer runs once the event loop does, so the file opens, and an error box appears,
    // after the start-up code has returned.
    QTimer::singleShot(0, this, [this, absolute] { Guarded(m_dialogs, [&] { OpenFile(absolute); }); });
}

QStringList TFileActionHandler::SpriteNameFilters()
{
    // Builds one wildcard for each row of the theater table, so a row added there is offered here
    // without a change.
    QStringList filters;
    for (const TPalExt &row : TheaterExtensions)
        filters << QStringLiteral("*") + QString::fromLatin1(row.Ext);
    return filters;
}

// Only when the dialog has no sprite to hand over is the file loaded here.
void TFileActionHandler::AskAndOpenSprite()
{
    // Asked before the dialog, so a Cancel here spares the user choosing a file in vain.
    if (!SaveOrDiscardChanges())
        return;
    if (!m_dialogs.ExecOpenDialog(m_openDialog))
        return;
    TFrmOpen &dialog = m_openDialog;
    if (dialog.SelectedPath().isEmpty())
        return;
    // The dialog gives plain numbers. One that matches no game or type falls back to TD and
    // stAnimation instead of reaching the sprite as an invalid value.
    const TSpriteKind kind{GameFromInt(dialog.PressedGame()).value_or(TD),
                           SpriteTypeFromInt(dialog.SelectedType()).value_or(stAnimation)};
    // A sprite the dialog already loaded is taken over, which saves reading the file twice.
    if (std::optional<TLoadedSprite> loaded = dialog.TakeSelectedSprite())
        OpenLoaded(std::move(*loaded), kind);
    else
        OpenFile(dialog.SelectedPath(), kind);
}

TFrmArchive *TFileActionHandler::OpenArchiveWindow(const QString &path)
{
    // The pointer owns the window until the end: if OpenArchive throws, the window is destroyed
    // and never enters the list. After release it deletes itself on close, so callers may use the
    // returned pointer only while the window is open.
    auto window = std::make_unique<TFrmArchive>();
    window->OpenArchive(path);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setProperty("korvaneArchiveWindow", true);
    m_archiveWindows.push_back(window.get());
    // The list forgets the window by the pointer kept now: when destroyed is
    // sent the window is no TFrmArchive any more, so it is never cast back.
    TFrmArchive *const kept = window.get();
    connect(window.get(), &QObject::destroyed, this, [this, kept] { m_archiveWindows.removeAll(kept); });
    window->show();
    return window.release();
}

QList<TFrmArchive *> TFileActionHandler::ArchiveWindows() const
{
    return m_archiveWindows;
}

// A drop has no dialog to name a game and type, so the sprite keeps the ones it was loaded with.
// The question runs inside Guarded too, as no caller is expected to catch.
void TFileActionHandler::OpenDropped(const QString &path)
{
    Guarded(m_dialogs, [&] {
        if (SaveOrDiscardChanges())
            OpenFile(path);
    });
}

// --- saving ----------------------------------------------------------------------------

bool TFileActionHandler::SaveSprite()
{
    if (!m_document.Sprite())
        return false;
    const QString path = FromLibraryPath(m_document.File().FileName);
    // The record's path may lead into an archive, where an ordinary file write can't go, so the
    // user picks the archive or a file of its own.
    if (m_document.File().FromFile && IsInArchive(path)) {
        switch (m_dialogs.AskSaveIntoArchive(ArchiveChainCaption(path))) {
        case TMainDialogs::TArchiveSaveAnswer::IntoArchive:
            return SaveIntoArchive();
        case TMainDialogs::TArchiveSaveAnswer::AsFile:
            return SaveSpriteAs();
        case TMainDialogs::TArchiveSaveAnswer::Cancel:
            return false;
        }
    }
    return SaveSpriteWithOptions(path);
}

// Shows no options dialog: layout, compression and flags come from the file record, so the entry
// is written with the settings it was last recorded with.
bool TFileActionHandler::SaveIntoArchive()
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return false;
    TSpriteFile file = m_document.File();
    const QString path = FromLibraryPath(file.FileName);
    TSaveOptions writer;
    writer.Layout = OwnLayout(file);
    writer.Compression = file.Compression;
    writer.ForceFlags = file.ForceFlags;
    writer.TDMode = file.TDMode;
    TMemoryStream bytes;
    // What the layout can't hold is raised before the archive is touched.
    if (!SaveToStream(*sprite, bytes, writer)) {
        m_dialogs.ShowMessage(QStringLiteral("%1 was not saved: it has no SHP layout to write.").arg(TitleName(path)));
        return false;
    }
    try {
        // A writer set in m_archiveWriter takes the place of the library's; both get the same name
        // and bytes.
        if (m_archiveWriter)
            m_archiveWriter(file.FileName, bytes.Data());
        else
            WriteIntoArchivePath(file.FileName, bytes.Data());
    } catch (const std::exception &e) {
        m_dialogs.ShowError(QStringLiteral("Could not save into %1.\n\n%2\n\nThe archive is unchanged; "
                                           "Save As File writes the sprite to a file of its own.")
                                .arg(ArchiveChainCaption(path), QString::fromLocal8Bit(e.what())));
        return false;
    }
    file.Format = writer.Layout;
    file.FromFile = true;
    // Reached only after the archive write returned without an exception, so the document never
    // counts as saved on a failure.
    m_document.RecordSave(std::move(file));
    return true;
}

TFileFormat TFileActionHandler::OwnLayout(const TSpriteFile &file)
{
    // Reduces the formats to the two layouts offered for saving: ffTD stays, and everything else
    // becomes ffTS.
    return file.Format == ffTD ? ffTD : ffTS;
}

bool TFileActionHandler::SaveSpriteAs()
{
    if (!m_document.Sprite())
        return false;
    // A sprite made in memory ("unknown.shp") proposes the name given last.
    const QString own = FromLibraryPath(m_document.File().FileName);
    if (QFileInfo(own).isFile())
        m_saveDialogName = own;
    else if (IsInArchive(own)) // the entry's name, beside the archive
        m_saveDialogName = QFileInfo(FileOnDisk(own)).absolutePath() + QLatin1Char('/') + QFileInfo(own).fileName();
    m_saveAsLayout = OwnLayout(m_document.File());
    const QString path = m_dialogs.AskSaveFileName(m_saveDialogName, DialogFolder(), m_saveAsLayout);
    if (path.isEmpty())
        return false;
    NoteFolderUsed(path);
    // Kept before the options dialog opens, so the name is proposed again even if that dialog is
    // cancelled.
    m_saveDialogName = WithDefaultExtension(path);
    return SaveSpriteWithOptions(m_saveDialogName, m_saveAsLayout);
}

QString TFileActionHandler::WithDefaultExtension(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // "tank" becomes "tank.shp", while "tank.v2" already has a dot and stays. A path ending in a
    // slash has no file name and stays as well. Only the name is searched, so a dot in a folder
    // doesn't count.
    return name.isEmpty() || name.contains(QLatin1Char('.')) ? path : path + QStringLiteral(".shp");
}

// Without a layout the options dialog is preset with the sprite's own one. Save passes none; Save
// As passes the layout from its file dialog.
bool TFileActionHandler::SaveSpriteWithOptions(const QString &path, std::optional<TFileFormat> layout)
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return false;
    TFrmSaveOptions &options = m_saveOptions;
    options.SetFileName(path);
    options.SetLayout(layout.value_or(OwnLayout(m_document.File())));
    if (!m_dialogs.ExecSaveOptions(options))
        return false; // nothing written, nothing changed
    // Read back from the dialog, as are the layout and compression: from here on the dialog's
    // values count, not the arguments.
    const QString target = options.FileName();
    if (options.Layout() == ffTD)
        return SaveInTDLayout(target);

    // A working copy; the questions below compare against the old name and format, so these are
    // changed only after the write.
    TSpriteFile file = m_document.File();
    TSaveOptions writer;
    writer.Layout = file.Format;
    // The TS/RA2 layout was chosen here, so a record still marked ffTD means a conversion, which
    // needs the user's consent.
    if (writer.Layout == ffTD) {
        if (!ConfirmLayoutConversion(file, target))
            return false;
        writer.Layout = ffTS;
    }
    // An index that stands for no compression value is written uncompressed.
    writer.Compression = CompressionFromInt(options.CompressionIndex()).value_or(cmNone);
    writer.ForceFlags = options.ForceFlagsValue();
    // Failures of the writer leave the old file, the file record and the
    // title as they were; the error boundary reports them.
    if (!SaveToFile(*sprite, ToLibraryPath(target), writer)) {
        m_dialogs.ShowMessage(
            QStringLiteral("%1 was not saved: it has no SHP layout to write.").arg(QDir::toNativeSeparators(target)));
        return false;
    }
    file.FileName = ToLibraryPath(target);
    file.Format = ffTS;
    file.FromFile = true;
    file.Compression = writer.Compression;
    file.ForceFlags = writer.ForceFlags;
    m_document.RecordSave(std::move(file));
    return true;
}

// The writer replaces the old file only once the new one is whole; what the
// TD/RA1 layout can't hold (too many frames, too large a canvas or file) is
// raised, naming it, before any file is touched.
bool TFileActionHandler::SaveInTDLayout(const QString &target)
{
    TSpriteFile file = m_document.File();
    if (!ConfirmReplacingOwnLayout(file, target))
        return false;
    TSaveOptions writer;
    writer.Layout = ffTD;
    // The cast is unchecked, so the order of the dialog's TD compression list has to match the
    // values of TTDSaveMode.
    writer.TDMode = static_cast<TTDSaveMode>(m_saveOptions.TDCompressionIndex());
    SaveToFile(*m_document.Sprite(), ToLibraryPath(target), writer);
    file.FileName = ToLibraryPath(target);
    file.Format = ffTD;
    file.FromFile = true;
    file.TDMode = writer.TDMode;
    m_document.RecordSave(std::move(file));
    return true;
}

// A TD/RA1 sprite is written in the TS/RA2 layout only when the user agrees:
// its games can't read that layout, and over the file it was loaded from
// the original would be lost.
bool TFileActionHandler::ConfirmLayoutConversion(const TSpriteFile &file, const QString &target)
{
    const QString own = FromLibraryPath(file.FileName);
    // True only for a target that exists and is the sprite's own file; a new name gets the second
    // question, which speaks of no replacement.
    if (file.FromFile && SameFile(target, own))
        return m_dialogs.AskYesNo(
            QStringLiteral("%1 is a Tiberian Dawn / Red Alert SHP file. Saved in the TS/RA2 layout, "
                           "those games can no longer read it.\n\n"
                           "Replace it with a TS/RA2 SHP file?")
                .arg(QDir::toNativeSeparators(own)));
    // The sprite's file is in the TD/RA1 layout because it was read from it
    // or last saved in it; the question names the file, not how it got there.
    return m_dialogs.AskYesNo(QStringLiteral("This sprite's file, %1, is a Tiberian Dawn / Red Alert SHP file. The "
                                             "TS/RA2 layout can't be read by those games.\n\n"
                                             "Save the sprite as the TS/RA2 SHP file %2?")
                                  .arg(QDir::toNativeSeparators(own), QDir::toNativeSeparators(target)));
}

// A TS/RA2 sprite written over its own file in the TD/RA1 layout: its games
// could no longer read the file, so the user is asked first.
bool TFileActionHandler::ConfirmReplacingOwnLayout(const TSpriteFile &file, const QString &target)
{
    const QString own = FromLibraryPath(file.FileName);
    // Asks only when all three hold: a TS/RA2 record, read from or saved to a file, and a target
    // that is that same file. Saving "tank.shp" as "tank2.shp" leaves the old file readable and
    // needs no question.
    if (file.Format != ffTS || !file.FromFile || !SameFile(target, own))
        return true;
    return m_dialogs.AskYesNo(QStringLiteral("%1 is a Tiberian Sun / Red Alert 2 SHP file. Saved in the TD/RA1 "
                                             "layout, those games can no longer read it.\n\n"
                                             "Replace it with a TD/RA1 SHP file?")
                                  .arg(QDir::toNativeSeparators(own)));
}

// --- File > Import -------------------------------------------------------------------

void TFileActionHandler::ImportSpriteMap()
{
    // Has to come first, as the answer also decides whether the import becomes a step of the
    // history.
    if (!SaveOrDiscardChanges())
        return;
    const QString path = m_dialogs.AskSpriteMapOpenName(DialogFolder());
    if (path.isEmpty())
        return;
    NoteFolderUsed(path);
    // A refused picture ends the import before its dialog shows, with the document unchanged.
    if (!m_importSpriteMap.LoadSpriteMap(path)) {
        m_dialogs.ShowMessage(QString::fromLatin1(NotEightBitMessage));
        return;
    }
    if (!m_dialogs.ExecImportSpriteMap(m_importSpriteMap))
        return;
    TSpriteFile file;
    // The sprite's name is derived from the picture's, so that a later save doesn't propose the
    // picture's own file.
    file.FileName = SpriteMapSpriteName(ToLibraryPath(path));
    ReplaceSpriteUndoably(SpriteFromSpriteMap(m_importSpriteMap.SpriteMapBitmap(), m_importSpriteMap.Frames()),
                          std::move(file), QStringLiteral("Import Sprite Map"));
}

} // namespace korvane::viewer
