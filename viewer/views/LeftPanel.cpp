// SPDX-License-Identifier: MIT
#include "LeftPanel.h"

#include "ComboRows.h"
#include "Icons.h"
#include "SHP.h"

namespace korvane::viewer {

namespace {

// Builds the panel in the constructor by placing child widgets at fixed pixel positions, with no
// layout manager. From the palette grid down, the row positions are derived from the row above, so
// a new PalettePanelSize or GameButtonSize moves what lies below, while the rows above the grid
// hold literal positions. MakeButton and MakeSwatch create the recurring controls as children of
// the panel, which therefore owns them. One connection is made here, from the luminosity slider to
// its value label. A swatch keeps its colour in its own widget palette, where SetSwatchColour
// writes it and SwatchColour reads it back.
constexpr int PreviewSize = 98;
// Centres the preview: (196 - 98) / 2 = 49, which leaves room on its left for the play and stop
// buttons.
constexpr int PreviewLeft = (TLeftPanel::PanelWidth - PreviewSize) / 2;
constexpr int PreviewTop = 22;
constexpr int SliderTop = 124; // the frame slider row
constexpr int PaletteComboTop = 152;
constexpr int PalettePanelTop = 178;
constexpr int PalettePanelSize = 194;
constexpr int ColPanelTop = PalettePanelTop + PalettePanelSize + 2;
constexpr int GameTop = ColPanelTop + 16;
constexpr int GameButtonSize = 24;
// 390 + 2 * 24 + 6 = 444. The second button height stands for the type list, which runs from 416
// to 439.
constexpr int LuminosityTop = GameTop + 2 * GameButtonSize + 6;

// The one pixel line lies inside the geometry, so content placed in the frame starts at (1, 1) and
// is 2 pixels smaller each way.
QFrame *SunkenFrame(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(1);
    frame->setGeometry(geometry);
    return frame;
}

} // namespace

TLeftPanel::TLeftPanel(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("LeftPanel"));
    setFixedWidth(PanelWidth);
    // 444 + 48 = 492. The lowest controls end at 444 + 17 + 25 = 486, so they stay in view with 6
    // pixels to spare.
    setMinimumHeight(LuminosityTop + 48);

    FrameLabel = new QLabel(QStringLiteral("000/000"), this);
    FrameLabel->setObjectName(QStringLiteral("FrameLabel"));
    FrameLabel->setAlignment(Qt::AlignCenter);
    FrameLabel->setGeometry(20, 2, PanelWidth - 40, 17);

    SideColPanel = MakeSwatch(QStringLiteral("SideColPanel"), QRect(PanelWidth - 19, 2, 17, 17));
    SideColPanel->setToolTip(QStringLiteral("Side Colour"));

    PreviewPanel =
        SunkenFrame(this, QStringLiteral("PreviewPanel"), QRect(PreviewLeft, PreviewTop, PreviewSize, PreviewSize));
    PrevBGImage = new TImageView(TImageView::TMode::Tiled, PreviewPanel);
    PrevBGImage->setObjectName(QStringLiteral("PrevBGImage"));
    PrevBGImage->setGeometry(1, 1, PreviewSize - 2, PreviewSize - 2);
    PrevBGImage->hide(); // shown once the checker is drawn into it
    // Made after PrevBGImage with the same geometry: later siblings are stacked on top, so the
    // sprite is drawn over the checker.
    PreviewImage = new TImageView(TImageView::TMode::FitCentred, PreviewPanel);
    PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
    PreviewImage->setGeometry(1, 1, PreviewSize - 2, PreviewSize - 2);

    PlayButton = MakeButton(QStringLiteral("PlayButton"), QRect(PreviewLeft - 32, PreviewTop + 20, 26, 26));
    StopButton = MakeButton(QStringLiteral("StopButton"), QRect(PreviewLeft - 32, PreviewTop + 52, 26, 26));

