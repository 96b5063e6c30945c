// SPDX-License-Identifier: MIT
#pragma once

#include "SHP.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace korvane::viewer {

class TDocument;
class TFrmImportFrames;
class TFramePlayer;
class TMainActions;
class TMainDialogs;

// The paint programs' files: Palette > Load Palette File... and Save Palette
// As... in every palette format (PaletteFormats.h), File > Export > Aseprite
// File..., File > Import > Aseprite File... and File > Import Frames... (3D
// renders with their shadows, TFrmImportFrames). The work is the library's
// (AsepriteSprite.h, RenderImport.h); a loaded palette is one step of the
// history ("Load Palette"), an import replaces the sprite as a sprite-map
// import does (one step, "Import ..."). Each action runs behind the error
// boundary; the plain methods do the work with the names given, the menu's
// actions ask for them first through virtual methods that tests replace.
class TArtistActionHandler : public QObject {
    Q_OBJECT
public:
    // paletteMenu: the window's Palette menu; the actions go into it and the
    // File menu of actions; paletteFolder: the folder of the automatic
    // palette choice, ending in "/".
    TArtistActionHandler(TDocument &document, TMainDialogs &dialogs, const TFramePlayer &player, QMenu *paletteMenu,
                         TMainActions &actions, QString paletteFolder, std::function<QString()> dialogFolder,
                         QWidget *window);

    QAction *LoadPaletteAction() const { return m_loadPalette; }
    QAction *SavePaletteAction() const { return m_savePalette; }
    QAction *ExportAsepriteAction() const { return m_exportAseprite; }
    QAction *ImportAsepriteAction() const { return m_importAseprite; }
    QAction *ImportFramesAction() const { return m_importFrames; }
    TFrmImportFrames &ImportFramesDialog() const { return *m_importFramesDialog; }

    // The sprite takes the colours of a palette file of any format.
    void LoadPalette(const QString &path);
    // Writes the sprite's palette in the format of the name's extension (.pal
    // the game's 6-bit one, .gpl, .act, .png; .txt JASC-PAL). Returns the
    // notice of the colours the 6-bit rounding changed ("" for none), which
    // the action shows.
    QString SavePalette(const QString &path);
    // Writes the sprite as an indexed Aseprite file at the player's speed;
    // returns the export's notes (one sentence a line, "" for none).
    QString ExportAseprite(const QString &path);
    // Replaces the sprite by the one of an Aseprite file (the window's game and
    // type for a file that doesn't record them, its palette for an RGB one);
    // returns the import's warnings and its colour mapping ("" for none).
    QString ImportAseprite(const QString &path);
    // Replaces the sprite by the import of the dialog (after it was run).
    void ImportFrames(const TFrmImportFrames &dialog);

protected:
    virtual QString AskPaletteOpenName();
    virtual QString AskPaletteSaveName();
    virtual QString AskAsepriteSaveName();
    virtual QString AskAsepriteOpenName();
    // Runs the Import Frames dialog (prepared); whether "Import".
    virtual bool ExecImportFrames();

private:
    QString PresetName() const;

    TDocument &m_document;
    TMainDialogs &m_dialogs;
    const TFramePlayer &m_player;
    QString m_paletteFolder;
    std::function<QString()> m_dialogFolder;
    QWidget *m_window;
    TFrmImportFrames *m_importFramesDialog = nullptr;
    QAction *m_loadPalette = nullptr;
    QAction *m_savePalette = nullptr;
    QAction *m_exportAseprite = nullptr;
    QAction *m_importAseprite = nullptr;
    QAction *m_importFrames = nullptr;
};

} // namespace korvane::viewer
