// SPDX-License-Identifier: MIT
// The Colour Switcher's pictures (palette entries, previews, thumbnails) and
// its animation controls: track bar, frame buttons, timer and speed menu.
#include "FormColourSwitcher.h"

#include "Errors.h"
#include "FrameImage.h"
#include "FramePlayer.h"
#include "Icons.h"
#include "ImageView.h"
#include "STrackBar.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace korvane::viewer {

namespace {

// Draws the dialog's pictures and moves its previews from frame to frame. The player's tick and
// the frame buttons go through SetTrackBarQuietly, while dragging the slider emits valueChanged;
// both end in TrackBarChange, which draws the same frame through the old and the new palette. The
// before, after and thumbnail pictures each have their own renderer, and all are made by
// ImageThroughPalette. SetSprite and FormShow must have run first, since they supply the sprite,
// the palettes, the track bar's range and the thumbnail slots.
QToolButton *FrameButton(const char *name, const QString &icon, const QString &hint, const QRect &geometry,
                         QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(Icons::Named(icon));
    button->setToolTip(hint);
    button->setGeometry(geometry);
    button->setAutoRaise(true);
    return button;
}

// Pads with zeros to at least three digits and does not cut longer numbers: 7 gives "007" and 1234
// gives "1234".
QString ThreeDigits(int value)
{
    return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0'));
}

} // namespace

void TFrmColourSwitcher::CreateAnimationControls()
{
    PlayButton = FrameButton("PlayButton", QStringLiteral("play"), QStringLiteral("Play Animation"),
                             QRect(395, 440, 23, 22), this);
    StopButton = FrameButton("StopButton", QStringLiteral("stop"), QStringLiteral("Stop Animation"),
                             QRect(419, 440, 23, 22), this);
    PlayButton->setCheckable(true);
    StopButton->setCheckable(true);
    PlayStopGroup = new QButtonGroup(this);
    PlayStopGroup->setExclusive(true);
    PlayStopGroup->addButton(PlayButton);
    PlayStopGroup->addButton(StopButton);
    // Checked from the start, so the first FormShow starts the animation. The group's
    // buttonClicked reports clicks and not setChecked, so PlayButtonClick does not run here, where
    // AnimatePlayer does not exist yet.
    PlayButton->setChecked(true);
    connect(PlayStopGroup, &QButtonGroup::buttonClicked, this, [this] { PlayButtonClick(); });

    PrevFrameButton = FrameButton("PrevFrameButton", QStringLiteral("prev-frame"), QStringLiteral("Go Back a Frame"),
                                  QRect(454, 440, 23, 22), this);
    NextFrameButton = FrameButton("NextFrameButton", QStringLiteral("next-frame"), QStringLiteral("Go Forward a Frame"),
                                  QRect(623, 440, 23, 22), this);
    connect(PrevFrameButton, &QToolButton::clicked, this, &TFrmColourSwitcher::PrevFrameButtonClick);
    connect(NextFrameButton, &QToolButton::clicked, this, &TFrmColourSwitcher::NextFrameButtonClick);

    // TSTrackBar never takes the keyboard focus.
    TrackBar = new TSTrackBar(this);
    TrackBar->setObjectName(QStringLiteral("TrackBar"));
    TrackBar->setGeometry(480, 440, 137, 25);
    TrackBar->setToolTip(QStringLiteral("Right Click for Settings"));
    TrackBar->setRange(0, 0);
    connect(TrackBar, &QSlider::valueChanged, this, [this] { TrackBarChange(); });

    AnimatePopupMenu = new QMenu(this);
    AnimatePopupMenu->setObjectName(QStringLiteral("AnimatePopupMenu"));
    AnimateSpeedGroup = new QActionGroup(this);
    AnimateSpeedGroup->setExclusive(true);
    for (const TFramePlayer::TSpeed &speed : TFramePlayer::Speeds) {
        QAction *item = AnimatePopupMenu->addAction(QString::fromLatin1(speed.Caption));
        item->setCheckable(true);
        item->setData(speed.Interval);
        item->setChecked(speed.Interval == TFramePlayer::DefaultInterval);
        AnimateSpeedGroup->addAction(item);
        // The interval is copied into the lambda, which runs long after the loop variable is gone.
        connect(item, &QAction::triggered, this, [this, interval = speed.Interval] { N1FPS1000ms1Click(interval); });
    }
    // Without this policy a right click would not emit customContextMenuRequested. The position
    // arrives in the track bar's coordinates, so it is mapped to the screen for the menu.
    TrackBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TrackBar, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { AnimatePopupMenu->popup(TrackBar->mapToGlobal(pos)); });

    AnimatePlayer = new TFramePlayer(this, TFramePlayer::DefaultInterval);
    connect(AnimatePlayer, &TFramePlayer::Tick, this, &TFrmColourSwitcher::AnimateTimerTimer);
}

// --- pictures ------------------------------------------------------------------------

