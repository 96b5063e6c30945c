// SPDX-License-Identifier: MIT
#pragma once

#include "Document.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace korvane::viewer {

class TLeftPanel;
class TMainDialogs;

// The game buttons, the sprite type list and the palette list of the left
// panel: they show the document's sprite and change its game, type and
// palette (TDocument::SetLook, one step of the history where the file keeps
// them). It observes a TDocument and never needs the main window:
//  - spriteReplaced (every load, import, test sprite and their undo): game,
//    type and palette from the sprite; the palette list selects the palette
//    the automatic choice found (a sprite with its own palette: none);
//  - lookChanged: game and type (the palette list keeps its item, so that a
//    palette picked by hand stays in view);
//  - paletteNamed (Convert to Palette and its undo): the palette list
//    selects the palette the sprite now has;
//  - frameChanged, lookChanged, spriteReplaced: the palette list is off
//    while the frame shown is drawn with its own palette.
// A palette picked by hand (PaletteChosenByUser) stays through changes of
// game and type until a later sprite finds its own palette in the list.
// The controls' handlers run behind the error boundary of dialogs.
class TLookPresenter : public QObject {
    Q_OBJECT
public:
    // paletteFolder: the palette folder (ending in "/"), listed once into
    // the palette list; the type list gets the seven sprite types.
    TLookPresenter(TDocument &document, TMainDialogs &dialogs, TLeftPanel &panel, QString paletteFolder,
                   QObject *parent = nullptr);

    bool PaletteChosenByUser() const { return m_paletteChosenByUser; }
    // The palette list's captions, in its order.
    QStringList PaletteNames() const;
    // The game whose button is down (TD when none is).
    int SelectedGame() const;
    // The image-list entry of a palette list caption (TD/..., RA1...,
    // "TS game: ...", USE...).
    static int PaletteIconIndex(const QString &caption);

    // --- game folders ------------------------------------------------------------
    // Runs the Game Folders dialog (from the button beside the palette list
    // and Palette > Game Folders); on OK saves the setting, makes the folders
    // the ones in use and fills the palette list again.
    void EditGameFolders();
    // Fills the palette list again (the game folders in use changed),
    // keeping the item of the same caption selected.
    void RefreshPaletteList();

    // --- the controls, as the user works them ----------------------------------
    void GameTDButtonClick();
    void TypeBoxChange();
    void PaletteComboChange();

    // --- showing the document ----------------------------------------------------
    void SetGameButton(int game);
    // Selects the list item of that exact caption and ends a hand pick; a
    // name the list lacks changes nothing.
    void SelectPaletteComboItem(const QString &name);
    // The game buttons, the type list and the palette list from the
    // document's sprite.
    void ShowSpriteLook();
    // Off while the frame shown is drawn with its own palette.
    void UpdatePaletteComboEnabling();

signals:
    // The palette list was filled again (the game folders changed).
    void paletteListChanged();

private:
    void FillPaletteCombo();
    // Adds the palette files below folder (ListPalettes, in its order), named
    // by their paths below it; a folder that can't be listed adds nothing.
    void AddPaletteFiles(const QString &folder);
    // Adds the palettes of each game's data (the game folders in use), as
    // their own group first: "TS game: unittem.pal".
    void AddGamePalettes();
    void LookChanged();
    // The look the automatic palette choice gives look in the palette folder
    // (look as it is when the choice finds nothing).
    TSpriteLook WithChosenPalette(TSpriteLook look) const;
    template <class F> void Guarded(F &&f);

    TDocument &m_document;
    TMainDialogs &m_dialogs;
    TLeftPanel &m_panel;
    QString m_paletteFolder;
    bool m_updating = false;
    bool m_paletteChosenByUser = false;
};

} // namespace korvane::viewer
