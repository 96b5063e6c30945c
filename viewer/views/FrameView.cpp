// SPDX-License-Identifier: MIT
#include "FrameView.h"

#include "DataFolders.h"
#include "DisplaySettings.h"
#include "Document.h"
#include "FrameImage.h"
#include "LeftPanel.h"
#include "MainDialogs.h"
#include "SHP.h"
#include "ViewArea.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace korvane::viewer {

const std::array<TRGB, 9> TFrameView::SideColourPresets = {
    TRGB{},                   // 0: "None" has no colour
    RGBTriple(245, 214, 120), // Gold
    RGBTriple(255, 0, 0),     // Red
    RGBTriple(12, 56, 233),   // Blue
    RGBTriple(0, 200, 0),     // Green
    RGBTriple(255, 128, 0),   // Orange
    RGBTriple(166, 202, 240), // Sky Blue
    RGBTriple(255, 0, 255),   // Pink
    RGBTriple(128, 0, 128),   // Purple
};

template <class F> void TFrameView::Guarded(F &&f)
{
    viewer::Guarded(m_dialogs, std::forward<F>(f));
}

TFrameView::TFrameView(TDocument &document, TMainDialogs &dialogs, TLeftPanel &panel, TViewArea &view,
                       QString paletteFolder, const QString &defaultBackground, QObject *parent)
    : QObject(parent), m_document(document), m_dialogs(dialogs), m_panel(panel), m_view(view),
      m_paletteFolder(std::move(paletteFolder))
{
    try {
        m_levelBackground = LoadPNGImage(ToLibraryPath(defaultBackground));
    } catch (const std::exception &) {
        m_levelBackground = QImage();
    }
    connect(&document, &TDocument::spriteReplaced, this, [this] { Guarded([this] { SpriteReplaced(); }); });
    connect(&document, &TDocument::pixelsChanged, this,
            [this](const TChangedFrames &frames) { Guarded([this, &frames] { PixelsChanged(frames); }); });
    connect(&document, &TDocument::lookChanged, this, [this] { Guarded([this] { LookChanged(); }); });

    connect(&view, &TViewArea::zoomWheel, this, [this](int steps, const QPoint &pos) {
        Guarded([&] { ZoomAt(std::clamp(m_document.ZoomLevel() + steps, 0, MaxZoomLevel), pos); });
    });
    connect(&m_player, &TFramePlayer::Tick, this, [this] { Guarded([this] { AnimateTimerTimer(); }); });
    connect(panel.FrameTrackBar, &QSlider::valueChanged, this,
            [this](int position) { Guarded([this, position] { TrackBarChange(position); }); });
    connect(panel.AmbientBar, &QSlider::valueChanged, this, [this] { Guarded([this] { AmbientBarChange(); }); });
    connect(panel.AmbientResetButton, &QToolButton::clicked, this,
            [this] { Guarded([this] { AmbientResetButtonClick(); }); });
    ResizeCheckerBackground(256, 256);
}

TFrameView::~TFrameView()
{
    m_player.Stop();
}

// --- the document's changes ------------------------------------------------------

void TFrameView::SpriteReplaced()
{
    const TSHP *sprite = m_document.Sprite();
    m_renderer = TRenderer(sprite);
    // Updating is cleared again on every way out, an exception included, so a
    // failure can't leave the change handlers switched off for good.
    struct TUpdatingScope {
        bool &Flag;
        explicit TUpdatingScope(bool &flag) : Flag(flag) { Flag = true; }
        ~TUpdatingScope() { Flag = false; }
    } updating(m_updating);
    m_playStartFrame = 0;

    // The display settings of a new sprite: side colour off, the shadow
    // toggle, and the luminosity slider's value, except that a sprite that
    // brought its palette is drawn at luminosity 0 whatever the slider shows.
    m_renderer.SetIsoPaletteSource(IsoPalettesIn(ToLibraryPath(m_paletteFolder)));
    m_renderer.SetRemapEnabled(false);
    m_renderer.SetTransparentShadows(m_document.Display().TransparentShadows);
    m_renderer.SetAmbient(sprite && !sprite->EmbeddedPalette ? static_cast<int16_t>(m_panel.AmbientBar->value())
                                                             : int16_t(0));
    // The swatch follows the side colour, which is off now.
    ApplySideColour(false, RGBToColour(m_renderer.RemapColour()));
    if (!sprite) {
        // Back to the empty view of the start.
        m_panel.FrameTrackBar->setMaximum(0);
        ShowFrame(0);
        return;
    }
    // A sprite that would overflow the view on screen at 4 times its size
    // opens as large as fits, its middle in view, not as a corner of it.
    const bool overflows = m_view.isVisible() && FitLevel() < 2;
    ApplyZoom(overflows ? FitLevel() : 2);
    m_panel.FrameTrackBar->setMaximum(std::max(sprite->FrameCount() - 1, 0));
    ShowFrame(0);
    if (overflows)
        m_view.CentreCanvas();
}

