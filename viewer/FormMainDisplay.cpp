// SPDX-License-Identifier: MIT
// The main window's frame display: ShowFrame, zoom, the checker and level
// backgrounds, the preview and the animation.
#include "FormMain.h"

#include "Errors.h"
#include "FrameImage.h"
#include "Icons.h"
#include "LeftPanel.h"
#include "MainActions.h"
#include "PalettePanel.h"
#include "SHP.h"
#include "ViewArea.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace korvane::viewer {

namespace {

constexpr int MaxZoomLevel = 10;

} // namespace

// --- frame display -------------------------------------------------------------

void TFrmMain::ShowFrame(int n)
{
    TLeftPanel &panel = *m_leftPanel;
    if (!CurrentSprite() || CurrentSprite()->FrameCount() == 0) {
        panel.FrameLabel->setText(QStringLiteral("000/000"));
        m_viewArea->SHPImage()->hide();
        return;
    }
    const TSHP &sprite = *CurrentSprite();
    const int count = sprite.FrameCount();
    if (n < 0)
        n = count - 1;
    else if (n >= count)
        n = 0;

    const int previous = CurrentFrame();
    if (n != previous)
        FreeCachesOfFrame(previous, n);

    const QString last = QString::number(count - 1);
    panel.FrameLabel->setText(
        QStringLiteral("%1/%2").arg(n, static_cast<int>(last.size()), 10, QLatin1Char('0')).arg(last));
    {
        // Moving the slider here is not a user's change.
        const QSignalBlocker block(panel.FrameTrackBar);
        panel.FrameTrackBar->setValue(n);
    }

    const TDisplayOptions &display = m_document->Display();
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

    // The list's state first: the palette panel, which follows the frame,
    // may fail to draw the render palette (a missing iso palette).
    UpdatePaletteComboEnabling(n);
    if (n != previous)
        m_document->SetFrame(n);
    else if (display.PaletteOverlay)
        DrawPaletteOverlay(); // the same frame again, after a change of how it is drawn
}

// Releases the pictures of the frame being left, and of the shadow frame
// drawn under it, so that stepping through a long sprite keeps one picture's
// worth.
void TFrmMain::FreeCachesOfFrame(int frame, int next)
{
    const TSHP &sprite = *CurrentSprite();
    const int count = sprite.FrameCount();
    if (frame < 0 || frame >= count)
        return;
    m_renderer.FreeFrameCaches(frame);
    const int shadow = frame + count / 2;
    if (sprite.HasShadowFrames() && frame < count / 2 && shadow != next)
        m_renderer.FreeFrameCaches(shadow);
}

void TFrmMain::UpdatePaletteComboEnabling()
{
    UpdatePaletteComboEnabling(CurrentFrame());
}

// The list is off while the frame shown is drawn with its own palette.
void TFrmMain::UpdatePaletteComboEnabling(int frame)
{
    const bool isoFrame = CurrentSprite() && DrawnWithIsoPalette(*CurrentSprite(), frame);
    m_leftPanel->PaletteCombo->setEnabled(!isoFrame);
}

void TFrmMain::ShowPicture(const QImage &picture)
{
    TImageView *image = m_viewArea->SHPImage();
    image->SetImage(picture);
    m_leftPanel->PreviewImage->SetImage(picture);
    image->show();
    image->update();
    ResizeCheckerBackground(image->width(), image->height());
}

void TFrmMain::TileBackground(QImage &bitmap, const QImage &picture)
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

void TFrmMain::SetZoom(int level)
{
    if (!CurrentSprite() || level == ZoomLevel() || level < 0 || level > MaxZoomLevel)
        return;
    m_document->SetZoomLevel(level);
    m_actions->ZoomOut->setEnabled(level >= 1);
    m_actions->ZoomIn->setEnabled(level < MaxZoomLevel);
    const int factor = TDocument::ZoomFactor(level);
    const QSize size(factor * CurrentSprite()->Width, factor * CurrentSprite()->Height);
    m_viewArea->SetSHPImageSize(size);
    ResizeCheckerBackground(size.width(), size.height());
}

