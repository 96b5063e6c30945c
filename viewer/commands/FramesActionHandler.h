// SPDX-License-Identifier: MIT
#pragma once

#include "FrameOps.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace korvane::viewer {

class TDocument;
class TFrmConvertPalette;
class TFrmFrameRange;
class TMainDialogs;

// The Frames menu (the frame operations of the library on the current frame
// or a range the user chooses) and Palette > "Convert to Palette...". Every
// operation is one step of the document's history named after it ("Delete
// Frames"), so Undo says "Undo Delete Frames". An operation the library
// refuses (a range out of bounds, canvases of two sizes) changes nothing and
// its message is shown through TMainDialogs::ShowError. The window redraws as
// the document announces the change; ShowFrame asks it to show the frame the
// operation leaves in view. Convert to Palette names the palette file the
// sprite now has in the document's file record (TDocument::paletteNamed).
//
// The plain methods (DeleteFrames, ...) do the work with the values given;
// the menu's actions ask for the values first (the range dialog, the file
// dialog, the Convert to Palette dialog), each through a virtual method that
// tests replace.
class TFramesActionHandler : public QObject {
    Q_OBJECT
public:
    // window: the parent of the dialogs; paletteFolder: the palette folder
    // ending in "/"; paletteNames: the palettes below it that the conversion
    // offers (the window's palette list).
    TFramesActionHandler(TDocument &document, TMainDialogs &dialogs, QWidget *window, QString paletteFolder,
                         QStringList paletteNames);

    QMenu *FramesMenu() const { return m_framesMenu; }
    QMenu *PaletteMenu() const { return m_paletteMenu; }
    // The palettes the conversion offers from now on (the palette list was
    // filled again).
    void SetPaletteNames(QStringList paletteNames) { m_paletteNames = std::move(paletteNames); }
    QAction *ConvertToPaletteAction() const { return m_convert; }
    // Every action of both menus, enabled only while the document has a sprite.
    const std::vector<QAction *> &Actions() const { return m_actions; }

    // --- the operations (each one step; false when refused or no sprite) ----
    bool DeleteFrames(TFrameRange range, TFrameAddressing addressing = TFrameAddressing::Pairs);
    bool KeepFrames(TFrameRange range, TFrameAddressing addressing = TFrameAddressing::Pairs);
    bool InsertBlankFrames(int at, int count, TFrameAddressing addressing = TFrameAddressing::Pairs);
    bool DuplicateFrames(TFrameRange range, TFrameAddressing addressing = TFrameAddressing::Pairs);
    bool MoveFrames(TFrameRange range, int to, TFrameAddressing addressing = TFrameAddressing::Pairs);
    bool ReverseFrames(TFrameRange range, TFrameAddressing addressing = TFrameAddressing::Pairs);
    // Appends the frames of the sprite file at path (read as Open reads it).
    bool AppendFramesOfFile(const QString &path, TFrameAddressing addressing = TFrameAddressing::Pairs);
    // Split Shadows: writes the shadow frames (the second half of a TS/RA2
    // building or unit) to shadowPath as a TS/RA2 sprite of their own, then
    // keeps the body frames, as the step "Split Shadows" (SplitShadowFrames,
    // as korvane-cli split-shadows). A sprite without shadow frames, or a
    // file that can't be written, changes nothing.
    bool SplitShadows(const QString &shadowPath);
    // Merge Shadows: appends the frames of the sprite file at shadowPath as
    // the shadow frames of the frames on screen, as the step "Merge Shadows"
    // (MergeShadowFrames, as korvane-cli merge-shadows).
    bool MergeShadows(const QString &shadowPath);
    bool ResizeCanvas(int width, int height, TAnchor anchor = TAnchor::Centre);
    bool CropFrames();
    bool FlipFrames(TFrameRange range, TFlip flip, TFrameAddressing addressing = TFrameAddressing::Pairs);
    bool ShiftFrames(TFrameRange range, int dx, int dy, TFrameAddressing addressing = TFrameAddressing::Pairs);
    // Converts the sprite as the prepared dialog shows (its target game and
    // palette), as the step "Convert to Palette".
    bool ConvertToPalette(const TFrmConvertPalette &dialog);

    TFrmFrameRange &RangeDialog() const { return *m_rangeDialog; }
    TFrmConvertPalette &ConvertDialog() const { return *m_convertDialog; }

signals:
    // The frame to show after an operation (the stored frame number).
    void ShowFrame(int frame);

protected:
    // Runs the range dialog (prepared); whether the user chose "OK".
    virtual bool ExecRangeDialog();
    // Runs the Convert to Palette dialog (prepared); whether "Convert".
    virtual bool ExecConvertDialog();
    // The file dialog of Append Frames; empty when cancelled.
    virtual QString AskAppendFileName();
    // The save dialog of Split Shadows (preset: the sprite's name with
    // "_shadow"), and the open dialog of Merge Shadows; empty when cancelled.
    virtual QString AskShadowsSaveName();
    virtual QString AskShadowsOpenName();

private:
    // Runs op on a copy of the sprite; when it succeeds, puts the result in
    // place as the step name and asks to show frame (clamped to the frames
    // addressing counts in the result). A refusal is shown and changes
    // nothing.
    // paletteName: the palette file the result has the colours of (none: the
    // file record keeps its name).
    bool Run(const QString &name, const std::function<void(TSHP &)> &op, int frame,
             TFrameAddressing addressing = TFrameAddressing::Stored,
             std::optional<std::string> paletteName = std::nullopt);
    // Prepares the range dialog and runs it.
    bool AskRange(const QString &title, unsigned fields, const QString &positionCaption = QString());
    QAction *AddAction(QMenu *menu, const QString &text, const std::function<void()> &handler);
    void BuildMenus();

    TDocument &m_document;
    TMainDialogs &m_dialogs;
    QWidget *m_window;
    QString m_paletteFolder;
    QStringList m_paletteNames;
    QMenu *m_framesMenu = nullptr;
    QMenu *m_paletteMenu = nullptr;
    QAction *m_convert = nullptr;
    std::vector<QAction *> m_actions;
    TFrmFrameRange *m_rangeDialog = nullptr;
    TFrmConvertPalette *m_convertDialog = nullptr;
};

} // namespace korvane::viewer
