// SPDX-License-Identifier: MIT
// The open dialog's preview: the selected sprite animated over the checker,
// with its size, frame count and palette name, and the game buttons and the
// sprite type box that change the palette it is drawn with.
#pragma once

#include "FramePlayer.h"
#include "Load.h"
#include "Render.h"
#include "SHP.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QToolButton>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace korvane::viewer {

class TImageView;

// The 192 x 192 checker drawn behind thumbnails and the preview: copies of
// the 16 x 16 checker tile at every multiple of 16 from the top-left corner.
QImage MakeCheckerBackground();

// An image control that scales its picture, keeping the proportions, until it
// fills the control in one direction, centred. Pixels stay sharp.
class TPreviewImage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void SetImage(const QImage &image);
    void ClearImage() { SetImage(QImage()); }
    const QImage &Image() const { return m_image; }
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

// The panel left of the list: the 160 x 160 preview and, below it, the details
// panel (hidden until a sprite file is selected) with the three-line label,
// the four game buttons and the type box. Owns the preview sprite, the
// renderer that draws it and the 200 ms preview timer; the controls are the
// members, named as the dialog's handlers know them.
//
// The preview sprite stays what the load made of the file but for its game
// and type, which follow the buttons and the type box while it is shown;
// the palette it is drawn with is the renderer's (PreviewPalette), so
// TakeSprite can hand the load over as it was.
class TOpenPreviewPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int PreviewSize = 160;
    // The column of the preview and its details: wide enough for the closed
    // type box to show the longest type whole.
    static constexpr int SideWidth = 196;
    static constexpr int TimerInterval = TFramePlayer::DefaultInterval;

    TOpenPreviewPanel(const QImage &checkerBackground, QWidget *parent = nullptr);
    ~TOpenPreviewPanel() override;

    // --- state ----------------------------------------------------------------
    TSHP *PreviewSprite() { return m_previewSprite ? &*m_previewSprite : nullptr; }
    const TSHP *PreviewSprite() const { return m_previewSprite ? &*m_previewSprite : nullptr; }
    // The palette the preview sprite is drawn with: the automatic choice for
    // the game and type shown, or the sprite's own (the file's, or none found).
    const TPalette &PreviewPalette() const;
    int PreviewFrame() const { return m_previewFrame; }
    bool PreviewUpdating() const { return m_previewUpdating; }
    QTimer &PreviewTimer() { return m_previewPlayer.Timer(); }
    // The renderer that draws the preview (for tests of what it keeps).
    const TRenderer &PreviewRenderer() const { return m_previewRenderer; }
    // Where the automatic palettes are read from (ends in "/").
    void SetPaletteDir(const std::string &folder) { m_paletteDir = folder; }
    // The most pixel memory a load or a picture of the next previews may ask
    // for (DefaultPixelMemoryLimit unless set); more is the file's error.
    void SetPixelMemoryLimit(uint64_t bytes) { m_pixelLimit = bytes; }
    // The game buttons for TD, RA1, TS, RA2.
    const std::array<QToolButton *, 4> &PreviewGameButtons() const { return m_gameButtons; }

    // --- operations -------------------------------------------------------------
    // Preview of a selected sprite file: loads it fully into a new preview
    // sprite, drawn by a new renderer with shadows transparent, its automatic
    // palette unless it brought its own, presses its game and type, fills the
    // label, shows the details panel and frame 0 and runs the timer when the
    // sprite has frames. A file that can't be read (or that no reader
    // accepts) releases the preview sprite, clears the picture, shows the
    // details panel with the error in the label and the game and type
    // controls disabled, and returns false with the error; PreviewUpdating is
    // false again on every way out. A sprite whose first frame can't be drawn
    // is shown without picture or timer, the reason added to the label.
    bool ShowSprite(const std::string &path, QString *error = nullptr);
    // No sprite file selected: timer stopped, picture cleared, details hidden.
    void ClearPreview();
    // The load of path behind the preview, exactly as LoadFromFile returned
    // it (the file's own game, type and palette), moved out: the preview is
    // cleared. None when the preview shows no sprite of that file.
    std::optional<TLoadResult> TakeSprite(const std::string &path);
    void ShowPreviewFrame();
    void UpdatePreviewLabel();
    // The label text: "WxH", frame count + " Frame(s)", palette name, one a line.
    static QString PreviewLabelText(const TSHP &sprite, const std::string &paletteName);
    void PreviewTimerTimer();
    void PrevGameTDClick();
    void PreviewTypeBoxChange();
    // Index of the first pressed game button (0 when none is).
    int PressedGame() const;
    void PressGameButton(int game);
    // The sprite type selected in the type box (its item index), -1 when none.
    int SelectedType() const { return PreviewTypeBox->currentIndex(); }
    // The automatic palette of the preview sprite for its game and type (also
    // when the file brought a palette) into the renderer, then the label.
    void ReloadPreviewPalette();

    QFrame *PreviewPanel;
    TImageView *CheckBGImage;
    TPreviewImage *PreviewImage;
    QWidget *PreviewDetailsPanel;
    QLabel *PreviewLabel;
    QToolButton *PrevGameTD;
    QToolButton *PrevGameRA1;
    QToolButton *PrevGameTS;
    QToolButton *PrevGameRA2;
    QButtonGroup *PreviewGameGroup; // exclusive; ids are the Game values
    QComboBox *PreviewTypeBox;

private:
    void SetDetailsEnabled(bool enabled);
    // Appends why the sprite isn't drawn to the label (and puts it in the
    // label's tooltip, whole).
    void AddPreviewProblem(const QString &text);
    // Releases the pictures of frame (and of its shadow frame) unless next
    // needs them.
    void FreePreviewCaches(int frame, int next);
    // Draws the preview sprite with the automatic palette of its game, type
    // and theater, leaving the sprite's own; the name the choice found.
    std::string ChoosePreviewPalette();

    std::optional<TSHP> m_previewSprite;
    // The rest of the load (layout, warnings), the file and the sprite's game
    // and type as loaded, for TakeSprite.
    TLoadResult m_previewLoad;
    std::string m_previewPath;
    TGame m_fileGame = TD;
    TSpriteType m_fileType = stAnimation;
    TRenderer m_previewRenderer;
    // The palette file the automatic choice found for the preview sprite
    // ("TS/unittem.pal"); empty when it found none or the file brought its
    // own palette.
    std::string m_paletteName;
    uint64_t m_pixelLimit = DefaultPixelMemoryLimit;
    int m_previewFrame = 0;
    int m_drawnFrame = -1; // the frame whose picture the renderer holds
    bool m_previewUpdating = false;
    std::array<QToolButton *, 4> m_gameButtons{};
    TFramePlayer m_previewPlayer{nullptr, TimerInterval};
    std::string m_paletteDir;
};

} // namespace korvane::viewer
