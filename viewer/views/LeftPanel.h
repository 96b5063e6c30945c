// SPDX-License-Identifier: MIT
#pragma once

#include "ImageView.h"
#include "STrackBar.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include <array>

namespace korvane::viewer {

// The left panel of the main window, 196 pixels wide, with its controls at
// fixed places top to bottom: frame label and side colour swatch, preview
// with the play/stop buttons, the frame slider row, the palette list, the
// palette grid with its overlay and the two colour swatches, the game buttons
// with the sprite type list, and the luminosity slider with its value. The panel only lays
// the controls out; the main window wires them. The members are the controls,
// named as the window's handlers know them.
class TLeftPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 196;

    explicit TLeftPanel(QWidget *parent = nullptr);

    // Shows a colour in a swatch (SideColPanel, LeftColPanel, RightColPanel);
    // an invalid colour shows the window's button colour.
    static void SetSwatchColour(QWidget *swatch, const QColor &colour);
    static QColor SwatchColour(const QWidget *swatch);

    QLabel *FrameLabel;
    QFrame *SideColPanel;
    QFrame *PreviewPanel;
    TImageView *PrevBGImage;
    TImageView *PreviewImage;
    QToolButton *PlayButton;
    QToolButton *StopButton;
    QToolButton *PrevFrameButton;
    TSTrackBar *FrameTrackBar;
    QToolButton *NextFrameButton;
    QComboBox *PaletteCombo;
    QToolButton *GameFoldersButton;
    QFrame *PalettePanel;
    TImageView *PaletteImg;
    TImageView *PaletteOverlay;
    QFrame *LeftColPanel;
    QFrame *RightColPanel;
    QToolButton *GameTDButton;
    QToolButton *GameRA1Button;
    QToolButton *GameTSButton;
    QToolButton *GameRA2Button;
    QButtonGroup *GameGroup; // exclusive; button ids are the Game values
    QComboBox *TypeBox;
    QLabel *LuminosityLabel;
    QLabel *AmbientValueLabel; // the slider's value, following it
    TSTrackBar *AmbientBar;
    QToolButton *AmbientResetButton;

    // The game buttons in the order of the Game values TD, RA1, TS, RA2.
    std::array<QToolButton *, 4> GameButtons() const
    {
        return {GameTDButton, GameRA1Button, GameTSButton, GameRA2Button};
    }

private:
    QToolButton *MakeButton(const QString &name, const QRect &geometry);
    QFrame *MakeSwatch(const QString &name, const QRect &geometry);
};

} // namespace korvane::viewer
