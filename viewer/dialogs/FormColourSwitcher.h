// SPDX-License-Identifier: MIT
#pragma once

#include "CScheme.h"
#include "Render.h"
#include "SHP.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QActionGroup;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace korvane::viewer {

class TDocument;
class TFramePlayer;
class TImageView;
class TSchemeListModel;
class TSchemeListView;
class TSTrackBar;

// The Colour Switcher: lists the colour schemes that would change at least
// one colour the sprite uses, as thumbnails of the sprite's first frame seen
// through each scheme, filtered by category; shows the changed palette
// entries and an animated preview before and after for the selected scheme.
//
// Made once and kept; the scheme list is read from the scheme folder at the
// first showing (and again at later showings while it is still empty).
// The dialog borrows the caller's sprite while it is shown and never changes
// it: the previews before and after the scheme and the thumbnails are drawn
// by renderers of the dialog's own, through the palette they show
// (SetPaletteOverride) with the side colour off, so the caller's sprite and
// its renderer stay exactly as they were. After "Ok" (Accepted) the caller
// recolours with ChosenScheme (RunColourSwitcher does both).
class TFrmColourSwitcher : public QDialog {
    Q_OBJECT
public:
    // schemeFolder: the "cscheme" folder (with or without a final separator).
    explicit TFrmColourSwitcher(std::string schemeFolder, QWidget *parent = nullptr);
    ~TFrmColourSwitcher() override;

    // --- what the caller sets and reads ---------------------------------------
    // The sprite shown next; not owned, must outlive the showing (and stay
    // unchanged while it is set). Null: none. The dialog's renderers start
    // afresh over it with the luminosity, the transparent shadows, the
    // palette folder and the pixel memory limit of drawnLike (the caller's
    // view; the defaults without one), and the side colour off.
    void SetSprite(const TSHP *sprite, const TRenderer *drawnLike = nullptr);
    const TSHP *Sprite() const { return m_sprite; }
    // Cleared by FormShow, set only by "Ok".
    bool Accepted() const { return m_accepted; }
    // A copy of the scheme selected last.
    const TCScheme &ChosenScheme() const { return m_chosenScheme; }
    const TSchemeList &SchemeList() const { return m_schemes; }
    // The warning of the last scheme loading (a damaged or unreadable bank),
    // or empty. Also sent as SchemeWarning when it happens, and shown to the
    // user (ShowSchemeWarning) once the dialog of that showing is on the
    // screen.
    const QString &LoadWarning() const { return m_loadWarning; }
    // The palette the selection was made with and the one seen through it.
    const TPalette &OldPalette() const { return m_oldPalette; }
    const TPalette &NewPalette() const { return m_newPalette; }
    // The thumbnail of scheme k, or none when not yet drawn this showing.
    std::optional<QImage> CachedThumbnail(int k) const;
    // Whether the list item of scheme k is shown.
    bool SchemeListed(int k) const;
    // The scheme of the selected list item, or -1.
    int SelectedScheme() const;

    // --- events ----------------------------------------------------------------
    // Before each showing (the caller runs it after SetSprite): clears
    // Accepted, takes the sprite's used colours, sets the track bar's range,
    // loads the schemes when the list is empty, empties the thumbnails,
    // fills the list against the used colours and selects the first listed
    // scheme. The category, the speed and Play/Stop carry over.
    void FormShow();
    void CategoryComboChange();
    void SchemeSHPListItemSelectionsChanged();
    void SelectScheme(int k); // selects the list item of scheme k (tests, keyboard)
    // The thumbnail of scheme k, drawn when first asked for in a showing.
    QImage SchemeSHPListItemImage(int k);
    void TrackBarChange();
    void PrevFrameButtonClick();
    void NextFrameButtonClick();
    void AnimateTimerTimer() { NextFrameButtonClick(); }
    void PlayButtonClick();
    void N1FPS1000ms1Click(int interval);
    void OkButtonClick();
    void CancelButtonClick();

    // --- drawing ---------------------------------------------------------------
    // The affected palette entries of scheme through palette into image.
    void DrawSchemePalette(TImageView *image, const TPalette &palette, const TCScheme &scheme);
    // Frame f of the sprite seen through palette by renderer (one of the
    // dialog's) into image; image keeps its picture when the sprite's canvas
    // has no area or the frame can't be drawn.
    void RenderSchemePreview(TImageView *image, TRenderer &renderer, const TPalette &palette, int f);

    // --- controls ----------------------------------------------------------------
    QComboBox *CategoryCombo;
    TSchemeListView *SchemeSHPList; // a QListView in icon mode
    QFrame *PalettePanel;
    TImageView *PaletteImg;
    QFrame *PalettePanel2;
    TImageView *PaletteImgNew;
    QFrame *PrevPanel;
    TImageView *PreviewImage;
    TImageView *PreviewImageNew;
    QLabel *FrameLabel;
    QToolButton *PlayButton;
    QToolButton *StopButton;
    QButtonGroup *PlayStopGroup;
    QToolButton *PrevFrameButton;
    TSTrackBar *TrackBar;
    QToolButton *NextFrameButton;
    QFrame *Bevel1;
    QPushButton *OkButton;
    QPushButton *CancelButton;
    TFramePlayer *AnimatePlayer;
    QMenu *AnimatePopupMenu;
    QActionGroup *AnimateSpeedGroup; // data: the interval in ms

signals:
    void SchemeWarning(const QString &text);

protected:
    // A message box with the warning over the dialog; tests collect it.
    virtual void ShowSchemeWarning(const QString &text);
    void showEvent(QShowEvent *event) override; // centres over the parent window
    void done(int result) override;             // every way of closing: stops the timer

private:
    void CreateControls();
    void CreateAnimationControls();
    void LoadSchemeList();
    void RefreshListVisibility();
    void SetTrackBarQuietly(int position);
    void CentreOverParent();
    // Frame f drawn by renderer through palette.
    QImage ImageThroughPalette(TRenderer &renderer, const TPalette &palette, int f);

    std::string m_schemeFolder;
    TSchemeList m_schemes;
    TSchemeListModel *m_model = nullptr;
    const TSHP *m_sprite = nullptr;
    // The pictures of PreviewImage, PreviewImageNew and the thumbnails.
    TRenderer m_beforeRenderer;
    TRenderer m_afterRenderer;
    TRenderer m_thumbnailRenderer;
    bool m_accepted = false;
    bool m_frameGuard = false;
    TPalette m_oldPalette{};
    TPalette m_newPalette{};
    TCScheme m_chosenScheme;
    std::array<uint8_t, 256> m_usedColours{};
    std::vector<std::optional<QImage>> m_thumbnails;
    QString m_loadWarning;
    bool m_warningPending = false;
};

// Shows the dialog modally for the document's sprite, drawn like view (the
// renderer of the caller's view), and, after "Ok", recolours every frame of
// the sprite through the chosen scheme as a step of the document's history
// (TDocument::Recolour: pixels remapped, palette kept) and drops view's
// pictures (InvalidateFrames). Returns whether it recoloured; the caller then redraws
// and updates its title. exec runs the dialog once FormShow has prepared it
// (by default QDialog::exec; tests answer it without a screen). Nothing
// happens without a sprite.
bool RunColourSwitcher(TFrmColourSwitcher &dialog, TDocument &document, TRenderer &view,
                       const std::function<void(TFrmColourSwitcher &)> &exec = {});

} // namespace korvane::viewer
