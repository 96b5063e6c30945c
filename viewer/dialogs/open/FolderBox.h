// SPDX-License-Identifier: MIT
#pragma once

#include <QComboBox>
#include <QString>
#include <QStringListModel>

#include <vector>

namespace korvane::viewer {

// The open dialog's folder box: an editable drop-down list over the file
// system. Its entries, indented by level:
//   the home folder (level 0);
//   the game folders in use, one "TS game" entry each (level 0), so that a
//   modder starts from a game rather than from its path;
//   "Computer" (level 0), a virtual entry without a path;
//     the mounted volumes (level 1), and below the volume that holds the
//     current folder, the current folder's ancestors down to itself.
// Each entry carries its absolute path (empty for "Computer") and the
// platform's folder or drive icon. The edit field shows the current folder;
// what is typed into it stays as typed, and a pop-up list offers what it can
// become: the entries that start with it and, as a path completer does, the
// folders of the folder typed so far whose names start with the rest.
// The box only presents; the dialog decides what picking or typing does.
class TFolderBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole + 1;
    static constexpr int LevelRole = Qt::UserRole + 2;
    static const QString ComputerCaption; // "Computer"

    struct TEntry {
        QString Caption;
        QString Path; // empty: a virtual location
        int Level = 0;
        bool Volume = false;
    };

    explicit TFolderBox(QWidget *parent = nullptr);

    // The entries for a current folder (absolute, normal form), with the
    // volumes given as their root paths and the game folders as entries of
    // their own (GameEntries).
    static std::vector<TEntry> EntriesFor(const QString &folder, const QString &home, QStringList volumes,
                                          const std::vector<TEntry> &games = {});
    // The entries of the game folders in use that exist: "TD game", "RA1
    // game", "TS game", "RA2 game", in that order.
    static std::vector<TEntry> GameEntries();
    // Rebuilds the entries for folder and selects it; the edit field shows it.
    void ShowFolder(const QString &folder);
    // The path of entry index (empty for a virtual entry or no entry).
    QString EntryPath(int index) const;
    // The index of the "Computer" entry.
    int ComputerIndex() const;

    // The folders a typed path can go on to: those inside the folder up to
    // its last "/" whose names start with the rest (case-sensitive, hidden
    // ones only when the rest starts with "."), as full paths, sorted.
    static QStringList FolderCompletions(const QString &typed);
    // What the pop-up list offers for text (entries first, then folders).
    QStringList Completions(const QString &text) const;

signals:
    // Enter was pressed in the edit field.
    void EnterPressed();

private:
    void UpdateCompletions(const QString &text);

    QStringListModel *m_completions;
};

} // namespace korvane::viewer