// New pixel indices (or frames), the same palette: the frame, the palette
// grid and its overlay show them.
void TFrameView::PixelsChanged(const TChangedFrames &frames)
{
    // Only the pictures of the frames changed are drawn again.
    if (frames.All)
        m_renderer.InvalidateFrames();
    else
        for (const int f : frames.Frames)
            m_renderer.InvalidateFrame(f);
    {
        const QSignalBlocker block(m_panel.FrameTrackBar);
        m_panel.FrameTrackBar->setMaximum(std::max(m_document.Sprite()->FrameCount() - 1, 0));
    }
    m_document.NotifyColoursChanged();
    ShowFrame(m_document.Frame());
}

// A new game, type or palette (also by Undo): the frame is drawn with the
// new palette, at the next tick while the animation runs.
void TFrameView::LookChanged()
{
    m_lookFailed = true; // until the frame is drawn
    if (!Playing())
        ShowFrame(m_document.Frame());
    m_lookFailed = false;
}

// --- frame display -------------------------------------------------------------

void TFrameView::ShowFrame(int n)
{
    const TSHP *current = m_document.Sprite();
    if (!current || current->FrameCount() == 0) {
        m_panel.FrameLabel->setText(QStringLiteral("000/000"));
        m_view.ShowMessage({});
        m_view.SHPImage()->hide();
        return;
    }
    const TSHP &sprite = *current;
    const int count = sprite.FrameCount();
    if (n < 0)
        n = count - 1;
    else if (n >= count)
        n = 0;

    const int previous = m_document.Frame();
    if (n != previous)
        FreeCachesOfFrame(previous, n);

    const QString last = QString::number(count - 1);
    m_panel.FrameLabel->setText(
        QStringLiteral("%1/%2").arg(n, static_cast<int>(last.size()), 10, QLatin1Char('0')).arg(last));
    {
        // Moving the slider here is not a user's change.
        const QSignalBlocker block(m_panel.FrameTrackBar);
        m_panel.FrameTrackBar->setValue(n);
    }

    // A canvas too large to draw is said once, in the view, and the
    // animation stops; the frame number still moves with the controls.
    const QString tooLarge = UndrawableText();
    m_view.ShowMessage(tooLarge);
    if (!tooLarge.isEmpty()) {
        if (Playing()) {
            m_player.Stop();
            emit playingChanged(false);
        }
        m_view.SHPImage()->hide();
        m_view.SHPImage()->ClearImage();
        m_panel.PreviewImage->ClearImage();
        ResizeCheckerBackground(0, 0);
        if (n != previous)
            m_document.SetFrame(n);
        else
            emit redrawn();
        return;
    }

    const TDisplayOptions &display = m_document.Display();
    const QImage frame = MakeFrameImage(m_renderer, n, display.DrawShadows);
    if (display.DrawBackground) {
        QImage bitmap(std::max(sprite.Width, 0), std::max(sprite.Height, 0), QImage::Format_RGB32);
        bitmap.fill(Qt::black);
        TileBackground(bitmap, m_levelBackground);
        if (!frame.isNull()) {
            QPainter painter(&bitmap);
            painter.drawImage(0, 0, frame);
        }
        ShowPicture(bitmap);
    } else {
        ShowPicture(frame);
    }

    // The observers of the frame (the palette list's state first, then the
    // palette panel, which may fail to draw a missing iso palette).
    if (n != previous)
        m_document.SetFrame(n);
    else
        emit redrawn(); // the same frame again, after a change of how it is drawn
}

