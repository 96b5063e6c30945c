// SPDX-License-Identifier: MIT
// The main window's game buttons, sprite type list and palette list.
#include "FormMain.h"

#include "Icons.h"
#include "LeftPanel.h"
#include "SHP.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace korvane::viewer {

namespace {

bool HasPaletteExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && fileName.mid(dot).toLower() == QStringLiteral(".pal");
}

// Appends the paths, from the character after prefixLength on, of the palette
// files of folder and every folder below it, depth first. Folders are entered
// once by their real path, so a link back up the tree can't make the walk
// endless. Entries are taken in name order so that the list reads the same on
// every file system.
void CollectPaletteFiles(const QString &folder, int prefixLength, QSet<QString> &visited, QStringList &captions)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || visited.contains(real))
        return;
    visited.insert(real);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            CollectPaletteFiles(folder + entry.fileName() + QLatin1Char('/'), prefixLength, visited, captions);
        else if (HasPaletteExtension(entry.fileName()))
            captions << (folder + entry.fileName()).mid(prefixLength);
    }
}

} // namespace

// --- game buttons -------------------------------------------------------------

void TFrmMain::SetGameButton(int game)
{
    if (QAbstractButton *button = m_leftPanel->GameGroup->button(game))
        button->setChecked(true);
}

int TFrmMain::SelectedGame() const
{
    const auto buttons = m_leftPanel->GameButtons();
    for (int game = 0; game < GameCount; ++game)
        if (buttons[static_cast<size_t>(game)]->isChecked())
            return game;
    return ToIndex(TD);
}

void TFrmMain::GameTDButtonClick()
{
    if (m_updating || !m_currentSprite)
        return;
    m_currentSprite->SetGame(GameFromInt(SelectedGame()).value_or(TD));
    RefreshAfterGameOrType();
}

// --- sprite type -----------------------------------------------------------------

void TFrmMain::TypeBoxChange()
{
    QComboBox *box = m_leftPanel->TypeBox;
    if (m_updating || !m_currentSprite || box->currentIndex() < 0)
        return;
    if (const std::optional<TSpriteType> type = SpriteTypeFromInt(box->currentIndex()))
        m_currentSprite->SetSpriteType(*type);
    RefreshAfterGameOrType();
    if (box->hasFocus())
        box->clearFocus();
}

void TFrmMain::RefreshAfterGameOrType()
{
    if (!m_paletteChosenByUser) {
        m_currentSprite->ChoosePalette(ToLibraryPath(m_folders.PaletteDir));
        DrawPaletteImage();
    }
    if (!Playing())
        ShowFrame(CurrentFrame());
    UpdatePaletteComboEnabling();
}

// --- palette list ------------------------------------------------------------------

int TFrmMain::PaletteIconIndex(const QString &caption)
{
    const QString start = caption.left(3).toUpper();
    if (start == QStringLiteral("TD/"))
        return Icons::GameIconBase + ToIndex(TD);
    if (start == QStringLiteral("RA1"))
        return Icons::GameIconBase + ToIndex(RA1);
    if (start == QStringLiteral("TS/"))
        return Icons::GameIconBase + ToIndex(TS);
    if (start == QStringLiteral("RA2"))
        return Icons::GameIconBase + ToIndex(RA2);
    if (start == QStringLiteral("USE"))
        return Icons::UserIcon;
    return Icons::NoIcon;
}

void TFrmMain::FillPaletteCombo()
{
    QComboBox *box = m_leftPanel->PaletteCombo;
    box->setUpdatesEnabled(false);
    box->clear();
    AddPaletteFiles(m_folders.PaletteDir, static_cast<int>(m_folders.PaletteDir.size()));
    box->setCurrentIndex(-1); // nothing is selected until a load finds its palette
    box->setUpdatesEnabled(true);
}

void TFrmMain::AddPaletteFiles(const QString &folder, int prefixLength)
{
    QSet<QString> visited;
    QStringList captions;
    CollectPaletteFiles(folder, prefixLength, visited, captions);
    for (const QString &caption : captions)
        m_leftPanel->PaletteCombo->addItem(Icons::ImageListEntry(PaletteIconIndex(caption)), caption);
}

void TFrmMain::SelectPaletteComboItem(const QString &name)
{
    QComboBox *box = m_leftPanel->PaletteCombo;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == name) {
            box->setCurrentIndex(i);
            m_paletteChosenByUser = false;
            return;
        }
    }
}

void TFrmMain::PaletteComboChange()
{
    QComboBox *box = m_leftPanel->PaletteCombo;
    if (box->currentIndex() < 0 || m_updating || !m_currentSprite)
        return;
    m_paletteChosenByUser = true;
    m_currentSprite->LoadPaletteFile(ToLibraryPath(m_folders.PaletteDir + box->currentText()));
    DrawPaletteImage();
    if (!Playing())
        ShowFrame(CurrentFrame());
}

} // namespace korvane::viewer
