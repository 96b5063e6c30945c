// SPDX-License-Identifier: MIT
#pragma once

#include "FramePlayer.h"
#include "Render.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>

namespace korvane::viewer {

class TDocument;
struct TChangedFrames;
class TLeftPanel;
class TMainDialogs;
class TViewArea;

// The frame on screen: draws the document's frame into the view area (zoomed,
// over its checker, optionally over a level background) and into the left
// panel's preview, frame label and frame slider, with a renderer of its own
// that holds how the sprite is drawn (side colour, luminosity, transparent
// shadows, the palette folder). It owns the view state that is not on the
// undo stack and drives the animation (one TFramePlayer).
//
// It observes a TDocument and never needs the main window:
//  - spriteReplaced: a renderer made afresh over the new sprite (side colour
//    off, the luminosity slider's value, 0 for a sprite with its own palette,
//    the "Transparent Shadows" toggle), zoom 2 (in a view on screen that the
//    sprite at 4 times its size would overflow: the Fit to Window level,
//    the view on the sprite's middle), the frame slider's range and frame 0;
//    no sprite: the empty view of the start;
//  - pixelsChanged: the renderer's pictures dropped, the slider's range, the
//    frame redrawn (coloursChanged told first);
//  - lookChanged: the frame redrawn unless the animation runs (its next tick
//    draws it).
// Its own controls in the left panel (the frame slider, the luminosity
// slider and its reset button) are wired here; the commands of the View
// concern (zoom, play, side colour, backgrounds) are TViewActionHandler's.
//
// Observers run behind the error boundary of dialogs: a failure to draw (a
// missing iso palette) is shown, the document's change stands. The renderer
// stays at the same address for the view's life, so the palette panel, the
// drawing tools and the exports may keep a reference to it; it is made
// afresh before any later observer of spriteReplaced draws, provided the
// view is made before them.
class TFrameView : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxZoomLevel = 10;
    // The side colours of the menu values 1 to 8 (Gold, Red, Blue, Green,
    // Orange, Sky Blue, Pink, Purple); entry 0 is unused.
    static const std::array<TRGB, 9> SideColourPresets;

    // paletteFolder: the palette folder (ending in "/") the renderer reads
    // iso palettes from; defaultBackground: the level background picture at
    // start (a missing or broken one leaves it empty without a message).
    TFrameView(TDocument &document, TMainDialogs &dialogs, TLeftPanel &panel, TViewArea &view, QString paletteFolder,
               const QString &defaultBackground, QObject *parent = nullptr);
    ~TFrameView() override;

    // --- state ------------------------------------------------------------
    TRenderer &Renderer() { return m_renderer; }
    const TRenderer &Renderer() const { return m_renderer; }
    TFramePlayer &Player() { return m_player; }
    QTimer &AnimateTimer() { return m_player.Timer(); }
    bool Playing() const { return m_player.Playing(); }
    // The last change of look could not be drawn (a palette it needs is
    // missing): that was reported here, and the other views of the same
    // palette leave it unreported.
    bool LookFailed() const { return m_lookFailed; }
    // The frame the animation started from (Stop goes back to it).
    int PlayStartFrame() const { return m_playStartFrame; }
    // Whether a new sprite is being set up (the change handlers wait).
    bool Updating() const { return m_updating; }
    const QImage &LevelBackground() const { return m_levelBackground; }

    // --- frame display and zoom --------------------------------------------
    // Shows frame n (below 0: the last, past the last: 0), stores it in the
    // document and follows it with the frame label and slider. Emits redrawn
    // when n is the frame already shown.
    void ShowFrame(int n);
    // Redraws the frame shown.
    void Redraw();
    // Why the sprite's frames can't be drawn (a canvas whose picture would
    // pass the renderer's pixel memory limit), as the view shows it in place
    // of the picture; empty when they can. Such a sprite is neither drawn nor
    // animated, and no error is raised for it.
    QString UndrawableText() const;
    // Sets the zoom level (0 to MaxZoomLevel; others and the level held are
    // ignored, as is everything without a sprite).
    void SetZoom(int level);
    // Sets the zoom level keeping the sprite pixel under pos (in the view
    // area's viewport pixels) under it: Ctrl + mouse wheel.
    void ZoomAt(int level, const QPoint &pos);
    // The largest zoom level at which the whole sprite is in view (0 when
    // it is larger than the view even at its own size).
    int FitLevel() const;
    // Fit to Window: zooms to FitLevel and shows the middle of the sprite.
    void FitToWindow();
    void ResizeCheckerBackground(int width, int height);
    // Covers bitmap with copies of picture from its top-left corner.
    static void TileBackground(QImage &bitmap, const QImage &picture);
    // Loads a level background picture. A file that has gone is ignored; one
    // the PNG reader rejects raises ESpriteError and the background stays.
    void LoadLevelBackground(const QString &path);
    // A background menu item: loads the picture, then redraws the frame.
    void ShowLevelBackground(const QString &path);

    // --- animation ------------------------------------------------------------
    // One tick: the next frame of the cycle (the first half only while
    // shadows are drawn over their frames).
    void AnimateTimerTimer();
    void PlayAnimation();
    // Stops and goes back to the frame the animation started from.
    void StopAnimation();
    void GoBackFrame();
    void GoForwardFrame();
    void TrackBarChange(int position);
    void SetAnimationInterval(int milliseconds);

    // --- how the sprite is drawn ------------------------------------------------
    // Switches the renderer's side colour (packed 0x00RRGGBB when on), shows it
    // in the swatch (the button colour when off) and, unless Updating, redraws
    // the frame and tells the document's observers that the colours changed.
    void ApplySideColour(bool on, uint32_t colour);
    void AmbientBarChange();
    void AmbientResetButtonClick();
    // After the "Transparent Shadows" or "Draw Shadows" toggle changed in the
    // document: redrawn now unless the animation runs.
    void TransparentShadowsClick();
    void DrawShadowsClick();

signals:
    // The frame shown was drawn again (a change of how it is drawn): the
    // palette overlay follows.
    void redrawn();
    void playingChanged(bool playing);
    void intervalChanged(int milliseconds);

private:
    void SpriteReplaced();
    void PixelsChanged(const TChangedFrames &frames);
    void LookChanged();
    void ShowPicture(const QImage &picture);
    // Sizes the picture for level (0 to MaxZoomLevel) and stores it, also
    // when the document holds that level already (a new sprite).
    void ApplyZoom(int level);
    void FreeCachesOfFrame(int frame, int next);
    template <class F> void Guarded(F &&f);

    TDocument &m_document;
    TMainDialogs &m_dialogs;
    TLeftPanel &m_panel;
    TViewArea &m_view;
    QString m_paletteFolder;
    TRenderer m_renderer;
    TFramePlayer m_player; // at TFramePlayer::DefaultInterval first
    bool m_lookFailed = false;
    QImage m_levelBackground;
    bool m_updating = false;
    int m_playStartFrame = 0;
};

} // namespace korvane::viewer
