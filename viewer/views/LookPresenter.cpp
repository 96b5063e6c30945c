// SPDX-License-Identifier: MIT
#include "LookPresenter.h"

#include "DataFolders.h"
#include "Errors.h"
#include "FormGameFolders.h"
#include "GamePalettes.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "MainDialogs.h"
#include "Palette.h"
#include "PaletteList.h"
#include "SHP.h"

#include <utility>
#include <vector>

namespace korvane::viewer {

namespace {

// Sets a flag for as long as it lives, then puts the value before back, also
// on the way out of an exception.
class TFlagScope {
public:
    // Members are initialised in declaration order, so m_before holds the old value before the
    // body sets the flag. Scopes can therefore nest: with the flag false, the outer scope saves
    // false and the inner one saves true. The end of the inner scope leaves true, and only the end
    // of the outer one brings back false.
    explicit TFlagScope(bool &flag) : m_flag(flag), m_before(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = m_before; }
    // A copy would write the saved value back at its own end, while the first scope still needs
    // the flag set.
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &m_flag;
    bool m_before;
};

} // namespace

template <class F> void TLookPresenter::Guarded(F &&f)
{
    // The qualification picks the free function of the namespace; unqualified, the name would find
    // this member template and hide it.
    viewer::Guarded(m_dialogs, std::forward<F>(f));
}

// The lists are filled before the signals are connected. paletteFolder is moved into
// m_paletteFolder, so the code from here on has to use the member.
TLookPresenter::TLookPresenter(TDocument &document, TMainDialogs &dialogs, TLeftPanel &panel, QString paletteFolder,
                               QObject *parent)
    : QObject(parent), m_document(document), m_dialogs(dialogs), m_panel(panel),
      m_paletteFolder(std::move(paletteFolder))
{
    // Items go in by ascending type number, so an item's position is its type number.
    // ShowSpriteLook, LookChanged and TypeBoxChange convert between the two on that basis; sorting
    // the list or inserting an item would break them.
    for (int type = 0; type < SpriteTypeCount; ++type)
        panel.TypeBox->addItem(Icons::SpriteType(type), QString::fromLatin1(SpriteTypeNames[type]));
    panel.TypeBox->setCurrentIndex(-1); // no sprite, no type
    FillPaletteCombo();

    // idClicked and activated report the user's actions. setChecked and setCurrentIndex don't emit
    // them, so showing a sprite's look doesn't come back as an edit.
    connect(panel.GameGroup, &QButtonGroup::idClicked, this, [this] { Guarded([this] { GameTDButtonClick(); }); });
    connect(panel.TypeBox, &QComboBox::activated, this, [this] { Guarded([this] { TypeBoxChange(); }); });
    connect(panel.PaletteCombo, &QComboBox::activated, this, [this] { Guarded([this] { PaletteComboChange(); }); });
    connect(panel.GameFoldersButton, &QToolButton::clicked, this, [this] { Guarded([this] { EditGameFolders(); }); });

    connect(&document, &TDocument::spriteReplaced, this, [this] {
        Guarded([this] {
            // The scope sits inside the guarded lambda, so an exception puts m_updating back
            // before it gets to the error boundary. While the flag is set, the three control
            // handlers return at once.
            const TFlagScope updating(m_updating);
            ShowSpriteLook();
            UpdatePaletteComboEnabling();
        });
    });
    connect(&document, &TDocument::lookChanged, this, [this] { Guarded([this] { LookChanged(); }); });
    connect(&document, &TDocument::frameChanged, this, [this] { UpdatePaletteComboEnabling(); });
    connect(&document, &TDocument::paletteNamed, this, [this] {
        const TFlagScope updating(m_updating);
        SelectPaletteComboItem(FromLibraryPath(m_document.File().PaletteName));
    });
}

// --- showing the document ------------------------------------------------------

void TLookPresenter::ShowSpriteLook()
{
    const TSHP *sprite = m_document.Sprite();
    // Without a sprite both lists go blank, but the game buttons keep their state, as does the
    // hand-pick flag.
    if (!sprite) {
        m_panel.TypeBox->setCurrentIndex(-1);
        m_panel.PaletteCombo->setCurrentIndex(-1);
        return;
    }
    SetGameButton(ToIndex(sprite->Game));
    m_panel.TypeBox->setCurrentIndex(ToIndex(sprite->SpriteType));
    // A sprite's own palette is none of the list's; a palette picked by hand
    // stays until a later sprite finds its own palette in the list.
    if (sprite->EmbeddedPalette) {
        m_panel.PaletteCombo->setCurrentIndex(-1);
        m_paletteChosenByUser = false;
    } else {
        SelectPaletteComboItem(FromLibraryPath(m_document.File().PaletteName));
    }
}

// A new game, type or palette (also by Undo): the buttons and the type list
// follow.
void TLookPresenter::LookChanged()
{
    {
        // A sprite must be present when this runs, since the pointer is dereferenced directly. The
        // palette list is left alone, because SelectPaletteComboItem would end a hand pick.
        const TFlagScope updating(m_updating);
        const TSHP &sprite = *m_document.Sprite();
        SetGameButton(ToIndex(sprite.Game));
        m_panel.TypeBox->setCurrentIndex(ToIndex(sprite.SpriteType));
    }
    UpdatePaletteComboEnabling();
}

// The list is off while the frame shown is drawn with its own palette.
void TLookPresenter::UpdatePaletteComboEnabling()
{
    const TSHP *sprite = m_document.Sprite();
    // Without a sprite this is false, so the list stays enabled.
    const bool isoFrame = sprite && DrawnWithIsoPalette(*sprite, m_document.Frame());
    m_panel.PaletteCombo->setEnabled(!isoFrame);
}

// --- game buttons -------------------------------------------------------------

void TLookPresenter::SetGameButton(int game)
{
    // The button group's ids have to be the game indices. An id without a button gives null, and
    // the buttons stay as they are.
    if (QAbstractButton *button = m_panel.GameGroup->button(game))
        button->setChecked(true);
}

int TLookPresenter::SelectedGame() const
{
    const auto buttons = m_panel.GameButtons();
    for (int game = 0; game < GameCount; ++game)
        if (buttons[static_cast<size_t>(game)]->isChecked())
            return game;
    return ToIndex(TD);
}

// Serves every button of the group: the id in the signal is dropped and the game is read back from
// the button that is down.
void TLookPresenter::GameTDButtonClick()
{
    if (m_updating || !m_document.Sprite())
        return;
    TSpriteLook look = m_document.Look();
    look.Game = GameFromInt(SelectedGame()).value_or(TD);
    m_document.SetLook(WithChosenPalette(look), QStringLiteral("Change Game"));
}

// --- sprite type -----------------------------------------------------------------

void TLookPresenter::TypeBoxChange()
{
    QComboBox *box = m_panel.TypeBox;
    // An index of -1 means no item is selected, so there is no type to take.
    if (m_updating || !m_document.Sprite() || box->currentIndex() < 0)
        return;
    TSpriteLook look = m_document.Look();
    // An index that maps to no sprite type leaves the look's type as it was.
    if (const std::optional<TSpriteType> type = SpriteTypeFromInt(box->currentIndex()))
        look.SpriteType = *type;
    m_document.SetLook(WithChosenPalette(look), QStringLiteral("Change Sprite Type"));
    // Once focus is given up, further key presses no longer go to the list and change the type.
    if (box->hasFocus())
        box->clearFocus();
}

// The automatic palette choice for a new game or type, unless a palette was
// picked by hand.
TSpriteLook TLookPresenter::WithChosenPalette(TSpriteLook look) const
{
    if (m_paletteChosenByUser)
        return look;
    TSHP probe; // the fields the choice reads, without the frames
    probe.Game = look.Game;
    probe.SpriteType = look.SpriteType;
    // Callers make sure a sprite exists before they come here, as the theater is read from it.
    probe.Theater = m_document.Sprite()->Theater;
    // The choice writes its colours into the probe. Starting from the current palette means a
    // choice that writes nothing hands the same colours back.
    probe.Palette = look.Palette;
    look.PaletteName = ChooseGamePalette(probe, ToLibraryPath(m_paletteFolder));
    look.Palette = probe.Palette;
    return look;
}

// --- palette list ------------------------------------------------------------------

int TLookPresenter::PaletteIconIndex(const QString &caption)
{
    // Labels of game palettes are matched first, case included; file captions are then judged by
    // their first three characters in any case. "ts/unit.pal" gives "TS/" and the TS icon, and
    // "User/mine.pal" gives "USE" and the user icon. "TSunit.pal" gives "TSU" and no icon, as the
    // slash is part of the TD and TS tests.
    for (int game = 0; game < GameCount; ++game)
        if (caption.startsWith(QString::fromLatin1(GameShortNames[game]) + QStringLiteral(" game: ")))
            return Icons::GameIconBase + game;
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

QStringList TLookPresenter::PaletteNames() const
{
    QStringList names;
    for (int i = 0; i < m_panel.PaletteCombo->count(); ++i)
        names << m_panel.PaletteCombo->itemText(i);
    return names;
}

void TLookPresenter::FillPaletteCombo()
{
    QComboBox *box = m_panel.PaletteCombo;
    box->setUpdatesEnabled(false);
    box->clear();
    // Game palettes go in ahead of the files. Lookups by caption take the first match, so a
    // caption found in both groups means the game's palette.
    AddGamePalettes();
    AddPaletteFiles(m_paletteFolder);
    // QComboBox makes the first item added to an empty list current by itself, which has to be
    // undone here.
    box->setCurrentIndex(-1); // nothing is selected until a load finds its palette
    box->setUpdatesEnabled(true);
}

void TLookPresenter::AddPaletteFiles(const QString &folder)
{
    std::vector<TPaletteEntry> palettes;
    try {
        palettes = ListPalettes(ToLibraryPath(folder));
    } catch (const ESpriteError &) {
        return; // a palette folder that can't be listed lists nothing
    }
    for (const TPaletteEntry &palette : palettes) {
        // The caption is also the key: PaletteComboChange turns it back into a library path to
        // read the file, and SelectPaletteComboItem compares it with the document's palette name.
        // Changing its wording breaks both.
        const QString caption = FromLibraryPath(palette.Name);
        m_panel.PaletteCombo->addItem(Icons::ImageListEntry(PaletteIconIndex(caption)), caption);
    }
}

void TLookPresenter::AddGamePalettes()
{
    const TGameFolders folders = GameFoldersInUse();
    for (int g = 0; g < GameCount; ++g) {
        const auto game = static_cast<TGame>(g);
        const std::shared_ptr<const TGameData> data = MountGameFolder(game, folders.Folder[g]);
        // A game whose folder yields no data adds no items, and the loop goes on with the next
        // game.
        if (!data)
            continue;
        for (const TGameFile &file : data->Palettes()) {
            const QString caption = QString::fromStdString(GamePaletteLabel(game, file));
            m_panel.PaletteCombo->addItem(Icons::ImageListEntry(Icons::GameIconBase + g), caption);
            // The tooltip belongs to the item just appended, which is the last one.
            m_panel.PaletteCombo->setItemData(m_panel.PaletteCombo->count() - 1,
                                              QStringLiteral("%1").arg(FromLibraryPath(file.Where)), Qt::ToolTipRole);
        }
    }
}

void TLookPresenter::RefreshPaletteList()
{
    // The selection is remembered by caption because positions shift when the game palettes
    // change.
    const QString current = m_panel.PaletteCombo->currentText();
    const bool hadItem = m_panel.PaletteCombo->currentIndex() >= 0;
    const bool byUser = m_paletteChosenByUser;
    FillPaletteCombo();
    if (hadItem) {
        // A caption that is gone gives -1, which leaves nothing selected.
        const int index = m_panel.PaletteCombo->findText(current);
        m_panel.PaletteCombo->setCurrentIndex(index);
    }
    // A hand pick outlives the refill even when its caption is no longer listed, because the
    // sprite still has those colours.
    m_paletteChosenByUser = byUser;
    // Emitted last, so that receivers find the list filled and its selection restored.
    emit paletteListChanged();
}

void TLookPresenter::EditGameFolders()
{
    TFrmGameFolders dialog(m_panel.window());
    const TGameFolders saved = SavedGameFolders();
    dialog.SetFolders(saved);
    dialog.ShowChoice(ChooseGameFolders(saved, "Game Folders setting", GameFolderPlacesOfProcess()));
    // Cancelling leaves the setting, the folders in use and the list untouched.
    if (!m_dialogs.ExecGameFolders(dialog))
        return;
    const TGameFolders chosen = dialog.Folders();
    try {
        // On failure the list is still refilled and the same error goes on to the caller. The
        // automatic choice further down is then skipped, so the sprite keeps its palette.
        SaveAndUseGameFolders(chosen);
    } catch (const ESpriteError &) {
        RefreshPaletteList(); // in use for this run even when the setting can't be kept
        throw;
    }
    RefreshPaletteList();
    // The sprite shown takes the automatic choice of the new folders, unless
    // it brings its own palette or one was picked by hand.
    const TSHP *sprite = m_document.Sprite();
    if (sprite && !sprite->EmbeddedPalette && !m_paletteChosenByUser) {
        const TSpriteLook look = WithChosenPalette(m_document.Look());
        // Equal colours make no change to the document, but the list still selects the chosen name
        // below, since the refill may have lost it.
        if (look.Palette != m_document.Look().Palette)
            m_document.SetLook(look, QStringLiteral("Change Game Folders"));
        const TFlagScope updating(m_updating);
        SelectPaletteComboItem(FromLibraryPath(look.PaletteName));
    }
}

void TLookPresenter::SelectPaletteComboItem(const QString &name)
{
    QComboBox *box = m_panel.PaletteCombo;
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i) == name) {
            box->setCurrentIndex(i);
            // Ending the hand pick lets WithChosenPalette choose again at the next change of game
            // or type.
            m_paletteChosenByUser = false;
            return;
        }
    }
}

void TLookPresenter::PaletteComboChange()
{
    QComboBox *box = m_panel.PaletteCombo;
    if (box->currentIndex() < 0 || m_updating || !m_document.Sprite())
        return;
    // From here on, changes of game and type keep these colours, as WithChosenPalette returns the
    // look unchanged.
    m_paletteChosenByUser = true;
    TSHP probe;
    probe.Palette = m_document.Sprite()->Palette;
    // Reads into the probe rather than the sprite. If reading throws, SetLook is not reached and
    // the sprite keeps its palette.
    ReadListedPalette(ToLibraryPath(m_paletteFolder), ToLibraryPath(box->currentText()), probe.Palette);
    TSpriteLook look = m_document.Look();
    look.Palette = probe.Palette;
    m_document.SetLook(look, QStringLiteral("Change Palette"));
}

} // namespace korvane::viewer