QString TFrameView::UndrawableText() const
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return {};
    const QString reason = CanvasTooLargeText(*sprite, m_renderer.PixelMemoryLimit(), QStringLiteral("the window"));
    if (reason.isEmpty())
        return {};
    return QStringLiteral("This sprite is too large to draw: %1.\n\n"
                          "It can still be saved, converted, exported and inspected.")
        .arg(reason);
}

void TFrameView::Redraw()
{
    ShowFrame(m_document.Frame());
}

// Releases the pictures of the frame being left, and of the shadow frame
// drawn under it, so that stepping through a long sprite keeps one picture's
// worth.
void TFrameView::FreeCachesOfFrame(int frame, int next)
{
    const TSHP &sprite = *m_document.Sprite();
    const int count = sprite.FrameCount();
    if (frame < 0 || frame >= count)
        return;
    m_renderer.FreeFrameCaches(frame);
    if (const int shadow = sprite.ShadowFrameOf(frame); shadow != next)
        m_renderer.FreeFrameCaches(shadow);
}

void TFrameView::ShowPicture(const QImage &picture)
{
    TImageView *image = m_view.SHPImage();
    image->SetImage(picture);
    m_panel.PreviewImage->SetImage(picture);
    image->show();
    image->update();
    ResizeCheckerBackground(image->width(), image->height());
}

void TFrameView::TileBackground(QImage &bitmap, const QImage &picture)
{
    const int pw = picture.width(), ph = picture.height();
    if (pw <= 0 || ph <= 0 || bitmap.isNull())
        return;
    QPainter painter(&bitmap);
    for (int i = 0; i <= bitmap.width() / pw + 1; ++i)
        for (int j = 0; j <= bitmap.height() / ph + 1; ++j)
            painter.drawImage(QRect(i * pw, j * ph, pw, ph), picture);
}

// --- zoom and checker ------------------------------------------------------------

void TFrameView::SetZoom(int level)
{
    if (!m_document.Sprite() || level == m_document.ZoomLevel() || level < 0 || level > MaxZoomLevel)
        return;
    ApplyZoom(level);
}

void TFrameView::ApplyZoom(int level)
{
    const TSHP *sprite = m_document.Sprite();
    m_document.SetZoomLevel(level);
    const int factor = TDocument::ZoomFactor(level);
    // A sprite too large to draw has no picture to size (the view shows why).
    const QSize size = UndrawableText().isEmpty() ? QSize(factor * sprite->Width, factor * sprite->Height) : QSize();
    m_view.SetSHPImageSize(size);
    ResizeCheckerBackground(size.width(), size.height());
}

void TFrameView::ZoomAt(int level, const QPoint &pos)
{
    const int before = TDocument::ZoomFactor(m_document.ZoomLevel());
    // The sprite point under the pointer, in sprite pixels.
    const QPointF point = QPointF(m_view.ScrollPosition() + pos) / before;
    SetZoom(level);
    const int after = TDocument::ZoomFactor(m_document.ZoomLevel());
    m_view.SetScrollPosition((point * after).toPoint() - pos);
}

int TFrameView::FitLevel() const
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite || sprite->Width <= 0 || sprite->Height <= 0)
        return 0;
    const QSize room = m_view.maximumViewportSize();
    for (int level = MaxZoomLevel; level > 0; --level) {
        const int factor = TDocument::ZoomFactor(level);
        if (int64_t(factor) * sprite->Width <= room.width() && int64_t(factor) * sprite->Height <= room.height())
            return level;
    }
    return 0;
}

void TFrameView::FitToWindow()
{
    SetZoom(FitLevel());
    m_view.CentreCanvas();
}

