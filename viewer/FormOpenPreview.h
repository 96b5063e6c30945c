// SPDX-License-Identifier: MIT
// The open dialog's preview: the selected sprite animated over the checker,
// with its size, frame count and palette name, and the game buttons and the
// sprite type box that change the palette it is drawn with.
#pragma once

#include "FramePlayer.h"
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
class TOpenPreviewPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int PreviewSize = 160;
    static constexpr int TimerInterval = TFramePlayer::DefaultInterval;

    TOpenPreviewPanel(const QImage &checkerBackground, QWidget *parent = nullptr);
    ~TOpenPreviewPanel() override;

    // --- state ----------------------------------------------------------------
    TSHP *PreviewSprite() { return m_previewSprite ? &*m_previewSprite : nullptr; }
    const TSHP *PreviewSprite() const { return m_previewSprite ? &*m_previewSprite : nullptr; }
    int PreviewFrame() const { return m_previewFrame; }
    bool PreviewUpdating() const { return m_previewUpdating; }
    QTimer &PreviewTimer() { return m_previewPlayer.Timer(); }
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
    // false again on every way out.
    bool ShowSprite(const std::string &path, QString *error = nullptr);
    // No sprite file selected: timer stopped, picture cleared, details hidden.
    void ClearPreview();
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
    // when the file brought a palette), then the label.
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

    std::optional<TSHP> m_previewSprite;
    TRenderer m_previewRenderer;
    // The palette file the automatic choice found for the preview sprite
    // ("TS/unittem.pal"); empty when it found none or the file brought its
    // own palette.
    std::string m_paletteName;
    uint64_t m_pixelLimit = DefaultPixelMemoryLimit;
    int m_previewFrame = 0;
    bool m_previewUpdating = false;
    std::array<QToolButton *, 4> m_gameButtons{};
    TFramePlayer m_previewPlayer{nullptr, TimerInterval};
    std::string m_paletteDir;
};

} // namespace korvane::viewer