    PrevFrameButton = MakeButton(QStringLiteral("PrevFrameButton"), QRect(2, SliderTop, 25, 25));
    FrameTrackBar = new TSTrackBar(this);
    FrameTrackBar->setObjectName(QStringLiteral("FrameTrackBar"));
    // The slider spans 29 to 167, two pixels clear of the buttons on both sides (2 to 27 and 169
    // to 194).
    FrameTrackBar->setGeometry(29, SliderTop, PanelWidth - 58, 25);
    FrameTrackBar->setRange(0, 1);
    FrameTrackBar->setSingleStep(1);
    FrameTrackBar->setPageStep(1);
    FrameTrackBar->setTickInterval(1);
    FrameTrackBar->setValue(0);
    // The range 0 to 1 is a placeholder, so the slider stays disabled until code outside the panel
    // sets it up.
    FrameTrackBar->setEnabled(false);
    NextFrameButton = MakeButton(QStringLiteral("NextFrameButton"), QRect(PanelWidth - 27, SliderTop, 25, 25));

    PaletteCombo = new QComboBox(this);
    PaletteCombo->setObjectName(QStringLiteral("PaletteCombo"));
    PaletteCombo->setEditable(false);
    ShowScrollingRows(*PaletteCombo, 8);
    PaletteCombo->setGeometry(1, PaletteComboTop, PanelWidth - 27, 23);
    // The Game Folders dialog, beside the list whose first group it fills.
    GameFoldersButton = new QToolButton(this);
    GameFoldersButton->setObjectName(QStringLiteral("GameFoldersButton"));
    GameFoldersButton->setText(QStringLiteral("..."));
    GameFoldersButton->setToolTip(QStringLiteral("Game Folders: where the games' own palettes are read from"));
    GameFoldersButton->setGeometry(PanelWidth - 25, PaletteComboTop, 24, 23);

    PalettePanel = SunkenFrame(this, QStringLiteral("PalettePanel"),
                               QRect(1, PalettePanelTop, PalettePanelSize, PalettePanelSize));
    PaletteImg = new TImageView(TImageView::TMode::Unscaled, PalettePanel);
    PaletteImg->setObjectName(QStringLiteral("PaletteImg"));
    // 192 is PalettePanelSize less the frame's line on both sides; a change of that constant must
    // be matched here.
    PaletteImg->setGeometry(1, 1, 192, 192);
    PaletteOverlay = new TImageView(TImageView::TMode::Unscaled, PalettePanel);
    PaletteOverlay->setObjectName(QStringLiteral("PaletteOverlay"));
    PaletteOverlay->setGeometry(PaletteImg->geometry()); // covers the grid exactly
    // Both views fill the same rectangle, so the overlay has to be on top to be seen over the
    // grid.
    PaletteOverlay->raise();

    LeftColPanel = MakeSwatch(QStringLiteral("LeftColPanel"), QRect(1, ColPanelTop, 97, 12));
    RightColPanel = MakeSwatch(QStringLiteral("RightColPanel"), QRect(98, ColPanelTop, 97, 12));

    // The four game buttons in one row, the type list the panel's width below
    // them, so that the longest type ("Building (IsoTemperate)") shows whole
    // in the closed list.
    const auto gameButton = [](int i) {
        // The buttons start at x = 1, 25, 49 and 73, edge to edge.
        return QRect(1 + i * GameButtonSize, GameTop, GameButtonSize, GameButtonSize);
    };
    GameTDButton = MakeButton(QStringLiteral("GameTDButton"), gameButton(0));
    GameRA1Button = MakeButton(QStringLiteral("GameRA1Button"), gameButton(1));
    GameTSButton = MakeButton(QStringLiteral("GameTSButton"), gameButton(2));
    GameRA2Button = MakeButton(QStringLiteral("GameRA2Button"), gameButton(3));
    GameGroup = new QButtonGroup(this);
    GameGroup->setExclusive(true);
    // GameButtons copies the member pointers, so it can be called only once all four buttons
    // exist. GameCount must not exceed the size of that array.
    const auto buttons = GameButtons();
    for (int game = 0; game < GameCount; ++game) {
        QToolButton *button = buttons[static_cast<size_t>(game)];
        // Needed before setChecked below, which has no effect on a button that isn't checkable.
        button->setCheckable(true);
        button->setIcon(Icons::Game(game));
        button->setToolTip(QString::fromLatin1(GameNames[game]));
        GameGroup->addButton(button, game);
    }
    // The group starts with one game chosen. From then on a click can move the choice but not
    // clear it, as the group is exclusive.
    GameTDButton->setChecked(true);