// The checker is the 16 x 16 tile repeated from the top-left corner of the
// image control, which has the size asked for; the tile is never scaled.
void TFrameView::ResizeCheckerBackground(int width, int height)
{
    TImageView *background = m_view.BackgroundImage();
    if (background->Image().isNull())
        background->SetImage(Checker16Image());
    if (background->size() != QSize(width, height))
        m_view.SetBackgroundSize(QSize(width, height));

    TImageView *preview = m_panel.PrevBGImage;
    if (preview->isHidden()) {
        preview->SetImage(Checker16Image());
        preview->show();
    }
}

// --- level backgrounds -------------------------------------------------------------

void TFrameView::LoadLevelBackground(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return;
    m_levelBackground = LoadPNGImage(ToLibraryPath(path));
}

void TFrameView::ShowLevelBackground(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return; // gone since the menu was built
    LoadLevelBackground(path);
    Redraw();
}

// --- animation ---------------------------------------------------------------------

void TFrameView::AnimateTimerTimer()
{
    const TSHP *sprite = m_document.Sprite();
    if (!sprite)
        return;
    // With shadows drawn over their frames, the cycle is the first half (the
    // second half holds the shadows); a frame in the second half, reached by
    // hand, goes on from frame 0.
    ShowFrame(
        TFramePlayer::NextFrame(m_document.Frame(), sprite->AnimationFrameCount(m_document.Display().DrawShadows)));
}

void TFrameView::PlayAnimation()
{
    if (!UndrawableText().isEmpty()) {
        emit playingChanged(false); // nothing to animate; the view says why
        return;
    }
    emit playingChanged(true);
    if (Playing())
        return; // already playing: keep the frame it started from
    m_playStartFrame = m_document.Frame();
    m_player.Play();
}

void TFrameView::StopAnimation()
{
    emit playingChanged(false);
    if (!Playing())
        return; // nothing to stop; the frame on screen stays
    m_player.Stop();
    ShowFrame(m_playStartFrame);
}

// By hand every frame is reached, shadows included.
void TFrameView::GoBackFrame()
{
    const int count = m_document.Sprite() ? m_document.Sprite()->FrameCount() : 0;
    ShowFrame(TFramePlayer::PreviousFrame(m_document.Frame(), count));
}

void TFrameView::GoForwardFrame()
{
    const int count = m_document.Sprite() ? m_document.Sprite()->FrameCount() : 0;
    ShowFrame(TFramePlayer::NextFrame(m_document.Frame(), count));
}

void TFrameView::TrackBarChange(int position)
{
    if (m_updating)
        return;
    if (position != m_document.Frame())
        ShowFrame(position);
}

void TFrameView::SetAnimationInterval(int milliseconds)
{
    m_player.SetInterval(milliseconds);
    emit intervalChanged(milliseconds);
}

// --- side colour, luminosity and shadows -----------------------------------------------

void TFrameView::ApplySideColour(bool on, uint32_t colour)
{
    if (!m_document.Sprite())
        return;
    m_renderer.SetRemapEnabled(on);
    if (on) {
        m_renderer.SetRemapColour(colour);
        TLeftPanel::SetSwatchColour(m_panel.SideColPanel, QColor::fromRgb(OpaqueColour(colour)));
    } else {
        // The renderer's RemapColour keeps its value for the next "Custom".
        TLeftPanel::SetSwatchColour(m_panel.SideColPanel, QColor());
    }
    if (m_updating)
        return;
    // Also while the animation runs: the change shows at once.
    Redraw();
    m_document.NotifyColoursChanged();
}

void TFrameView::AmbientBarChange()
{
    if (m_updating || !m_document.Sprite())
        return;
    m_renderer.SetAmbient(static_cast<int16_t>(m_panel.AmbientBar->value()));
    m_document.NotifyColoursChanged();
    Redraw();
}

void TFrameView::AmbientResetButtonClick()
{
    // The slider's change handler does the rest (nothing when already at 0).
    m_panel.AmbientBar->setValue(0);
}

void TFrameView::TransparentShadowsClick()
{
    if (!m_document.Sprite())
        return;
    m_renderer.SetTransparentShadows(m_document.Display().TransparentShadows);
    if (!Playing())
        Redraw();
}

void TFrameView::DrawShadowsClick()
{
    // ShowFrame and the animation read the toggle.
    if (!Playing())
        Redraw();
}

} // namespace korvane::viewer
