// SPDX-License-Identifier: MIT
#pragma once

#include "GameData.h"

#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;

namespace korvane::viewer {

// The game folders the window reads the games' own palettes from: one folder
// a game (TD, RA1, TS, RA2), each with a Browse button and a line saying
// which folder is in use and how it was found (or what was looked at). Kept
// in the one setting the programs keep (GameFoldersSettingPath); a game left
// empty is looked for in the usual places.
class TFrmGameFolders : public QDialog {
    Q_OBJECT
public:
    explicit TFrmGameFolders(QWidget *parent = nullptr);

    // The folders shown, and the choice they make (the status lines).
    void SetFolders(const TGameFolders &folders);
    TGameFolders Folders() const;
    void ShowChoice(const std::array<TGameFolderChoice, GameCount> &choice);
    QString StatusText(int game) const;

    std::array<QLineEdit *, GameCount> Edits{};

private:
    void Browse(int game);
    std::array<QLabel *, GameCount> m_status{};
};

// The window's game folders: the saved setting (as named), then
// KORVANE_GAME_FOLDERS, then the usual places; made the ones in use
// (SetGameFoldersInUse). Returns the choice.
std::array<TGameFolderChoice, GameCount> UseGameFolders(const TGameFolders &named);
// The saved setting of the running process's places.
TGameFolders SavedGameFolders();
// Saves the folders as the setting and makes them the ones in use; the
// error of a failed save is thrown (EFileError) after they are in use.
std::array<TGameFolderChoice, GameCount> SaveAndUseGameFolders(const TGameFolders &folders);

} // namespace korvane::viewer