// The checker is the 16 x 16 tile repeated from the top-left corner of the
// image control, which has the size asked for; the tile is never scaled.
void TFrmMain::ResizeCheckerBackground(int width, int height)
{
    TImageView *background = m_viewArea->BackgroundImage();
    if (background->Image().isNull())
        background->SetImage(Checker16Image());
    if (background->size() != QSize(width, height))
        m_viewArea->SetBackgroundSize(QSize(width, height));

    TImageView *preview = m_leftPanel->PrevBGImage;
    if (preview->isHidden()) {
        preview->SetImage(Checker16Image());
        preview->show();
    }
}

// --- level backgrounds -------------------------------------------------------------

int TFrmMain::BackgroundIconIndex(const QString &caption)
{
    for (int game = 0; game < GameCount; ++game)
        if (caption.startsWith(QString::fromLatin1(GameShortNames[game])))
            return Icons::GameIconBase + game;
    return Icons::UserIcon;
}

void TFrmMain::BuildBackgroundMenu()
{
    QMenu *menu = m_actions->BackgroundMenu;
    menu->clear();
    const QDir folder(m_folders.Backgrounds);
    if (!folder.exists())
        return;
    const QFileInfoList files =
        folder.entryInfoList({QStringLiteral("*.png")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &file : files) {
        const QString caption = file.completeBaseName();
        // "&" in a file name is shown, not taken as a mnemonic.
        QAction *item = menu->addAction(Icons::ImageListEntry(BackgroundIconIndex(caption)),
                                        QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        const QString path = file.filePath();
        connect(item, &QAction::triggered, this, [this, path] { Guarded([&] { BackgroundMenuItemClick(path); }); });
    }
}

void TFrmMain::LoadLevelBackground(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return;
    m_levelBackground = LoadPNGImage(ToLibraryPath(path));
}

void TFrmMain::BackgroundMenuItemClick(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return; // gone since the menu was built
    LoadLevelBackground(path);
    ShowFrame(CurrentFrame());
}

// --- animation ---------------------------------------------------------------------

void TFrmMain::AnimateTimerTimer()
{
    if (!CurrentSprite())
        return;
    // With shadows drawn over their frames, the cycle is the first half (the
    // second half holds the shadows); a frame in the second half, reached by
    // hand, goes on from frame 0.
    const TSHP &sprite = *CurrentSprite();
    const bool shadowHalf = m_document->Display().DrawShadows && sprite.HasShadowFrames();
    ShowFrame(TFramePlayer::NextFrame(CurrentFrame(), shadowHalf ? sprite.FrameCount() / 2 : sprite.FrameCount()));
}

void TFrmMain::PlayAnimation()
{
    m_actions->Play->setChecked(true);
    if (Playing())
        return; // already playing: keep the frame it started from
    m_playStartFrame = CurrentFrame();
    m_player.Play();
}

void TFrmMain::StopAnimation()
{
    m_actions->Stop->setChecked(true);
    if (!Playing())
        return; // nothing to stop; the frame on screen stays
    m_player.Stop();
    ShowFrame(m_playStartFrame);
}

// By hand every frame is reached, shadows included.
void TFrmMain::GoBackFrame()
{
    const int count = CurrentSprite() ? CurrentSprite()->FrameCount() : 0;
    ShowFrame(TFramePlayer::PreviousFrame(CurrentFrame(), count));
}

void TFrmMain::GoForwardFrame()
{
    const int count = CurrentSprite() ? CurrentSprite()->FrameCount() : 0;
    ShowFrame(TFramePlayer::NextFrame(CurrentFrame(), count));
}

void TFrmMain::TrackBarChange(int position)
{
    if (m_updating)
        return;
    if (position != CurrentFrame())
        ShowFrame(position);
}

void TFrmMain::SetAnimationInterval(int milliseconds)
{
    m_player.SetInterval(milliseconds);
    if (QAction *item = m_actions->SpeedItem(milliseconds))
        item->setChecked(true);
}

} // namespace korvane::viewer
