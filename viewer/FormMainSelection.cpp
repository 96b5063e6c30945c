// SPDX-License-Identifier: MIT
// The main window's game buttons, sprite type list and palette list.
#include "FormMain.h"

#include "Errors.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "Palette.h"
#include "PaletteList.h"
#include "SHP.h"

namespace korvane::viewer {

// --- game buttons -------------------------------------------------------------

void TFrmMain::SetGameButton(int game)
{
    if (QAbstractButton *button = m_leftPanel->GameGroup->button(game))
        button->setChecked(true);
}

// Button positions are the game numbers, 0 to GameCount - 1. The first checked one wins, and TD is
// the answer when none is checked.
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
    // Besides dropping clicks while m_updating is set, this makes sure there is a sprite, which
    // WithChosenPalette reads without a check of its own.
    if (m_updating || !CurrentSprite())
        return;
    TSpriteLook look = m_document->Look();
    look.Game = GameFromInt(SelectedGame()).value_or(TD);
    m_document->SetLook(WithChosenPalette(look), QStringLiteral("Change Game"));
}

// --- sprite type -----------------------------------------------------------------

void TFrmMain::TypeBoxChange()
{
    QComboBox *box = m_leftPanel->TypeBox;
    if (m_updating || !CurrentSprite() || box->currentIndex() < 0)
        return;
    TSpriteLook look = m_document->Look();
    if (const std::optional<TSpriteType> type = SpriteTypeFromInt(box->currentIndex()))
        look.SpriteType = *type;
    m_document->SetLook(WithChosenPalette(look), QStringLiteral("Change Sprite Type"));
    if (box->hasFocus())
        box->clearFocus();
}

// The automatic palette choice for a new game or type, unless a palette was
// picked by hand.
TSpriteLook TFrmMain::WithChosenPalette(TSpriteLook look) const
{
    if (m_paletteChosenByUser)
        return look;
    // ChoosePalette gives two results: the name as its return value and the colours in
    // probe.Palette, which starts as the look's own palette and is read back only after the call.
    TSHP probe; // the fields the choice reads, without the frames
    probe.Game = look.Game;
    probe.SpriteType = look.SpriteType;
    probe.Theater = CurrentSprite()->Theater;
    probe.Palette = look.Palette;
    look.PaletteName = ChoosePalette(probe, ToLibraryPath(m_folders.PaletteDir));
    look.Palette = probe.Palette;
    return look;
}

// --- palette list ------------------------------------------------------------------

int TFrmMain::PaletteIconIndex(const QString &caption)
{
    // The first three characters decide, in upper or lower case: "ra2/unit.pal" gives "RA2" and
    // the RA2 icon. A shorter caption is compared whole and gets NoIcon.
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
    AddPaletteFiles(m_folders.PaletteDir);
    // Qt makes the first item added to an empty combo box the current one, so the index is cleared
    // after the filling, not before.
    box->setCurrentIndex(-1); // nothing is selected until a load finds its palette
    box->setUpdatesEnabled(true);
}

void TFrmMain::AddPaletteFiles(const QString &folder)
{
    std::vector<TPaletteEntry> palettes;
    try {
        palettes = ListPalettes(ToLibraryPath(folder));
    } catch (const ESpriteError &) {
        return; // a palette folder that can't be listed lists nothing
    }
    for (const TPaletteEntry &palette : palettes) {
        // The caption is also a key: SelectPaletteComboItem searches for it, and
        // PaletteComboChange appends it to the palette folder to find the file.
        const QString caption = FromLibraryPath(palette.Name);
        m_leftPanel->PaletteCombo->addItem(Icons::ImageListEntry(PaletteIconIndex(caption)), caption);
    }
}

void TFrmMain::SelectPaletteComboItem(const QString &name)
{
    QComboBox *box = m_leftPanel->PaletteCombo;
    for (int i = 0; i < box->count(); ++i) {
        // The match is exact, case included. A name not in the list leaves the selection and
        // m_paletteChosenByUser as they were.
        if (box->itemText(i) == name) {
            box->setCurrentIndex(i);
            // This must follow setCurrentIndex: if the index change reaches PaletteComboChange,
            // that sets the flag, and the automatic choice would stay off.
            m_paletteChosenByUser = false;
            return;
        }
    }
}

void TFrmMain::PaletteComboChange()
{
    QComboBox *box = m_leftPanel->PaletteCombo;
    if (box->currentIndex() < 0 || m_updating || !CurrentSprite())
        return;
    // From here on WithChosenPalette keeps the palette through game and type changes, until
    // SelectPaletteComboItem finds a name.
    m_paletteChosenByUser = true;
    // The file is loaded into a scratch sprite, so a load that throws never gets as far as
    // SetLook.
    TSHP probe;
    probe.Palette = CurrentSprite()->Palette;
    LoadPaletteFile(probe, ToLibraryPath(m_folders.PaletteDir + box->currentText()));
    TSpriteLook look = m_document->Look();
    look.Palette = probe.Palette;
    m_document->SetLook(look, QStringLiteral("Change Palette"));
}

} // namespace korvane::viewer