QImage TFrmColourSwitcher::ImageThroughPalette(TRenderer &renderer, const TPalette &palette, int f)
{
    if (!m_sprite)
        return {};
    // Set before every draw: SetSprite replaces the renderers, and the thumbnail renderer needs
    // another palette for each scheme.
    renderer.SetPaletteOverride(palette);
    return MakeFrameImage(renderer, f, true);
}

void TFrmColourSwitcher::DrawSchemePalette(TImageView *image, const TPalette &palette, const TCScheme &scheme)
{
    // The namespace is spelled out because the member of the same name hides the free function.
    image->SetImage(ToQImage(korvane::DrawSchemePalette(palette, scheme, m_usedColours)));
}

void TFrmColourSwitcher::RenderSchemePreview(TImageView *image, TRenderer &renderer, const TPalette &palette, int f)
{
    // This runs from slots and timer ticks, and an exception must not pass through Qt's event
    // loop.
    try {
        const QImage picture = ImageThroughPalette(renderer, palette, f);
        if (!picture.isNull())
            image->SetImage(picture);
    } catch (const ESpriteError &) {
        // A frame that cannot be drawn (too large, no iso palette): the
        // preview keeps its picture.
    }
}

std::optional<QImage> TFrmColourSwitcher::CachedThumbnail(int k) const
{
    if (k < 0 || k >= static_cast<int>(m_thumbnails.size()))
        return std::nullopt;
    // An empty optional means not drawn yet; an optional holding a null image means that drawing
    // was tried and gave no picture.
    return m_thumbnails[static_cast<size_t>(k)];
}

QImage TFrmColourSwitcher::SchemeSHPListItemImage(int k)
{
    // FormShow gives m_thumbnails the size of m_schemes, so this check covers both lookups below.
    // Once the sprite is taken back, even cached pictures are withheld.
    if (k < 0 || k >= static_cast<int>(m_thumbnails.size()) || !m_sprite)
        return {};
    std::optional<QImage> &slot = m_thumbnails[static_cast<size_t>(k)];
    if (!slot) {
        QImage picture;
        try {
            picture = ImageThroughPalette(m_thumbnailRenderer,
                                          SchemePalette(m_sprite->Palette, m_schemes[static_cast<size_t>(k)]), 0);
        } catch (const ESpriteError &) {
            // Kept empty: the cell shows no picture.
        }
        // Stored even when the picture is null, so a scheme that cannot be drawn is tried once per
        // showing and not at every repaint.
        slot = picture;
    }
    return *slot;
}

// --- frames and animation ----------------------------------------------------------------

void TFrmColourSwitcher::TrackBarChange()
{
    if (m_frameGuard)
        return;
    const int position = TrackBar->value();
    RenderSchemePreview(PreviewImage, m_beforeRenderer, m_oldPalette, position);
    RenderSchemePreview(PreviewImageNew, m_afterRenderer, m_newPalette, position);
    // Shows the last frame's index and not the count: frame 4 of 12 reads "004/011".
    FrameLabel->setText(ThreeDigits(position) + QLatin1Char('/') + ThreeDigits(TrackBar->maximum()));
}

void TFrmColourSwitcher::SetTrackBarQuietly(int position)
{
    // setValue emits valueChanged only when the value changes. Silencing it and calling
    // TrackBarChange directly gives exactly one redraw, also when the position stays the same, as
    // with a single frame.
    m_frameGuard = true;
    TrackBar->setValue(position);
    m_frameGuard = false;
    TrackBarChange();
}

// The track bar's range is the cycle; going back from frame 0 also stays
// within the sprite's frames.
void TFrmColourSwitcher::PrevFrameButtonClick()
{
    const int frames = m_sprite ? m_sprite->FrameCount() : 0;
    // The smaller count wins: a maximum of 11 with 8 frames in the sprite passes 8, not 12.
    // Without a sprite it is 0.
    SetTrackBarQuietly(TFramePlayer::PreviousFrame(TrackBar->value(), std::min(frames, TrackBar->maximum() + 1)));
}

void TFrmColourSwitcher::NextFrameButtonClick()
{
    // The maximum is the last index, so adding one gives the length of the cycle: 11 becomes 12.
    SetTrackBarQuietly(TFramePlayer::NextFrame(TrackBar->value(), TrackBar->maximum() + 1));
}

void TFrmColourSwitcher::PlayButtonClick()
{
    // The group is exclusive, so an unchecked Play button means that Stop is checked.
    if (PlayButton->isChecked())
        AnimatePlayer->Play();
    else
        AnimatePlayer->Stop();
}

void TFrmColourSwitcher::N1FPS1000ms1Click(int interval)
{
    AnimatePlayer->SetInterval(interval);
    // Brings the menu in line when the call does not come from it. An interval that no item has
    // still sets the speed and leaves the check mark where it was. setChecked does not emit
    // triggered, so this does not call itself again.
    for (QAction *item : AnimateSpeedGroup->actions())
        if (item->data().toInt() == interval)
            item->setChecked(true);
}

} // namespace korvane::viewer
