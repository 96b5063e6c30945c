// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"
#include "SpriteMap.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

class QWidget;

namespace korvane::viewer {

class TFrmColourSwitcher;
class TFrmGameFolders;
class TFrmImport_SpriteMap;
class TFrmOpen;
class TFrmSaveOptions;

// Every modal question of the main window and its command handlers: message
// boxes, the file and colour dialogs, and the runs of the window's own
// dialogs. The handlers ask only through this interface, so a test gives
// them a fake that answers without a screen (tests/viewer/ViewerTestSupport.h)
// and a handler works with a document and a fake and no main window.
// TQtMainDialogs is the one the program uses.
class TMainDialogs {
public:
    enum class TSaveAnswer { Save, Discard, Cancel };
    enum class TArchiveSaveAnswer { IntoArchive, AsFile, Cancel };
    // The sprite map picture's name and format chosen in the save dialog.
    struct TSpriteMapTarget {
        QString Path;
        TSheetFormat Format = TSheetFormat::BMP;
    };
    // The name and kind chosen in the save dialog of PNG Frames.
    struct TFramesTarget {
        QString Path;         // the chosen name; its extension is dropped
        bool Indexed = false; // palette PNGs instead of the pictures as drawn
    };

    virtual ~TMainDialogs() = default;

    // Shows an error in a message box.
    virtual void ShowError(const QString &text) = 0;
    // Shows a notice in a plain message box with an OK button.
    virtual void ShowMessage(const QString &text) = 0;
    // Asks a yes/no question; No is the default answer.
    virtual bool AskYesNo(const QString &text) = 0;
    // "Save changes to NAME?" with Save, Discard and Cancel (the default).
    virtual TSaveAnswer AskSaveChanges(const QString &name) = 0;
    // Save of a sprite from an archive: "Save into ARCHIVES?" (archives as
    // ArchiveChainCaption names them) with Save into Archive, Save As File
    // and Cancel (the default).
    virtual TArchiveSaveAnswer AskSaveIntoArchive(const QString &archives) = 0;
    // The open dialog of File > Open Archive ("Archives (*.mix *.mmx *.yro)")
    // in folder; empty when cancelled.
    virtual QString AskArchiveOpenName(const QString &folder) = 0;

    // Shows the open dialog modally (its FormShow runs as it shows); returns
    // whether it was accepted ("Ok" or a double-click on a sprite file).
    virtual bool ExecOpenDialog(TFrmOpen &dialog) = 0;
    // The save dialog ("TS/RA2 SHP (*.shp)" and "TD/RA1 SHP (*.shp)", the
    // filter of layout selected), preset with the name given, else starting
    // in folder; empty when cancelled. The filter chosen is stored in layout.
    virtual QString AskSaveFileName(const QString &preset, const QString &folder, TFileFormat &layout) = 0;
    // Runs the Save Options dialog (QDialog::exec); returns whether it was
    // closed with "Save". The dialog raises its own errors before it shows.
    virtual bool ExecSaveOptions(TFrmSaveOptions &dialog) = 0;
    // The colour dialog, starting from initial (packed 0x00RRGGBB); none when
    // cancelled.
    virtual std::optional<uint32_t> AskColour(uint32_t initial) = 0;

    // The sprite map save dialog ("Bitmaps (*.bmp)" or palette PNG) in
    // folder, preset with the name given; none when cancelled.
    virtual std::optional<TSpriteMapTarget> AskSpriteMapSaveName(const QString &preset, const QString &folder) = 0;
    // The sprite map open dialog (8-bit BMP or palette PNG) in folder; empty
    // when cancelled.
    virtual QString AskSpriteMapOpenName(const QString &folder) = 0;
    // Runs the import dialog (QDialog::exec); returns whether it was closed
    // with "Import".
    virtual bool ExecImportSpriteMap(TFrmImport_SpriteMap &dialog) = 0;
    // Runs the Colour Switcher (QDialog::exec), prepared for the sprite.
    virtual void ExecColourSwitcher(TFrmColourSwitcher &dialog) = 0;
    // Runs the Game Folders dialog (QDialog::exec); returns whether it was
    // closed with OK. Without a screen: not accepted.
    virtual bool ExecGameFolders(TFrmGameFolders &dialog);
    // The save dialog of Animated GIF ("Animated GIF (*.gif)") in folder,
    // preset with the name given; empty when cancelled.
    virtual QString AskAnimationSaveName(const QString &preset, const QString &folder) = 0;
    // The save dialog of PNG Frames in folder, preset with the name given;
    // none when cancelled.
    virtual std::optional<TFramesTarget> AskFramesSaveName(const QString &preset, const QString &folder) = 0;
};

// The dialogs on the screen, modal over parent.
class TQtMainDialogs : public TMainDialogs {
public:
    explicit TQtMainDialogs(QWidget *parent) : m_parent(parent) {}

    void ShowError(const QString &text) override;
    void ShowMessage(const QString &text) override;
    bool AskYesNo(const QString &text) override;
    TSaveAnswer AskSaveChanges(const QString &name) override;
    TArchiveSaveAnswer AskSaveIntoArchive(const QString &archives) override;
    QString AskArchiveOpenName(const QString &folder) override;
    bool ExecOpenDialog(TFrmOpen &dialog) override;
    QString AskSaveFileName(const QString &preset, const QString &folder, TFileFormat &layout) override;
    bool ExecSaveOptions(TFrmSaveOptions &dialog) override;
    std::optional<uint32_t> AskColour(uint32_t initial) override;
    std::optional<TSpriteMapTarget> AskSpriteMapSaveName(const QString &preset, const QString &folder) override;
    QString AskSpriteMapOpenName(const QString &folder) override;
    bool ExecImportSpriteMap(TFrmImport_SpriteMap &dialog) override;
    void ExecColourSwitcher(TFrmColourSwitcher &dialog) override;
    bool ExecGameFolders(TFrmGameFolders &dialog) override;
    QString AskAnimationSaveName(const QString &preset, const QString &folder) override;
    std::optional<TFramesTarget> AskFramesSaveName(const QString &preset, const QString &folder) override;

private:
    QWidget *m_parent;
};

// The error boundary of every command: runs f; an exception (ESpriteError or
// any other) ends it and its message is shown through dialogs.ShowError. The
// program and the sprite on screen carry on.
template <class F> void Guarded(TMainDialogs &dialogs, F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        dialogs.ShowError(QString::fromLocal8Bit(e.what()));
    }
}

} // namespace korvane::viewer