    TypeBox = new QComboBox(this);
    TypeBox->setObjectName(QStringLiteral("TypeBox"));
    TypeBox->setEditable(false);
    ShowScrollingRows(*TypeBox, 8);
    TypeBox->setGeometry(1, GameTop + GameButtonSize + 2, PanelWidth - 2, 23);

    LuminosityLabel = new QLabel(QStringLiteral("Luminosity"), this);
    LuminosityLabel->setObjectName(QStringLiteral("LuminosityLabel"));
    LuminosityLabel->setGeometry(4, LuminosityTop, PanelWidth - 52, 16);
    // The slider's value, at the right end of the label's row.
    AmbientValueLabel = new QLabel(QStringLiteral("0"), this);
    AmbientValueLabel->setObjectName(QStringLiteral("AmbientValueLabel"));
    AmbientValueLabel->setGeometry(PanelWidth - 48, LuminosityTop, 44, 16);
    AmbientValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AmbientBar = new TSTrackBar(this);
    AmbientBar->setObjectName(QStringLiteral("AmbientBar"));
    AmbientBar->setGeometry(1, LuminosityTop + 17, PanelWidth - 30, 25);
    AmbientBar->setRange(-50, 50);
    AmbientBar->setSingleStep(1);
    AmbientBar->setPageStep(1);
    AmbientBar->setValue(0);
    // valueChanged is emitted on a change only, so the label is created with the text "0" to match
    // the slider's starting value.
    connect(AmbientBar, &QSlider::valueChanged, AmbientValueLabel, qOverload<int>(&QLabel::setNum));
    AmbientResetButton =
        MakeButton(QStringLiteral("AmbientResetButton"), QRect(PanelWidth - 27, LuminosityTop + 17, 25, 25));
    AmbientResetButton->setIcon(Icons::Named(QStringLiteral("reset")));
    AmbientResetButton->setToolTip(QStringLiteral("Reset"));
}

QToolButton *TLeftPanel::MakeButton(const QString &name, const QRect &geometry)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setAutoRaise(true);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    button->setGeometry(geometry);
    return button;
}

QFrame *TLeftPanel::MakeSwatch(const QString &name, const QRect &geometry)
{
    QFrame *swatch = SunkenFrame(this, name, geometry);
    // Without this the frame would not paint its Window colour, and SetSwatchColour would have no
    // visible effect.
    swatch->setAutoFillBackground(true);
    SetSwatchColour(swatch, QColor());
    return swatch;
}

void TLeftPanel::SetSwatchColour(QWidget *swatch, const QColor &colour)
{
    // Works on a copy of the swatch's palette, so its other colour roles are kept. The fallback
    // comes from the style's standard palette, not from the swatch, whose own colours may have
    // been changed before.
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window,
                     colour.isValid() ? colour : swatch->style()->standardPalette().color(QPalette::Button));
    swatch->setPalette(palette);
}

// A swatch set with an invalid colour gives back the button colour here, so the result can't tell
// whether a colour was set.
QColor TLeftPanel::SwatchColour(const QWidget *swatch)
{
    return swatch->palette().color(QPalette::Window);
}

} // namespace korvane::viewer
